#!/usr/bin/env bash
# The cost of a page save (an existing day replaced, a new day added) on the disk and on
# tmpfs, against a floor that writes the same bytes with plain calls, in one run each:
# with the syncs skipped it is what a save cost before saves were synced; the synced
# floor shows what the device's flush alone costs. Printed, never asserted: medians of
# REPS repetitions (default 9, interleaved) and their ratios.
# Usage: bench/page_save_bench.sh [build dir]   (default: build-bench, -DVELMORA_BENCH=ON)
#        DISK_DIR and TMPFS_DIR choose where (default: /var/tmp and /dev/shm).
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
set -euo pipefail
build="$(realpath "${1:-$here/../build-bench}")"
reps="${REPS:-9}"
bench="$build/bench/page_save_bench"
[ -x "$bench" ] || { echo "page_save_bench: no $bench" >&2; exit 1; }

for place in "disk:${DISK_DIR:-/var/tmp}" "tmpfs:${TMPFS_DIR:-/dev/shm}"; do
    name="${place%%:*}" dir="${place#*:}"
    fs="$(stat -f -c %T "$dir")"
    TMPDIR="$dir" "$bench" --benchmark_filter='BM_PageSave' \
        --benchmark_repetitions="$reps" --benchmark_enable_random_interleaving=true \
        --benchmark_report_aggregates_only=true --benchmark_min_time=0.3 \
        --benchmark_format=csv 2>/dev/null |
        awk -F, -v name="$name" -v dir="$dir" -v fs="$fs" '
            $1 ~ /_median"?$/ {
                split($1, part, "/"); v = part[2] + 0; d = part[3] + 0
                t[d, v] = $3; unit = $5
                label[v] = $8; gsub(/"/, "", label[v])
            }
            END {
                printf "%s (%s, %s): median wall time per save, %s\n", name, dir, fs, unit
                split("an existing day replaced|a new day added", what, "|")
                for (d = 0; d <= 1; d++) {
                    printf "  %s\n", what[d + 1]
                    for (v = 0; v <= 3; v++)
                        printf "    %-32s %10.1f   %6.2f x floor\n", label[v], t[d, v], t[d, v] / t[d, 0]
                    printf "    save (synced) / save before: %.2f\n", t[d, 3] / t[d, 2]
                }
            }'
done
