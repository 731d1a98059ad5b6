#!/usr/bin/env bash
# A tab-separated paste into a new entry of the address book, as a terminal brackets it:
# each tab moves to the next box, the line end too (no Enter), nothing is flushed; F1 adds
# the entry and leaving saves it. Usage: addressbook_paste_e2e_test.sh VELMORA ELENTEX
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../e2e/tmux_lib.sh"
velmora="$1"
elentex="$2"
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"


run="$E2E_DIR/run"
mkdir "$run"
start_pane "cd '$run' && '$velmora'; echo \"status \$?\"; sleep 60"
wait_for 'Rubrica'
t send-keys F10
expect_at 24 2 "R U B R I C A   T E L E F O N I C A"
t send-keys F2
expect_at 6 1 "società"
cursor_at 7 3

t set-buffer -b entry -- $'ACME\tRossi\tNicolò\r\n'
t paste-buffer -p -r -b entry
expect_at 7 3 "ACME "
expect_at 7 7 "Rossi "
expect_at 40 7 "Nicolò "
cursor_at 7 11  # the line end moved on as a tab does, to the next box
t send-keys F1
expect_at 70 4 "1/1"
expect_at 3 5 "società ACME"
expect_at 3 7 "cognome Rossi"
expect_at 41 7 "nome Nicolò"

t send-keys Escape
wait_for 'Rubrica ▄'
(cd "$run" && "$elentex" 'arkiv\120asd12.rub' rubrica.txt >"$E2E_DIR/out" 2>&1) ||
    fail "elentex: $(cat "$E2E_DIR/out")"
head -2 "$run/rubrica.txt" | tr -d '\r' >"$E2E_DIR/got"
{
    printf 'ACME%58s\n' ''
    printf 'Rossi%24sNicol\x95%23s\n' '' ''
} >"$E2E_DIR/want"
cmp "$E2E_DIR/got" "$E2E_DIR/want" || fail "the entry: $(od -c "$E2E_DIR/got" | head)"

t send-keys Escape
wait_for 'Vuoi veramente uscire\?'
t send-keys Enter
wait_printed '^status 0'
echo PASS
