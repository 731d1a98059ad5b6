#!/usr/bin/env bash
# velmora's command-line options, run as a program: each row gives the arguments, the
# exit status and what must show on the standard output and error. An option is answered
# without touching the terminal (no escape sequence, no ARKIV made).
# Usage: velmora_options_test.sh VELMORA
set -euo pipefail
velmora="$(realpath "$1")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"

failures=0
# check ARGS STATUS STDOUT_REGEX STDERR_REGEX  (an empty regex: that stream stays empty)
check() {
    local args="$1" status="$2" out_re="$3" err_re="$4" got=0
    read -ra argv <<<"$args"
    TERM=xterm timeout 10 "$velmora" "${argv[@]}" </dev/null >out 2>err || got=$?
    local problem=""
    [ "$got" = "$status" ] || problem+=" status $got, expected $status;"
    if [ -z "$out_re" ]; then [ ! -s out ] || problem+=" unexpected standard output;"
    elif ! grep -qE -- "$out_re" out; then problem+=" standard output lacks /$out_re/;"; fi
    if [ -z "$err_re" ]; then [ ! -s err ] || problem+=" unexpected standard error;"
    elif ! grep -qE -- "$err_re" err; then problem+=" standard error lacks /$err_re/;"; fi
    if grep -q $'\e' out err; then problem+=" the terminal was touched;"; fi
    [ ! -e ARKIV ] || problem+=" ARKIV was made;"
    if [ -n "$problem" ]; then
        failures=$((failures + 1))
        echo "FAIL velmora $args:$problem"
        echo "---- stdout"; cat out; echo "---- stderr"; cat err
    fi
}

check "-h"                 0 '^Sintassi:'                    ''
check "--help"             0 'VELMORA_DIR'                   ''
check "--help --bogus"     0 '^-h, --help'                   ''
check "file -h"            0 '^Sintassi:'                    ''  # arguments are ignored, options not
check "--version"          0 '^velmora 1\.2( |$)'            ''
check "-x"                 2 ''                              'opzione sconosciuta -x .*velmora --help'
check "--bogus -h"         2 ''                              'opzione sconosciuta --bogus '
# No options, and no terminal on either side: one line, status 2, nothing drawn.
check ""                   2 ''                              '^velmora: serve un terminale'
[ "$(wc -l <err)" = 1 ] || { failures=$((failures + 1)); echo "FAIL more than one line"; }

# A terminal on one side only (a pty for standard output, standard input from a file):
# refused as well, before the screen is touched.
if command -v script >/dev/null 2>&1; then
    got=0
    TERM=xterm timeout 10 script -qec "'$velmora' </dev/null 2>err" /dev/null >out || got=$?
    if [ "$got" != 2 ] || ! grep -q '^velmora: serve un terminale' err || grep -q $'\e' out; then
        failures=$((failures + 1))
        echo "FAIL standard input not a terminal: status $got"
        cat err out
    fi
fi
# The help's first line is the version line.
"$velmora" --help >help
head -1 help >first
"$velmora" --version >version
cmp -s first version || { failures=$((failures + 1)); echo "FAIL the help does not begin with the version line"; }

[ "$failures" -eq 0 ] || exit 1
echo PASS
