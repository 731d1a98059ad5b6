#!/usr/bin/env bash
# Every source and header of the tree as clang-format (the repository's .clang-format)
# writes it. Usage: format_test.sh SOURCE_DIR
set -uo pipefail
src="$1"
command -v clang-format >/dev/null || { echo "format: clang-format is not installed"; exit 1; }
mapfile -t files < <(cd "$src" && find platform date errors store screen calendar diary \
  addressbook app tools tests bench -name '*.cpp' -o -name '*.h' | sort)
[ "${#files[@]}" -gt 100 ] || { echo "format: only ${#files[@]} files found in $src"; exit 1; }
wrong="$(cd "$src" && clang-format --dry-run "${files[@]}" 2>&1 | grep -E '^[^ ]+:[0-9]+:[0-9]+: (warning|error)' | cut -d: -f1 | sort -u)"
if [ -n "$wrong" ]; then
  echo "format: not as clang-format writes them (clang-format -i each):"
  echo "$wrong"
  exit 1
fi
echo "format: ${#files[@]} files as clang-format writes them"
