#!/usr/bin/env bash
# The search of a century store (36,500 pages) against its floor measured in the same run:
# one read of the whole archive and a memchr over it. Printed, never asserted.
# Goal: every search shows its results in at most 100 ms on this machine.
# Each figure is the median of RUNS repetitions (default 5) on a warm page cache.
# Usage: bench/search_bench.sh [build dir]   (default: build-bench, configured with
#        -DVELMORA_BENCH=ON)
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
set -euo pipefail
build="$(realpath "${1:-$here/../build-bench}")"
runs="${RUNS:-5}"
bench="$build/bench/search_bench"
[ -x "$bench" ] || { echo "search_bench: no $bench" >&2; exit 1; }

csv="$("$bench" --benchmark_format=csv --benchmark_repetitions="$runs" \
    --benchmark_report_aggregates_only=true 2>/dev/null)"
# name,iterations,real_time,cpu_time,time_unit,...,label,error_occurred,error_message,...
echo "$csv" | awk -F, -v runs="$runs" '
    $5 == "ms" && $1 ~ /_median"$/ {
        name = $1; gsub(/"|_median/, "", name)
        label = $8; gsub(/"/, "", label)
        if ($9 != "" && $9 != "false") { printf "%s failed: %s\n", name, $10; bad = 1; next }
        ms[name] = $3; order[++n] = name; labels[name] = label
    }
    END {
        floor = ms["BM_Floor_ReadAndMemchr"]
        if (floor == "") { print "search_bench: no floor figure"; exit 1 }
        printf "%-40s %9s %8s   (median of %d)\n", "", "ms", "x floor", runs
        for (i = 1; i <= n; ++i) {
            name = order[i]
            text = labels[name] == "" ? name : name " \"" labels[name] "\""
            printf "%-40s %9.1f %8.2f\n", text, ms[name], ms[name] / floor
        }
        exit bad
    }'
