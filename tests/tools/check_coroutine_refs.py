#!/usr/bin/env python3
"""Checks that coroutines do not take a state::Ref by reference.

A coroutine (a function, function pointer type or lambda returning `QCoro::Task<...>`) keeps its
parameters across its suspensions. A `state::Ref&` parameter would dangle when the caller (often a
widget) goes away mid-await, so coroutines take `state::SharedRef` by value instead. Every .h and
.cpp file under studio/, tests/ and bench/ is read; each offending parameter list is printed as file:line
and the script exits 1 when there is any. Before the scan it checks itself on a small sample.

Usage: check_coroutine_refs.py [source root] [folder ...]
"""

import os
import re
import sys

TASK = re.compile(r"\bQCoro::Task\s*<")
# A Ref taken by (const) lvalue reference: `Ref&`, `state::Ref &`, `const qv::state::Ref&`.
REF_PARAM = re.compile(r"(?<![\w:])(?:(?:qv::)?state::)?Ref\s*&(?!&)")
IDENT = re.compile(r"[A-Za-z_~][\w:~<>]*$")


def strip_comments_and_strings(text):
    """The text with comments and string/char literals blanked out, newlines kept."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            out.append(" " * (j - i))
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
        elif c == "R" and text.startswith('R"', i) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            k = text.find("(", i + 2)
            delim = ")" + text[i + 2:k] + '"'
            j = text.find(delim, k)
            j = n if j < 0 else j + len(delim)
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
        elif c in "\"'":
            if c == "'" and i > 0 and text[i - 1].isalnum():  # digit separator
                out.append(c)
                i += 1
                continue
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            j = min(j + 1, n)
            out.append(c + " " * (j - i - 2) + c if j - i >= 2 else text[i:j])
            i = j
        else:
            out.append(c)
            i += 1
    return "".join(out)


def match_forward(text, i, open_c, close_c):
    """Index just past the bracket that closes the one at text[i]."""
    depth = 0
    for j in range(i, len(text)):
        if text[j] == open_c:
            depth += 1
        elif text[j] == close_c:
            depth -= 1
            if depth == 0:
                return j + 1
    return len(text)


def match_backward(text, j, open_c, close_c):
    """Index of the bracket that opens the one at text[j]."""
    depth = 0
    for i in range(j, -1, -1):
        if text[i] == close_c:
            depth += 1
        elif text[i] == open_c:
            depth -= 1
            if depth == 0:
                return i
    return 0


def parameter_lists(text):
    """(offset, parameters) of each coroutine's parameter list."""
    for m in TASK.finditer(text):
        end = match_forward(text, m.end() - 1, "<", ">")
        rest = text[end:]
        # `QCoro::Task<T> name(params)` and `QCoro::Task<T> (*)(params)`. A std::function may take a
        # Ref&: the coroutine it holds takes its SharedRef from that.
        head = re.match(r"\s*(?:[A-Za-z_][\w:]*\s*|\(\s*[\w:]*\*\s*\w*\s*\))\(", rest)
        if head and not re.match(r"\s*(?:co_await|co_return|return)\b", rest):
            start = end + head.end() - 1
            yield start, text[start:match_forward(text, start, "(", ")")]
        # `(params) [mutable] [noexcept] -> QCoro::Task<T>` (lambdas, trailing return types).
        before = text[:m.start()]
        tail = re.search(r"\)\s*(?:mutable\s*|noexcept\s*|const\s*|override\s*)*->\s*$", before)
        if tail:
            close = tail.start()
            start = match_backward(text, close, "(", ")")
            yield start, text[start:close + 1]


def takes_ref(params):
    """Whether a parameter list (with its parentheses) has a parameter of type Ref&. A Ref& inside a
    parameter's own type (a callback's signature) is the callback's business, not the coroutine's."""
    inner = params[1:-1]
    previous = None
    while previous != inner:
        previous = inner
        inner = re.sub(r"<[^<>]*>|\([^()]*\)", " ", inner)
    return bool(REF_PARAM.search(inner))


def check_file(path, rel):
    with open(path, encoding="utf-8", errors="replace") as f:
        yield from check_text(f.read(), rel)


def check_text(source, rel):
    text = strip_comments_and_strings(source)
    found = set()
    for offset, params in parameter_lists(text):
        if takes_ref(params) and offset not in found:
            found.add(offset)
            line = text.count("\n", 0, offset) + 1
            yield f"{rel}:{line}: coroutine takes a state::Ref&; take state::SharedRef by value: " \
                  + " ".join(params.split())


# Cases the scan must tell apart, checked on every run so a change to the patterns cannot quietly
# stop finding anything: the numbered lines must be reported and no other.
SAMPLE = """\
QCoro::Task<void> save(state::Ref& ref, Uuid id);
QCoro::Task<std::optional<Scene>> Actions::load(QWidget* anchor,
                                                qv::state::Ref& ref);
auto build = [](const Ref& ref) -> QCoro::Task<int> { co_return 1; };
using Write = QCoro::Task<void> (*)(state::Ref&, QString);
std::function<QCoro::Task<void>(state::Ref&)> seam;
QCoro::Task<void> fine(state::SharedRef ref, WeakRef& other, PrefRef& pref);
void notACoroutine(state::Ref& ref);
auto sync = [](state::Ref& ref) { return ref.read(p); };
QCoro::Task<void> alsoFine(std::shared_ptr<state::Ref> ref, std::function<void(state::Ref&)> then);
// QCoro::Task<void> commented(state::Ref& ref);
const char* text = "QCoro::Task<void> quoted(state::Ref& ref)";
auto task = co_await QCoro::Task<void>(load(ref));
"""
SAMPLE_LINES = [1, 2, 4, 5]


def self_test():
    lines = [int(p.split(":")[1]) for p in check_text(SAMPLE, "sample")]
    if lines != SAMPLE_LINES:
        print(f"check_coroutine_refs.py misreads its sample: reports lines {lines}, expected {SAMPLE_LINES}")
        return False
    return True


def main(argv):
    root = os.path.abspath(argv[1]) if len(argv) > 1 else os.path.dirname(
        os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    folders = argv[2:] or ["studio", "tests", "bench"]
    if not self_test():
        return 1
    problems = []
    for base in folders:
        for folder, dirs, files in os.walk(os.path.join(root, base)):
            dirs.sort()
            for name in sorted(files):
                if name.endswith((".h", ".cpp")):
                    path = os.path.join(folder, name)
                    problems.extend(check_file(path, os.path.relpath(path, root)))
    for p in problems:
        print(p)
    if problems:
        print(f"{len(problems)} coroutine(s) take a state::Ref&", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
