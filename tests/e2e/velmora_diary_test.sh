#!/usr/bin/env bash
# The diary page end to end: velmora in tmux on a pinned date (5 September 1997), started
# in an empty directory. Today's page is written in two colours with an accented letter
# and a box drawn from the symbol bar, saved, reopened, exported, seen marked in the month
# view, and finally converted by paginex. Usage: velmora_diary_test.sh VELMORA PAGINEX
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/tmux_lib.sh"
velmora="$(realpath "$1")"
paginex="$(realpath "$2")"
pin_clock '1997-09-05 12:00:00'
# faketime preloads its library: a sanitizer build must accept not coming first.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"
# A loaded machine (ctest -j, a sanitizer build) may be slow to answer: generous limits.
limit=30



# page_cells FIRST LAST: the cells of rows FIRST..LAST, one row per line: the row number,
# then "character:colours|" for each cell (colours as check_colours gives them).
page_cells() {
    local first="$1" last="$2" all row=0 line re=$'^\e''\[([0-9;]*)m' out ch look
    all="$(t capture-pane -p -e -N)"
    _fg=7 _bg=0 _bold=0 _reverse=0
    look="$(_sgr_describe)"
    while IFS= read -r line; do
        row=$((row + 1))
        out="$row "
        while [ -n "$line" ]; do
            if [[ $line =~ $re ]]; then
                _sgr_apply "${BASH_REMATCH[1]}"
                look="$(_sgr_describe)"
                line="${line#"${BASH_REMATCH[0]}"}"
                continue
            fi
            ch="${line:0:1}"
            line="${line:1}"
            if ((row >= first && row <= last)); then out+="$ch:$look|"; fi
        done
        if ((row >= first && row <= last)); then printf '%s\n' "$out"; fi
    done <<<"$all"
}

# same_cells WHAT EXPECTED FOUND: fails, listing the cells that differ, unless the two
# page_cells results are the same.
same_cells() {
    [ "$2" = "$3" ] && return 0
    cell_list() { awk -F'|' '{ split($1, r, " "); sub(/^[0-9]+ /, "", $0)
        n = split($0, c, "|"); for (i = 1; i < n; i++) print "row " r[1] " column " i ": " c[i] }'; }
    diff <(cell_list <<<"$2") <(cell_list <<<"$3") | head -20 || true
    fail "$1 (cells above: < expected, > found)"
}

# bytes FILE: the file as hex, 16 bytes a line, for a readable difference.
bytes() { od -An -tx1 -v "$1"; }

# expect_file FILE EXPECTED: the two files hold the same bytes.
expect_file() {
    cmp -s "$1" "$2" && return 0
    diff <(bytes "$2") <(bytes "$1") | head -20 || true
    fail "$1 differs from the expected bytes (diff above: < expected, > found)"
}

run="$E2E_DIR/run"
mkdir "$run"
start_pane "cd '$run' && $pinned '$velmora'; echo \"status \$?\"; sleep 60"
wait_for 'Oggi 5 SETTEMBRE 1997 Venerdi' "$limit"
expect_at 66 24 "12:0"
# The calendar as the editor finds it, but for its clock (row 24), which goes on ticking.
calendar="$(page_cells 1 23; page_cells 25 25)"

# F6: today's page, empty, in insert mode, the cursor at column 1 of row 4.
t send-keys F6
expect_at 45 1 "5 SETTEMBRE 1997 Venerdi"
expect_at 32 2 "nessuna nota..."
expect_at 76 1 "INS"
cursor_at 1 4
blank_row="$(for _ in $(seq 80); do printf ' :fg=15 bg=1|'; done)"
[ "$(page_cells 4 23 | cut -d' ' -f2- | sort -u)" = "$blank_row" ] || fail "the new page is not blank white on blue"

