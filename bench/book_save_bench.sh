#!/usr/bin/env bash
# The cost of an address-book save (255 entries, one changed) against writing the same
# bytes and renaming them over the book, on the disk and on tmpfs, in one run each:
# the floor syncs nothing; with the file synced it is what a save cost before the
# directory was synced too; with ARKIV synced as well, what that sync adds; the save
# itself also reads the disk book and merges the visit's change into it.
# Printed, never asserted: medians of REPS repetitions (default 9, interleaved) and their ratios.
# Usage: bench/book_save_bench.sh [build dir]   (default: build-bench, -DVELMORA_BENCH=ON)
#        DISK_DIR and TMPFS_DIR choose where (default: /var/tmp and /dev/shm).
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
set -euo pipefail
build="$(realpath "${1:-$here/../build-bench}")"
reps="${REPS:-9}"
bench="$build/bench/book_bench"
[ -x "$bench" ] || { echo "book_save_bench: no $bench" >&2; exit 1; }

for place in "disk:${DISK_DIR:-/var/tmp}" "tmpfs:${TMPFS_DIR:-/dev/shm}"; do
    name="${place%%:*}" dir="${place#*:}"
    fs="$(stat -f -c %T "$dir")"
    TMPDIR="$dir" "$bench" --benchmark_filter='BM_AddressBook_Save' \
        --benchmark_repetitions="$reps" --benchmark_enable_random_interleaving=true \
        --benchmark_report_aggregates_only=true --benchmark_min_time=0.5 \
        --benchmark_format=csv 2>/dev/null |
        awk -F, -v name="$name" -v dir="$dir" -v fs="$fs" '
            $1 ~ /_median"?$/ {
                split($1, part, "/"); v = part[2] + 0
                t[v] = $3; unit = $5
                label[v] = $8; gsub(/"/, "", label[v])
            }
            END {
                printf "%s (%s, %s): median wall time per save, %s\n", name, dir, fs, unit
                for (v = 0; v <= 3; v++)
                    printf "  %-40s %10.1f   %5.2f x floor\n", label[v], t[v], t[v] / t[0]
                printf "  ARKIV synced too / file synced only: %.2f\n", t[2] / t[1]
                printf "  the save / the save before (floor + file synced): %.2f\n", t[3] / t[1]
            }'
done
