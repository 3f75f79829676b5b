#!/usr/bin/env python3
"""Checks that coroutines keep nothing that can dangle across a suspension.

A coroutine (a function, function pointer type or lambda returning `QCoro::Task<...>`) keeps its
parameters across its suspensions. A `state::Ref&` or `state::Ref*` parameter would dangle when the
caller (often a widget) goes away mid-await, so coroutines take `state::SharedRef` by value instead.
The same holds for a reference or pointer to a record (the types client/protocol/definitions/
declares) or to a widget of the studio's own (a type named ...Widget, ...Dialog, ...Editor,
...Screen, ...View, ...Panel, ...Window): the coroutine takes the record by value, the widget as a
QPointer. (A plain `QWidget*` is the parent a dialog opens over and a `...Dialog*` is a dialog handed
over to be shown; the coroutines that take one guard it with a QPointer before they await.) A lambda that is a coroutine and suspends (its own body awaits)
keeps its captures in the lambda object, which may be gone when it resumes, so such a
lambda captures nothing and passes what it needs as parameters of a coroutine it calls. (One that only
co_returns runs to its end before it returns.) The rules on records, widgets and lambdas hold in
studio/ and app/; a test awaits what it starts while its fixture lives. Every .h, .hpp and
.cpp file under studio/, tests/ and bench/ is read; each offending coroutine is printed as file:line
and the script exits 1 when there is any. Before the scan it checks itself on a small sample.

Usage: check_coroutine_refs.py [source root] [folder ...]
"""

import os
import re
import sys

TASK = re.compile(r"\bQCoro::Task\s*<")
# A Ref taken by (const) lvalue reference or pointer: `Ref&`, `state::Ref *`, `const qv::state::Ref&`.
REF_PARAM = re.compile(r"(?<![\w:])(?:(?:qv::)?state::)?Ref\s*(?:&(?!&)|\*)")
# A widget of the studio's own taken by reference or pointer.
WIDGET_PARAM = re.compile(r"(?<![\w:])(?:\w+::)*(\w+(?:Widget|Dialog|Editor|Screen|View|Panel|Window))\s*(?:&(?!&)|\*)")
RECORD_DECLARATION = re.compile(r"^\s*(?:struct|class)\s+([A-Z]\w*)\b(?!\s*;)", re.M)
OWN_AWAIT = re.compile(r"\bco_(?:await|yield)\b")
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


def dangling_parameter(params, records, studio_rules=True):
    """What a parameter list (with its parentheses) takes that can dangle, or None. A type inside a
    parameter's own type (a callback's signature, a QPointer's argument) is that type's business."""
    inner = params[1:-1]
    previous = None
    while previous != inner:
        previous = inner
        inner = re.sub(r"<[^<>]*>|\([^()]*\)", " ", inner)
    if REF_PARAM.search(inner):
        return "takes a state::Ref& or Ref*; take state::SharedRef by value"
    if not studio_rules:
        return None
    widget = next((w for w in WIDGET_PARAM.finditer(inner)
                   if w.group(1) != "QWidget" and not (w.group(1).endswith("Dialog") and w.group(0).endswith("*"))),
                  None)
    if widget:
        return f"takes a {widget.group(1)} by reference or pointer; take a QPointer"
    for m in re.finditer(r"(?<![\w:])(?:\w+::)*([A-Z]\w*)\s*(?:&(?!&)|\*)", inner):
        if m.group(1) in records:
            return f"takes the record {m.group(1)} by reference or pointer; take it by value"
    return None


