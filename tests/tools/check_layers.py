#!/usr/bin/env python3
"""Checks the include direction of the source tree.

Every include of a file of the tree is read, in .h, .hpp and .cpp files: `#include "studio/..."`,
`#include <studio/...>` and includes relative to the file (`"../x.h"`, `"x.h"`), each resolved to the
file it names.

Between the top folders, a library includes only itself and the libraries below it:

    platform <- client <- export <- server, studio <- app

(the server reads and writes authors' files with the exporters' own codecs, so export sits below it;
the server and the studio do not include each other); bench/ and tests/ may use any library and are
included by none (bench/ may use tests/support). modules/ holds what the studio opens
at run time by file name: it uses platform only, and nothing includes it.

Inside studio/, from the top, the folders are ordered

    app -> screens -> feature folders -> shared features and the frame -> components -> services
        -> providers -> events -> local -> theme -> settings

A file may include its own folder and folders below it. Feature folders (every folder not named
here; planning/<tool> counts as one feature each) do not include each other: they meet through a
seam that a lower folder declares. The shared features (SHARED_FEATURES: the cover designer, the
illustrations, ...) are features that several sections open; they and the frame's sub-folders
(frame/title_bar, frame/navigation, ...) sit on one level, where each may use another but not in a
circle. components/ is the kit below them, which knows no feature. Inside one folder, its sub-folders
(components/canvas, screens/palette, ...) may use each other but not in a circle, and neither may the files of one folder
of studio/ (a header and its .cpp count as one file): the circles that stand today are listed in
KNOWN_FILE_CIRCLES, a new one fails, and so does a listed one that is gone (take it off the list).
Files directly in studio/ belong in a folder. Prints each offending include as file:line and exits 1
when there is any.

Usage: check_layers.py [source root]
"""

import os
import re
import sys

ORDER = ["app", "screens", "<feature>", "<shared>", "components", "services", "providers", "events",
         "local", "theme", "settings"]
RANK = {name: i for i, name in enumerate(ORDER)}
FEATURE_RANK = RANK["<feature>"]
SHARED_RANK = RANK["<shared>"]
# Features that several sections open, each a folder of studio/ on the frame's level: a feature folder
# may include them; they include no feature folder.
SHARED_FEATURES = {"blog", "book_formats", "collaboration_panels", "cover_designer", "creative_progress",
                   "feedback", "fixed_layout", "fixed_layout_export", "illustrations", "onboarding", "profile",
                   "settings_controls", "story_assist", "support", "world_building", "writing_panels"}
# The frame around every section: its sub-folders are units of the shared level.
FRAME = "frame"
# Folders whose second level names separate features.
GROUPED_FEATURES = {"planning"}

# The libraries from the bottom up; a library may include those of a lower level. Folders on one level
# do not include each other.
LIBRARY_LEVEL = {"platform": 0, "modules": 1, "client": 1, "export": 2, "server": 3, "studio": 3, "app": 4,
                 "tests": 5, "bench": 6}
# Top folders opened at run time, never linked: no other folder includes them.
OPENED_AT_RUN_TIME = {"modules"}
TOP_FOLDERS = tuple(LIBRARY_LEVEL)
SOURCE_EXTENSIONS = (".h", ".hpp", ".cpp")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]')


# Circles of files inside one folder of studio/ that stand today, each as the set of its files (without
# extension). Break one by moving a file to the folder it serves or by a registry its users fill.
KNOWN_FILE_CIRCLES = [
]


def place(path):
    """(layer, feature or None, unit) of a path inside studio/, or None for a file directly in it."""
    parts = path.split("/")[1:]
    if len(parts) < 2:
        return None
    top = parts[0]
    if top == FRAME:
        return SHARED_RANK, None, "/".join(parts[:2]) if len(parts) > 2 else top
    if top in SHARED_FEATURES:
        return SHARED_RANK, None, top
    if top in RANK:
        unit = "/".join(parts[:2]) if len(parts) > 2 else top
        return RANK[top], None, unit
    feature = "/".join(parts[:2]) if top in GROUPED_FEATURES and len(parts) > 2 else top
    return FEATURE_RANK, feature, feature


def resolve(root, rel, bracket, target):
    """The tree path an include names, or None for a file outside the tree (Qt, the standard library)."""
    if target.split("/")[0] in TOP_FOLDERS:
        return os.path.normpath(target)
    if bracket == '"':
        # Relative to the including file, as the compiler looks first.
        candidate = os.path.normpath(os.path.join(os.path.dirname(rel), target))
        if not candidate.startswith("..") and os.path.isfile(os.path.join(root, candidate)):
            return candidate
    return None


def tree_includes(root):
    """(file, line, target as written, resolved tree path) of every include of a file of the tree."""
    for base in TOP_FOLDERS:
        for folder, dirs, files in os.walk(os.path.join(root, base)):
            dirs[:] = sorted(d for d in dirs if not d.startswith((".", "build")))
            for name in sorted(files):
                if not name.endswith(SOURCE_EXTENSIONS):
                    continue
                full = os.path.join(folder, name)
                rel = os.path.relpath(full, root).replace(os.sep, "/")
                with open(full, encoding="utf-8", errors="replace") as f:
                    for number, line in enumerate(f, 1):
                        match = INCLUDE.match(line)
                        if match:
                            target = resolve(root, rel, match.group(1), match.group(2))
                            if target:
                                yield rel, number, match.group(2), target.replace(os.sep, "/")


