#!/usr/bin/env python3
"""Checks scripts/moc-cache with a stand-in moc that counts its runs: a second build is served from the
cache, a changed header or a changed file the header includes runs moc again, a checkout in another
folder is served with its own paths in the output and dependency file, and a build folder at another
depth (whose output names the header by another relative path) is not served."""

import os
import subprocess
import sys
import tempfile

FAKE_MOC = r"""
import os, sys
args = sys.argv[1:]
out, header = args[args.index("-o") + 1], args[-1]
folder = os.path.dirname(header)
with open(os.path.join(os.environ["MOC_RUNS"]), "a") as f:
    f.write("run\n")
text = open(header).read()
with open(out, "w") as f:
    f.write("// moc of %s\n#include \"%s\"\n%s" % (header, os.path.relpath(header, os.path.dirname(out)), text))
with open(out + ".d", "w") as f:
    f.write("%s: %s \\\n  %s\n" % (out, header, os.path.join(folder, "base.h")))
sys.stderr.write("Note: read %s\n" % header)
"""


def main():
    script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "moc-cache")
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        moc = os.path.join(tmp, "fake-moc")
        with open(moc, "w") as f:
            f.write("#!" + sys.executable + FAKE_MOC)
        os.chmod(moc, 0o755)
        runs = os.path.join(tmp, "runs")
        env = dict(os.environ, QV_MOC_CACHE_DIR=os.path.join(tmp, "cache"), MOC_RUNS=runs)

        def checkout(name):
            source = os.path.join(tmp, name)
            os.makedirs(os.path.join(source, "build"))
            with open(os.path.join(source, "widget.h"), "w") as f:
                f.write("class Widget { Q_OBJECT };\n")
            with open(os.path.join(source, "base.h"), "w") as f:
                f.write("#define BASE 1\n")
            return source

        def build(source, folder="build"):
            before = open(runs).read().count("run") if os.path.exists(runs) else 0
            os.makedirs(os.path.join(source, folder), exist_ok=True)
            out = os.path.join(source, folder, "moc_widget.cpp")
            result = subprocess.run([sys.executable, script, source, os.path.join(source, folder), moc,
                                     "-I" + source, "--output-dep-file", "-o", out,
                                     os.path.join(source, "widget.h")], env=env, capture_output=True, text=True)
            ran = open(runs).read().count("run") - before
            return result, ran, open(out).read(), open(out + ".d").read()

        def expect(what, condition):
            if not condition:
                failures.append(what)

        first = checkout("one")
        result, ran, _, _ = build(first)
        expect("a first build runs moc", result.returncode == 0 and ran == 1)
        result, ran, output, _ = build(first)
        expect("an unchanged header is served", ran == 0 and "Q_OBJECT" in output)
        expect("a served build repeats moc's messages", "Note: read" in result.stderr)
        with open(os.path.join(first, "base.h"), "w") as f:
            f.write("#define BASE 2\n")
        _, ran, _, _ = build(first)
        expect("a changed included file runs moc again", ran == 1)
        with open(os.path.join(first, "widget.h"), "w") as f:
            f.write("class Widget { Q_OBJECT\n  Q_PROPERTY(int x) };\n")
        _, ran, output, _ = build(first)
        expect("a changed header runs moc again", ran == 1 and "Q_PROPERTY" in output)

        second = checkout("two")
        _, ran, output, deps = build(second)
        expect("a checkout in another folder is served", ran == 0)
        expect("a served output names its own checkout", second in output and first not in output)
        expect("a served dependency file names its own checkout", second in deps and first not in deps)
        _, ran, output, _ = build(second, os.path.join("build", "release"))
        expect("a build folder at another depth runs moc itself", ran == 1 and '"../../widget.h"' in output)

    for failure in failures:
        print("moc cache: expected that " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