def capturing_coroutine_lambdas(text):
    """(offset, captures) of each lambda that is itself a coroutine and captures something."""
    lambdas = []
    for m in TASK.finditer(text):
        end = match_forward(text, m.end() - 1, "<", ">")
        tail = re.search(r"\)\s*(?:mutable\s*|noexcept\s*|const\s*)*->\s*$", text[:m.start()])
        body = re.match(r"\s*\{", text[end:])
        if not tail or not body:
            continue
        before = text[:match_backward(text, tail.start(), "(", ")")].rstrip()
        if not before.endswith("]"):
            continue
        capture_start = match_backward(text, len(before) - 1, "[", "]")
        start = end + body.end() - 1
        lambdas.append((start, match_forward(text, start, "{", "}"), capture_start, text[capture_start:len(before)]))
    for start, stop, capture_start, captures in lambdas:
        if not captures[1:-1].strip():
            continue
        for k in OWN_AWAIT.finditer(text, start, stop):
            # The keyword belongs to the innermost coroutine lambda around it.
            innermost = min((l for l in lambdas if l[0] <= k.start() < l[1]), key=lambda l: l[1] - l[0])
            if innermost[0] == start:
                yield capture_start, captures
                break


def record_names(root):
    """The record types client/protocol/definitions/ declares."""
    names = set()
    folder = os.path.join(root, "client", "protocol", "definitions")
    for name in sorted(os.listdir(folder)) if os.path.isdir(folder) else []:
        if name.endswith(".h"):
            with open(os.path.join(folder, name), encoding="utf-8", errors="replace") as f:
                names.update(RECORD_DECLARATION.findall(f.read()))
    return names


def check_file(path, rel, records):
    with open(path, encoding="utf-8", errors="replace") as f:
        yield from check_text(f.read(), rel, records)


def check_text(source, rel, records, studio_rules=None):
    text = strip_comments_and_strings(source)
    # A test awaits what it starts while its fixture (the records and widgets it made, the lambdas of
    # its tables) lives; the studio's coroutines may outlive whatever called them.
    if studio_rules is None:
        studio_rules = rel.startswith(("studio/", "app/"))
    found = set()
    for offset, params in parameter_lists(text):
        why = dangling_parameter(params, records, studio_rules)
        if why and offset not in found:
            found.add(offset)
            line = text.count("\n", 0, offset) + 1
            yield f"{rel}:{line}: coroutine {why}: " + " ".join(params.split())
    if studio_rules:
        for offset, captures in capturing_coroutine_lambdas(text):
            line = text.count("\n", 0, offset) + 1
            yield f"{rel}:{line}: coroutine lambda captures {' '.join(captures.split())}; the captures end with " \
                  f"the lambda object: pass them as parameters of a lambda without captures"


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
QCoro::Task<void> rename(QWidget* anchor, state::SharedRef ref, Scene& scene);
QCoro::Task<void> pointed(state::Ref* ref);
QCoro::Task<void> edit(const WorldNode* node, QPointer<NoteEditor> editor, Scene copy);
QCoro::Task<void> refresh(NoteEditor* editor);
QCoro::Task<void> show(QWidget* anchor, OverlayDialog* dialog, const PlotView& view);
auto later = [self](int n) -> QCoro::Task<void> { co_await wait(n); };
auto forward = [self](int n) -> QCoro::Task<void> { return go(self, n); };
auto done = [self](int n) -> QCoro::Task<void> { use(self); co_return; };
auto wrapped = [self]() -> QCoro::Task<void> { return [](Self s) -> QCoro::Task<void> { co_return; }(self); };
"""
SAMPLE_LINES = [1, 2, 4, 5, 14, 15, 16, 17, 18, 19]
SAMPLE_RECORDS = {"Scene", "WorldNode"}


def self_test():
    lines = [int(p.split(":")[1]) for p in check_text(SAMPLE, "sample", SAMPLE_RECORDS, studio_rules=True)]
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
    records = record_names(root)
    problems = []
    for base in folders:
        for folder, dirs, files in os.walk(os.path.join(root, base)):
            dirs.sort()
            for name in sorted(files):
                if name.endswith((".h", ".hpp", ".cpp")):
                    path = os.path.join(folder, name)
                    problems.extend(check_file(path, os.path.relpath(path, root).replace(os.sep, "/"), records))
    for p in problems:
        print(p)
    if problems:
        print(f"{len(problems)} coroutine(s) keep what can dangle", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
