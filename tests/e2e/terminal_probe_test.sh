#!/usr/bin/env bash
# Drives terminal_probe in tmux: every key the system uses must arrive as its KeyCode,
# the mouse as cell and buttons, Ctrl+C and SIGINT as a break; a small window shows a
# notice and the screen comes back when it grows; the terminal leaves the alternate
# screen at the end. Usage: terminal_probe_test.sh PROBE [full|screen|linux|xterm|mono|ascii]
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/tmux_lib.sh"
# PROBE_HOLD_END: the probe stays after its end until a line comes (see the end below).
probe="PROBE_HOLD_END=1 $1"
variant="${2:-full}"
case "$variant" in
    full) start_pane "$probe" ;;
    screen) start_pane "TERM=screen $probe" ;;
    linux) start_pane "TERM=linux $probe" ;;
    xterm) start_pane "TERM=xterm-256color $probe" ;;
    mono) start_pane "TERM=xterm-mono $probe" ;;
    ascii) start_pane "LANG=C LC_ALL=C $probe" ;;
esac

wait_for '^terminal probe'
# The linux console has no alternate screen to switch to.
alternate() { [ "$variant" = linux ] || wait_format '#{alternate_on}' "$1"; }
alternate 1
events=0

# expect TMUX-KEYS... = TEXT: sends the keys, then the next event must be TEXT.
expect() {
    local args=()
    while [ "$1" != "=" ]; do
        args+=("$1")
        shift
    done
    shift
    t send-keys "${args[@]}"
    events=$((events + 1))
    wait_for "^#$events "
    pane | grep -qE -- "^#$events $1 *\$" ||
        fail "after '${args[*]}' expected '#$events $1', got '$(pane | grep -E "^#$events ")'"
}

# expect_pair TMUX-KEYS... = TEXT1 TEXT2: the next two events, in either order.
expect_pair() {
    local args=()
    while [ "$1" != "=" ]; do
        args+=("$1")
        shift
    done
    shift
    t send-keys "${args[@]}"
    local first=$((events + 1)) second=$((events + 2))
    events=$second
    wait_for "^#$second "
    local got want
    got="$(pane | grep -E "^#($first|$second) " | sed -E 's/^#[0-9]+ //; s/ *$//' | sort)"
    want="$(printf '%s\n' "$1" "$2" | sort)"
    [ "$got" = "$want" ] || fail "after '${args[*]}' expected '$1' and '$2', got '$got'"
}

# Glyphs: box drawing, shades, blocks, control-range glyphs, accented letters.
if [ "$variant" = ascii ]; then
    # A locale that is not UTF-8: ASCII stand-ins instead of the glyphs.
    pane | grep -qF '+=+.:%#ov><^v# aeeiou ROSSO VERDE' || fail "no ASCII stand-ins"
else
    pane | grep -qF '╔═╗░▒▓█☺♥►◄↑↓■ àèéìòù ROSSO VERDE' || fail "CP437 glyphs not shown"
fi
pane | grep -qF 'mouse: si' || [ "$variant" = mono ] || fail "no mouse reported"
case "$variant" in
    full | screen | linux | xterm | ascii)
        check_colours 1 'terminal probe' "fg=15 bg=1"
        check_colours 2 'ROSSO' "fg=4 bg=0"
        check_colours 2 'VERDE' "fg=10 bg=2"
        if [ "$variant" = ascii ]; then
            check_colours 2 '+=+' "fg=14 bg=1"
        else
            check_colours 2 '╔' "fg=14 bg=1"
        fi
        check_colours 3 'X' "fg=0 bg=7"
        ;;
    mono)
        # No colours: a coloured background is reverse video, a bright colour bold.
        check_colours 1 'terminal probe' "fg=15 bg=0 reverse"
        check_colours 2 'ROSSO' "fg=7 bg=0"
        ;;
esac

if [ "$variant" = full ]; then
    expect F1 = 'KEY 1059'
    expect F2 = 'KEY 1060'
    expect F3 = 'KEY 1061'
    expect F4 = 'KEY 1062'
    expect F5 = 'KEY 1063'
    expect F6 = 'KEY 1064'
    expect F7 = 'KEY 1065'
    expect F8 = 'KEY 1066'
    expect F9 = 'KEY 1067'
    expect F10 = 'KEY 1068'
    expect Up = 'KEY 1072'
    expect Down = 'KEY 1080'
    expect Left = 'KEY 1075'
    expect Right = 'KEY 1077'
    expect Home = 'KEY 1071'
    expect End = 'KEY 1079'
    expect PPage = 'KEY 1073'
    expect NPage = 'KEY 1081'
    expect IC = 'KEY 1082'
    expect DC = 'KEY 1083'
    expect Tab = 'KEY 9'
    expect BTab = 'KEY 1015'
    expect Enter = 'KEY 13'
    expect BSpace = 'KEY 8'
    expect C-h = 'KEY 8'
    expect Escape = 'KEY 27'
    for pair in q:17 w:23 x:24 z:26 y:25 v:22 d:4 k:11 f:6 s:19; do
        expect "C-${pair%%:*}" = "KEY ${pair#*:}"
    done
    expect M-m = 'KEY 1050'
    expect M-q = 'KEY 1016'
    expect M-1 = 'KEY 1120'
    expect M-0 = 'KEY 1129'
    expect -l 'à' = 'KEY 133'
    expect -l 'a' = 'KEY 97'
    # Home and End as other terminals send them.
    expect -l $'\e[H' = 'KEY 1071'
    expect -l $'\eOF' = 'KEY 1079'
    expect -l $'\e[7~' = 'KEY 1071'
    # An unknown sequence is swallowed whole: nothing of it reaches the key stream.
    expect -l $'\e[99;5~x' = 'KEY 120'
    expect -l $'\e[1;5P'y = 'KEY 121'
    # Esc typed just before an accented letter: both arrive.
    expect_pair -l $'\eè' = 'KEY 27' 'KEY 138'
