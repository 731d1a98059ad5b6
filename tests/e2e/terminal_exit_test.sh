#!/usr/bin/env bash
# The terminal comes back on every way out of terminal_probe: SIGTERM, SIGHUP, a fatal
# signal, and an input that reaches its end (which must end the program, not spin); each
# time with bracketed paste switched off again (and, after a signal, the keypad's mode).
# Usage: terminal_exit_test.sh PROBE
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/tmux_lib.sh"
probe="$1"

probe_pid() { pane | sed -nE 's/.*pid ([0-9]+).*/\1/p' | head -1; }

# After the probe, the pane runs `cat -v`: a paste reaches it plain, without the markers a
# terminal adds only for a program that asked for them (cat -v shows them as ^[[200~).
after_probe='echo "status $?"; exec cat -v'
expect_paste_off() {
    printf 'incollato\n' >"$E2E_DIR/buffer"
    t load-buffer "$E2E_DIR/buffer"
    t paste-buffer -p -d
    wait_printed 'incollato'
    ! pane_all | grep -qF '^[[200~' || fail "bracketed paste is still on after the program ended ($1)"
}

# run_until_signal SIGNAL STATUS: the probe dies of SIGNAL and the terminal is restored.
run_until_signal() {
    start_pane "$probe; $after_probe"
    wait_for 'mouse: si  pid [0-9]+'
    wait_format '#{alternate_on}' 1
    kill "-$1" "$(probe_pid)"
    wait_printed "^status $2\$"
    wait_format '#{alternate_on}' 0
    # The keypad is back in its normal mode too, as after a normal end.
    wait_format '#{keypad_flag}#{keypad_cursor_flag}' 00
    expect_paste_off "SIG$1"
    next_server
}

run_until_signal TERM 143
run_until_signal HUP 129
run_until_signal SEGV 139
run_until_signal ABRT 134

# signal_taken PID NUMBER: waits until the process has taken the signal off its pending set,
# that is, its handler has been entered (or the process is gone).
signal_taken() {
    local end=$((SECONDS + E2E_LIMIT)) mask
    while ((SECONDS <= end)); do
        mask="$(awk '$1 == "ShdPnd:" { print $2 }' "/proc/$1/status" 2>/dev/null)" || return 0
        ((16#$mask & (1 << ($2 - 1)))) || return 0
        sleep 0.02
    done
    fail "signal $2 still pending for process $1"
}

# A program too busy to poll: the first SIGTERM waits for a poll that never comes, the
# second gives the terminal back at once. The probe holds its grace alarm off, so that
# however slow the machine, only the second signal can end it.
start_pane "$probe; echo \"status \$?\"; sleep 60"
wait_for 'mouse: si  pid [0-9]+'
pid="$(probe_pid)"
t send-keys G
wait_for 'KEY 71'
kill -TERM "$pid"
signal_taken "$pid" 15
sleep 0.3
kill -0 "$pid" 2>/dev/null || fail "the first SIGTERM did not wait for the program"
[ "$(pane_format '#{alternate_on}')" = 1 ] || fail "the first SIGTERM gave the terminal back"
kill -TERM "$pid"
wait_printed '^status 143$'
wait_format '#{alternate_on}' 0
next_server

# The same program, a single end signal: the grace alarm gives the terminal back.
start_pane "$probe; echo \"status \$?\"; sleep 60"
wait_for 'mouse: si  pid [0-9]+'
pid="$(probe_pid)"
t send-keys B
wait_for 'KEY 66'
kill -HUP "$pid"
wait_printed '^status 129$'
wait_format '#{alternate_on}' 0
next_server

# Blocked in a system call (an open that waits for a writer): SIGHUP and SIGTERM end it
# and give the terminal back; the call is not restarted.
for sig in HUP:129 TERM:143; do
    mkfifo "$E2E_DIR/fifo"
    start_pane "PROBE_FIFO='$E2E_DIR/fifo' $probe; echo \"status \$?\"; sleep 60"
    wait_for 'mouse: si  pid [0-9]+'
    pid="$(probe_pid)"
    t send-keys W
    wait_for 'KEY 87'
    sleep 0.2
    kill "-${sig%%:*}" "$pid"
    wait_printed "^status ${sig#*:}\$"
    wait_format '#{alternate_on}' 0
    pane_all | grep -q OPENED && fail "the open of the FIFO returned as if a writer came"
    rm -f "$E2E_DIR/fifo"
    next_server
done

# A terminal that cannot place the cursor is refused with a message, not drawn on.
start_pane "TERM=dumb $probe; echo \"status \$?\"; sleep 60"
wait_printed '^status 1$'
pane_all | grep -q 'terminale non utilizzabile' || fail "no message for TERM=dumb"
pane_all | grep -q 'terminal probe' && fail "the screen was drawn on a dumb terminal"
next_server

# The private modes: every byte the probe writes, logged through a pty, for each way out.
# The modes it changes are saved before the first change and restored by the very last
# mode sequence, after they were reset (a terminal without save and restore ends as
# before).
modes='1;1000;1002;1006;1036;2004'
# check_modes LOG WAY: the order of the private-mode sequences in the log.
check_modes() {
    local seqs first last
    seqs="$(LC_ALL=C grep -ao $'\e\\[?[0-9;]*[hlsr]' "$1" | LC_ALL=C tr -d '\033[?')"
    [ -n "$seqs" ] || fail "$2: no private modes in the log"
    first="$(head -1 <<<"$seqs")"
    last="$(tail -1 <<<"$seqs")"
    [ "$first" = "${modes}s" ] || fail "$2: the first mode sequence is '$first', not the save"
    [ "$last" = "${modes}r" ] || fail "$2: the last mode sequence is '$last', not the restore"
    [ "$(grep -c "s\$" <<<"$seqs")" = 1 ] || fail "$2: saved more than once"
    for m in 1000 1002 1006 1036 2004; do
        grep -Eq "(^|;)$m(;[0-9;]*)?h\$" <<<"$seqs" || fail "$2: mode $m never set"
        grep -Eq "(^|;)$m(;[0-9;]*)?l\$" <<<"$seqs" || fail "$2: mode $m not reset before the restore"
    done
}

# way COMMAND-TO-END STATUS: one run of the probe under script(1), ended by the command.
ways=(
    "t send-keys Q:0"
    "t send-keys C-c:1"
    "kill -TERM \$pid:143"
    "kill -HUP \$pid:129"
    "kill -SEGV \$pid:139"
    "kill -ABRT \$pid:134"
)
if command -v script >/dev/null 2>&1; then
    for w in "${ways[@]}"; do
        log="$E2E_DIR/modes.log"
        rm -f "$log"
        start_pane "PROBE_BREAK_EXIT=1 script -qfe -c '$probe' '$log'; echo \"status \$?\"; sleep 60"
        wait_for 'mouse: si  pid [0-9]+'
        wait_format '#{mouse_sgr_flag}' 1
        pid="$(probe_pid)"
        eval "${w%:*}"
        wait_printed "^status ${w##*:}\$"
        check_modes "$log" "${w%:*}"
        next_server
    done
fi

# Input at its end: the probe gives the terminal back and ends with status 1.
start_pane "$probe </dev/null; $after_probe"
wait_printed '^status 1$'
wait_format '#{alternate_on}' 0
expect_paste_off "end of input"
next_server

# A normal end (Q): the same.
start_pane "$probe; $after_probe"
wait_for 'mouse: si  pid [0-9]+'
t send-keys Q
wait_printed '^status 0$'
wait_format '#{alternate_on}' 0
expect_paste_off "normal end"
echo PASS
