#!/usr/bin/env bash
# The manual pages: plain ASCII roff (accents as escapes, so every formatter reads them
# alike), no warning or style note from mandoc's lint, no warning from groff, and every
# option that a program's --help names is in its page.
# Usage: manual_pages_test.sh MAN_DIR PROGRAM...   (each PROGRAM has MAN_DIR/NAME.1)
set -euo pipefail
man_dir="$1"
shift
skip() { echo "$1 is not installed (setup.sh --for test installs it): skipped"; exit 77; }
command -v mandoc >/dev/null 2>&1 || skip mandoc
command -v groff >/dev/null 2>&1 || skip groff
export LC_ALL=C.UTF-8
failures=0
problem() { failures=$((failures + 1)); echo "FAIL $*"; }

for program in "$@"; do
    name="$(basename "$program")"
    page="$man_dir/$name.1"
    [ -f "$page" ] || { problem "$name: no manual page $page"; continue; }
    if LC_ALL=C grep -n '[^[:print:][:space:]]' "$page" | head -3 | grep -q .; then
        problem "$name.1: bytes that are not ASCII (write accents as \\(\`a and the like):"
        LC_ALL=C grep -n '[^[:print:][:space:]]' "$page" | head -3
    fi
    lint="$(mandoc -T lint -W style "$page" 2>&1)" || true
    [ -z "$lint" ] || problem "$name.1: mandoc -T lint says:"$'\n'"$lint"
    warnings="$(groff -ww -z -man "$page" 2>&1)" || true
    [ -z "$warnings" ] || problem "$name.1: groff -ww says:"$'\n'"$warnings"

    # What the page says, as a reader sees it (bold and underline overstrikes removed).
    shown="$(mandoc -T ascii "$page" | sed 's/.\x08//g')"
    help="$("$program" --help </dev/null 2>&1)" || true
    [ -n "$help" ] || problem "$name --help printed nothing"
    while read -r option; do
        [ -n "$option" ] || continue
        grep -qF -- "$option" <<<"$shown" || problem "$name.1 does not name $option, which $name --help shows"
    done < <(grep -oE '(^|[[:space:]])(--?[a-z][a-z-]*|[a-z]+=[a-z0-9]*)' <<<"$help" | tr -d ' \t' | sort -u)
done
[ "$failures" -eq 0 ] || exit 1
echo PASS
