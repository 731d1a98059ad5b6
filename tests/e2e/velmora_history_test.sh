#!/usr/bin/env bash
# Earlier versions and deleted entries brought back in the real program: a page saved
# twice comes back as it was first with F7 in the editor, an entry deleted in one visit of
# the address book comes back with F7 in the next. velmora in tmux on a pinned date.
# Usage: velmora_history_test.sh VELMORA
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/tmux_lib.sh"
velmora="$(realpath "$1")"
pin_clock '1997-09-05 12:00:00'
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"
run="$E2E_DIR/run"
mkdir "$run"
arkiv="$run/ARKIV"
start_pane "cd '$run' && exec $pinned '$velmora'"
wait_for 'Oggi 5 SETTEMBRE 1997 Venerdi'

# The page saved as "prima", then as "prima e seconda": F7 lists "prima" (the page the
# second save replaced); Enter puts it on the page, F2 saves it.
t send-keys F6
expect_at 32 2 "nessuna nota..."
t send-keys -l 'prima'
t send-keys F3
expect_at 28 2 "salvataggio effettuato."
t send-keys -l ' e seconda'
expect_row 4 "prima e seconda"
t send-keys F3
expect_at 28 2 "salvataggio effettuato."
t send-keys F7
wait_for 'Versioni precedenti'
expect_at 7 6 "05.09.1997 12:"
expect_at 28 6 "velmora    prima"
t send-keys Enter
expect_row 4 "prima"
t send-keys F2
wait_for 'Oggi 5 SETTEMBRE 1997 Venerdi'
[ "$(stat -c %s "$arkiv/120ASD12.VER")" = $((2 * 3264)) ] ||
    fail "the history does not hold the two pages the saves replaced"
[ "$(tr -d '\037' <"$arkiv/120ASD12.DAT" | tr -s ' ')" = "prima " ] ||
    fail "the page stored is not the version put back"

# An entry added and saved in one visit, deleted in the next, put back in a third.
add_book_entry 'Rossi'
expect_at 11 7 "Rossi"
t send-keys Escape
wait_for 'Oggi 5 SETTEMBRE 1997 Venerdi'
t send-keys F10
expect_at 11 7 "Rossi"
t send-keys DC
wait_for 'Vuoi veramente cancellare'
t send-keys Enter
t send-keys Escape
wait_for 'Oggi 5 SETTEMBRE 1997 Venerdi'
[ ! -s "$arkiv/120asd12.rub" ] || fail "the deleted entry is still in the book"
t send-keys F10
wait_for 'R U B R I C A'
t send-keys F7
wait_for 'Voci cancellate o modificate'
expect_at 28 3 "Rossi"
t send-keys Enter
expect_at 11 7 "Rossi"
t send-keys Escape
wait_for 'Oggi 5 SETTEMBRE 1997 Venerdi'
grep -q Rossi "$arkiv/120asd12.rub" || fail "the entry put back was not saved"
echo "ok"
