#!/usr/bin/env bash
# Two velmora processes on one ARKIV, each in its own tmux session: both open the address
# book, the first adds an entry and leaves, then the second adds one and leaves. The file
# holds both, and the second says it saved together with the other program's changes.
# Usage: addressbook_two_programs_e2e_test.sh VELMORA ELENTEX
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../e2e/tmux_lib.sh"
velmora="$1"
elentex="$2"
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"

# Reads and waits on one of the two sessions.
shown() { t capture-pane -p -t "$1"; }
wait_in() {
    local session="$1" regex="$2" end=$((SECONDS + E2E_LIMIT))
    while ((SECONDS <= end)); do
        shown "$session" | grep -qE -- "$regex" && return 0
        sleep 0.02
    done
    echo "---- $session ----"
    shown "$session"
    fail "$session: timed out waiting for /$regex/"
}
cursor_in() {
    local session="$1" want="$(($2 - 1)),$(($3 - 1))" end=$((SECONDS + E2E_LIMIT))
    while ((SECONDS <= end)); do
        [ "$(t display -p -t "$session" '#{cursor_x},#{cursor_y}')" = "$want" ] && return 0
        sleep 0.02
    done
    fail "$session: cursor not at $2,$3"
}
keys_in() {
    local session="$1"
    shift
    t send-keys -t "$session" "$@"
}

# add_entry SESSION SURNAME: the entry form, Tab to the surname box, the text, F1.
add_entry() {
    keys_in "$1" F2
    wait_in "$1" 'società'
    cursor_in "$1" 7 3
    keys_in "$1" Tab
    cursor_in "$1" 7 7
    keys_in "$1" -l "$2"
    cursor_in "$1" $((7 + ${#2})) 7
    keys_in "$1" F1
    wait_in "$1" "cognome $2"
}

run="$E2E_DIR/run"
mkdir "$run"
t new-session -d -s one -x 80 -y 25 -c "$run" "'$velmora'; echo \"status \$?\"; sleep 60" \
    \; set -sg escape-time 10 \; set -g remain-on-exit on
t new-session -d -s two -x 80 -y 25 -c "$run" "'$velmora'; echo \"status \$?\"; sleep 60"
for s in one two; do
    wait_in "$s" 'Rubrica'
    keys_in "$s" F10
    wait_in "$s" 'R U B R I C A   T E L E F O N I C A'
done

add_entry one 'Aaa Prima'
keys_in one Escape
wait_in one 'Rubrica ▄'
add_entry two 'Aab Seconda'
keys_in two Escape
wait_in two 'Rubrica salvata'
wait_in two 'insieme alle modifiche di un'
wait_in two 'altro programma\.'
keys_in two Enter
wait_in two 'Rubrica ▄'

(cd "$run" && "$elentex" 'arkiv\120asd12.rub' rubrica.txt >"$E2E_DIR/out" 2>&1) ||
    fail "elentex: $(cat "$E2E_DIR/out")"
names="$(grep -aoE 'Aa[ab] (Prima|Seconda)' "$run/rubrica.txt" | tr '\n' ,)"
[ "$names" = "Aaa Prima,Aab Seconda," ] || fail "the book holds: $names"

# The first program opens the book again and finds both entries.
keys_in one F10
wait_in one 'cognome Aaa Prima'
wait_in one '1/2'
keys_in one Escape
wait_in one 'Rubrica ▄'

for s in one two; do
    keys_in "$s" Escape
    wait_in "$s" 'Vuoi veramente uscire\?'
    keys_in "$s" Enter
    wait_in "$s" '^status 0'
done
echo PASS
