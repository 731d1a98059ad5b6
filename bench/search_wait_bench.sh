#!/usr/bin/env bash
# The diary search on the real terminal (tmux, 80 x 25) against a floor measured in the same
# run: Alt+C of a word no page holds, from Enter to the "no page" message, beside one read of
# the archive with a memchr over it (cat | wc -l). At sizes past the search's quiet start
# the search polls for Esc between its batches; a poll that slept until the next second
# there would show as whole seconds. Printed, never asserted; median of RUNS (default 3).
# The stores (an index of SIZES pages, default 100000 1000000, and an archive of blank
# records, sparse) are made in a temporary directory and removed.
# Usage: bench/search_wait_bench.sh [velmora]   (default: build/velmora)
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
set -euo pipefail
source "$here/../tests/e2e/tmux_lib.sh"
velmora="$(realpath "${1:-$here/../build/velmora}")"
[ -x "$velmora" ] || fail "no velmora at $velmora"
runs="${RUNS:-3}"
sizes="${SIZES:-100000 1000000}"
word=zzqqxxy
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"

now_ms() { echo $(($(date +%s%N) / 1000000)); }
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# store DIR PAGES: DIR/ARKIV with PAGES index lines, one a day from 1 January 1000, and
# an archive of as many records, holes that read as blank.
store() {
    mkdir -p "$1/ARKIV"
    awk -v n="$2" 'BEGIN {
        split("31 28 31 30 31 30 31 31 30 31 30 31", len, " ")
        d = 1; m = 1; y = 1000
        for (i = 0; i < n; i++) {
            printf "%02d%02d%04d.dat\r\n", d, m, y
            leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0
            if (++d > len[m] + (m == 2 && leap)) { d = 1; if (++m > 12) { m = 1; y++ } }
        }
    }' >"$1/ARKIV/120ASD12.IND"
    truncate -s $(($2 * 3200)) "$1/ARKIV/120ASD12.DAT"
}

printf '%-10s %12s %12s %8s   (median of %d)\n' pages "search ms" "floor ms" ratio "$runs"
for n in $sizes; do
    dir="$E2E_DIR/store-$n"
    store "$dir" "$n"
    floor="$(for _ in $(seq "$runs"); do
        s=$(now_ms)
        # Through a pipe, so that every byte is read (a reader of the file could skip its
        # holes); wc -l looks at each with memchr.
        cat "$dir/ARKIV/120ASD12.DAT" | wc -l >/dev/null
        echo $(($(now_ms) - s))
    done | median)"
    next_server
    start_pane "cd '$dir' && TERM=xterm-256color '$velmora'"
    wait_for 'Oggi'
    searched="$(for i in $(seq "$runs"); do
        t send-keys M-c
        wait_for 'Testo da cercare' >&2
        t send-keys -l "$word"
        s=$(now_ms)
        t send-keys Enter
        while ! pane | grep -q 'Nessuna pagina contiene'; do sleep 0.005; done
        echo $(($(now_ms) - s))
        t send-keys Enter
        wait_gone 'Nessuna pagina contiene' >&2
    done | median)"
    t send-keys Escape
    awk -v n="$n" -v s="$searched" -v f="$floor" \
        'BEGIN { printf "%-10s %12d %12d %8.2f\n", n, s, f, (f > 0 ? s / f : 0) }'
    rm -rf "$dir"
done