else
    expect F1 = 'KEY 1059'
    expect F5 = 'KEY 1063'
    expect F10 = 'KEY 1068'
    expect Up = 'KEY 1072'
    expect PPage = 'KEY 1073'
    expect Home = 'KEY 1071'
    expect End = 'KEY 1079'
    expect DC = 'KEY 1083'
    expect BTab = 'KEY 1015'
    expect BSpace = 'KEY 8'
    expect M-m = 'KEY 1050'
    [ "$variant" = ascii ] || expect -l 'à' = 'KEY 133'
    # Esc typed just before an accented letter: both arrive.
    [ "$variant" = ascii ] || expect_pair -l $'\eè' = 'KEY 27' 'KEY 138'
fi

if [ "$variant" != mono ]; then
    # The terminal is asked for SGR reports, which the backend decodes itself.
    wait_format '#{mouse_sgr_flag}' 1
    # SGR reports: press, drag, release of the left button; then the right button.
    expect -l $'\e[<0;11;6M' = 'MOUSE 11,6 1'
    expect -l $'\e[<32;15;8M' = 'MOUSE 15,8 1'
    expect -l $'\e[<0;15;8m' = 'MOUSE 15,8 0'
    expect -l $'\e[<2;20;10M' = 'MOUSE 20,10 2'
    expect -l $'\e[<2;20;10m' = 'MOUSE 20,10 0'
    # The wheel and the extra buttons (back, forward) are no presses of a button the
    # program knows: the next event is the key after them.
    expect -l $'\e[<64;20;10M\e[<65;20;10M\e[<128;20;10M\e[<128;20;10m\e[<130;21;10M\e[<130;21;10mw' = 'KEY 119'
    expect -H 1b 5b 4d 60 35 2b 1b 5b 4d 61 35 2b 77 = 'KEY 119'
    # A press beyond the 80 x 25 picture reaches nothing; a drag out there and the
    # release still end a press made inside it.
    expect_pair -l $'\e[<0;100;10M\e[<0;100;10mw' = 'MOUSE 80,10 0' 'KEY 119'
    expect_pair -l $'\e[<2;40;30M\e[<2;40;30mw' = 'MOUSE 40,25 0' 'KEY 119'
    expect -l $'\e[<0;70;20M' = 'MOUSE 70,20 1'
    expect -l $'\e[<0;95;20m' = 'MOUSE 80,20 0'
    # X10 reports: press on column 11, row 6, drag, release.
    expect -H 1b 5b 4d 20 2b 26 = 'MOUSE 11,6 1'
    expect -H 1b 5b 4d 40 2d 27 = 'MOUSE 13,7 1'
    expect -H 1b 5b 4d 23 2d 27 = 'MOUSE 13,7 0'
    # A release the terminal lost: the next key brings the buttons up.
    expect -l $'\e[<0;30;12M' = 'MOUSE 30,12 1'
    expect_pair -l 'b' = 'KEY 98' 'MOUSE 30,12 0'
    # A release lost before the next press: that press is a click all the same.
    expect -l $'\e[<0;31;12M' = 'MOUSE 31,12 1'
    t send-keys -l $'\e[<0;33;14M'
    events=$((events + 2))
    wait_for "^#$events "
    pane | grep -qE "^#$((events - 1)) MOUSE 33,14 0 *\$" || fail "lost release: no release"
    pane | grep -qE "^#$events MOUSE 33,14 1 *\$" || fail "lost release: the next press is no click"
    expect -l $'\e[<0;33;14m' = 'MOUSE 33,14 0'
    # The same in the X10 form.
    expect -H 1b 5b 4d 20 30 2a = 'MOUSE 16,10 1'
    t send-keys -H 1b 5b 4d 20 32 2b
    events=$((events + 2))
    wait_for "^#$events "
    pane | grep -qE "^#$((events - 1)) MOUSE 18,11 0 *\$" || fail "lost X10 release: no release"
    pane | grep -qE "^#$events MOUSE 18,11 1 *\$" || fail "lost X10 release: no click"
    expect -H 1b 5b 4d 23 32 2b = 'MOUSE 18,11 0'
    # A quick click, press and release read in one go just before a drawing sequence
    # hides and shows the pointer, is still a click.
    expect -l D = 'KEY 68'
    t send-keys -l $'\e[<0;11;6M\e[<0;11;6m'
    events=$((events + 2))
    wait_for "^#$events "
    pane | grep -qE "^#$((events - 1)) MOUSE 11,6 1 *\$" || fail "quick click before a drawing lost"
    pane | grep -qE "^#$events MOUSE 11,6 0 *\$" || fail "quick click: no release"
    # A click made while a prompt holds the pointer hidden is not replayed afterwards.
    expect -l L = 'KEY 76'
    t send-keys -l $'\e[<0;14;9M'
    t send-keys -l $'\e[<0;14;9m'
    expect_pair -l 'n' = 'MOUSE 14,9 0' 'KEY 110'
