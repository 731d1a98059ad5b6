#!/usr/bin/env bash
# Imports run one way: platform and date at the bottom; errors; the data core (store/) and
# screen above them; the features (calendar, diary, addressbook) beside each other, never
# including each other; app/ and the tools on top. The tools link no screen or terminal code.
# Usage: layers_test.sh SOURCE_DIR TOOL_BINARY...
set -uo pipefail
src="$1"
shift
failures=0

# folder -> the include paths its sources may name (extended regular expression).
declare -A allowed=(
  [platform]='^platform/'
  [errors]='^(platform|errors)/'
  [date]='^date/'
  [store]='^(platform|errors|date|store)/'
  [screen]='^(platform|errors|screen)/'
  [calendar]='^(platform|screen|errors|date|store|calendar)/'
  [diary]='^(platform|screen|errors|date|store|diary)/'
  [addressbook]='^(platform|screen|errors|date|store|addressbook)/'
  [tools]='^(tools|platform|errors|date|store)/'
)
# What no tool may name: the screen, the terminal, the console and the interactive modes.
# (The linked code is checked on the binaries below.)
tools_denied='^(screen/|platform/(terminal|headless)/|platform/(console|backend)\.h|calendar/|app/|diary/(editor|monthview)/)'

for folder in "${!allowed[@]}"; do
  [ -d "$src/$folder" ] || { echo "missing folder $folder"; failures=$((failures + 1)); continue; }
  while IFS= read -r line; do
    file="${line%%:*}"
    included="$(sed -E 's/.*#include "([^"]+)".*/\1/' <<<"$line")"
    if ! grep -Eq "${allowed[$folder]}" <<<"$included" ||
      { [ "$folder" = tools ] && grep -Eq "$tools_denied" <<<"$included"; }; then
      echo "${file#"$src"/} includes $included"
      failures=$((failures + 1))
    fi
  done < <(grep -rE '^#include "[^"]+/' --include='*.h' --include='*.cpp' "$src/$folder")
done

# A tool that defines drawing, input or terminal functions has screen code linked in.
for tool in "$@"; do
  found="$(nm --defined-only -C "$tool" | grep -E ' (putStringAt|readKey|showMessage|mouseShow|initscr|newterm)\b' || true)"
  if [ -n "$found" ]; then
    echo "$(basename "$tool") links screen code:"
    echo "$found"
    failures=$((failures + 1))
  fi
done

if [ "$failures" -ne 0 ]; then
  echo "layers: $failures wrong way"
  exit 1
fi
echo "layers: every include and link runs one way"
