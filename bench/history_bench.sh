#!/usr/bin/env bash
# The history's costs on tmpfs, in one run: a page save that keeps the page it replaces
# against the same save without the history (the ratio asked for is at most 1.5), and the
# versions window opened on 100,000 versions of the day (asked: within 100 ms) beside a
# floor that reads every header of the same file with one pread each. Printed, never
# asserted: medians of REPS repetitions (default 9, interleaved).
# Usage: bench/history_bench.sh [build dir]   (default: build-bench, -DVELMORA_BENCH=ON)
#        TMPFS_DIR chooses where (default: /dev/shm).
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
set -euo pipefail
build="$(realpath "${1:-$here/../build-bench}")"
reps="${REPS:-9}"
bench="$build/bench/history_bench"
[ -x "$bench" ] || { echo "history_bench: no $bench" >&2; exit 1; }
dir="${TMPFS_DIR:-/dev/shm}"
TMPDIR="$dir" "$bench" --benchmark_repetitions="$reps" --benchmark_enable_random_interleaving=true \
    --benchmark_report_aggregates_only=true --benchmark_min_time=0.3 \
    --benchmark_format=csv 2>/dev/null |
    awk -F, -v dir="$dir" -v fs="$(stat -f -c %T "$dir")" '
        $1 ~ /_median"?$/ {
            name = $1; gsub(/"/, "", name); sub(/_median$/, "", name)
            t[name] = $3; unit[name] = $5
        }
        END {
            printf "history on %s (%s), medians\n", dir, fs
            printf "  page save without the history   %10.1f %s\n", t["BM_PageSave/0"], unit["BM_PageSave/0"]
            printf "  page save keeping the old page  %10.1f %s   %.2f x without (asked: at most 1.5)\n",
                t["BM_PageSave/1"], unit["BM_PageSave/1"], t["BM_PageSave/1"] / t["BM_PageSave/0"]
            printf "  versions window, 100000 versions %9.1f %s   (asked: within 100 ms)\n",
                t["BM_OpenVersions"], unit["BM_OpenVersions"]
            printf "  floor: pread of every header    %10.1f %s   window %.2f x floor\n",
                t["BM_ReadHeaders"], unit["BM_ReadHeaders"], t["BM_OpenVersions"] / t["BM_ReadHeaders"]
        }'
