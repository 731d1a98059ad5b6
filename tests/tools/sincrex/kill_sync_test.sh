#!/usr/bin/env bash
# sincrex killed at every write of a run (each write, rename, removal and flush, in turn,
# through strace's fault injection): afterwards every page and every item is either its old
# or its new version, and the next run brings both sides to what one whole run gives, so
# the state of the last run was never ahead of either side. Exit 77 without strace.
# Usage: kill_sync_test.sh SINCREX PAGINEX
set -euo pipefail
sincrex="$(realpath "$1")" paginex="$(realpath "$2")"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
command -v strace >/dev/null 2>&1 ||
    { echo "strace is not installed (setup.sh --for test installs package strace): skipped"; exit 77; }
command -v python3 >/dev/null 2>&1 || { echo "python3 is not installed: skipped"; exit 77; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export LC_ALL=C.UTF-8
unset VELMORA_DIR
fail() { echo "FAIL: $*" >&2; exit 1; }
ark() { python3 "$here/arkiv_tool.py" "$@"; }
run() { "$sincrex" diario "$1/vdir" "$1/ARKIV" >"$1/out" 2>&1; }

# Kills every run of sincrex on a copy of $work/base at each write it makes in turn: each
# page old or new, no item half written, and the next run leaves what one whole run
# leaves ($2: its summary). Counts the kills that fell inside a save of the store (its
# journal not empty).
kill_everywhere() {
    local name="$1" summary="$2"
    local whole="$work/run"
    cp -a "$work/base" "$whole"
    run "$whole" || fail "$name: whole run: $(cat "$whole/out")"
    grep -q "$summary" "$whole/out" || fail "$name: whole run: $(cat "$whole/out")"
    local want_pages want_files old_pages
    want_pages="$(ark show-pages "$whole/ARKIV")"
    want_files="$(cd "$whole/vdir" && ls)"
    rm -rf "$whole"
    old_pages="$(ark show-pages "$work/base/ARKIV")"
    [ "$want_pages" != "$old_pages" ] || fail "$name: the scenario changes no page"
    local tried=0 in_save=0
    for call in write pwrite64 rename renameat2 unlink fsync syncfs; do
        for n in $(seq 1 60); do
            try="$work/run"
            rm -rf "$try"
            cp -a "$work/base" "$try"
            status=0
            { strace -f -o /dev/null -e trace="$call" -e inject="$call":signal=KILL:when="$n" \
                "$sincrex" diario "$try/vdir" "$try/ARKIV" >"$try/out" 2>&1; } 2>/dev/null || status=$?
            # The call was not made that often: the run was whole, and so is every later n.
            [ "$status" = 137 ] || break
            tried=$((tried + 1))
            [ -s "$try/ARKIV/120ASD12.JNL" ] && in_save=$((in_save + 1))
            # Each page is its old or its new version, once a save cut short is taken back
            # (as any reader of the store does first).
            "$paginex" "$try/ARKIV" "$try/settled.txt" </dev/null >/dev/null || true
            now_pages="$(ark show-pages "$try/ARKIV")" || fail "$name: $call #$n: ARKIV unreadable"
            while IFS=$'\t' read -r day row; do
                old="$(grep -P "^$day\t" <<<"$old_pages" | cut -f2 || true)"
                new="$(grep -P "^$day\t" <<<"$want_pages" | cut -f2 || true)"
                [ "$row" = "$old" ] || [ "$row" = "$new" ] ||
                    fail "$name: $call #$n: page $day is \"$row\", neither \"$old\" nor \"$new\""
            done <<<"$now_pages"
            # No item is half written.
            for item in "$try/vdir"/*.ics; do
                [ -e "$item" ] || continue
                grep -q "END:VCALENDAR" "$item" || fail "$name: $call #$n: $(basename "$item") cut short"
            done
            # The next run finishes the work: nothing lost, nothing twice.
            run "$try" || fail "$name: $call #$n: the run after the kill: $(cat "$try/out")"
            [ "$(ark show-pages "$try/ARKIV")" = "$want_pages" ] ||
                fail "$name: $call #$n: pages after the next run: $(ark show-pages "$try/ARKIV")"
            [ "$(cd "$try/vdir" && ls)" = "$want_files" ] ||
                fail "$name: $call #$n: items after the next run: $(cd "$try/vdir" && ls | tr '\n' ' ')"
            run "$try" || fail "$name: $call #$n: a third run"
            grep -q "inviate 0, ricevute 0, cancellate 0, conflitti 0" "$try/out" ||
                fail "$name: $call #$n: a third run still had work: $(cat "$try/out")"
        done
    done
    [ "$tried" -gt 10 ] || fail "$name: only $tried kills reached a write"
    [ "$in_save" -gt 2 ] || fail "$name: only $in_save kills fell inside a save of the store"
    echo "$name: killed at $tried writes ($in_save inside a save of the store): each time old or new, and the next run finished the work"
    rm -rf "$work/base" "$try"
}

# A base both sides share, then a change of every kind on each side. Every run works in
# $work/run (the state is the folder's, by its path), on a copy of the base (whose new
# inodes are tags that changed with the same content: no change).
base="$work/run"
mkdir -p "$base/ARKIV" "$base/vdir"
ark pages "$base/ARKIV" "20270101=Uno" "20270102=Due" "20270103=Tre" "20270104=Quattro" \
    "20270105=Cinque"
run "$base" || fail "base: $(cat "$base/out")"
ark pages "$base/ARKIV" "20270101=Uno cambiato qui" "20270102=" "20270110=Dieci nuovo qui"
sed -i 's/^DESCRIPTION:Tre/DESCRIPTION:Tre cambiato li/; s/^SUMMARY:Tre/SUMMARY:Tre cambiato li/' \
    "$base/vdir/20270103-diario@velmora.ics"
rm "$base/vdir/20270104-diario@velmora.ics"
printf 'BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//t//EN\r\nBEGIN:VEVENT\r\nUID:t-1\r\nDTSTAMP:20270101T000000Z\r\nDTSTART;VALUE=DATE:20270120\r\nSUMMARY:Venti nuovo li\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n' \
    >"$base/vdir/t-1.ics"
mv "$base" "$work/base"
kill_everywhere "changed on both sides" "inviate 2, ricevute 2, cancellate 2, conflitti 0"

# A new ARKIV taking in a whole folder (every page in one save of many).
base="$work/run"
mkdir -p "$base/ARKIV" "$base/vdir" "$work/from/ARKIV" "$work/from/vdir"
ark pages "$work/from/ARKIV" "20270201=Primo" "20270202=Secondo" "20270203=Terzo" \
    "20270204=Quarto" "20270205=Quinto" "20270206=Sesto"
run "$work/from" || fail "the folder to take in: $(cat "$work/from/out")"
cp "$work/from/vdir"/*.ics "$base/vdir/"
rm -rf "$work/from"
mv "$base" "$work/base"
kill_everywhere "a new ARKIV" "inviate 0, ricevute 6, cancellate 0, conflitti 0"