# White on blue text with an accented letter, then red on blue (Alt+2) for the rest.
t send-keys -l 'Caff'
t send-keys -l 'è'
t send-keys -l ' al bar'
expect_row 4 "Caffè al bar"
expect_at 32 2 "               "
t send-keys M-2
expect_at 68 25 "F"
expect_at 64 25 " "
t send-keys -l ' con Anna'
expect_row 4 "Caffè al bar con Anna"
check_colours 4 "Caffè" "fg=15 bg=1"
check_colours 4 "è" "fg=15 bg=1"
check_colours 4 "al bar" "fg=15 bg=1"
check_colours 4 "con" "fg=4 bg=1"
check_colours 4 " con" "fg=4 bg=1"
check_colours 4 "Anna" "fg=4 bg=1"

# Back to white text with a click on the colour bar (columns 63-65 of row 25).
mouse_press 64 25
expect_at 64 25 "F"
expect_at 68 25 " "
mouse_release 64 25

# A box drawn with clicks: a click on a page cell moves the cursor there, a click on a
# symbol of row 25 types it (set 1: 0xDA at column 26, 0xC4 at 20, 0xBF at 10, 0xB3 at 6,
# 0xC0 at 12, 0xD9 at 24).
# symbol COLUMN EXPECTED-ROW-TEXT: clicks a symbol and waits until the row shows it.
box_row=6
symbol() {
    mouse_press "$1" 25
    expect_row "$box_row" "$2"
    mouse_release "$1" 25
}
to_cell() {
    mouse_press "$1" "$2"
    cursor_at "$1" "$2"
    mouse_release "$1" "$2"
}
to_cell 10 6
symbol 26 "         ┌"
symbol 20 "         ┌─"
symbol 20 "         ┌──"
symbol 10 "         ┌──┐"
box_row=7
to_cell 10 7
symbol 6 "         │"
to_cell 13 7
symbol 6 "         │  │"
box_row=8
to_cell 10 8
symbol 12 "         └"
symbol 20 "         └─"
symbol 20 "         └──"
symbol 24 "         └──┘"
# The switch at column 30 offers the second set (0xCD at column 22), then the first again.
mouse_press 30 25
expect_at 30 25 "↑"
expect_at 22 25 "═"
mouse_release 30 25
box_row=9
to_cell 10 9
symbol 22 "         ═"
mouse_press 30 25
expect_at 30 25 "↓"
expect_at 22 25 "┼"
mouse_release 30 25
check_colours 6 "┌──┐" "fg=15 bg=1"
check_colours 8 "└" "fg=15 bg=1"
check_colours 9 "═" "fg=15 bg=1"
# The whole editor screen: menu bar, empty status row, rules, page, bars with their marks.
before="$(page_cells 1 25)"

# F3 saves: one index line and one 3200-byte record holding the cells and their colours.
t send-keys F3
wait_for 'salvataggio effettuato\.' "$limit"
ind="$run/ARKIV/120ASD12.IND"
dat="$run/ARKIV/120ASD12.DAT"
{ [ -f "$ind" ] && [ -f "$dat" ]; } || fail "no store in ARKIV: $(ls -la "$run/ARKIV")"
expected="$E2E_DIR/expected"
printf '05091997.dat\r\n' >"$expected.ind"
expect_file "$ind" "$expected.ind"
[ "$(stat -c %s "$dat")" -eq 3200 ] || fail "archive of $(stat -c %s "$dat") bytes"
# record_cell COLUMN ROW: the character and attribute bytes of a page cell, in hex.
record_cell() { od -An -tx1 -j $((160 * ($2 - 4) + 2 * ($1 - 1))) -N 2 "$dat" | tr -d ' \n'; }
[ "$(record_cell 1 4)" = 431f ] || fail "record: 'C' white on blue is $(record_cell 1 4)"
[ "$(record_cell 5 4)" = 8a1f ] || fail "record: 'è' white on blue is $(record_cell 5 4)"
[ "$(record_cell 13 4)" = 2014 ] || fail "record: red space is $(record_cell 13 4)"
[ "$(record_cell 14 4)" = 6314 ] || fail "record: red 'c' is $(record_cell 14 4)"
[ "$(record_cell 10 6)" = da1f ] || fail "record: box corner is $(record_cell 10 6)"
[ "$(record_cell 13 8)" = d91f ] || fail "record: box corner is $(record_cell 13 8)"
[ "$(record_cell 10 9)" = cd1f ] || fail "record: double line is $(record_cell 10 9)"
[ "$(record_cell 80 23)" = 201f ] || fail "record: last cell is $(record_cell 80 23)"

