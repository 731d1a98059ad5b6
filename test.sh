#!/usr/bin/env bash
# Sets up, builds and runs every test, quietly: one line of progress, the name and output
# of each failing test, why each skipped test was skipped, and a summary line. The whole
# output of the build and of every test goes to a log file whose name is printed first.
# Usage: test.sh [--sanitize] [ctest options...]
#   --sanitize: the same suite built and run under AddressSanitizer and
#   UndefinedBehaviorSanitizer, in a build directory of its own.
#   Further options go to ctest, e.g. -R NAME to run only matching tests.
# CMAKE_BUILD_PARALLEL_LEVEL=N builds with N jobs, CTEST_PARALLEL_LEVEL=N runs N tests at
# once; each is every core when unset.
set -euo pipefail
src="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
if [ "${1:-}" = "--sanitize" ]; then
    shift
    build="$src/build-sanitize"
    cmake_args=(-DVELMORA_TESTS=ON -DCMAKE_BUILD_TYPE=Debug -DVELMORA_SANITIZE=address,undefined)
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
else
    build="$src/build"
    cmake_args=(-DVELMORA_TESTS=ON)
fi
mkdir -p "$build"
log="$build/test-log.txt"
: >"$log"
echo "test.sh: full log in $log"
[ -t 1 ] && printf 'building in %s ...\r' "$build"

if ! SETUP_LOG="$log" bash "$src/setup.sh" --for test "$build" "${cmake_args[@]}"; then
    [ -t 1 ] && printf '\033[K'
    # setup.sh names missing packages itself, before anything reaches the log.
    if [ -s "$log" ]; then
        echo "test.sh: the set-up or the build failed; the end of the log:"
        tail -n 40 "$log"
    else
        echo "test.sh: the set-up stopped before building (its reason is above)"
    fi
    exit 1
fi

[ -t 1 ] && printf '\033[K'
# ctest -V prefixes every line a test prints with the test's number when tests run in
# parallel, so the output of one test can be picked out of the log afterwards.
tty=0
[ -t 1 ] && tty=1
set +e
(cd "$build" && ctest -V -j "${CTEST_PARALLEL_LEVEL:-$(nproc)}" --timeout 300 "$@") 2>&1 | tee -a "$log" |
    LC_ALL=C awk -v tty="$tty" -v width="$(tput cols 2>/dev/null || echo 80)" '
        /^ *[0-9]+\/[0-9]+ Test +#[0-9]+: / {
            split($1, n, "/")
            if ($0 !~ / Passed +[0-9.]+ sec$/ && $0 !~ /Skipped +[0-9.]+ sec$/) failed++
            if (tty) {
                line = sprintf("[%d/%d]%s %s", n[1], n[2], failed ? " " failed " failed," : "", $4)
                printf "\r\033[K%s", substr(line, 1, width - 1)
                fflush()
            }
        }
        END { if (tty) printf "\r\033[K" }'
ctest_status=${PIPESTATUS[0]}
set -e

# The results, read back from the log: each failing test with its output, each skipped
# test with its reason, then the counts.
LC_ALL=C awk '
    function status_of(line) {
        sub(/ +[0-9.]+ sec$/, "", line)
        sub(/^.* \.+/, "", line)
        gsub(/\*\*\*/, "", line)
        sub(/^ +/, "", line)
        return line
    }
    /^ *[0-9]+\/[0-9]+ Test +#[0-9]+: / {
        num = $3; sub(/^#/, "", num); sub(/:$/, "", num)
        order[++count] = num
        name[num] = $4
        result[num] = status_of($0)
        next
    }
    match($0, /^[0-9]+: /) {
        num = substr($0, 1, RLENGTH - 2)
        text = substr($0, RLENGTH + 1)
        if (text ~ /^(Test command|Working Directory|Test timeout computed to be): /) next
        out[num] = out[num] text "\n"
        if (text != "") last[num] = text
        if (prev[num] ~ /: Skipped$/ && !(num in reason)) reason[num] = text
        prev[num] = text
    }
    END {
        for (i = 1; i <= count; i++) {
            k = order[i]
            if (result[k] == "Passed") passed++
            else if (result[k] == "Skipped") {
                skipped++
                why = (k in reason) ? reason[k] : last[k]
                skips = skips sprintf("skipped %s: %s\n", name[k], why == "" ? "no reason given" : why)
            } else {
                failed++
                printf "\nFAILED %s (%s)\n%s", name[k], result[k], out[k]
            }
        }
        if (failed) print ""
        printf "%s", skips
        if (count == 0) print "test.sh: no test ran"
        printf "test.sh: %d passed, %d failed, %d skipped\n", passed, failed, skipped
        exit (count == 0 || failed) ? 1 : 0
    }' "$log" || exit 1
exit "$ctest_status"
