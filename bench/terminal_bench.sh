#!/usr/bin/env bash
# Whole-process figures of velmora on a real terminal (tmux, 80 x 25), each beside the
# same figure of the floor (bench/terminal_floor.cpp: a minimal ncurses program blocked in
# poll until input or the next second) measured in the same run; printed, never asserted:
#   idle wake-ups per second and idle CPU: main screen, editor, address book, month view,
#     the exit question, the F7 prompt (the clock ticking)
#   1000 day moves sent at once: write calls, bytes, CPU time
#   one day move: bytes and write calls
#   a character typed at the end of a row in the editor: bytes and write calls
# Counts come from /proc (voluntary context switches, syscw, wchar, schedstat), so the
# programs run unwatched. IDLE_SECONDS (default 5) sets each idle window.
# Usage: bench/terminal_bench.sh [velmora [terminal_floor]]
#   (default: build/velmora, and terminal_floor beside it: configure with -DVELMORA_BENCH=ON)
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
set -euo pipefail
source "$here/../tests/e2e/tmux_lib.sh"
source "$here/tmux_bench_lib.sh"
velmora="$(realpath "${1:-$here/../build/velmora}")"
floor="$(realpath "${2:-$(dirname "$velmora")/terminal_floor}")"
[ -x "$velmora" ] || fail "no velmora at $velmora"
[ -x "$floor" ] || fail "no terminal_floor at $floor (configure with -DVELMORA_BENCH=ON)"
faketime_lib=""
for f in /usr/lib/*/faketime/libfaketime.so.1 /usr/lib/faketime/libfaketime.so.1; do
    [ -e "$f" ] && faketime_lib="$f" && break
done
[ -n "$faketime_lib" ] || fail "libfaketime is not installed"
idle_seconds="${IDLE_SECONDS:-5}"
# A sanitizer build must accept the preloaded library coming first.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"

now_ns() { date +%s%N; }
status_field() { awk -v f="$2:" '$1 == f {print $2}' "/proc/$1/status"; }
wakeups() { echo $(($(status_field "$1" voluntary_ctxt_switches) + $(status_field "$1" nonvoluntary_ctxt_switches))); }
cpu_ns() { cut -d' ' -f1 "/proc/$1/schedstat"; }
io_field() { awk -v f="$2:" '$1 == f {print $2}' "/proc/$1/io"; }

# run NAME TICKING CMD: a pane running CMD in a directory of its own, the date pinned to
# 5 September 1997 12:00 (ticking, or standing still so that no clock is drawn); sets
# pid to the program's (the pane execs it).
run() {
    local d fake
    d="$(run_dir "$1")"
    if [ "$2" = ticking ]; then fake='@1997-09-05 12:00:00'; else fake='1997-09-05 12:00:00'; fi
    next_server
    start_pane "cd '$d' && exec env LD_PRELOAD='$faketime_lib' FAKETIME='$fake' FAKETIME_DONT_FAKE_MONOTONIC=1 '$3'"
    pid="$(pane_format '#{pane_pid}')"
}

# quiet PID: waits until the program has written nothing for 300 ms.
quiet() {
    local last=-1 now still=0
    while ((still < 15)); do
        now="$(io_field "$1" wchar)"
        if [ "$now" = "$last" ]; then still=$((still + 1)); else still=0; fi
        last="$now"
        sleep 0.02
    done
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else printf "-" }'; }

# idle PID LABEL: wake-ups per second and CPU share over the idle window.
declare -A IDLE_WAKE IDLE_CPU
idle() {
    local w0 c0 t0 w1 c1 t1
    sleep 1
    w0="$(wakeups "$1")" c0="$(cpu_ns "$1")" t0="$(now_ns)"
    sleep "$idle_seconds"
    w1="$(wakeups "$1")" c1="$(cpu_ns "$1")" t1="$(now_ns)"
    IDLE_WAKE[$2]="$(awk -v w=$((w1 - w0)) -v t=$((t1 - t0)) 'BEGIN { printf "%.2f", w / (t / 1e9) }')"
    IDLE_CPU[$2]="$(awk -v c=$((c1 - c0)) -v t=$((t1 - t0)) 'BEGIN { printf "%.4f", 100 * c / t }')"
}

echo "velmora: $velmora"
echo "floor:   $floor"
echo "idle window: $idle_seconds s"

# 1. Idle, the clock ticking.
run floor-idle ticking "$floor"
wait_for '^terminal floor'
idle "$pid" floor
t send-keys q

run idle ticking "$velmora"
wait_for 'Oggi 5 SETTEMBRE 1997 Venerdi'
idle "$pid" "main screen"
t send-keys F6
wait_for 'nessuna nota\.\.\.'
idle "$pid" "editor"
t send-keys Escape
wait_for 'Oggi 5 SETTEMBRE 1997 Venerdi'
t send-keys F10
wait_for 'R U B R I C A'
idle "$pid" "address book"
t send-keys Escape
wait_for 'Oggi 5 SETTEMBRE 1997 Venerdi'
t send-keys M-m
wait_for 'S E T T E M B R E'
idle "$pid" "month view"
t send-keys Escape
wait_for 'Oggi 5 SETTEMBRE 1997 Venerdi'
t send-keys F7
wait_for 'gg/mm/aaaa'
idle "$pid" "F7 prompt"
t send-keys Escape
wait_gone 'gg/mm/aaaa'
t send-keys Escape
wait_for 'Vuoi veramente uscire\?'
idle "$pid" "exit question"

printf '%-14s %12s %8s %12s %8s\n' screen "wake-ups/s" ratio "CPU %" ratio
printf '%-14s %12s %8s %12s %8s\n' floor "${IDLE_WAKE[floor]}" 1.00 "${IDLE_CPU[floor]}" 1.00
for s in "main screen" editor "address book" "month view" "F7 prompt" "exit question"; do
    printf '%-14s %12s %8s %12s %8s\n' "$s" "${IDLE_WAKE[$s]}" "$(ratio "${IDLE_WAKE[$s]}" "${IDLE_WAKE[floor]}")" \
        "${IDLE_CPU[$s]}" "$(ratio "${IDLE_CPU[$s]}" "${IDLE_CPU[floor]}")"
done

# burst PID READY DONE KEYS...: writes, bytes and CPU milliseconds from the keys sent at
# once until the screen shows DONE and the output has settled.
burst() {
    local pid="$1" done="$2" w0 b0 c0
    shift 2
    quiet "$pid"
    w0="$(io_field "$pid" syscw)" b0="$(io_field "$pid" wchar)" c0="$(cpu_ns "$pid")"
    t send-keys "$@"
    local end=$((SECONDS + 60))
    until pane | grep -qE -- "$done"; do
        ((SECONDS > end)) && fail "never showed /$done/"
        sleep 0.005
    done
    quiet "$pid"
    echo "$(($(io_field "$pid" syscw) - w0)) $(($(io_field "$pid" wchar) - b0)) $((($(cpu_ns "$pid") - c0) / 1000))"
}

rights=()
for _ in $(seq 1000); do rights+=(Right); done

# 2. 1000 day moves at once; 3. one day move (the mean of ten, each shown before the next).
run floor-keys still "$floor"
wait_for '^terminal floor'
read -r fw fb fc <<<"$(burst "$pid" '^giorno 1000 *$' "${rights[@]}")"
sw=0 sb=0
for i in $(seq 10); do
    read -r w b _ <<<"$(burst "$pid" "^giorno $((1000 + i)) *$" Right)"
    sw=$((sw + w)) sb=$((sb + b))
done
f1w="$(ratio "$sw" 10)" f1b="$(ratio "$sb" 10)"
t send-keys q

run keys still "$velmora"
wait_for 'Oggi 5 SETTEMBRE 1997 Venerdi'
read -r vw vb vc <<<"$(burst "$pid" 'Oggi 1 +GIUGNO +2000 Giovedi' "${rights[@]}")"
days=(Giovedi Venerdi Sabato Domenica Lunedi Martedi Mercoledi)
sw=0 sb=0
for i in $(seq 10); do
    read -r w b _ <<<"$(burst "$pid" "Oggi $((1 + i)) +GIUGNO +2000 ${days[i % 7]}" Right)"
    sw=$((sw + w)) sb=$((sb + b))
done
v1w="$(ratio "$sw" 10)" v1b="$(ratio "$sb" 10)"

echo
printf '%-34s %10s %10s %8s\n' "" velmora floor ratio
printf '%-34s %10s %10s %8s\n' "1000 day moves: write calls" "$vw" "$fw" "$(ratio "$vw" "$fw")"
printf '%-34s %10s %10s %8s\n' "1000 day moves: bytes" "$vb" "$fb" "$(ratio "$vb" "$fb")"
printf '%-34s %10s %10s %8s\n' "1000 day moves: CPU ms" "$(ratio "$vc" 1000)" "$(ratio "$fc" 1000)" "$(ratio "$vc" "$fc")"
printf '%-34s %10s %10s %8s\n' "one day move: bytes" "$v1b" "$f1b" "$(ratio "$v1b" "$f1b")"
printf '%-34s %10s %10s %8s\n' "one day move: write calls" "$v1w" "$f1w" "$(ratio "$v1w" "$f1w")"

# 4. A character typed at the end of a row, one at a time (the mean of twenty).
typed_one_at_a_time() {
    local pid="$1" prefix="$2" text="" sw=0 sb=0 w b c
    for i in $(seq 20); do
        c="${digits:$((i % 10)):1}"
        text+="$c"
        read -r w b _ <<<"$(burst "$pid" "^$prefix$text *\$" -l "$c")"
        sw=$((sw + w)) sb=$((sb + b))
    done
    echo "$(ratio "$sw" 20) $(ratio "$sb" 20)"
}
digits="0123456789"
run floor-typing still "$floor"
wait_for '^terminal floor'
read -r ftw ftb <<<"$(typed_one_at_a_time "$pid" "")"
t send-keys q
run typing still "$velmora"
wait_for 'Oggi 5 SETTEMBRE 1997 Venerdi'
t send-keys F6
wait_for 'nessuna nota\.\.\.'
read -r vtw vtb <<<"$(typed_one_at_a_time "$pid" "")"
printf '%-34s %10s %10s %8s\n' "typed character: bytes" "$vtb" "$ftb" "$(ratio "$vtb" "$ftb")"
printf '%-34s %10s %10s %8s\n' "typed character: write calls" "$vtw" "$ftw" "$(ratio "$vtw" "$ftw")"
