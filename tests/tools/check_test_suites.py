#!/usr/bin/env python3
"""Checks that every test file is built.

Reads the list CMake writes of the files each test executable got (one `executable<TAB>path` a line)
and walks tests/ for *_test.cpp files. Prints each test file that no executable builds, and each one
that two executables build, and exits 1 when there is any. A test folder joins an executable with a
CMakeLists.txt of its own: `qv_add_test_suite(<executable> PATTERNS "*_test.cpp" LIBS ...)`.

Usage: check_test_suites.py <tests folder> <list of suite files>
"""

import os
import sys


def main():
    if len(sys.argv) != 3:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    tests, listing = (os.path.realpath(p) for p in sys.argv[1:])
    built = {}
    with open(listing, encoding="utf-8") as f:
        for line in f:
            if "\t" in line:
                suite, path = line.rstrip("\n").split("\t", 1)
                built.setdefault(os.path.realpath(path), []).append(suite)
    found = []
    for folder, dirs, files in os.walk(tests):
        dirs.sort()
        found += [os.path.join(folder, name) for name in sorted(files) if name.endswith("_test.cpp")]
    root = os.path.dirname(tests)
    problems = []
    for path in found:
        suites = built.get(path, [])
        rel = os.path.relpath(path, root)
        if not suites:
            problems.append(f"{rel}: built by no test executable (give its folder a CMakeLists.txt naming one, "
                            "then re-run cmake)")
        elif len(suites) > 1:
            problems.append(f"{rel}: built by {len(suites)} test executables ({', '.join(sorted(suites))})")
    for line in problems:
        print(line)
    if problems:
        print(f"{len(problems)} test file(s) not built exactly once", file=sys.stderr)
        return 1
    print(f"{len(found)} test files, each built by one test executable")
    return 0


if __name__ == "__main__":
    sys.exit(main())
