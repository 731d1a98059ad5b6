#!/usr/bin/env bash
# The diary search end to end: velmora in tmux on a pinned date (5 September 1997) over a
# store of three pages. Alt+C, a word typed, Enter; Enter on the first result opens its
# page in the editor; Esc gives the results back, Esc the calendar, moved to that day.
# Then the same with the mouse: a click selects the second result, a click on it opens
# it. Usage: velmora_search_test.sh VELMORA
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/tmux_lib.sh"
velmora="$(realpath "$1")"
pin_clock '1997-09-05 12:00:00'
# faketime preloads its library: a sanitizer build must accept not coming first.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"
# A loaded machine (ctest -j, a sanitizer build) may be slow to answer: generous limits.
limit=30

# record TEXT: a page whose first row holds TEXT from its third cell, white on blue.
record() {
    local text="  $1" i
    for ((i = 0; i < 1600; i++)); do
        if ((i < ${#text})); then printf '%s\x1f' "${text:i:1}"; else printf ' \x1f'; fi
    done
}
mkdir -p "$E2E_DIR/ARKIV"
{
    printf '10031997.dat\r\n12081997.dat\r\n20081997.dat\r\n'
} >"$E2E_DIR/ARKIV/120ASD12.IND"
{
    record "Giulia compie gli anni"
    record "Cena da GIULIA alle 20"
    record "Riunione in ufficio"
} >"$E2E_DIR/ARKIV/120ASD12.DAT"

# wait_colours ROW TEXT COLOURS: polls until TEXT on ROW shows in those colours.
wait_colours() {
    local end=$((SECONDS + limit))
    while ((SECONDS <= end)); do
        [ "$(colours_at "$1" "$2")" = "$3" ] && return 0
        sleep 0.05
    done
    check_colours "$1" "$2" "$3"
}

start_pane "$pinned '$velmora'"
wait_for 'Oggi 5 SETTEMBRE 1997 Venerdi' "$limit"

# The keyboard: Alt+C, a word, Enter; Enter on the newest page.
t send-keys M-c
wait_for 'Cerca nel diario' "$limit"
wait_for 'Testo da cercare:' "$limit"
t send-keys -l 'giulia'
t send-keys Enter
wait_for 'Cerca nel diario: giulia' "$limit"
expect_row 4 '  ║ 12/08/1997 Mar  Cena da GIULIA alle 20                                 ║'
expect_row 5 '  ║ 10/03/1997 Lun  Giulia compie gli anni                                 ║'
wait_for '═ 2 pagine ═╝' "$limit"
t send-keys Enter
wait_for '12  AGOSTO  1997 Martedi' "$limit"
expect_row 4 '  Cena da GIULIA alle 20'
t send-keys Escape
wait_for 'Cerca nel diario: giulia' "$limit"
t send-keys Escape
wait_gone 'Cerca nel diario' "$limit"
wait_for 'Oggi 12  AGOSTO  1997 Martedi' "$limit"
wait_for 'numero di giorni tra 05/09/1997' "$limit"
wait_for 'e 12/08/1997: 24 ' "$limit"

# The mouse: a click selects the second line, a click on the selected line opens it.
t send-keys M-c
wait_for 'Testo da cercare:' "$limit"
t send-keys -l 'GIULIA'
t send-keys Enter
wait_for 'Cerca nel diario: GIULIA' "$limit"
check_colours 5 '10/03/1997' 'fg=0 bg=7'
mouse_press 40 5
wait_colours 5 '10/03/1997' 'fg=15 bg=1'
check_colours 4 '12/08/1997' 'fg=0 bg=7'
mouse_release 40 5
mouse_press 40 5
wait_for '10   MARZO   1997 Lunedi' "$limit"
mouse_release 40 5
t send-keys Escape
wait_for 'Cerca nel diario: GIULIA' "$limit"
t send-keys Escape
# The row above the window showed the opened day already: the window's end is awaited.
wait_gone 'Cerca nel diario' "$limit"
wait_for 'Oggi 10   MARZO   1997 Lunedi' "$limit"

# No page holds the text: the message, then the calendar as it was.
t send-keys M-c
wait_for 'Testo da cercare:' "$limit"
t send-keys -l 'treno'
t send-keys Enter
wait_for 'Nessuna pagina contiene' "$limit"
t send-keys Enter
wait_gone 'Nessuna pagina contiene' "$limit"

t send-keys Escape
wait_for 'Vuoi veramente uscire' "$limit"
t send-keys Enter
wait_format '#{pane_dead}' 1 "$limit"
echo "PASS"
