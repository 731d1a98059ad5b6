#!/usr/bin/env bash
# Pasting into a diary page end to end: a bracketed paste of lines with a tab lands row by
# row as typed text (never commands), and a paste longer than the page stops at its end,
# the keys typed after it acting as ever. Then a second velmora on the same ARKIV saves the
# day meanwhile, and the first one's save asks before it replaces that page.
# Usage: velmora_page_paste_test.sh VELMORA
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/tmux_lib.sh"
velmora="$(realpath "$1")"
pin_clock '1997-09-05 12:00:00'
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"
limit=30


# paste TEXT: what a terminal sends for a paste, with the brackets the program asked for.
paste() {
    printf '%s' "$1" >"$E2E_DIR/buffer"
    t load-buffer "$E2E_DIR/buffer"
    t paste-buffer -p -d
}

run="$E2E_DIR/run"
mkdir "$run"
start_pane "cd '$run' && $pinned '$velmora'; echo \"status \$?\"; sleep 60"
wait_for 'Oggi 5 SETTEMBRE 1997 Venerdi' "$limit"
t send-keys F6
wait_for 'nessuna nota\.\.\.' "$limit"

# Three lines, a tab in the second: each on its row, the tab to column 8 as Tab does.
paste $'prima riga\nsec\tonda\nterza è\n'
expect_row 4 "prima riga"
expect_row 5 "sec    onda"
expect_row 6 "terza è"
wait_format '#{cursor_x},#{cursor_y}' "0,6" "$limit"

# Thirty lines from row 7: rows 7-23 take seventeen, the rest is dropped; a key typed
# after the paste lands at the cursor, after the last pasted line.
lines=""
for i in $(seq 30); do lines+="linea $i"$'\n'; done
paste "$lines"
expect_row 23 "linea 17"
t send-keys -l '!'
expect_row 23 "linea 17!"
expect_row 4 "prima riga"
t send-keys F3
wait_for 'salvataggio effettuato\.' "$limit"

# A second velmora on the same ARKIV, in a second window, saves the day; the first one's
# next save asks.
t new-window -d -n secondo "cd '$run' && $pinned '$velmora'; echo \"status \$?\"; sleep 60"
t select-window -t :secondo
wait_for 'Oggi 5 SETTEMBRE 1997 Venerdi' "$limit"
t send-keys F6
expect_row 4 "prima riga"
t send-keys Home
t send-keys -l 'ALTRO '
expect_row 4 "ALTRO prima riga"
t send-keys F3
wait_for 'salvataggio effettuato\.' "$limit"

t select-window -t :0
t send-keys -l 'x'
t send-keys F3
wait_for 'La pagina è stata cambiata da' "$limit"
wait_for 'un altro programma\. Sostituisco\?' "$limit"
t send-keys Right Enter
wait_for 'salvataggio abortito\.\.\.' "$limit"
# NO wrote nothing: the store holds the second program's page.
grep -aq 'A.L.T.R.O' "$run/ARKIV/120ASD12.DAT" || fail "NO replaced the other program's page"
t send-keys F3
wait_for 'un altro programma\. Sostituisco\?' "$limit"
t send-keys Enter
wait_for 'salvataggio effettuato\.' "$limit"
grep -aq 'A.L.T.R.O' "$run/ARKIV/120ASD12.DAT" && fail "SI did not replace the page"
# Its own page now: the next save asks nothing. A key first, so that the message of the
# last save is gone and the one awaited is new.
t send-keys -l 'y'
expect_row 23 "linea 17!xy"
wait_gone 'salvataggio effettuato\.' "$limit"
t send-keys F3
wait_for 'salvataggio effettuato\.' "$limit"
grep -aq '!.x.y' "$run/ARKIV/120ASD12.DAT" || fail "the last save did not reach the store"
# Left before the end, so that no save is under way when the run's files are removed.
t send-keys Escape
wait_for 'Vai a ▄' "$limit"
t send-keys Escape
wait_for 'Vuoi veramente uscire' "$limit"
t send-keys Enter
wait_printed '^status 0' "$limit"
echo PASS
