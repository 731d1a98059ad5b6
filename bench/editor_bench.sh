#!/usr/bin/env bash
# Whole-process figures of the diary editor on a real terminal (tmux), printed, never
# asserted:
#   1000 characters typed at once into an empty page in insert mode, until the last shows
#   1000 Enter/Backspace pairs at once on a page of text (each pair splits a full row
#     and joins it again, moving the rows below), until a key sent after them shows
#   bytes written to the terminal per typed character, the page open: characters typed one
#     at a time at the end of a row, one at a time in front of a row of text, and at once
# Usage: bench/editor_bench.sh [path/to/velmora]   (default: build/velmora)
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
set -euo pipefail
source "$here/../tests/e2e/tmux_lib.sh"
source "$here/tmux_bench_lib.sh"
velmora="$(realpath "${1:-$here/../build/velmora}")"
[ -x "$velmora" ] || fail "no velmora at $velmora"
command -v script >/dev/null 2>&1 || fail "script (util-linux) is not installed"
# libfaketime is preloaded: a sanitizer build must accept not coming first.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"

now_ns() { date +%s%N; }
ms_since() { echo $((($(now_ns) - $1) / 1000000)); }

# row_is ROW TEXT: the row reads TEXT, trailing blanks aside.
row_is() {
    local got
    got="$(pane | sed -n "${1}p")"
    got="${got%"${got##*[! ]}"}"
    [ "$got" = "$2" ]
}

# until_row ROW TEXT SECONDS: polls (every 2 ms) until the row reads TEXT.
until_row() {
    local end=$((SECONDS + $3))
    until row_is "$1" "$2"; do
        ((SECONDS > end)) && fail "row $1 never read '$2'"
        sleep 0.002
    done
}


# open_page: the calendar, then F6 on today's empty page.
open_page() {
    wait_for 'Oggi 5 SETTEMBRE 1997 Venerdi' 20
    t send-keys F6
    wait_for 'nessuna nota\.\.\.' 20
    sleep 0.5
}

# The text typed: "0123456789" a hundred times; 80 to a row, so 12 full rows (4-15) and
# 40 characters on row 16.
digits=""
for _ in $(seq 100); do digits+="0123456789"; done
full_row="${digits:0:80}"
last_row="${digits:0:40}"

echo "velmora: $velmora"

# 1. 1000 characters at once.
d="$(run_dir typing)"
pin_clock '1997-09-05 12:00:00'
start_pane "cd '$d' && exec $pinned '$velmora'"
open_page
t0="$(now_ns)"
t send-keys -l "$digits"
until_row 16 "$last_row" 30
echo "1000 characters typed at once, insert mode, until the last shows: $(ms_since "$t0") ms"
for r in $(seq 4 15); do row_is "$r" "$full_row" || echo "  (row $r: $(pane | sed -n "${r}p"))"; done

# 2. 1000 Enter/Backspace pairs at column 41 of row 4 (full): Enter moves rows 4-22 down
#    and splits row 4, Backspace joins it back and moves the rows up. Ins after them
#    shows "soprascrittura" once all are handled; the page is then as before.
t send-keys PageUp Home
for _ in $(seq 40); do t send-keys Right; done
wait_format '#{cursor_x},#{cursor_y}' '40,3'
pairs=()
for _ in $(seq 1000); do pairs+=(Enter BSpace); done
t0="$(now_ns)"
t send-keys "${pairs[@]}" IC
end=$((SECONDS + 60))
until pane | grep -q 'soprascrittura'; do
    ((SECONDS > end)) && fail "the pairs were not all handled"
    sleep 0.002
done
echo "1000 Enter/Backspace pairs at once on a full row, until a key after them shows: $(ms_since "$t0") ms"
for r in $(seq 4 15); do row_is "$r" "$full_row" || echo "  (after the pairs, row $r: $(pane | sed -n "${r}p"))"; done
row_is 16 "$last_row" || echo "  (after the pairs, row 16: $(pane | sed -n 16p))"
row_is 17 "" || echo "  (after the pairs, row 17: $(pane | sed -n 17p))"
next_server

# 3. Bytes written to the terminal while typing, the page open (logged by script). The
#    time stands still, so nothing but the typing is drawn.
d="$(run_dir bytes)"
log="$d/typescript"
# The clock stands still here (no @), so no clock redraw mixes into the bytes counted.
frozen="${pinned/FAKETIME=\'@/FAKETIME=\'}"
start_pane "cd '$d' && FAKETIME_DONT_FAKE_MONOTONIC=1 exec script -q -f -c \"$frozen '$velmora'\" '$log'"
open_page
t send-keys -l 'x'
until_row 4 "x" 10
opened="$(wait_stable "$log")"

# 3a. One at a time at the end of the text of row 4 (each waits until it shows).
n=60
typed="x"
for i in $(seq "$n"); do
    c="${digits:$((i % 10)):1}"
    t send-keys -l "$c"
    typed+="$c"
    until_row 4 "$typed" 10
done
one="$(wait_stable "$log")"
awk -v b=$((one - opened)) -v n="$n" 'BEGIN {
    printf "bytes per character typed one at a time at the end of a row: %.1f (%d for %d)\n",
        b / n, b, n }'

# 3b. One at a time at column 1 of row 4, in front of its text: each insertion moves the
#     row one column right.
t send-keys Home
wait_format '#{cursor_x},#{cursor_y}' '0,3'
before="$(wait_stable "$log")"
m=15
for i in $(seq "$m"); do
    c="${digits:$((i % 10)):1}"
    t send-keys -l "$c"
    typed="${typed:0:$((i - 1))}$c${typed:$((i - 1))}"
    until_row 4 "$typed" 10
done
front="$(wait_stable "$log")"
awk -v b=$((front - before)) -v n="$m" -v w=$((n + 1)) 'BEGIN {
    printf "bytes per character typed one at a time in front of %d to %d characters: %.1f (%d for %d)\n",
        w, w + n - 1, b / n, b, n }'

# 3c. 1000 at once on a fresh page (Ctrl+D clears it after a question, as it is modified).
t send-keys C-d
wait_for 'Continuo\?' 10
t send-keys Enter
until_row 4 "" 10
until_row 5 "" 10
cleared="$(wait_stable "$log")"
t send-keys -l "$digits"
until_row 16 "$last_row" 30
burst="$(wait_stable "$log")"
awk -v b=$((burst - cleared)) 'BEGIN {
    printf "bytes per character of 1000 typed at once: %.2f (%d in all)\n", b / 1000, b }'

# 3d. One Enter/Backspace pair on the full row 4, as in 2 (rows move down and back up).
t send-keys PageUp Home
for _ in $(seq 40); do t send-keys Right; done
wait_format '#{cursor_x},#{cursor_y}' '40,3'
before="$(wait_stable "$log")"
t send-keys Enter
until_row 5 "${full_row:40}" 10
split="$(wait_stable "$log")"
t send-keys BSpace
until_row 4 "$full_row" 10
until_row 5 "$full_row" 10
joined="$(wait_stable "$log")"
echo "bytes for one Enter splitting row 4: $((split - before)); the Backspace joining it: $((joined - split))"
