#!/usr/bin/env bash
# The terminal comes back on every way out of terminal_probe: SIGTERM, SIGHUP, a fatal
# signal, and an input that reaches its end (which must end the program, not spin).
# Usage: terminal_exit_test.sh PROBE
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/tmux_lib.sh"
probe="$1"

probe_pid() { pane | sed -nE 's/.*pid ([0-9]+).*/\1/p' | head -1; }

# run_until_signal SIGNAL STATUS: the probe dies of SIGNAL and the terminal is restored.
run_until_signal() {
    start_pane "$probe; echo \"status \$?\"; sleep 60"
    wait_for 'mouse: si  pid [0-9]+'
    wait_format '#{alternate_on}' 1
    kill "-$1" "$(probe_pid)"
    wait_printed "^status $2\$"
    wait_format '#{alternate_on}' 0
    next_server
}

run_until_signal TERM 143
run_until_signal HUP 129
run_until_signal SEGV 139
run_until_signal ABRT 134

# A program too busy to poll: the first SIGTERM waits for a poll that never comes, the
# second gives the terminal back at once.
start_pane "$probe; echo \"status \$?\"; sleep 60"
wait_for 'mouse: si  pid [0-9]+'
pid="$(probe_pid)"
t send-keys B
wait_for 'KEY 66'
kill -TERM "$pid"
sleep 0.3
kill -0 "$pid" 2>/dev/null || fail "the first SIGTERM did not wait for the program"
kill -TERM "$pid"
wait_printed '^status 143$'
wait_format '#{alternate_on}' 0
next_server

# The same program, a single end signal: given back within the grace of a second.
start_pane "$probe; echo \"status \$?\"; sleep 60"
wait_for 'mouse: si  pid [0-9]+'
pid="$(probe_pid)"
t send-keys B
wait_for 'KEY 66'
kill -HUP "$pid"
wait_printed '^status 129$' 5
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
    wait_printed "^status ${sig#*:}\$" 5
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

# Input at its end: the probe gives the terminal back and ends with status 1.
start_pane "$probe </dev/null; echo \"status \$?\"; sleep 60"
wait_printed '^status 1$'
wait_format '#{alternate_on}' 0
echo PASS
