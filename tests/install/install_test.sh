#!/usr/bin/env bash
# cmake --install into a temporary prefix puts each program in PREFIX/bin and each manual
# page in PREFIX/share/man/man1, and the installed programs run.
# Usage: install_test.sh BUILD_DIR PROGRAM_NAME... -- MANUAL_NAME...
set -euo pipefail
build="$1"
shift
programs=() manuals=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do programs+=("$1"); shift; done
shift
manuals=("$@")
prefix="$(mktemp -d)"
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" >"$prefix.log" 2>&1 || { cat "$prefix.log"; rm -f "$prefix.log"; exit 1; }
rm -f "$prefix.log"
failures=0
for p in "${programs[@]}"; do
    if [ ! -x "$prefix/bin/$p" ]; then
        failures=$((failures + 1)); echo "FAIL no program $prefix/bin/$p"
    elif ! "$prefix/bin/$p" --version </dev/null | grep -q "^$p "; then
        failures=$((failures + 1)); echo "FAIL the installed $p does not answer --version"
    fi
done
for m in "${manuals[@]}"; do
    [ -f "$prefix/share/man/man1/$m" ] || { failures=$((failures + 1)); echo "FAIL no page $prefix/share/man/man1/$m"; }
done
# Nothing else: a build's tests and fuzzers stay out of an installation.
extra="$(cd "$prefix" && find . -type f | sort)"
expected="$( (for p in "${programs[@]}"; do echo "./bin/$p"; done
              for m in "${manuals[@]}"; do echo "./share/man/man1/$m"; done) | sort)"
[ "$extra" = "$expected" ] || { failures=$((failures + 1)); echo "FAIL installed files:"; diff <(echo "$expected") <(echo "$extra") || true; }
[ "$failures" -eq 0 ] || exit 1
echo PASS
