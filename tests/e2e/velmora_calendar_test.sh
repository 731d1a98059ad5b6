#!/usr/bin/env bash
# The calendar shell end to end: velmora in tmux on a pinned date (5 September 1997),
# started in an empty directory. Usage: velmora_calendar_test.sh VELMORA
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/tmux_lib.sh"
velmora="$1"
pin_clock '1997-09-05 12:00:00'
# faketime preloads its library: a sanitizer build must accept not coming first.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"

# expect_date DATE-LINE PREVIOUS DATE DAYS: the date line and the day-count lines.
expect_date() {
    expect_at 44 2 "$1"
    expect_at 6 20 "numero di giorni tra $2"
    expect_at 6 21 "e $3: $4 "
}

# The real run, in a directory of its own.
run="$E2E_DIR/run"
mkdir "$run"
start_pane "cd '$run' && $pinned '$velmora'; echo \"status \$?\"; sleep 60"
wait_for 'Oggi 5 SETTEMBRE 1997 Venerdi'
wait_format '#{alternate_on}' 1
[ -d "$run/ARKIV" ] || fail "ARKIV not created"

# The main screen of the pinned date: date line, day count since the reference date,
# the grid of September 1997 (1 September a Monday).
expect_date "Oggi 5 SETTEMBRE 1997 Venerdi" 19/02/1971 05/09/1997 9695
expect_at 3 2 "╔═══"
expect_at 5 6 "Lun  Mar  Mer  Gio  Ven  Sab  Dom"
expect_at 5 8 " 1 │  2 │  3 │  4 │  5 │  6 │  7"
expect_at 5 10 " 8"
expect_at 35 10 "14"
expect_at 10 16 "30"
expect_at 16 4 "SETTEMBRE"
expect_at 32 4 "1997"
expect_at 66 24 "12:00:"
# Colours of the grid: the selected day white on black, a Sunday magenta on light
# grey, other days black on light grey.
check_colours 8 5 "fg=15 bg=0"
check_colours 8 7 "fg=5 bg=7"
check_colours 8 1 "fg=0 bg=7"
check_colours 8 ║ "fg=5 bg=7"
check_colours 2 Oggi "fg=0 bg=2"
# The text cursor stands on the focused element: Vista, then "+" of the month.
wait_format '#{cursor_x},#{cursor_y} #{cursor_flag}' '5,3 1'
t send-keys Tab
wait_format '#{cursor_x},#{cursor_y} #{cursor_flag}' '14,3 1'
t send-keys BTab
wait_format '#{cursor_x},#{cursor_y} #{cursor_flag}' '5,3 1'

# Day and week moves; the day-count line shows the date left and the date reached.
t send-keys Right
expect_date "Oggi 6 SETTEMBRE 1997 Sabato " 05/09/1997 06/09/1997 1
t send-keys Left
expect_date "Oggi 5 SETTEMBRE 1997 Venerdi" 06/09/1997 05/09/1997 1
t send-keys Down
expect_date "Oggi 12 SETTEMBRE 1997 Venerdi" 05/09/1997 12/09/1997 7

# A mouse click on Saturday 20 (column 30, row 12): press, then release.
t send-keys -l $'\e[<0;31;12M'
expect_date "Oggi 20 SETTEMBRE 1997 Sabato" 12/09/1997 20/09/1997 8
t send-keys -l $'\e[<0;31;12m'

# F7 with a typed date.
t send-keys F7
expect_at 47 22 "(es. gg/mm/aaaa)"
t send-keys -l '25/12/2000'
t send-keys Enter
expect_date "Oggi 25 DICEMBRE 2000 Lunedi" 20/09/1997 25/12/2000 1192
expect_at 16 4 "DICEMBRE"
expect_at 32 4 "2000"

# F4 toggles between the last two dates.
t send-keys F4
expect_date "Oggi 20 SETTEMBRE 1997 Sabato" 25/12/2000 20/09/1997 1192
t send-keys F4
expect_date "Oggi 25 DICEMBRE 2000 Lunedi" 20/09/1997 25/12/2000 1192

# A click made while the date prompt holds the pointer hidden is not replayed after it:
# Esc leaves the date alone, and Right then moves from it.
t send-keys F7
expect_at 47 22 "(es. gg/mm/aaaa)"
t send-keys -l $'\e[<0;11;10M'
t send-keys -l $'\e[<0;11;10m'
t send-keys Escape
expect_at 47 22 "                "
t send-keys Right
expect_date "Oggi 26 DICEMBRE 2000 Martedi" 25/12/2000 26/12/2000 1

# Esc asks to exit; Enter answers SI.
t send-keys Escape
wait_for 'Vuoi veramente uscire\?'
t send-keys Enter

# The terminal leaves the alternate screen; the user's screen comes back with the
# ARKIV messages, and the banner line follows them.
wait_printed '^status '
wait_format '#{alternate_on}' 0
all="$(pane_all)"
status="$(sed -nE 's/^status ([0-9]+)$/\1/p' <<<"$all" | tail -1)"
((status < 128)) || fail "velmora died of a signal (status $status)"
grep -qE '^velmora.*1\.2' <<<"$all" || grep -qE '1\.2.*velmora' <<<"$all" || fail "no banner line"
order="$(grep -nE '^directory ARKIV non trovata!|^ARKIV \.\.\.creata\.|velmora.*1\.2' <<<"$all" |
    cut -d: -f1 | tr '\n' ' ')"
[ "$(wc -w <<<"$order")" -eq 3 ] || fail "start and end lines: $order"
read -r a b c <<<"$order"
((a < b && b < c)) || fail "start messages and banner out of order: $order"

# Ctrl+C is Ctrl+Break: the screen comes back, "***interruzione" and the banner are
# printed, and velmora ends with status 1.
next_server
brk="$E2E_DIR/break"
mkdir "$brk"
start_pane "cd '$brk' && $pinned '$velmora'; echo \"status \$?\"; sleep 60"
wait_for 'Oggi 5 SETTEMBRE 1997 Venerdi'
t send-keys C-c
wait_printed '^status '
wait_format '#{alternate_on}' 0
all="$(pane_all)"
grep -qx 'status 1' <<<"$all" || fail "status after Ctrl+C: $(grep '^status' <<<"$all")"
order="$(grep -nE '^\*\*\*interruzione$|velmora.*1\.2' <<<"$all" | cut -d: -f1 | tr '\n' ' ')"
read -r a b <<<"$order"
[ -n "${b:-}" ] && ((a < b)) || fail "after Ctrl+C: $order"

# The ARKIV messages go to standard error, said before the terminal is taken over; with
# it sent to a file, none of them reaches the screen.
next_server
quiet="$E2E_DIR/quiet"
mkdir "$quiet"
start_pane "cd '$quiet' && $pinned '$velmora' 2>'$E2E_DIR/err'; echo \"status \$?\"; sleep 60"
wait_for 'Oggi 5 SETTEMBRE 1997 Venerdi'
[ "$(sed -n 1p "$E2E_DIR/err")" = "directory ARKIV non trovata!" ] || fail "stderr: $(cat "$E2E_DIR/err")"
[ "$(sed -n 2p "$E2E_DIR/err")" = "ARKIV ...creata." ] || fail "stderr: $(cat "$E2E_DIR/err")"
t send-keys C-c
wait_printed '^status '
pane_all | grep -q 'ARKIV' && fail "ARKIV messages on the terminal"
echo PASS
