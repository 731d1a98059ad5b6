#!/usr/bin/env python3
"""Checks the include arrows of every source file and header of the program.

Every file belongs to one layer (the first pattern of LAYERS its path matches) and names
only headers of the layers its own may include. The tools link the host services,
date, errors and the data core and nothing screen-side, so those layers may include only
each other. Modules (a header with its source) never include each other in a loop.
Prints one line per wrong arrow and per loop; exits 1 when there is any.
Usage: include_rules.py SOURCE_DIR
"""

import os
import re
import sys

FOLDERS = ["platform", "date", "errors", "store", "screen", "calendar", "diary", "addressbook",
           "app", "tools"]

FEATURE_BASE = {"host", "console", "date", "errors", "store", "screen"}
TOOL_LINKED = {"host", "date", "errors", "store", "tools"}

# layer, the files it holds, the layers it may include (itself always).
LAYERS = [
    ("terminal", r"^platform/terminal/", {"host", "console"}),
    ("headless", r"^platform/headless/", {"host", "console", "terminal"}),
    ("console", r"^platform/(console|backend|video_memory)\.(h|cpp)$", {"host"}),
    ("host", r"^platform/", set()),
    ("date", r"^date/", set()),
    ("errors", r"^errors/", {"host"}),
    ("store", r"^store/", {"host", "date", "errors"}),
    ("screen", r"^screen/", {"host", "console", "errors"}),
    ("calendar", r"^calendar/", FEATURE_BASE),
    ("editor", r"^diary/editor/", FEATURE_BASE),
    ("monthview", r"^diary/monthview/", FEATURE_BASE),
    ("search", r"^diary/search/", FEATURE_BASE),
    ("addressbook", r"^addressbook/", FEATURE_BASE),
    ("tools", r"^tools/", {"host", "date", "errors", "store"}),
    ("app", r"^app/", {"host", "console", "terminal", "date", "errors", "store", "screen",
                       "calendar", "editor", "monthview", "search", "addressbook"}),
]

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def layer_of(path):
    for name, pattern, _ in LAYERS:
        if re.search(pattern, path):
            return name
    return None


def may_include(layer):
    for name, _, allowed in LAYERS:
        if name == layer:
            return allowed | {name}
    return set()


def sources(root):
    found = {}
    for folder in FOLDERS:
        top = os.path.join(root, folder)
        if not os.path.isdir(top):
            print(f"missing folder {folder}")
            found = None
            continue
        for here, _, names in os.walk(top):
            for name in names:
                if name.endswith((".h", ".cpp")) and found is not None:
                    full = os.path.join(here, name)
                    with open(full, encoding="latin-1") as f:
                        found[os.path.relpath(full, root)] = [
                            m.group(1) for m in map(INCLUDE.match, f) if m]
    return found


def module_of(path):
    return os.path.splitext(path)[0]


def loops(graph):
    """Strongly connected groups of more than one node (Tarjan), each as a closed path."""
    index, low, stack, on_stack, groups = {}, {}, [], set(), []

    def visit(node):
        index[node] = low[node] = len(index)
        stack.append(node)
        on_stack.add(node)
        for nxt in sorted(graph.get(node, ())):
            if nxt not in index:
                visit(nxt)
                low[node] = min(low[node], low[nxt])
            elif nxt in on_stack:
                low[node] = min(low[node], index[nxt])
        if low[node] == index[node]:
            group = set()
            while True:
                top = stack.pop()
                on_stack.discard(top)
                group.add(top)
                if top == node:
                    break
            if len(group) > 1:
                groups.append(group)

    sys.setrecursionlimit(10000)
    for node in sorted(graph):
        if node not in index:
            visit(node)
    return [closed_path(graph, group) for group in groups]


def closed_path(graph, group):
    """One loop through the group's first node, by breadth-first search inside the group."""
    start = min(group)
    came_from = {start: None}
    queue = [start]
    while queue:
        node = queue.pop(0)
        for nxt in sorted(graph.get(node, ())):
            if nxt not in group:
                continue
            if nxt == start:
                path = [node]
                while came_from[path[-1]] is not None:
                    path.append(came_from[path[-1]])
                return list(reversed(path)) + [start]
            if nxt not in came_from:
                came_from[nxt] = node
                queue.append(nxt)
    return sorted(group)


def main():
    root = sys.argv[1]
    files = sources(root)
    if files is None:
        return 1
    wrong = []
    graph = {}
    for path in sorted(files):
        layer = layer_of(path)
        if layer is None:
            wrong.append(f"{path} is in no layer")
            continue
        for included in files[path]:
            target = layer_of(included)
            if included not in files:
                wrong.append(f"{path} includes {included}, which is not in the tree")
            elif target not in may_include(layer):
                rule = ", ".join(sorted(may_include(layer)))
                wrong.append(f"{path} includes {included} ({layer} may include {rule})")
            if included in files and module_of(included) != module_of(path):
                graph.setdefault(module_of(path), set()).add(module_of(included))
    for loop in loops(graph):
        wrong.append("include loop: " + " -> ".join(loop))
    # The table itself keeps the tools' side free of the screen.
    for name, _, allowed in LAYERS:
        if name in TOOL_LINKED and not allowed <= TOOL_LINKED:
            wrong.append(f"layer {name} is linked by the tools but may include "
                         + ", ".join(sorted(allowed - TOOL_LINKED)))
    for line in wrong:
        print(line)
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main())
