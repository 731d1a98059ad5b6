#!/usr/bin/env bash
# Under a locale without UTF-8 the screen is drawn with ASCII stand-ins that keep every
# picture readable: the main screen against its golden copy, with the help panel's thumb
# standing out from its track. Usage: terminal_ascii_test.sh VELMORA GOLDEN
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/tmux_lib.sh"
velmora="$1"
golden="$2"
lib=""
for f in /usr/lib/*/faketime/libfaketime.so.1 /usr/lib/faketime/libfaketime.so.1; do
    [ -e "$f" ] && lib="$f" && break
done
[ -n "$lib" ] || { echo "libfaketime is not installed: skipped"; exit 77; }
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"

# The clock stands still, so the screen is the same at every run.
start_pane "cd '$E2E_DIR' && exec env LANG=C LC_ALL=C LD_PRELOAD='$lib' FAKETIME='1997-09-05 12:00:00' FAKETIME_DONT_FAKE_MONOTONIC=1 '$velmora'"
wait_for 'Oggi 5 SETTEMBRE 1997 Venerdi'
wait_for ' 12:00:00 *$'
got="$(pane)"
if [ "$got" != "$(cat "$golden")" ]; then
    diff "$golden" <(echo "$got") || true
    fail "the main screen under LANG=C differs from $golden (diff above: < golden, > shown)"
fi
# The help panel's scroll bar (column 73, rows 5-15): arrows at its ends, the thumb as
# '#' on a track of '.'.
bar="$(cut -c73 <<<"$got" | sed -n '5,15p' | tr -d '\n')"
[ "$bar" = '^##.......v' ] || fail "scroll bar reads '$bar'"
echo PASS