# Esc leaves at once (the page is saved) and the calendar comes back as it was.
t send-keys Escape
wait_for 'Oggi 5 SETTEMBRE 1997 Venerdi' "$limit"
expect_at 5 6 "Lun  Mar  Mer  Gio  Ven  Sab  Dom"
now="$(page_cells 1 23; page_cells 25 25)"
same_cells "the calendar screen did not come back as it was" "$calendar" "$now"

# F6 again: the editor screen comes back cell for cell, with no "nessuna nota...".
t send-keys F6
expect_at 45 1 "5 SETTEMBRE 1997 Venerdi"
expect_row 4 "Caffè al bar con Anna"
expect_row 9 "         ═"
cursor_at 1 4
expect_row 2 ""
after="$(page_cells 1 25)"
same_cells "the reopened page differs from the saved one" "$before" "$after"

# Alt+S exports the page under a typed name: title, empty line, 20 lines cut after their
# last non-space character, CR LF, code page 437, no form feed.
t send-keys M-s
expect_at 1 2 "salva come (ESC abort):"
t send-keys -l 'pagina.txt'
expect_at 25 2 "pagina.txt"
t send-keys Enter
wait_for 'salvataggio effettuato\.' "$limit"
{
    printf '5 SETTEMBRE 1997 Venerdi\r\n\r\n'
    printf 'Caff\x8a al bar con Anna\r\n'
    printf '\r\n'
    printf '         \xda\xc4\xc4\xbf\r\n'
    printf '         \xb3  \xb3\r\n'
    printf '         \xc0\xc4\xc4\xd9\r\n'
    printf '         \xcd\r\n'
    for _ in $(seq 14); do printf '\r\n'; done
} >"$expected.txt"
expect_file "$run/pagina.txt" "$expected.txt"

# Esc leaves (nothing changed since the save); Alt+M shows September with the 5th marked:
# 0xF4 in brown on light grey under the second digit of the Friday of the first week.
t send-keys Escape
wait_for 'Oggi 5 SETTEMBRE 1997 Venerdi' "$limit"
t send-keys M-m
expect_at 31 3 "S E T T E M B R E"
expect_at 46 7 " 5"
expect_at 47 8 "⌠"
check_colours 8 "⌠" "fg=6 bg=7"
[ "$(pane | grep -o '⌠' | wc -l)" -eq 1 ] || fail "more than one day marked"
t send-keys Escape
wait_for 'Oggi 5 SETTEMBRE 1997 Venerdi' "$limit"

# Esc and Enter end velmora normally.
t send-keys Escape
wait_for 'Vuoi veramente uscire\?' "$limit"
t send-keys Enter
wait_printed '^status ' "$limit"
status="$(pane_all | sed -nE 's/^status ([0-9]+)$/\1/p' | tail -1)"
[ "$status" = 0 ] || fail "velmora ended with status $status"

# paginex converts the store: the title with the date, an empty line and the page's 20
# lines of 80 characters, CR LF.
(cd "$run" && "$paginex" ARKIV pagine.txt </dev/null >paginex.out 2>&1) ||
    fail "paginex failed: $(cat "$run/paginex.out")"
grep -q '^O\.K\.' "$run/paginex.out" || fail "paginex said: $(cat "$run/paginex.out")"
# pad TEXT: TEXT padded with spaces to 80 bytes, then CR LF.
pad() {
    local n
    n=$(printf '%s' "$1" | wc -c)
    printf '%s%*s\r\n' "$1" $((80 - n)) ''
}
{
    printf '05 Settembre 1997\r\n\r\n'
    pad $'Caff\x8a al bar con Anna'
    pad ''
    pad $'         \xda\xc4\xc4\xbf'
    pad $'         \xb3  \xb3'
    pad $'         \xc0\xc4\xc4\xd9'
    pad $'         \xcd'
    for _ in $(seq 14); do pad ''; done
} >"$expected.pag"
expect_file "$run/pagine.txt" "$expected.pag"
echo PASS
