#!/usr/bin/env bash
# paginex of a whole century store (36,500 pages, a page a day) against cat of its archive
# into a file; printed, never asserted. Goal: paginex at most 2 x cat.
# Each figure is the median of RUNS runs (default 5) on a warm page cache, the runs of the
# programs interleaved so that a change in the machine's load touches all of them alike.
# Usage: bench/store_bench.sh [build dir]   (default: build-bench, configured with
#        -DVELMORA_BENCH=ON so that make_bench_data is there)
#        PAGINEX_BEFORE=path/to/an/older/paginex adds that binary to the same run.
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
set -euo pipefail
build="$(realpath "${1:-$here/../build-bench}")"
runs="${RUNS:-5}"
fail() { echo "store_bench: $*" >&2; exit 1; }
for tool in make_bench_data paginex; do
    [ -x "$build/$tool" ] || fail "no $tool in $build"
done

work="$(mktemp -d "${TMPDIR:-/tmp}/velmora-store-bench-XXXXXX")"
trap 'rm -rf "$work"' EXIT
"$build/make_bench_data" store "$work" || fail "could not write the store"
archive="$work/ARKIV/120ASD12.DAT"
cat "$archive" "$work/ARKIV/120ASD12.IND" >/dev/null  # both read once: a warm cache

# elapsed_ms COMMAND...: runs it, prints its wall time in milliseconds (3 decimals).
elapsed_ms() {
    local start="$EPOCHREALTIME"
    "$@"
    local end="$EPOCHREALTIME"
    awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f", (e - s) * 1000 }'
}
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# The files they write are removed before each run, outside the timing.
copy_archive() {
    cat "$archive" >"$work/copy.dat"
}
# paginex asks for the ARKIV directory and the destination file; no file is there to
# replace, so it asks nothing else.
convert_store() {
    printf '%s\n%s\n' "$work/ARKIV" "$work/pages.txt" | "$build/paginex" >"$work/paginex.out"
}
before="${PAGINEX_BEFORE:-}"
[ -z "$before" ] || [ -x "$before" ] || fail "PAGINEX_BEFORE: no program $before"
convert_before() {
    printf '%s\n%s\n' "$work/ARKIV" "$work/before.txt" | "$before" >/dev/null
}

# The other formats, for their own figures: each must stay in proportion to the store (md
# writes 36,500 files into one directory).
formats=(utf8 ics md html)
convert_format() {
    "$build/paginex" "$work/ARKIV" "$work/out.$1" "formato=$1" </dev/null >"$work/format.out"
    grep -q '^O\.K\.$' "$work/format.out" || fail "formato=$1: $(tail -1 "$work/format.out")"
}
declare -A format_times

cat_times=() paginex_times=() before_times=()
for _ in $(seq "$runs"); do
    rm -rf "$work/copy.dat" "$work/pages.txt" "$work/before.txt" "$work"/out.*
    cat_times+=("$(elapsed_ms copy_archive)")
    paginex_times+=("$(elapsed_ms convert_store)")
    [ -z "$before" ] || before_times+=("$(elapsed_ms convert_before)")
    for f in "${formats[@]}"; do format_times[$f]+=" $(elapsed_ms convert_format "$f")"; done
done
[ "$(find "$work/out.md" -type f -name '*.md' | wc -l)" = 36500 ] || fail "formato=md did not write 36500 notes"
[ -z "$before" ] || cmp -s "$work/before.txt" "$work/pages.txt" ||
    fail "the older paginex wrote another text"
grep -q '^O\.K\.$' "$work/paginex.out" || fail "paginex did not finish: $(tail -1 "$work/paginex.out")"
pages="$(grep -c '^  Giornata del ' "$work/pages.txt" || true)"
[ "$pages" = 36500 ] || fail "paginex wrote $pages pages instead of 36500"

rm -f "$work/pages.txt"
peak_kb="$(printf '%s\n%s\n' "$work/ARKIV" "$work/pages.txt" |
    /usr/bin/time -f %M "$build/paginex" 2>&1 >/dev/null | tail -1)"

cat_ms="$(median "${cat_times[@]}")"
paginex_ms="$(median "${paginex_times[@]}")"
printf 'store: %d pages, archive %d bytes, text %d bytes\n' 36500 \
    "$(stat -c %s "$archive")" "$(stat -c %s "$work/pages.txt")"
printf 'cat of the archive into a file  %10.1f ms   (median of %d)\n' "$cat_ms" "$runs"
printf 'paginex of the whole store      %10.1f ms   (median of %d)\n' "$paginex_ms" "$runs"
awk -v p="$paginex_ms" -v c="$cat_ms" 'BEGIN { printf "ratio paginex / cat               %8.2f   (goal: at most 2)\n", p / c }'
if [ -n "$before" ]; then
    before_ms="$(median "${before_times[@]}")"
    printf 'older paginex (%s)  %10.1f ms\n' "$(basename "$before")" "$before_ms"
    awk -v p="$before_ms" -v c="$cat_ms" 'BEGIN { printf "ratio older paginex / cat         %8.2f   (same output, checked)\n", p / c }'
fi
for f in "${formats[@]}"; do
    # shellcheck disable=SC2086 # the times are words
    ms="$(median ${format_times[$f]})"
    awk -v f="$f" -v p="$ms" -v c="$cat_ms" \
        'BEGIN { printf "formato=%-5s %10.1f ms, ratio to cat %6.2f\n", f, p, p / c }'
done
printf 'paginex peak resident size      %10d KiB\n' "$peak_kb"
