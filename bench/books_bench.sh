#!/usr/bin/env bash
# elentex of a 255-entry address book (stored in reverse order) into a text file, against
# cat of the same book into a file (what starting a process and copying the bytes costs);
# printed, never asserted. Each figure is the median of RUNS runs (default 101).
# Usage: bench/books_bench.sh [build dir]   (default: build-bench, configured with
#        -DVELMORA_BENCH=ON so that make_bench_data is there)
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
set -euo pipefail
build="$(realpath "${1:-$here/../build-bench}")"
runs="${RUNS:-101}"
fail() { echo "books_bench: $*" >&2; exit 1; }
for tool in make_bench_data elentex; do
    [ -x "$build/$tool" ] || fail "no $tool in $build"
done

work="$(mktemp -d "${TMPDIR:-/tmp}/velmora-books-bench-XXXXXX")"
trap 'rm -rf "$work"' EXIT
mkdir "$work/ARKIV"
book="$work/ARKIV/120asd12.rub"
"$build/make_bench_data" book "$book" || fail "could not write the book"
cat "$book" >/dev/null

# elapsed_ms COMMAND...: runs it, prints its wall time in milliseconds (3 decimals).
elapsed_ms() {
    local start="$EPOCHREALTIME"
    "$@"
    local end="$EPOCHREALTIME"
    awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f", (e - s) * 1000 }'
}
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# The text file is removed before each run, outside the timing: elentex asks nothing.
copy_book() { cat "$book" >"$work/copy.rub"; }
list_book() { "$build/elentex" "$book" "$work/book.txt" >"$work/elentex.out"; }

cat_times=() elentex_times=()
for _ in $(seq "$runs"); do
    rm -f "$work/copy.rub" "$work/book.txt"
    cat_times+=("$(elapsed_ms copy_book)")
    elentex_times+=("$(elapsed_ms list_book)")
done
grep -q '^O\.K\.$' "$work/elentex.out" || fail "elentex did not finish: $(tail -1 "$work/elentex.out")"
entries="$(grep -c '^Cognome ' "$work/book.txt" || true)"
[ "$entries" = 255 ] || fail "elentex wrote $entries entries instead of 255"

rm -f "$work/book.txt"
peak_kb="$(/usr/bin/time -f %M "$build/elentex" "$book" "$work/book.txt" 2>&1 >/dev/null | tail -1)"

printf 'book: 255 entries, %d bytes; text %d bytes, %d lines\n' "$(stat -c %s "$book")" \
    "$(stat -c %s "$work/book.txt")" "$(wc -l <"$work/book.txt")"
printf 'cat of the book into a file     %8.2f ms   (median of %d)\n' "$(median "${cat_times[@]}")" "$runs"
printf 'elentex of the book             %8.2f ms   (median of %d)\n' "$(median "${elentex_times[@]}")" "$runs"
printf 'elentex peak resident size      %8d KiB\n' "$peak_kb"
