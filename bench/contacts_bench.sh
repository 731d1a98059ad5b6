#!/usr/bin/env bash
# The address book to and from vCard against abook doing the same in the same run: elentex
# formato=vcf of a 255-entry book against abook writing the same 255 contacts as vCards,
# and importex of those vCards into an empty book against abook reading them; cat of the
# vCards into a file is the floor (starting a process and copying the bytes). Printed as
# ratios, never asserted; each time is the median of RUNS runs (default 51). importex also
# syncs the new book and the directory to the disk before it answers; abook syncs nothing.
# Then a large source: the 255 vCards 255 times over (65,025 cards, about 14 MB), imported
# by importex and read by abook, median of LARGE_RUNS runs (default 11), with the peak
# resident memory of each (the first 255 cards are added, the rest are already there).
# Usage: bench/contacts_bench.sh [build dir]   (default: build-bench, configured with
#        -DVELMORA_BENCH=ON so that make_bench_data is there); needs abook.
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
set -euo pipefail
build="$(realpath "${1:-$here/../build-bench}")"
runs="${RUNS:-51}"
fail() { echo "contacts_bench: $*" >&2; exit 1; }
for tool in make_bench_data elentex importex; do
    [ -x "$build/$tool" ] || fail "no $tool in $build"
done
command -v abook >/dev/null || fail "abook missing: apt-get install abook"

work="$(mktemp -d "${TMPDIR:-/tmp}/velmora-contacts-bench-XXXXXX")"
trap 'rm -rf "$work"' EXIT
export LC_ALL=C.UTF-8
unset VELMORA_DIR
book="$work/book.rub"
"$build/make_bench_data" book "$book" || fail "could not write the book"
"$build/elentex" "$book" "$work/book.vcf" formato=vcf >/dev/null || fail "elentex formato=vcf"
# abook's own book of the same contacts, made once from the vCards.
abook --convert --informat vcard --infile "$work/book.vcf" --outformat abook \
    --outfile "$work/book.abook" || fail "abook could not read the vCards"
[ "$(grep -c '^name=' "$work/book.abook")" = 255 ] || fail "abook did not read 255 contacts"

elapsed_ms() {
    local start="$EPOCHREALTIME"
    "$@"
    local end="$EPOCHREALTIME"
    awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f", (e - s) * 1000 }'
}
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

floor() { cat "$work/book.vcf" >"$work/copy.vcf"; }
start_up() { "$build/importex" --version >/dev/null; }
write_ours() { "$build/elentex" "$book" "$work/out.vcf" formato=vcf >/dev/null; }
write_peer() {
    abook --convert --informat abook --infile "$work/book.abook" --outformat vcard \
        --outfile "$work/peer.vcf"
}
read_ours() { "$build/importex" "$work/book.vcf" "$work/ARKIV" >"$work/importex.out"; }
read_peer() {
    abook --convert --informat vcard --infile "$work/book.vcf" --outformat abook \
        --outfile "$work/peer.abook"
}

floor_t=() start_t=() write_ours_t=() write_peer_t=() read_ours_t=() read_peer_t=()
for _ in $(seq "$runs"); do
    rm -rf "$work/copy.vcf" "$work/out.vcf" "$work/peer.vcf" "$work/peer.abook" "$work/ARKIV"
    mkdir "$work/ARKIV"
    floor_t+=("$(elapsed_ms floor)")
    start_t+=("$(elapsed_ms start_up)")
    write_ours_t+=("$(elapsed_ms write_ours)")
    write_peer_t+=("$(elapsed_ms write_peer)")
    read_ours_t+=("$(elapsed_ms read_ours)")
    read_peer_t+=("$(elapsed_ms read_peer)")
done
grep -q '^importati 255, ' "$work/importex.out" || fail "importex said: $(cat "$work/importex.out")"
[ "$(stat -c %s "$work/ARKIV/120asd12.rub")" = $((255 * 347)) ] ||
    fail "importex did not write a book of 255 entries"

f="$(median "${floor_t[@]}")" st="$(median "${start_t[@]}")" wo="$(median "${write_ours_t[@]}")" wp="$(median "${write_peer_t[@]}")"
ro="$(median "${read_ours_t[@]}")" rp="$(median "${read_peer_t[@]}")"
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
printf 'contacts: 255 entries, vCards %d bytes (median of %d runs)\n' \
    "$(stat -c %s "$work/book.vcf")" "$runs"
printf 'cat of the vCards (floor)        %8.2f ms\n' "$f"
printf 'importex --version (start-up)    %8.2f ms   %5sx the floor\n' "$st" "$(ratio "$st" "$f")"
printf 'elentex formato=vcf              %8.2f ms   %5sx the floor, %sx abook writing vCards (%.2f ms)\n' \
    "$wo" "$(ratio "$wo" "$f")" "$(ratio "$wo" "$wp")" "$wp"
printf 'importex of the vCards           %8.2f ms   %5sx the floor, %sx abook reading them (%.2f ms)\n' \
    "$ro" "$(ratio "$ro" "$f")" "$(ratio "$ro" "$rp")" "$rp"

large_runs="${LARGE_RUNS:-11}"
for _ in $(seq 255); do cat "$work/book.vcf"; done >"$work/large.vcf"
cards="$(grep -c '^BEGIN:VCARD' "$work/large.vcf")"
read_large_ours() { "$build/importex" "$work/large.vcf" "$work/ARKIV" >"$work/importex.out"; }
read_large_peer() {
    abook --convert --informat vcard --infile "$work/large.vcf" --outformat abook \
        --outfile "$work/peer.abook"
}
peak_kb() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1; }
large_ours_t=() large_peer_t=()
for _ in $(seq "$large_runs"); do
    rm -rf "$work/peer.abook" "$work/ARKIV"
    mkdir "$work/ARKIV"
    large_ours_t+=("$(elapsed_ms read_large_ours)")
    large_peer_t+=("$(elapsed_ms read_large_peer)")
done
grep -q "^importati 255, aggiornati 0, già presenti $((cards - 255)), " "$work/importex.out" ||
    fail "importex said: $(cat "$work/importex.out")"
[ "$(grep -c '^name=' "$work/peer.abook")" = "$cards" ] || fail "abook did not read $cards contacts"
rm -rf "$work/peer.abook" "$work/ARKIV"
mkdir "$work/ARKIV"
ours_kb="$(peak_kb "$build/importex" "$work/large.vcf" "$work/ARKIV")"
peer_kb="$(peak_kb abook --convert --informat vcard --infile "$work/large.vcf" --outformat abook \
    --outfile "$work/peer.abook")"
lo="$(median "${large_ours_t[@]}")" lp="$(median "${large_peer_t[@]}")"
printf 'large source: %d cards, %d bytes (median of %d runs)\n' \
    "$cards" "$(stat -c %s "$work/large.vcf")" "$large_runs"
printf 'importex of the large source     %8.2f ms   %5sx abook reading it (%.2f ms)\n' \
    "$lo" "$(ratio "$lo" "$lp")" "$lp"
printf 'peak memory of that import       %8d kB   %5sx abook reading it (%d kB)\n' \
    "$ours_kb" "$(ratio "$ours_kb" "$peer_kb")" "$peer_kb"
