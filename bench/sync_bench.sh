#!/usr/bin/env bash
# sincrex on a century diary (36,500 pages, a page a day), printed, never asserted:
# - the first run, every page written as an item, against the floor of writing the same
#   files (a copy of the folder the run made, with one flush of the file system);
# - a run with nothing changed, against the floor of looking at every item's tag and
#   reading the archive once;
# - a run after one page changed: the files it writes (one) and its time against the floor
#   of writing that one file, and of that with the tags and the archive read (a run cannot
#   tell which page changed without reading the archive);
# - what taking pages in costs: a new ARKIV filled from 1,000 of the items, per page, and
#   from all of them against the floor of writing the same index and archive bytes with
#   one flush of each file.
# Each figure is the median of RUNS runs (default 3), on a warm page cache.
# Usage: bench/sync_bench.sh [build dir]   (default: build-bench, configured with
#        -DVELMORA_BENCH=ON so that make_bench_data is there)
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
set -euo pipefail
build="$(realpath "${1:-$here/../build-bench}")"
runs="${RUNS:-3}"
fail() { echo "sync_bench: $*" >&2; exit 1; }
for tool in make_bench_data sincrex; do
    [ -x "$build/$tool" ] || fail "no $tool in $build"
done
work="$(mktemp -d "${TMPDIR:-/tmp}/velmora-sync-bench-XXXXXX")"
trap 'rm -rf "$work"' EXIT
"$build/make_bench_data" store "$work" || fail "could not write the store"
archive="$work/ARKIV/120ASD12.DAT"
cat "$archive" >/dev/null

elapsed_ms() {
    local start="$EPOCHREALTIME"
    "$@"
    local end="$EPOCHREALTIME"
    awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f", (e - s) * 1000 }'
}
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
sync_run() { "$build/sincrex" diario "$work/vdir" "$work/ARKIV" >"$work/run.out" || fail "$(cat "$work/run.out")"; }
fresh() { rm -rf "$work/vdir" "$work/ARKIV"/S*.SIN && mkdir "$work/vdir"; }
floor_write() { rm -rf "$work/floor" && cp -r "$work/vdir" "$work/floor" && sync -f "$work/floor"; }
floor_look() { find "$work/vdir" -type f -printf '%i %s %T@\n' >/dev/null && cat "$archive" >/dev/null; }
snapshot() { find "$work/vdir" -type f -printf '%p %i %T@\n' | sort; }

first=() floor=() quiet=() look=()
for _ in $(seq "$runs"); do
    fresh
    first+=("$(elapsed_ms sync_run)")
    grep -q "inviate 36500," "$work/run.out" || fail "first run: $(cat "$work/run.out")"
    floor+=("$(elapsed_ms floor_write)")
    quiet+=("$(elapsed_ms sync_run)")
    grep -q "inviate 0, ricevute 0, cancellate 0, conflitti 0" "$work/run.out" ||
        fail "second run: $(cat "$work/run.out")"
    look+=("$(elapsed_ms floor_look)")
done

# One page changed (the first character of record 1000): one file written.
one=() onefloor=() onelook=()
for i in $(seq "$runs"); do
    before="$(snapshot)"
    printf '%c' "$(printf "\\x$(printf %x $((65 + i)))")" |
        dd of="$archive" bs=1 seek=$((1000 * 3200)) conv=notrunc status=none
    one+=("$(elapsed_ms sync_run)")
    grep -q "inviate 1, ricevute 0" "$work/run.out" || fail "one page: $(cat "$work/run.out")"
    written="$(diff <(echo "$before") <(snapshot) | grep -c '^>' || true)"
    [ "$written" = 1 ] || fail "one changed page wrote $written files"
    onefloor+=("$(elapsed_ms bash -c "cp '$work/vdir/19300415-diario@velmora.ics' '$work/one.ics' && sync -f '$work'")")
    # What a run that cannot know which page changed must do at least: the tags looked
    # at, the archive read, and the one file written.
    onelook+=("$(elapsed_ms bash -c "find '$work/vdir' -type f -printf '%i %s %T@\n' >/dev/null && cat '$archive' >/dev/null && cp '$work/vdir/19300415-diario@velmora.ics' '$work/one.ics' && sync -f '$work'")")
done

# Taking pages in: 1,000 items into a new ARKIV.
mkdir -p "$work/in/ARKIV" "$work/in/vdir"
find "$work/vdir" -type f | sort >"$work/items"
head -1000 "$work/items" | xargs cp -t "$work/in/vdir"
take_in() { "$build/sincrex" diario "$work/in/vdir" "$work/in/ARKIV" >"$work/in.out" || fail "$(cat "$work/in.out")"; }
in_ms="$(elapsed_ms take_in)"
grep -q "ricevute 1000," "$work/in.out" || fail "taking in: $(cat "$work/in.out")"

# Taking the whole folder in: a new ARKIV from every item, against writing what it holds
# afterwards (index and archive) with one flush each.
all_in=() all_floor=()
for _ in $(seq "$runs"); do
    rm -rf "$work/all" && mkdir -p "$work/all/ARKIV"
    take_all() { "$build/sincrex" diario "$work/vdir" "$work/all/ARKIV" >"$work/all.out" || fail "$(cat "$work/all.out")"; }
    # A folder synced with one ARKIV is new to another: its state is the other's.
    all_in+=("$(elapsed_ms take_all)")
    grep -q "ricevute 36500," "$work/all.out" || fail "taking all in: $(cat "$work/all.out")"
    floor_store() {
        for f in 120ASD12.IND 120ASD12.DAT; do
            dd if="$work/all/ARKIV/$f" of="$work/all/$f" bs=1M conv=fsync status=none
        done
    }
    all_floor+=("$(elapsed_ms floor_store)")
done

f="$(median "${first[@]}")" w="$(median "${floor[@]}")"
q="$(median "${quiet[@]}")" l="$(median "${look[@]}")"
o="$(median "${one[@]}")" of="$(median "${onefloor[@]}")" ol="$(median "${onelook[@]}")"
printf 'diary: 36500 pages, %d items, %d bytes of items\n' "$(find "$work/vdir" -type f | wc -l)" \
    "$(du -sb "$work/vdir" | cut -f1)"
printf 'first run, every page sent      %10.1f ms   floor (copy + flush) %8.1f ms   ratio %s\n' "$f" "$w" "$(ratio "$f" "$w")"
printf 'nothing changed                 %10.1f ms   floor (tags + archive) %6.1f ms   ratio %s\n' "$q" "$l" "$(ratio "$q" "$l")"
printf 'one page changed (1 file)       %10.1f ms   floor (one file + flush) %4.1f ms   ratio %s\n' "$o" "$of" "$(ratio "$o" "$of")"
printf '                                               floor (tags + archive + one file) %5.1f ms   ratio %s\n' "$ol" "$(ratio "$o" "$ol")"
awk -v t="$in_ms" 'BEGIN { printf "taking 1000 pages in             %10.1f ms   %.2f ms a page\n", t, t / 1000 }'
a="$(median "${all_in[@]}")" af="$(median "${all_floor[@]}")"
printf 'taking 36500 pages in            %10.1f ms   floor (index + archive, a flush each) %6.1f ms   ratio %s\n' "$a" "$af" "$(ratio "$a" "$af")"
