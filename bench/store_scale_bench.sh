#!/usr/bin/env bash
# The diary store at 10,000, 100,000 and 1,000,000 pages (SIZES to choose) and the address
# book at 255 and 4,096 entries: every figure as a ratio against its floor measured in the
# same run, for this tree and, when BEFORE names another build's store_scale_bench, for
# that one too. Printed, never asserted. Each first operation runs in a process of its own
# (median of RUNS, default 5). The stores are written in a temporary directory and removed.
# Usage: bench/store_scale_bench.sh [build dir]   (configured with -DVELMORA_BENCH=ON)
#        AFTER=... names this tree's program elsewhere (a copy kept while the tree changes).
#        PAGINEX_BEFORE=... adds another build's paginex to the paginex rows.
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
set -euo pipefail
build="$(realpath "${1:-$here/../build}")"
after="${AFTER:-$build/store_scale_bench}"
before="${BEFORE:-}"
runs="${RUNS:-5}"
sizes="${SIZES:-10000 100000 1000000}"
fail() { echo "store_scale_bench: $*" >&2; exit 1; }
[ -x "$after" ] || fail "no store_scale_bench in $build"
[ -z "$before" ] || [ -x "$before" ] || fail "BEFORE: no program $before"

work="$(mktemp -d "${TMPDIR:-/tmp}/velmora-scale-XXXXXX")"
trap 'rm -rf "$work"' EXIT

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
# field BIN OP DIR N NAME: the median over the runs of one printed figure.
field() {
    local bin="$1" op="$2" dir="$3" n="$4" name="$5"
    for _ in $(seq "$runs"); do
        "$bin" "$op" "$dir" "$n" | awk -v k="$name" '$1 == k { print $2 }'
    done | median
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
row() { printf '%-44s %12s %12s %10s\n' "$@"; }

# paginex PROGRAM DIR: its peak resident size (KiB) converting the store of DIR; what it
# writes is removed.
paginex_peak() {
    /usr/bin/time -f %M "$1" "$2/ARKIV" "$work/pages.txt" </dev/null 2>&1 >/dev/null | tail -1
    rm -f "$work/pages.txt"
}
paginex_programs=("$build/paginex")
[ -x "$build/paginex" ] || fail "no paginex in $build"
[ -z "${PAGINEX_BEFORE:-}" ] || [ -x "$PAGINEX_BEFORE" ] || fail "PAGINEX_BEFORE: no program"
[ -z "${PAGINEX_BEFORE:-}" ] || paginex_programs=("$PAGINEX_BEFORE" "$build/paginex")
# A store of one batch of records: paginex's buffers at their full size, its list nothing.
"$after" make "$work/store-base" 1024 || fail "could not write the store of 1024 pages"
declare -A paginex_base
for bin in "${paginex_programs[@]}"; do paginex_base[$bin]=$(paginex_peak "$bin" "$work/store-base"); done

programs=(after)
[ -z "$before" ] || programs=(before after)
bin_of() { if [ "$1" = before ]; then echo "$before"; else echo "$after"; fi; }

for pages in $sizes; do
    dir="$work/store-$pages"
    "$after" make "$dir" "$pages" || fail "could not write the store of $pages pages"
    cat "$dir/ARKIV/120ASD12.IND" "$dir/ARKIV/120ASD12.DAT" >/dev/null  # a warm cache
    index_kb=$(($(stat -c %s "$dir/ARKIV/120ASD12.IND") / 1024))
    floor=$(field "$after" floor "$dir" 20 ms)
    # A first operation pays for what a fresh process has not touched yet (its code, the
    # C library's first calls, the allocator): the same floor done once, first in a process.
    first_floor=$(field "$after" floor "$dir" 1 ms)
    search_floor=$(field "$after" searchfloor "$dir" 1 ms)
    echo
    echo "== $pages pages: index $index_kb KiB; floors: load $floor ms (first in a process $first_floor ms), search read $search_floor ms"
    row "figure" "ms or KiB" "x floor" "program"
    for p in "${programs[@]}"; do
        bin="$(bin_of "$p")"
        # The index's own file is the floor of the memory it takes.
        base=$(field "$bin" floor "$dir" 1 rss_kb)
        v=$(field "$bin" load "$dir" 20 first_ms)
        row "first page load (F6)" "$v" "$(ratio "$v" "$floor")" "$p"
        row "  against the floor done first" "" "$(ratio "$v" "$first_floor")" "$p"
        v=$(field "$bin" load "$dir" 200 later_ms)
        row "later page loads" "$v" "$(ratio "$v" "$floor")" "$p"
        v=$(field "$bin" month "$dir" 20 first_ms)
        row "first month view (Alt+M)" "$v" "$(ratio "$v" "$floor")" "$p"
        row "  against the floor done first" "" "$(ratio "$v" "$first_floor")" "$p"
        rss=$(field "$bin" both "$dir" 1 rss_kb)
        row "index memory after F6 and Alt+M (KiB)" "$((rss - base))" "$(ratio "$((rss - base))" "$index_kb")" "$p"
        row "peak resident size after both (KiB)" "$(field "$bin" both "$dir" 1 peak_kb)" "" "$p"
        v=$(field "$bin" future "$dir" 20 ms)
        row "load or month view, index in the future" "$v" "$(ratio "$v" "$floor")" "$p"
        for op in save-new save-replace; do
            cp "$dir/ARKIV/120ASD12.IND" "$work/index.keep"
            v=$("$bin" "$op" "$dir" 20 | awk '$1 == "ms" { print $2 }')
            row "$op (a save, the index kept)" "$v" "$(ratio "$v" "$floor")" "$p"
            # The store as it was: the new pages' lines and records taken off again.
            cp "$work/index.keep" "$dir/ARKIV/120ASD12.IND"
            truncate -s $((pages * 3200)) "$dir/ARKIV/120ASD12.DAT"
            rm -f "$dir"/ARKIV/120ASD12.[!ID]*
        done
        v=$(field "$bin" search-none "$dir" 1 ms)
        row "search of a word on no page" "$v" "$(ratio "$v" "$search_floor")" "$p"
        v=$(field "$bin" search-all "$dir" 1 ms)
        row "search of a word on every page (ms)" "$v" "$(ratio "$v" "$search_floor")" "$p"
        # Its memory, from one more run.
        out="$("$bin" search-all "$dir" 1)"
        val() { awk -v k="$1" '$1 == k { print $2 }' <<<"$out"; }
        row "  resident with its results (KiB)" "$(( $(val rss_with_results_kb) - $(val rss_before_kb) ))" "" "$p"
        row "  resident after they are gone (KiB)" "$(( $(val rss_kb) - $(val rss_before_kb) ))" "" "$p"
        row "  peak resident size (KiB)" "$(val peak_kb)" "" "$p"
    done
    # The list of pages paginex keeps, against the index it was read from.
    for bin in "${paginex_programs[@]}"; do
        name=after
        [ "$bin" = "$build/paginex" ] || name=before
        peak=$(paginex_peak "$bin" "$dir")
        row "paginex peak resident size (KiB)" "$peak" "" "$name"
        v=$((peak - ${paginex_base[$bin]}))
        row "paginex memory above 1,024 pages (KiB)" "$v" "$(ratio "$v" "$index_kb")" "$name"
    done
    rm -rf "$dir"
done

for entries in 255 4096; do
    dir="$work/book-$entries"
    "$after" makebook "$dir" "$entries" || fail "could not write the book"
    floor=$(field "$after" bookfloor "$dir" 50 ms)
    echo
    echo "== book of $entries entries stored in sort order; floor (read + stable sort) $floor ms"
    for p in "${programs[@]}"; do
        v=$(field "$(bin_of "$p")" book "$dir" 20 ms)
        row "opening the book (load and sort)" "$v" "$(ratio "$v" "$floor")" "$p"
    done
done
