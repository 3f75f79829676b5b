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
co_returns runs to its end before it returns.) The rules on records and widgets hold in studio/ and
app/, since a test awaits what it starts while its fixture lives; the one on lambdas holds everywhere,
tests/ and bench/ too: a test's lambda may be gone (a temporary, an entry of a table, a seam the
container dropped) while the coroutine it started is still suspended.

Whatever its type, a parameter taken by reference or pointer (a `const QString&` title, an entry of a
list, a record) must not be used once the coroutine has suspended: by then the caller may have freed
it. A test's or a benchmark's helper is no exception: one that points at its fixture or writes into its
caller's locals holds them in a shared slot (a std::shared_ptr) or takes values. So any coroutine that
reads such a parameter after one of its
co_awaits (in the rest of the statement past the awaited expression, in the rest of each block around
it up to one that ends by leaving, or anywhere in a loop around it) is named, with the line of that
use. Not named: a pointer the coroutine puts in a QPointer before it first suspends, or whose object a
std::weak_ptr parameter stands for and is tested (expired(), lock()) after it resumes; a pointer that is
only ever called (a function's); a pointer to the session's own services (the server `Client`, the
`Clock`), which outlive every coroutine; and a coroutine only its own file can call (in an anonymous
namespace or static in a .cpp file, or a lambda kept in a variable) that the file only ever calls inside
a co_await, whose caller stays suspended with everything it passed, though each argument it uses late
then counts as used by that caller at that await.

Both branches of one conditional expression awaiting (`ready ? co_await a() : co_await b()`) are
named too: the compiler the studio is built with miscompiles that shape, so the coroutine awaits a named
task on its own instead.

Every .h, .hpp and .cpp file under studio/, app/, platform/, client/, export/, modules/, server/,
tests/ and bench/ is read; each offending coroutine is printed as file:line and the script exits 1
when there is any. Before the scan it checks itself on a small sample.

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


# A comment, a raw string, a string or a character literal, each with its prefix (u8, u, U, L). A quote
# after any other letter or a digit is a digit separator and is left alone.
LITERAL_OR_COMMENT = re.compile(
    r"//[^\n]*|/\*.*?(?:\*/|\Z)"
    r"|(?<!\w)(?:u8|[uUL])?R\"([^(\s]*)\(.*?(?:\)\1\"|\Z)"
    r"|\"(?:\\.|[^\"\\\n])*(?:\"|(?=\n)|\Z)"
    r"|(?:(?<!\w)(?:u8|[uUL])|(?<!\w))'(?:\\.|[^'\\\n])*(?:'|(?=\n)|\Z)",
    re.S)


def _blank(m):
    text = m.group(0)
    quote = text.lstrip("u8UL")[:1]
    if quote in ("\"", "'") and len(text) >= 2 and text[-1] == quote:
        return text[:text.index(quote) + 1] + " " * (len(text) - text.index(quote) - 2) + quote
    return "\n".join(" " * len(line) for line in text.split("\n"))


def strip_comments_and_strings(text):
    """The text with comments and string/char literals blanked out, newlines kept."""
    return LITERAL_OR_COMMENT.sub(_blank, text)


BRACKETS = {pair: re.compile("[" + re.escape(pair) + "]") for pair in ("()", "<>", "{}", "[]")}


def match_forward(text, i, open_c, close_c):
    """Index just past the bracket that closes the one at text[i]."""
    depth = 0
    for m in BRACKETS[open_c + close_c].finditer(text, i):
        if m.group() == open_c:
            depth += 1
        else:
            depth -= 1
            if depth == 0:
                return m.end()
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
        rest = text[end:end + 300]
        # `QCoro::Task<T> name(params)` and `QCoro::Task<T> (*)(params)`. A std::function may take a
        # Ref&: the coroutine it holds takes its SharedRef from that.
        head = re.match(r"\s*(?:[A-Za-z_][\w:]*\s*|\(\s*[\w:]*\*\s*\w*\s*\))\(", rest)
        if head and not re.match(r"\s*(?:co_await|co_return|return)\b", rest):
            start = end + head.end() - 1
            yield start, text[start:match_forward(text, start, "(", ")")]
        # `(params) [mutable] [noexcept] -> QCoro::Task<T>` (lambdas, trailing return types).
        window = max(0, m.start() - 300)
        tail = re.search(r"\)\s*(?:mutable\s*|noexcept\s*|const\s*|override\s*)*->\s*$", text[window:m.start()])
        if tail:
            close = window + tail.start()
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
        window = max(0, m.start() - 300)
        tail = re.search(r"\)\s*(?:mutable\s*|noexcept\s*|const\s*)*->\s*$", text[window:m.start()])
        body = re.match(r"\s*\{", text[end:end + 200])
        if not tail or not body:
            continue
        before = text[:match_backward(text, window + tail.start(), "(", ")")].rstrip()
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


def coroutine_definitions(text):
    """(name, parameter offset, parameters, body start, body end) of each coroutine defined with its body:
    `QCoro::Task<T> name(params) [const] {`, `auto name(params) -> QCoro::Task<T> {` and lambdas, which
    are named by the variable they are kept in, else "lambda"."""
    for m in TASK.finditer(text):
        end = match_forward(text, m.end() - 1, "<", ">")
        rest = text[end:end + 300]
        head = re.match(r"\s*([A-Za-z_][\w:]*)\s*\(", rest)
        if head and head.group(1) not in ("co_await", "co_return", "return"):
            start = end + head.end() - 1
            close = match_forward(text, start, "(", ")")
            body = re.match(r"\s*(?:(?:const|noexcept|override|final|&&|&)\s*)*\{", text[close:close + 200])
            if body:
                begin = close + body.end() - 1
                name = head.group(1).split("::")[-1]
                yield name, start, text[start:close], begin, match_forward(text, begin, "{", "}")
            continue
        body = re.match(r"\s*\{", rest)
        window = max(0, m.start() - 200)
        tail = re.search(r"\)\s*(?:mutable\s*|noexcept\s*|const\s*|override\s*)*->\s*$", text[window:m.start()])
        if not (body and tail):
            continue
        close = window + tail.start()
        start = match_backward(text, close, "(", ")")
        j = start - 1
        while j > 0 and text[j].isspace():
            j -= 1
        if text[j] == "]":
            capture = match_backward(text, j, "[", "]")
            kept = re.search(r"(\w+)\s*(?:=|\()\s*$", text[max(0, capture - 100):capture])
            name = kept.group(1) if kept else "lambda"
        else:
            named = re.search(r"([A-Za-z_][\w:]*)\s*$", text[max(0, j - 100):j + 1])
            name = named.group(1).split("::")[-1] if named else "function"
        begin = end + body.end() - 1
        yield name, start, text[start:close + 1], begin, match_forward(text, begin, "{", "}")


def reference_parameters(params):
    """(position, name, type) of each parameter the list (with its parentheses) takes by reference or pointer. A
    function pointer points at code, and a type inside a parameter's own type (a callback's signature, a
    QPointer's or a shared_ptr's argument) is that type's business."""
    inner = params[1:-1]
    previous = None
    while previous != inner:
        previous = inner
        inner = re.sub(r"<[^<>]*>|\([^()]*\)", lambda g: " " * len(g.group(0)), inner)
    found = []
    start = 0
    for index, part in enumerate(inner.split(",")):
        original = params[1 + start:1 + start + len(part)]
        start += len(part) + 1
        declared = part.split("=")[0]
        m = re.match(r"\s*(.*?[&*])\s*([A-Za-z_]\w*)\s*(?:\[\s*\w*\s*\])?\s*$", declared, re.S)
        if m:
            found.append((index, m.group(2), " ".join(original.split("=")[0].split()[:-1]) or m.group(1).strip()))
    return found


def called_only(text, begin, stop, use):
    """Whether every use of the parameter in the body is a call of it: a pointer called so is a function
    pointer (an object's pointer would be dereferenced first), and code does not dangle."""
    uses = list(use.finditer(text, begin, stop))
    return bool(uses) and all(re.match(r"\s*\(", text[u.end():u.end() + 20]) for u in uses)


def kept_in_variable(text, offset):
    """Whether the lambda whose parameters start at offset is kept in a variable (`auto name = [...]`),
    which only the code in its scope can call."""
    j = offset - 1
    while j > 0 and text[j].isspace():
        j -= 1
    if text[j] != "]":
        return False
    capture = match_backward(text, j, "[", "]")
    return re.search(r"\bauto\s+\w+\s*=\s*$", text[max(0, capture - 100):capture]) is not None


def split_arguments(text, open_paren):
    """The argument texts of the call whose parenthesis is at text[open_paren]."""
    close = match_forward(text, open_paren, "(", ")") - 1
    parts, depth, last = [], 0, open_paren + 1
    for j in range(open_paren + 1, close):
        c = text[j]
        if c in "([{":
            depth += 1
        elif c in ")]}":
            depth -= 1
        elif c == "," and depth == 0:
            parts.append(text[last:j])
            last = j + 1
    parts.append(text[last:close])
    return parts


def own_awaits(text, begin, stop, nested):
    """Where the coroutine whose body is text[begin:stop] suspends, skipping the bodies of the coroutine
    lambdas inside it (their awaits are their own)."""
    return [k for k in OWN_AWAIT.finditer(text, begin, stop) if not any(b < k.start() < e for b, e in nested)]


ANONYMOUS_NAMESPACE = re.compile(r"\bnamespace\s*\{")


def file_local(text, offset, rel):
    """Whether only its own file can call the function whose parameters start at offset: it is defined
    in a .cpp file inside an anonymous namespace, or declared static there."""
    if not rel.endswith(".cpp"):
        return False
    for m in ANONYMOUS_NAMESPACE.finditer(text, 0, offset):
        if offset < match_forward(text, m.end() - 1, "{", "}"):
            return True
    line_start = text.rfind(";", 0, offset)
    return re.search(r"(?:^|[;{}\s])static\s+(?:inline\s+)?QCoro::Task\b", text[max(0, line_start):offset]) is not None


def only_awaited(text, name, begin, stop):
    """Whether every call of the coroutine in its file is awaited where it is made: the caller then stays
    suspended inside that expression, with all it passed, until the coroutine ends. (The caller checks
    that no other file can call it.)"""
    if name in ("lambda", "function"):
        return False
    # Every mention, so that one handed on as a callback (and called elsewhere unawaited) counts too.
    mentions = [c for c in re.finditer(r"(?<![\w.])(?<!->)" + re.escape(name) + r"\b(\s*(?:<[^;(){}]*>)?\s*\()?", text)
                if not begin - 400 < c.start() < stop]
    return bool(mentions) and all(
        c.group(1) and re.search(r"\bco_await\s*(?:[\w:]+::)?$", text[max(0, c.start() - 60):c.start()])
        for c in mentions)


LOOP = re.compile(r"\b(?:for|while)\s*\(|\bdo\s*\{")
STATEMENT_MARKS = re.compile(r"[()\[\]{};]")
LEAVES = re.compile(r"(?:\bco_return\b|\breturn\b|\bthrow\b)[^;{}]*;\s*$")


def resumed_ranges(text, begin, stop, k):
    """The stretches of the body that can run after the suspension at k: the rest of its statement past
    the awaited expression, the rest of each block around it up to the first one that ends by leaving
    the coroutine, and for a suspension inside a loop the whole outermost such loop, whose next turn
    runs after it too."""
    ranges = []
    for loop in LOOP.finditer(text, begin, k.start()):
        head_end = loop.end() - 1
        if text[head_end] == "(":
            head_end = match_forward(text, head_end, "(", ")")
        body = re.match(r"\s*\{", text[head_end:head_end + 200])
        if body:
            body_end = match_forward(text, head_end + body.end() - 1, "{", "}")
        else:
            semicolon = text.find(";", head_end)
            body_end = stop if semicolon < 0 else semicolon + 1
        if loop.start() < k.start() < body_end:
            ranges.append((loop.start(), body_end))
            break
    # Past the awaited expression: up to the end of its statement or of the brackets around it.
    depth = 0
    j = stop
    for m in STATEMENT_MARKS.finditer(text, k.end(), stop):
        c = m.group()
        if c in "([{":
            depth += 1
        elif c in ")]}":
            depth -= 1
            if depth < 0:
                j = m.start()
                break
        elif depth == 0:
            j = m.start()
            break
    # The blocks around it, innermost first; a block that ends in co_return, return or throw is left
    # there, so what follows it does not run after this suspension.
    blocks = []
    for m in BRACKETS["{}"].finditer(text, begin, k.start()):
        if m.group() == "{":
            blocks.append(m.start())
        elif blocks:
            blocks.pop()
    blocks.reverse()
    position = j
    for opening in blocks:
        closing = match_forward(text, opening, "{", "}")
        ranges.append((position, closing))
        if opening == begin or LEAVES.search(text, opening + 1, closing - 1):
            break
        position = closing
    return ranges


# The session's own services, which outlive every coroutine of the studio: the server client and the
# clock the providers hand out.
SERVICES = re.compile(r"(?<![\w:])(?:\w+::)*(?:Client|Clock)\s*[&*]\s*$")


def guarded(text, begin, ranges, name, params):
    """Whether the coroutine guards the pointer (or the referenced object): it puts it in a QPointer
    before it first suspends, or it tests a weak_ptr it was given (expired(), lock()) once it resumes."""
    first = min(r[0] for r in ranges)
    pattern = r"QPointer\s*(?:<[^;{}]*?>)?\s*\w+\s*(?:\(|\{|=)\s*&?\s*" + re.escape(name) + r"\b(?!\s*(?:\.|->))"
    if re.search(pattern, text[begin:first]):
        return True
    weak = [w.group(1) for w in re.finditer(r"std::weak_ptr\s*<[^>]*>\s*(\w+)", params)]
    return any(re.search(r"\b" + re.escape(w) + r"\s*\.\s*(?:expired|lock)\s*\(", text[a:b])
               for w in weak for a, b in ranges)


def late_uses(text, rel):
    """(name, offset, parameter, type, use offset, await offset, callee or None) of each reference or
    pointer parameter a coroutine uses after it suspends. A coroutine only its file can call, and that
    it only ever awaits, is let off (its caller holds what it passed), but then each argument it uses
    late counts as used by its caller at that await, handed to it (the callee)."""
    coroutines = []
    for name, offset, params, begin, stop in coroutine_definitions(text):
        parameters = [p for p in reference_parameters(params) if not SERVICES.search(p[2])]
        coroutines.append((name, offset, params, begin, stop, parameters))
    bodies = [(c[3], c[4]) for c in coroutines]
    facts = []
    for name, offset, params, begin, stop, parameters in coroutines:
        awaits = own_awaits(text, begin, stop, [(b, e) for b, e in bodies if begin < b < stop])
        ranges = [r for k in awaits for r in resumed_ranges(text, begin, stop, k)]
        local = parameters and (file_local(text, offset, rel) or kept_in_variable(text, offset))
        facts.append((awaits, ranges, bool(local) and only_awaited(text, name, begin, stop)))
    handed = {}  # an awaited-only coroutine's name: the positions of the parameters it uses late
    late = {}
    for _ in range(4):  # until the hand-overs settle (chains of awaited helpers are short)
        for (name, offset, params, begin, stop, parameters), (awaits, ranges, awaited) in zip(coroutines, facts):
            if not awaits:
                continue
            for index, parameter, kind in parameters:
                if (offset, parameter) in late:
                    continue
                use = re.compile(r"(?<![\w.:])(?<!->)" + re.escape(parameter) + r"\b")
                if kind.endswith("*") and called_only(text, begin, stop, use):
                    continue  # a pointer that is only ever called points at a function
                found = min((u.start() for u in (use.search(text, a, b) for a, b in ranges) if u), default=None)
                if found is not None and guarded(text, begin, ranges, parameter, params):
                    found = None
                via = None
                for k in awaits:
                    call = re.match(r"\s*(?:[\w]+::)*(\w+)\s*(?:<[^;(){}]*>)?\s*\(", text[k.end():k.end() + 200])
                    if found is None and call and call.group(1) in handed:
                        arguments = split_arguments(text, k.end() + call.end() - 1)
                        if any(i < len(arguments) and use.search(arguments[i]) for i in handed[call.group(1)]):
                            found, via = k.end() + call.start(1), call.group(1)
                if found is not None:
                    k = max((a for a in awaits if a.start() < found or a is awaits[0]), key=lambda a: a.start())
                    late[(offset, parameter)] = (name, offset, parameter, kind, found, k.start(), via)
                    if awaited:
                        handed.setdefault(name, set()).add(index)
    reported = set()
    for (name, offset, params, begin, stop, parameters), (_, _, awaited) in zip(coroutines, facts):
        for _, parameter, _ in parameters:
            if (offset, parameter) in late and not awaited and offset not in reported:
                reported.add(offset)
                yield late[(offset, parameter)]


AWAIT = re.compile(r"\bco_await\b")


def awaiting_branches(text):
    """The offset of each `?` whose two branches both co_await. The second operand runs to the `:` at its
    own depth that no conditional nested in it takes, the third to the end of the expression: a `;`, a
    `,` or a closing bracket at that depth."""
    for m in re.finditer(r"\?", text):
        depth, nested, colon, end = 0, 0, None, len(text)
        for j in range(m.end(), len(text)):
            c = text[j]
            if c in "([{":
                depth += 1
            elif c in ")]}":
                if depth == 0:
                    end = j
                    break
                depth -= 1
            elif depth > 0:
                continue
            elif c in ";,":
                end = j
                break
            elif c == "?" and colon is None:
                nested += 1
            elif c == ":" and text[j - 1] != ":" and text[j + 1:j + 2] != ":" and colon is None:
                if nested:
                    nested -= 1
                else:
                    colon = j
        if colon is not None and AWAIT.search(text, m.end(), colon) and AWAIT.search(text, colon + 1, end):
            yield m.start()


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
        source = f.read()
    if "QCoro::Task" in source:
        yield from check_text(source, rel, records)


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
    late = late_uses(text, rel)
    for name, offset, parameter, kind, use, k, via in late:
        if offset in found:
            continue
        found.add(offset)
        line = text.count("\n", 0, offset) + 1
        at = text.count("\n", 0, use) + 1
        if via:
            what = f"hands its parameter {parameter} ({kind}) at line {at} to {via}, which reads it after it suspends"
        else:
            again = "which runs again after it suspends" if use < k else "after it suspends"
            what = f"uses its parameter {parameter} ({kind}) at line {at}, {again} at line " \
                   f"{text.count(chr(10), 0, k) + 1}"
        yield f"{rel}:{line}: coroutine {name} {what}; what the caller passed may be gone by then: take it by " \
              f"value (a widget as a QPointer)"
    for offset in awaiting_branches(text):
        yield f"{rel}:{text.count(chr(10), 0, offset) + 1}: both branches of one conditional expression co_await; " \
              f"await a named task on its own"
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
QCoro::Task<void> openMade(QPointer<Tree> tree, const QString& title) {
  const auto made = co_await create(tree);
  if (made && tree) openTab(tree, made->id, title);
}
QCoro::Task<void> early(const QString& title, QWidget* anchor) {
  QPointer<QWidget> guard(anchor);
  note(title);
  co_await later();
  if (guard) anchor->update();
}
QCoro::Task<void> branch(const Entry* entry) {
  if (entry->quick) {
    co_await later();
    co_return;
  }
  use(entry->name);
}
QCoro::Task<void> turns(const Entry& entry) {
  for (int i = 0; i < 3; ++i) {
    use(entry.name);
    co_await later();
  }
}
QCoro::Task<void> watched(Owner* owner, std::weak_ptr<bool> alive) {
  co_await later();
  if (alive.expired()) co_return;
  owner->done();
}
namespace {
QCoro::Task<void> helper(const QString& text) {
  co_await later();
  note(text);
}
}  // namespace
QCoro::Task<void> caller(const QString& text) { co_await helper(text); }
QCoro::Task<void> clocked(Clock* clock, Client* client) {
  co_await later();
  client->ping(clock->now());
}
auto edit = [](Entry& entry) -> QCoro::Task<void> { co_await later(); entry.done = true; };
template <class Apply>
QCoro::Task<void> settle(QPointer<Dialog> self, Apply* apply) {
  co_await later();
  if (self) apply(*self);
}
QCoro::Task<int> pick(bool quick) { co_return quick ? co_await fast() : co_await slow(); }
QCoro::Task<int> nested(bool a, bool b) { co_return a ? (b ? 1 : 2) : co_await slow(); }
QCoro::Task<int> named(bool quick) {
  auto chosen = quick ? fast() : slow();
  const int n = (co_await std::move(chosen)) ? 1 : co_await slow();
  co_return std::max(n, quick ? co_await fast() : 0) + (quick ? 0 : co_await slow());
}
"""
SAMPLE_LINES = [1, 2, 4, 5, 14, 15, 16, 17, 18, 19, 23, 40, 57, 62, 68]
SAMPLE_RECORDS = {"Scene", "WorldNode"}


# A test's capturing lambda that awaits is named as anywhere else; one that only hands on a task is not.
TEST_SAMPLE = """\
auto run = [&]() -> QCoro::Task<void> { result = co_await show(window); };
auto plain = [&] { return ended(show(window)); };
"""
TEST_SAMPLE_LINES = [1]


def self_test():
    for sample, rel, expected in ((SAMPLE, "sample.cpp", SAMPLE_LINES),
                                  (TEST_SAMPLE, "tests/studio/sample_test.cpp", TEST_SAMPLE_LINES)):
        lines = sorted(int(p.split(":")[1]) for p in check_text(sample, rel, SAMPLE_RECORDS,
                                                                studio_rules=rel == "sample.cpp" or None))
        if lines != expected:
            print(f"check_coroutine_refs.py misreads its sample {rel}: reports lines {lines}, expected {expected}")
            return False
    return True


def main(argv):
    root = os.path.abspath(argv[1]) if len(argv) > 1 else os.path.dirname(
        os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    everywhere = ("studio", "app", "platform", "client", "export", "modules", "server", "tests", "bench")
    folders = argv[2:] or [f for f in everywhere if os.path.isdir(os.path.join(root, f))]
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
