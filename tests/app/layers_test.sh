#!/usr/bin/env bash
# Imports run one way: platform and date at the bottom; errors; the data core (store/) and
# screen above them; the features (calendar, the diary's editor, month view and search, the
# address book) beside each other, never including each other; app/ and the tools on top.
# The tools link no screen or terminal code. include_rules.py holds the layers, file by
# file; this script runs it on the tree, looks into the tool binaries, and proves the check
# on a copy of the tree: each wrong include of the table below must make it fail, naming it.
# Usage: layers_test.sh SOURCE_DIR TOOL_BINARY...
set -uo pipefail
src="$1"
shift
rules="$(dirname "${BASH_SOURCE[0]}")/include_rules.py"
failures=0

python3 "$rules" "$src" || failures=$((failures + 1))

# A tool that defines drawing, input or terminal functions has screen code linked in.
for tool in "$@"; do
  found="$(nm --defined-only -C "$tool" | grep -E ' (putStringAt|readKey|showMessage|mouseShow|initscr|newterm)\b' || true)"
  if [ -n "$found" ]; then
    echo "$(basename "$tool") links screen code:"
    echo "$found"
    failures=$((failures + 1))
  fi
done

# file | the include put into it | what the check must say (empty: "FILE includes INCLUDE";
# a loop shows as "a -> b")
injections=(
  'store/book/book_store.cpp|screen/dialogs.h|'
  'store/diary/page_match.cpp|screen/pointer_guard.h|'
  'store/diary/page_store.h|platform/console.h|'
  'errors/error_texts.cpp|screen/dialogs.h|'
  'errors/disk_space.h|store/diary/page_store.h|'
  'platform/dos_file.cpp|platform/console.h|'
  'date/date_walk.cpp|errors/error_state.h|'
  'screen/draw.cpp|store/book/address_record.h|'
  'screen/confirm_box.cpp|platform/terminal/key_map.h|'
  'calendar/main_screen.cpp|addressbook/book_button.h|'
  'diary/editor/editor_loop.cpp|diary/search/diary_search.h|'
  'diary/monthview/month_view.cpp|calendar/main_loop.h|'
  'addressbook/search.cpp|diary/editor/editor.h|'
  'tools/paginex/paginex.cpp|screen/draw.h|'
  'tools/common/tool_options.cpp|platform/terminal/input_decoder.h|'
  'tools/importex/import_entry.h|platform/console.h|'
  'tools/elentex/elentex.cpp|addressbook/book.h|'
  'app/main.cpp|tools/common/tool_options.h|'
  'store/diary/store_format.h|store/diary/page_store.h|store/diary/store_format -> store/diary/page_store'
  'platform/video_memory.h|platform/backend.h|platform/video_memory -> platform/backend'
)

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
for folder in platform date errors store screen calendar diary addressbook app tools; do
  cp -r "$src/$folder" "$tmp/"
done
if ! out="$(python3 "$rules" "$tmp")"; then
  echo "the copy of the tree fails before anything is put into it:"
  echo "$out"
  failures=$((failures + 1))
fi
for row in "${injections[@]}"; do
  IFS='|' read -r file include expected <<<"$row"
  [ -n "$expected" ] || expected="$file includes $include"
  if [ ! -f "$tmp/$file" ]; then
    echo "no file $file to put $include into"
    failures=$((failures + 1))
    continue
  fi
  cp "$tmp/$file" "$tmp/kept"
  sed -i "1a #include \"$include\"" "$tmp/$file"
  out="$(python3 "$rules" "$tmp")"
  status=$?
  mv "$tmp/kept" "$tmp/$file"
  if [ "$status" -ne 1 ] || ! grep -qF "$expected" <<<"$out"; then
    echo "$include put into $file: the check says (status $status)"
    echo "${out:-nothing}"
    echo "instead of: $expected"
    failures=$((failures + 1))
  fi
done

if [ "$failures" -ne 0 ]; then
  echo "layers: $failures wrong way"
  exit 1
fi
echo "layers: every include and link runs one way, and each of ${#injections[@]} wrong includes is caught"
