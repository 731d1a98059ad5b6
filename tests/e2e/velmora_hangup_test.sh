#!/usr/bin/env bash
# Work in progress when the program is ended: a page being written when the terminal
# closes (its pty hung up), or on Ctrl+C, is kept as a recovered copy that the next visit
# of the day offers; an address-book visit ended by SIGTERM or a hang-up is saved as
# leaving would. velmora in tmux on a pinned date (5 September 1997).
# Usage: velmora_hangup_test.sh VELMORA
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/tmux_lib.sh"
velmora="$(realpath "$1")"
pin_clock '1997-09-05 12:00:00'
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"
run="$E2E_DIR/run"
mkdir "$run"
arkiv="$run/ARKIV"

# start: velmora itself as the pane's process (so a hang-up of the pane reaches it), the
# calendar shown; sets $pid and $started (its start time, so a reused pid is no match).
start() {
    next_server
    start_pane "cd '$run' && exec $pinned '$velmora'"
    wait_for 'Oggi 5 SETTEMBRE 1997 Venerdi'
    pid="$(pane_format '#{pane_pid}')"
    started="$(_start_time "$pid")"
}
# ended: waits until velmora has ended.
ended() {
    local end=$((SECONDS + E2E_LIMIT))
    while ((SECONDS <= end)); do
        [ "$(_start_time "$pid" 2>/dev/null)" = "$started" ] || return 0
        sleep 0.02
    done
    fail "velmora still runs after its way out"
}

# A page typed and never saved, then the terminal goes away: a copy, nothing stored.
start
t send-keys F6
expect_at 32 2 "nessuna nota..."
t send-keys -l 'bozza mai salvata'
expect_row 4 "bozza mai salvata"
t kill-server
ended
[ -s "$arkiv/120ASD12.RIC" ] || fail "no recovered copy after the hang-up"
# The page's cells are character and colour (white on blue, 0x1F): the characters alone.
tr -d '\037' <"$arkiv/120ASD12.RIC" | grep -aq 'bozza mai salvata' ||
    fail "the recovered copy does not hold the page"
[ ! -e "$arkiv/120ASD12.IND" ] || fail "the unsaved page was stored"

# file_goes FILE: waits (within the limit) until the program has removed FILE, which it
# does only after the answer's box has gone from the screen.
file_goes() {
    local end=$((SECONDS + E2E_LIMIT))
    while [ -e "$1" ] && ((SECONDS <= end)); do sleep 0.02; done
    [ ! -e "$1" ]
}

# The next visit offers it; SI puts it on the page, to be saved; the copy goes.
start
t send-keys F6
wait_for 'Pagina non salvata ritrovata'
t send-keys Enter
expect_row 4 "bozza mai salvata"
file_goes "$arkiv/120ASD12.RIC" || fail "the copy stays after it was taken"
t send-keys F2
wait_for 'Oggi 5 SETTEMBRE 1997 Venerdi'
[ "$(cat "$arkiv/120ASD12.IND")" = $'05091997.dat\r' ] || fail "the taken copy was not saved"

# Ctrl+C breaks off at once and keeps the page being written too; NO drops the copy.
t send-keys F6
expect_row 4 "bozza mai salvata"
t send-keys End
t send-keys -l ' e poi interrotta'
expect_row 4 "bozza mai salvata e poi interrotta"
t send-keys C-c
ended
[ -s "$arkiv/120ASD12.RIC" ] || fail "no recovered copy after Ctrl+C"
start
t send-keys F6
wait_for 'Pagina non salvata ritrovata'
t send-keys Right Enter
expect_row 4 "bozza mai salvata"
file_goes "$arkiv/120ASD12.RIC" || fail "the copy stays after it was refused"
t send-keys Escape
wait_for 'Oggi 5 SETTEMBRE 1997 Venerdi'

# An address-book visit: an entry added, then SIGTERM; then another added, then a hang-up.
for way in TERM HUP; do
    start
    add_book_entry "Voce$way"
    wait_for "Voce$way"
    if [ "$way" = TERM ]; then kill -TERM "$pid"; else t kill-server; fi
    ended
    grep -q "Voce$way" "$arkiv/120asd12.rub" || fail "the visit ended by SIG$way was not saved"
done
grep -q "VoceTERM" "$arkiv/120asd12.rub" || fail "the first visit's entry went"
echo "ok"
