#!/usr/bin/env python3
"""Checks the include direction inside studio/.

Every `#include "studio/..."` in studio/, app/ and tests/ is read. From the top, the folders of
studio/ are ordered

    app -> screens -> feature folders -> components -> services -> providers -> events -> local
        -> theme -> settings

A file may include its own folder and folders below it. Feature folders (every folder not named
above; planning/<tool> counts as one feature each) do not include each other: they meet through a
seam that a lower folder declares. Inside one folder, its sub-folders (components/navigation,
screens/palette, ...) may use each other but not in a circle. Files directly in studio/ belong in a
folder. Prints each offending include as file:line and exits 1 when there is any.

Usage: check_layers.py [source root]
"""

import os
import re
import sys

ORDER = ["app", "screens", "<feature>", "components", "services", "providers", "events", "local",
         "theme", "settings"]
RANK = {name: i for i, name in enumerate(ORDER)}
FEATURE_RANK = RANK["<feature>"]
# Folders whose second level names separate features.
GROUPED_FEATURES = {"planning"}
INCLUDE = re.compile(r'^\s*#\s*include\s+"(studio/[^"]+)"')


def place(path):
    """(layer, feature or None, unit) of a path inside studio/, or None for a file directly in it."""
    parts = path.split("/")[1:]
    if len(parts) < 2:
        return None
    top = parts[0]
    if top in RANK:
        unit = "/".join(parts[:2]) if len(parts) > 2 else top
        return RANK[top], None, unit
    feature = "/".join(parts[:2]) if top in GROUPED_FEATURES and len(parts) > 2 else top
    return FEATURE_RANK, feature, feature


def studio_includes(root):
    for base in ("studio", "app", "tests"):
        for folder, _, files in os.walk(os.path.join(root, base)):
            for name in sorted(files):
                if not name.endswith((".h", ".cpp")):
                    continue
                full = os.path.join(folder, name)
                rel = os.path.relpath(full, root)
                with open(full, encoding="utf-8", errors="replace") as f:
                    for number, line in enumerate(f, 1):
                        match = INCLUDE.match(line)
                        if match:
                            yield rel, number, match.group(1)


def find_cycles(edges):
    """Every edge (a, b) of the unit graph that lies on a circle."""
    graph = {}
    for a, b in edges:
        graph.setdefault(a, set()).add(b)

    def reaches(start, goal):
        seen, todo = set(), [start]
        while todo:
            node = todo.pop()
            if node == goal:
                return True
            if node in seen:
                continue
            seen.add(node)
            todo.extend(graph.get(node, ()))
        return False

    return {(a, b) for a, b in edges if reaches(b, a)}


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..")
    problems = []
    unit_edges = {}
    for rel, number, target in studio_includes(root):
        to = place(target)
        where = f"{rel}:{number}"
        if to is None:
            problems.append(f"{where}: includes {target}, a file directly in studio/ (put it in a folder)")
            continue
        if not rel.startswith("studio/"):
            continue  # the executable and the tests may use any folder
        source = place(rel)
        if source is None:
            problems.append(f"{rel}:1: lies directly in studio/ (put it in a folder)")
            continue
        (from_rank, from_feature, from_unit), (to_rank, to_feature, to_unit) = source, to
        if to_rank < from_rank:
            problems.append(f"{where}: includes {target}: {ORDER[to_rank]} lies above {ORDER[from_rank]}"
                            if to_rank != FEATURE_RANK else
                            f"{where}: includes {target}: feature {to_feature} lies above {ORDER[from_rank]}")
        elif from_feature and to_feature and from_feature != to_feature:
            problems.append(f"{where}: includes {target}: feature {from_feature} reaches into feature "
                            f"{to_feature} (declare a seam in a lower folder)")
        elif from_rank == to_rank and from_unit != to_unit:
            unit_edges.setdefault((from_unit, to_unit), []).append((where, target))
    for a, b in sorted(find_cycles(unit_edges)):
        for where, target in unit_edges[(a, b)]:
            problems.append(f"{where}: includes {target}: {a} and {b} include each other")
    for line in sorted(set(problems)):
        print(line)
    if problems:
        print(f"{len(set(problems))} include(s) against the layer order of studio/", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
