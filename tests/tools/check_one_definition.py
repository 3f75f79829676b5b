#!/usr/bin/env python3
"""Fails when a function or variable is defined in more than one of the studio's libraries.

The tested build links the libraries as shared objects, where a second definition of a symbol goes
unnoticed (the first one loaded wins). The Release build links them statically, and there the same
tree fails to link. Inline functions and template instances are weak symbols and are not counted.
  check_one_definition.py LIB.so [LIB.so ...]
"""
import subprocess
import sys
from collections import defaultdict


def strong_definitions(library):
    out = subprocess.run(["nm", "-D", "-C", "--defined-only", library], check=True, capture_output=True,
                         text=True).stdout
    names = set()
    for line in out.splitlines():
        parts = line.split(" ", 2)
        if len(parts) == 3 and parts[1] in ("T", "D", "B", "R"):
            names.add(parts[2])
    return names


def main(libraries):
    owners = defaultdict(list)
    for library in libraries:
        for name in strong_definitions(library):
            owners[name].append(library)
    # The linker's own markers are in every shared object.
    shared = {"_edata", "_end", "__bss_start", "_init", "_fini"}
    twice = {name: libs for name, libs in owners.items() if len(libs) > 1 and name not in shared}
    for name, libs in sorted(twice.items()):
        print(f"{name} is defined in {', '.join(libs)}")
    return 1 if twice else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