def find_cycles(edges):
    """Every edge (a, b) of a graph that lies on a circle."""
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


def circles(edges):
    """The strongly connected sets of more than one node of a graph given as (a, b) edges."""
    graph = {}
    for a, b in edges:
        graph.setdefault(a, set()).add(b)
    index, low, stack, on_stack, found = {}, {}, [], set(), []

    def visit(root):
        # Tarjan's algorithm, iterative so a long chain of includes cannot exhaust the stack.
        work = [(root, iter(sorted(graph.get(root, ()))))]
        index[root] = low[root] = len(index)
        stack.append(root)
        on_stack.add(root)
        while work:
            node, successors = work[-1]
            advanced = False
            for nxt in successors:
                if nxt not in index:
                    index[nxt] = low[nxt] = len(index)
                    stack.append(nxt)
                    on_stack.add(nxt)
                    work.append((nxt, iter(sorted(graph.get(nxt, ())))))
                    advanced = True
                    break
                if nxt in on_stack:
                    low[node] = min(low[node], index[nxt])
            if advanced:
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[node])
            if low[node] == index[node]:
                members = set()
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    members.add(member)
                    if member == node:
                        break
                if len(members) > 1:
                    found.append(members)

    for node in sorted(graph):
        if node not in index:
            visit(node)
    return found


def name(path):
    """What the message calls the folder of a path inside studio/: its layer, or its shared feature."""
    rank, _, unit = place(path)
    if rank == SHARED_RANK:
        return f"shared {unit}"
    return ORDER[rank]


def library_problem(rel, target):
    """Why a file may not include target between top folders, or None."""
    source_top, target_top = rel.split("/")[0], target.split("/")[0]
    if source_top == target_top:
        return None
    if source_top == "bench" and target.startswith("tests/support/"):
        return None
    if target_top in OPENED_AT_RUN_TIME:
        return f"{target_top}/ is opened at run time and included by none"
    source_level, target_level = LIBRARY_LEVEL[source_top], LIBRARY_LEVEL[target_top]
    if target_level > source_level:
        return f"{target_top}/ lies above {source_top}/"
    if target_level == source_level:
        return f"{source_top}/ and {target_top}/ sit side by side and do not include each other"
    return None


def file_node(path):
    """A header and its .cpp are one file of the graph."""
    return os.path.splitext(path)[0]


def check(root, known_file_circles=None):
    problems = []
    unit_edges = {}
    file_edges = {}
    for rel, number, written, target in tree_includes(root):
        where = f"{rel}:{number}"
        why = library_problem(rel, target)
        if why:
            problems.append(f"{where}: includes {written}: {why}")
            continue
        if (rel.startswith("studio/") and os.path.dirname(rel) == os.path.dirname(target)
                and file_node(rel) != file_node(target)):
            file_edges.setdefault((file_node(rel), file_node(target)), []).append((where, written))
        if not target.startswith("studio/"):
            continue
        to = place(target)
        if to is None:
            problems.append(f"{where}: includes {written}, a file directly in studio/ (put it in a folder)")
            continue
        if not rel.startswith("studio/"):
            continue  # the executable and the tests may use any folder
        source = place(rel)
        if source is None:
            problems.append(f"{rel}:1: lies directly in studio/ (put it in a folder)")
            continue
        (from_rank, from_feature, from_unit), (to_rank, to_feature, to_unit) = source, to
        if to_rank < from_rank:
            problems.append(f"{where}: includes {written}: feature {to_feature} lies above {name(rel)}"
                            if to_rank == FEATURE_RANK else
                            f"{where}: includes {written}: {name(target)} lies above {name(rel)}")
        elif from_feature and to_feature and from_feature != to_feature:
            problems.append(f"{where}: includes {written}: feature {from_feature} reaches into feature "
                            f"{to_feature} (declare a seam in a lower folder)")
        elif from_rank == to_rank and from_unit != to_unit:
            unit_edges.setdefault((from_unit, to_unit), []).append((where, written))
    for a, b in sorted(find_cycles(unit_edges)):
        for where, written in unit_edges[(a, b)]:
            problems.append(f"{where}: includes {written}: {a} and {b} include each other")
    known = KNOWN_FILE_CIRCLES if known_file_circles is None else known_file_circles
    standing = circles(file_edges)
    for members in standing:
        if any(members <= listed for listed in known):
            continue
        for (a, b), sites in sorted(file_edges.items()):
            if a in members and b in members:
                for where, written in sites:
                    problems.append(f"{where}: includes {written}: closes a circle of files in "
                                    f"{os.path.dirname(a)}/ ({', '.join(sorted(os.path.basename(m) for m in members))})")
    for listed in known:
        if listed not in standing:
            problems.append(f"tests/tools/check_layers.py:1: the circle of {', '.join(sorted(listed))} no longer "
                            f"stands as listed: write in KNOWN_FILE_CIRCLES what is left of it")
    return sorted(set(problems))


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..")
    problems = check(root)
    for line in problems:
        print(line)
    if problems:
        print(f"{len(problems)} include(s) against the layer order", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
