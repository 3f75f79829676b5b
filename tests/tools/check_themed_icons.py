#!/usr/bin/env python3
"""Checks that the studio takes its icons from its own icon set, never from the desktop's theme.

`QIcon::fromTheme` finds nothing on a desktop without an icon theme (or with another one), and the
button shows blank. Every .h and .cpp file under studio/ and app/ is read; each use is printed as
file:line and the script exits 1 when there is any. Comments do not count.

Usage: check_themed_icons.py [source root]
"""

import os
import re
import sys

USE = re.compile(r"\bfromTheme\s*\(")


def uses(text):
    """Line numbers of fromTheme calls outside // comments."""
    found = []
    for number, line in enumerate(text.splitlines(), 1):
        code = line.split("//", 1)[0]
        if USE.search(code):
            found.append(number)
    return found


def main():
    assert uses("QIcon::fromTheme(name);\n// QIcon::fromTheme(x)\n") == [1], "self-check failed"
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..")
    bad = []
    for folder in ("studio", "app"):
        for base, _, files in os.walk(os.path.join(root, folder)):
            for name in sorted(files):
                if not name.endswith((".h", ".cpp")):
                    continue
                path = os.path.join(base, name)
                with open(path, encoding="utf-8", errors="replace") as f:
                    for number in uses(f.read()):
                        bad.append(f"{os.path.relpath(path, root)}:{number}: QIcon::fromTheme; use the studio's icon set")
    for line in bad:
        print(line)
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
