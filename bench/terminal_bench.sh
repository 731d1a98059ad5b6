#!/usr/bin/env bash
# Whole-process figures of velmora on a real terminal (tmux), printed, never asserted:
#   idle CPU of the main screen over 10 s      (goal: at most 1 % of one core)
#   1000 Right-arrow keys sent at once         (goal: all handled and shown within 1 s)
#   bytes written for one day move / a repaint (goal: at most 300 for a move)
#   start to the first complete frame
# Usage: bench/terminal_bench.sh [path/to/velmora]   (default: build/velmora)
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
set -euo pipefail
source "$here/../tests/e2e/tmux_lib.sh"
source "$here/tmux_bench_lib.sh"
velmora="$(realpath "${1:-$here/../build/velmora}")"
[ -x "$velmora" ] || fail "no velmora at $velmora"
command -v faketime >/dev/null 2>&1 || fail "faketime is not installed"
ticks="$(getconf CLK_TCK)"

now_ns() { date +%s%N; }
ms_since() { echo $((($(now_ns) - $1) / 1000000)); }

# velmora_pid: the velmora process of the pane (the pane runs it, or a shell runs it).
velmora_pid() {
    local p c
    p="$(pane_format '#{pane_pid}')"
    for _ in $(seq 200); do
        [ "$(cat "/proc/$p/comm" 2>/dev/null)" = velmora ] && { echo "$p"; return; }
        c="$(pgrep -P "$p" -x velmora | head -1)"
        [ -n "$c" ] && { echo "$c"; return; }
        sleep 0.01
    done
    fail "velmora process not found"
}

# cpu_ns PID: CPU time used so far, in nanoseconds (the scheduler's exact figure).
cpu_ns() { cut -d' ' -f1 "/proc/$1/schedstat"; }
# cpu_ticks PID: utime + stime of /proc/PID/stat, in clock ticks.
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }


echo "velmora: $velmora"

# 1. Start to the first complete frame (the clock is the last thing drawn).
d="$(run_dir start)"
t0="$(now_ns)"
start_pane "cd '$d' && exec '$velmora'"
end=$((SECONDS + 10))
until pane | grep -qE '^ +Rubrica .* [0-9]{2}:[0-9]{2}:[0-9]{2} *$'; do
    ((SECONDS > end)) && fail "no complete frame"
    sleep 0.002
done
echo "start to first complete frame: $(ms_since "$t0") ms (tmux session start included)"

# 2. Idle CPU of the main screen over 10 s (real clock: the clock ticks every second).
pid="$(velmora_pid)"
sleep 1
c0="$(cpu_ns "$pid")"
k0="$(cpu_ticks "$pid")"
w0="$(now_ns)"
sleep 10
c1="$(cpu_ns "$pid")"
k1="$(cpu_ticks "$pid")"
w1="$(now_ns)"
awk -v c=$((c1 - c0)) -v w=$((w1 - w0)) -v k=$((k1 - k0)) -v hz="$ticks" 'BEGIN {
    printf "idle CPU over %.1f s: %.3f %% of one core (%d ticks of utime+stime, %.2f %%)\n",
        w / 1e9, 100 * c / w, k, 100 * k / hz / (w / 1e9) }'
next_server

# 3. 1000 Right-arrow keys at once, from 5 September 1997: the date line must reach
#    1 June 2000 (1000 days later).
d="$(run_dir keys)"
start_pane "cd '$d' && exec faketime '1997-09-05 12:00:00' '$velmora'"
wait_for 'Oggi 5 SETTEMBRE 1997 Venerdi'
sleep 0.5
rights=()
for _ in $(seq 1000); do rights+=(Right); done
t0="$(now_ns)"
t send-keys "${rights[@]}"
end=$((SECONDS + 30))
until pane | grep -qE 'Oggi 1 +GIUGNO +2000 Giovedi'; do
    ((SECONDS > end)) && fail "1000 Right keys not all handled"
    sleep 0.002
done
echo "1000 Right keys handled and shown: $(ms_since "$t0") ms"
pane | grep -qF 'e 01/06/2000: 1' || echo "  (day-count line: $(pane | sed -n 21p))"
next_server

# 4. Bytes written to the terminal: the first frame (a full repaint) and one day move.
#    The clock stands still here (monotonic time stays real), so nothing else is drawn.
d="$(run_dir bytes)"
log="$d/typescript"
start_pane "cd '$d' && FAKETIME_DONT_FAKE_MONOTONIC=1 exec script -q -f -c \"faketime -f '1997-09-05 12:00:00' '$velmora'\" '$log'"
wait_for 'Oggi 5 SETTEMBRE 1997 Venerdi'
full="$(wait_stable "$log")"
header="$(head -1 "$log" | wc -c)"
t send-keys Right
wait_for 'Oggi 6 SETTEMBRE 1997 Sabato'
after="$(wait_stable "$log")"
t send-keys Left
wait_for 'Oggi 5 SETTEMBRE 1997 Venerdi'
back="$(wait_stable "$log")"
t send-keys Down
wait_for 'Oggi 12 SETTEMBRE 1997 Venerdi'
week="$(wait_stable "$log")"
echo "bytes for the first frame (full repaint): $((full - header))"
echo "bytes for one day move: Right $((after - full)), Left $((back - after)); one week move: $((week - back))"
