#!/usr/bin/env bash
# VELMORA_DIR end to end: velmora started in one directory with VELMORA_DIR naming another
# (missing) one keeps its ARKIV there, says so at start, and the page saved there opens
# again from a third directory. VELMORA_DIR naming the current directory changes nothing.
# Usage: velmora_dir_test.sh VELMORA
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/tmux_lib.sh"
velmora="$(realpath "$1")"
pin_clock '1997-09-05 12:00:00'
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"
limit=30

# leave: Esc, SI, and velmora ends with status 0.
leave() {
    t send-keys Escape
    wait_for 'Vuoi veramente uscire\?' "$limit"
    t send-keys Enter
    wait_printed '^status ' "$limit"
    local status
    status="$(pane_all | sed -nE 's/^status ([0-9]+)$/\1/p' | tail -1)"
    [ "$status" = 0 ] || fail "velmora ended with status $status"
}

root="$E2E_DIR/casa/diario"
mkdir "$E2E_DIR/primo" "$E2E_DIR/secondo"

# First start, from one directory: the diary's directory is made and named in full.
start_pane "cd '$E2E_DIR/primo' && VELMORA_DIR='$root' $pinned '$velmora'; echo \"status \$?\"; sleep 60"
wait_for 'Oggi 5 SETTEMBRE 1997 Venerdi' "$limit"
t send-keys F6
wait_for 'nessuna nota\.\.\.' "$limit"
t send-keys -l 'Dal terrazzo si vede il mare'
wait_for '^Dal terrazzo si vede il mare' "$limit"
t send-keys F3
wait_for 'salvataggio effettuato\.' "$limit"
t send-keys Escape
wait_for 'Oggi 5 SETTEMBRE 1997 Venerdi' "$limit"
leave
pane_all | grep -qxF "directory $root/ARKIV non trovata!" || fail "the missing directory is not named in full"
pane_all | grep -qxF "$root/ARKIV ...creata." || fail "the made directory is not named in full"
[ ! -e "$E2E_DIR/primo/ARKIV" ] || fail "an ARKIV was made in the current directory"
grep -q '^05091997\.dat' "$root/ARKIV/120ASD12.IND" || fail "the page is not in $root/ARKIV's index"
[ "$(stat -c %s "$root/ARKIV/120ASD12.DAT")" = 3200 ] || fail "the page is not in $root/ARKIV's archive"
next_server

# From another directory: the same diary, and nothing said about the directory.
start_pane "cd '$E2E_DIR/secondo' && VELMORA_DIR='$root' $pinned '$velmora'; echo \"status \$?\"; sleep 60"
wait_for 'Oggi 5 SETTEMBRE 1997 Venerdi' "$limit"
t send-keys F6
wait_for '^Dal terrazzo si vede il mare' "$limit"
t send-keys Escape
wait_for 'Oggi 5 SETTEMBRE 1997 Venerdi' "$limit"
leave
! pane_all | grep -q 'ARKIV' || fail "an existing diary directory was mentioned"
[ ! -e "$E2E_DIR/secondo/ARKIV" ] || fail "an ARKIV was made in the current directory"
next_server

# VELMORA_DIR naming the current directory: the messages of a start without it.
start_pane "cd '$E2E_DIR/secondo' && VELMORA_DIR='$E2E_DIR/secondo/' $pinned '$velmora'; echo \"status \$?\"; sleep 60"
wait_for 'Oggi 5 SETTEMBRE 1997 Venerdi' "$limit"
leave
pane_all | grep -qx 'directory ARKIV non trovata!' || fail "the current directory's ARKIV is named otherwise"
pane_all | grep -qx 'ARKIV \.\.\.creata\.' || fail "the current directory's ARKIV is named otherwise"
[ -d "$E2E_DIR/secondo/ARKIV" ] || fail "no ARKIV in the current directory"
echo PASS
