#!/usr/bin/env bash
# The address book end to end: velmora in tmux, F10, two entries added (one by keys with
# an accented letter, one by mouse), a search, a deletion, leaving; then the file's bytes
# and elentex on it. Usage: addressbook_e2e_test.sh VELMORA ELENTEX
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../e2e/tmux_lib.sh"
velmora="$1"
elentex="$2"
pin_clock '1997-09-05 12:00:00'
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"

# press_release COLUMN ROW: the left button pressed and let go on a cell (SGR reports).
press_release() {
    t send-keys -l $'\e'"[<0;$1;$2M"
    sleep 0.05
    t send-keys -l $'\e'"[<0;$1;$2m"
}

run="$E2E_DIR/run"
mkdir "$run"
start_pane "cd '$run' && $pinned '$velmora'; echo \"status \$?\"; sleep 60"
wait_for 'Oggi 5 SETTEMBRE 1997 Venerdi'

# An empty book: question marks, no counter, the ring on Succes.
t send-keys F10
expect_at 24 2 "R U B R I C A   T E L E F O N I C A"
expect_at 3 7 "cognome  ???"
expect_at 7 21 "► Succes ◄▄"
cursor_at 9 21

# First entry by keys. Tab drops typed-ahead keys, so each box waits for the cursor.
t send-keys F2
expect_at 6 1 "società"
cursor_at 7 3
t send-keys Tab
cursor_at 7 7
t send-keys -l 'Rossi'
cursor_at 12 7
t send-keys Tab
cursor_at 40 7
t send-keys -l 'Nicolò'
cursor_at 46 7
t send-keys F1
expect_at 70 4 "1/1"
expect_at 3 7 "cognome Rossi"
expect_at 41 7 "nome Nicolò"

# Second entry by mouse: Aggiungi, the company box, the surname box, OK.
press_release 36 21
expect_at 6 1 "società"
press_release 7 3
t send-keys -l 'ACME'
cursor_at 11 3
press_release 10 7
cursor_at 7 7
t send-keys -l 'Bianchi'
cursor_at 14 7
press_release 75 20
# The entry with a company sorts after the one without.
expect_at 70 4 "2/2"
expect_at 3 5 "società ACME"

# Search by surname in lower case: one match, shown with the search counter.
t send-keys F3
cursor_at 7 3
t send-keys Tab
cursor_at 7 7
t send-keys -l 'rossi'
cursor_at 12 7
t send-keys F1
expect_at 2 19 "Modalità ricerca"
expect_at 2 25 "corrispondenze trovate: 1"
expect_at 70 4 "  1   "
expect_at 3 7 "cognome Rossi"
t send-keys Escape
expect_at 70 4 "1/2"
expect_at 3 7 "cognome Rossi"

# Delete the second entry, SI.
t send-keys Down
expect_at 70 4 "2/2"
t send-keys DC
wait_for 'Vuoi veramente cancellare il'
t send-keys Enter
wait_gone 'Vuoi veramente cancellare il'
expect_at 70 4 "1/1"
expect_at 3 7 "cognome Rossi"

# Leaving saves the book and gives the calendar back.
t send-keys Escape
wait_for 'Oggi 5 SETTEMBRE 1997 Venerdi'
book="$(find "$run/ARKIV" -maxdepth 1 -iname 120asd12.rub)"
[ -n "$book" ] || fail "no address-book file"

# field TEXT WIDTH: the text, blanks up to the width, the zero byte.
field() { printf '%s%*s\0' "$1" $(($2 - ${#1})) ''; }
{
    field '' 62
    field 'Rossi' 29
    printf 'Nicol\x95%23s\0' ''
    for w in 32 4 12 50 4 17 17 17 17 40; do field '' "$w"; done
} >"$E2E_DIR/expected.rub"
# The text byte for byte; then the entry's identity, which no reader shows.
[ "$(stat -c %s "$book")" = 347 ] || fail "book of $(stat -c %s "$book") bytes"
cmp -n 343 "$book" "$E2E_DIR/expected.rub" || fail "book bytes: $(od -c "$book" | head -20)"
[ "$(tail -c 4 "$book" | od -An -tx1 | tr -d ' \n')" != 00000000 ] || fail "entry without identity"

# elentex: twelve CR LF lines, CP437 bytes, every field at full width.
(cd "$run" && "$elentex" 'arkiv\120asd12.rub' rubrica.txt >"$E2E_DIR/out" 2>"$E2E_DIR/err") ||
    fail "elentex: $(cat "$E2E_DIR/err")"
[ "$(cat "$E2E_DIR/out")" = "O.K." ] || fail "elentex said: $(cat "$E2E_DIR/out")"
blank() { printf '%*s' "$1" ''; }
{
    printf '%s\r\n' "$(blank 62)"
    printf 'Rossi%s' "$(blank 24)"
    printf 'Nicol\x95%s\r\n' "$(blank 23)"
    printf '%sn.%s\r\n' "$(blank 32)" "$(blank 4)"
    printf '%s\r\n\r\n' "$(blank 66)"
    for label in 'telefono casa   ' 'telefono ufficio' 'cellulare       ' 'fax             '; do
        printf '%s:%s\r\n' "$label" "$(blank 17)"
    done
    printf 'sito internet   :%s\r\n\r\n' "$(blank 40)"
    printf '%s\r\n' "$(printf '%066d' 0 | tr 0 -)"
} >"$E2E_DIR/expected.txt"
cmp "$run/rubrica.txt" "$E2E_DIR/expected.txt" ||
    fail "elentex text: $(od -c "$run/rubrica.txt" | head -20)"

# Leave velmora.
t send-keys Escape
wait_for 'Vuoi veramente uscire\?'
t send-keys Enter
wait_printed '^status 0'
echo PASS
