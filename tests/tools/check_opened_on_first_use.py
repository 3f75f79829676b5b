#!/usr/bin/env python3
"""Fails when a program or library of the studio loads, at its start, a library the studio opens on
first use instead (the archive and PDF libraries, Qt's PDF reader): linked in again, it would be loaded
and relocated before main() on every start. Reads what the loader would load for each file (ldd, so
what the file's own libraries bring counts too) and names each forbidden library with the file.

  check_opened_on_first_use.py --forbid PREFIX [--forbid PREFIX ...] FILE [FILE ...]

A PREFIX is the start of a library's file name, as "libzip.so" or "libQt6Pdf".
"""
import argparse
import subprocess
import sys


def loaded_at_start(path):
    """The file names of the libraries the loader would load with path."""
    out = subprocess.run(["ldd", path], check=True, capture_output=True, text=True).stdout
    names = []
    for line in out.splitlines():
        name = line.strip().split(" ", 1)[0]
        if name:
            names.append(name.rsplit("/", 1)[-1])
    return names


def problems(files, forbidden):
    found = []
    for path in files:
        for name in loaded_at_start(path):
            if any(name.startswith(prefix) for prefix in forbidden):
                found.append(f"{path} loads {name} at start; open it on first use instead")
    return found


def main(argv):
    parser = argparse.ArgumentParser()
    parser.add_argument("--forbid", action="append", required=True)
    parser.add_argument("files", nargs="+")
    args = parser.parse_args(argv)
    found = problems(args.files, args.forbid)
    for line in found:
        print(line)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