fi

# Pasted text (tmux brackets it once the program asks): typed as characters, a line end
# (CR LF) as one 13, a tab as 9, a control left out, the first key marked; never a break.
t set-buffer -b probe -- $'x\ty\x03\xc3\xa8\r\nz'
t paste-buffer -p -r -b probe
events=$((events + 6))
wait_for "^#$events "
want=$'KEY 120 paste-start\nKEY 9 pasted\nKEY 121 pasted\nKEY 138 pasted\nKEY 13 pasted\nKEY 122 pasted'
got="$(pane | grep -E "^#($((events - 5))|$((events - 4))|$((events - 3))|$((events - 2))|$((events - 1))|$events) " |
    sed -E 's/^#[0-9]+ //; s/ *$//')"
[ "$got" = "$want" ] || fail "paste: expected '$want', got '$got'"
expect -l 'w' = 'KEY 119'

# The cursor stands under the last log line; H hides it and shows it again.
row=$((6 + (events < 17 ? events : 16)))
wait_format '#{cursor_x},#{cursor_y} #{cursor_flag}' "0,$((row - 1)) 1"
if [ "$variant" != mono ]; then  # xterm-mono cannot hide the cursor
    expect -l H = 'KEY 72'
    wait_format '#{cursor_flag}' 0
    expect -l H = 'KEY 72'
    wait_format '#{cursor_flag}' 1
fi

# Given back and taken over again: the screen, the keys and the mouse come back.
expect -l S = 'KEY 83'
alternate 1
wait_for '^terminal probe'
expect F1 = 'KEY 1059'
[ "$variant" = mono ] || expect -l $'\e[<0;12;7M' = 'MOUSE 12,7 1'
[ "$variant" = mono ] || expect -l $'\e[<0;12;7m' = 'MOUSE 12,7 0'

# Ctrl+C and SIGINT are Ctrl+Break, never a key.
expect C-c = 'BREAK'
pid="$(pane | sed -nE 's/.*pid ([0-9]+).*/\1/p' | head -1)"
[ -n "$pid" ] || fail "no pid shown"
kill -INT "$pid"
events=$((events + 1))
wait_for "^#$events BREAK"

# Too small: a notice instead of the screen; the program carries on and the whole
# screen comes back when the window is large enough again.
t resize-window -x 70 -y 20
wait_for 'Finestra troppo piccola'
wait_for 'servono 80 x 25 caratteri'
pane | grep -q 'terminal probe' && fail "screen drawn into a small window"
# A click or a key on the notice reaches nothing behind it; only Ctrl+C acts. The
# window grows again only once the probe has read all of it (bytes read so far).
read_so_far() { awk '$1 == "rchar:" {print $2}' "/proc/$pid/io"; }
before="$(read_so_far)"
sent=10
[ "$variant" = mono ] || { t send-keys -l $'\e[<0;30;10M\e[<0;30;10m'; sent=$((sent + 18)); }
t send-keys -l 'c'
t send-keys Right F1 M-m
t send-keys C-c
end=$((SECONDS + 10))
until (($(read_so_far) - before >= sent)); do
    ((SECONDS > end)) && fail "the probe did not read the keys sent to the small window"
    sleep 0.02
done
events=$((events + 1))
t resize-window -x 80 -y 25
wait_for '^terminal probe'
wait_for "^#$events BREAK *\$"
wait_gone 'Finestra troppo piccola'
expect -l 'd' = 'KEY 100'
pane | grep -qE '╔═╗░▒▓█|\+=\+\.:%#' || fail "glyphs not repainted"

# The end: the terminal leaves the alternate screen and the probe prints on stdout.
t send-keys Q
alternate 0
wait_printed '^terminal probe: fine'
# What was printed while the terminal was given back is on the user's screen.
wait_printed '^terminal probe: pausa'
# The probe ends once the script has seen all of it (a dead pane drops unread output).
t send-keys Enter
wait_format '#{pane_dead}' 1
echo "PASS ($variant)"
