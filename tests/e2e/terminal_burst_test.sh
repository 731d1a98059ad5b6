#!/usr/bin/env bash
# The terminal backend draws one frame per burst of input and sleeps while idle; neither
# changes what the program does. Keys sent at once leave the same final screen (characters,
# colours, cursor) and the same files as the same keys sent one at a time, each once the
# one before was handled; and the idle program, asleep, still wakes for its clock's
# seconds and minute. Usage: terminal_burst_test.sh VELMORA
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/tmux_lib.sh"
velmora="$1"
lib=""
for f in /usr/lib/*/faketime/libfaketime.so.1 /usr/lib/faketime/libfaketime.so.1; do
    [ -e "$f" ] && lib="$f" && break
done
[ -n "$lib" ] || { echo "libfaketime is not installed: skipped"; exit 77; }
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"

io_field() { awk -v f="$2:" '$1 == f {print $2}' "/proc/$1/io"; }

# run NAME CLOCK: velmora in a directory of its own, the clock as libfaketime reads CLOCK
# ("@..." runs on from there); sets pid.
run() {
    mkdir -p "$E2E_DIR/$1"
    next_server
    start_pane "cd '$E2E_DIR/$1' && exec env LD_PRELOAD='$lib' FAKETIME='$2' FAKETIME_DONT_FAKE_MONOTONIC=1 '$velmora'"
    pid="$(pane_format '#{pane_pid}')"
    wait_for 'Oggi 5 SETTEMBRE 1997 Venerdi'
}

# settled [COUNT]: the program has read COUNT bytes so far (as /proc/PID/io counts them)
# and has written nothing for 300 ms since.
settled() {
    local end=$((SECONDS + 20)) last=-1 now still=0
    until (($(io_field "$pid" rchar) >= ${1:-0})); do
        ((SECONDS > end)) && fail "the key was not read"
        sleep 0.01
    done
    while ((still < 15)); do
        now="$(io_field "$pid" wchar)"
        if [ "$now" = "$last" ]; then still=$((still + 1)); else still=0; fi
        last="$now"
        sleep 0.02
    done
}

screen() { t capture-pane -p -e; pane_format '#{cursor_x},#{cursor_y} #{cursor_flag}'; }

# The keys of the test in groups; a group is sent at once in the burst run, key by key in
# the other. The program drops keys typed ahead of most commands (all but the day moves on
# the calendar, the opening of the editor and of the month view, a save): those end their
# group. Day moves, typing with colour changes and a line end, a save, the ways out.
groups=(
    "Right Right Right Left Right Down"
    "Left Left Right Right Right F6"
    "-l Caffè M-2 -l al_bar Enter -l con M-1 -l Anna Home Down End BSpace Up Right Right F3"
    "Escape"
    "M-m"
    "Escape"
    "Right Right Left Right Right Right Right"
)

# One key at a time, each once read and handled; the screen after each group is kept.
declare -a group_screens
play_one_by_one() {
    local g k i before
    for g in "${!groups[@]}"; do
        read -ra k <<<"${groups[g]}"
        i=0
        while ((i < ${#k[@]})); do
            before="$(io_field "$pid" rchar)"
            if [ "${k[i]}" = -l ]; then
                t send-keys -l "${k[i + 1]}"
                i=$((i + 2))
            else
                t send-keys "${k[i]}"
                i=$((i + 1))
            fi
            settled $((before + 1))
        done
        group_screens[g]="$(screen)"
    done
}

# Each group at once: the screen must come to what the keys one by one left.
play_burst() {
    local g k end got
    for g in "${!groups[@]}"; do
        # One send-keys for the group: a word that names no key is sent as its characters.
        read -ra k <<<"${groups[g]//-l /}"
        t send-keys "${k[@]}"
        end=$((SECONDS + 20))
        until got="$(screen)" && [ "$got" = "${group_screens[g]}" ]; do
            if ((SECONDS > end)); then
                diff <(echo "${group_screens[g]}") <(echo "$got") | head -20 || true
                fail "after the keys '${groups[g]}' at once the screen differs (< one by one, > at once)"
            fi
            sleep 0.05
        done
        settled
    done
}

run one '1997-09-05 12:00:00'
play_one_by_one
run burst '1997-09-05 12:00:00'
play_burst
[ "$(screen)" = "${group_screens[-1]}" ] || fail "the screen changed after the burst settled"
# The record holds each character with its attribute.
LC_ALL=C grep -aq "C.a.f.f" "$E2E_DIR/one/ARKIV/120ASD12.DAT" || fail "the page was not saved"
for f in "$E2E_DIR"/one/ARKIV/*; do
    cmp -s "$f" "$E2E_DIR/burst/ARKIV/$(basename "$f")" || fail "$(basename "$f") differs after the burst"
done

# Asleep, awake for the clock: from 12:00:57 the main screen's clock shows the seconds
# into the next minute, while the program sleeps between them.
run clock '@1997-09-05 12:00:57'
switches() { awk '$1 == "voluntary_ctxt_switches:" {print $2}' "/proc/$pid/status"; }
# The clock's time as seconds after 12:00:00, or nothing while none shows. A loaded
# machine may skip a second between two looks, so the test reads whatever second shows.
shown() {
    pane | sed -nE 's/.* 12:0([01]):([0-5][0-9]) *$/\1 \2/p' | tail -1 |
        awk '{print $1 * 60 + $2}'
}
wait_for ' 12:0[01]:[0-5][0-9] *$'
t0="$(shown)"
s0="$(switches)"
# At least two seconds later, and past the minute.
end=$((SECONDS + E2E_LIMIT))
while now="$(shown)"; [ -z "$now" ] || ((now < t0 + 2 || now < 60)); do
    ((SECONDS <= end)) || fail "the clock stopped at ${now:-nothing} (from $t0)"
    sleep 0.02
done
s1="$(switches)"
# A fixed nap of a few milliseconds would wake it hundreds of times a second.
((s1 - s0 <= 6 * (now - t0))) || fail "$((s1 - s0)) wake-ups in $((now - t0)) seconds of rest"
echo PASS
