#!/usr/bin/env python3
"""Plants each fault the layer and coroutine checks look for in a small tree of its own and expects the
check to name it at its file and line; the same tree without the fault passes. The check of libraries
loaded at start is run on this Python, which loads the C library.

Usage: check_planted_faults.py
"""

import contextlib
import io
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_coroutine_refs  # noqa: E402
import check_layers  # noqa: E402
import check_opened_on_first_use  # noqa: E402

# A tree that follows every rule: each include goes down or stays in its folder.
CLEAN_LAYERS = {
    "platform/json/json.h": "#pragma once\n#include <string>\n",
    "client/protocol/record.h": '#include "platform/json/json.h"\n',
    "export/format/spec.h": '#include "client/protocol/record.h"\n',
    "server/store.cpp": '#include "client/protocol/record.h"\n#include <platform/json/json.h>\n',
    "studio/settings/scale.h": "#pragma once\n",
    "studio/theme/colors.h": '#include "studio/settings/scale.h"\n',
    "studio/providers/store.h": '#include "studio/theme/colors.h"\n#include "export/format/spec.h"\n',
    "studio/providers/store.cpp": '#include "store.h"\n#include "studio/providers/queue.h"\n',
    "studio/providers/queue.h": "#pragma once\n",
    "studio/providers/queue.cpp": '#include "queue.h"\n',
    "studio/components/card.hpp": '#include <studio/providers/store.h>\n#include "../theme/colors.h"\n',
    "studio/frame/title_bar/title_bar.h": '#include "studio/components/card.hpp"\n',
    "studio/frame/navigation/rail.h": '#include "studio/frame/title_bar/title_bar.h"\n#include "studio/profile/card.h"\n',
    "studio/profile/card.h": '#include "studio/components/card.hpp"\n',
    "studio/blog/post.h": '#include "studio/frame/navigation/rail.h"\n#include "studio/profile/card.h"\n',
    "studio/notes/note_view.cpp": '#include "studio/components/card.hpp"\n#include "studio/blog/post.h"\n',
    "studio/planning/map/map_view.cpp": '#include "studio/components/card.hpp"\n',
    "studio/screens/home.cpp": '#include "studio/notes/note_view.h"\n',
    "studio/app/window.cpp": '#include "studio/screens/home.h"\n',
    "app/main.cpp": '#include "studio/app/window.h"\n',
    "tests/support/fake.h": '#include "studio/providers/store.h"\n',
    "tests/studio/store_test.cpp": '#include "tests/support/fake.h"\n#include "app/main.h"\n',
    "bench/store_bench.cpp": '#include "tests/support/fake.h"\n#include "server/store.h"\n',
    "modules/reader/reader.cpp": '#include "platform/json/json.h"\n#include "reader_parts.h"\n',
    "modules/reader/reader_parts.h": "#pragma once\n",
}

# Each fault: the files it adds or replaces, and the file:line the check must name.
LAYER_FAULTS = {
    "angle-bracket include going up": ({"studio/theme/icons.h": "#pragma once\n#include <studio/providers/store.h>\n"},
                                       "studio/theme/icons.h:2"),
    "relative include going up": ({"studio/providers/loader.cpp": '#include "../components/card.hpp"\n'},
                                  "studio/providers/loader.cpp:1"),
    "a .hpp going up": ({"studio/theme/paint.hpp": '#include "studio/components/card.hpp"\n'}, "studio/theme/paint.hpp:1"),
    "feature into feature": ({"studio/planning/map/map_links.cpp": '\n#include "studio/notes/note_view.h"\n'},
                             "studio/planning/map/map_links.cpp:2"),
    "platform includes client": ({"platform/json/codec.h": '#include "client/protocol/record.h"\n'},
                                 "platform/json/codec.h:1"),
    "client includes export": ({"client/protocol/codec.cpp": '#include "export/format/spec.h"\n'},
                               "client/protocol/codec.cpp:1"),
    "export includes server": ({"export/format/load.cpp": '#include "server/store.h"\n'}, "export/format/load.cpp:1"),
    "export includes studio": ({"export/format/theme.cpp": '#include "studio/theme/colors.h"\n'},
                               "export/format/theme.cpp:1"),
    "studio includes app": ({"studio/app/run.cpp": '#include "app/main.h"\n'}, "studio/app/run.cpp:1"),
    "a library includes tests": ({"studio/providers/seed.cpp": '#include "tests/support/fake.h"\n'},
                                 "studio/providers/seed.cpp:1"),
    "a module includes client": ({"modules/reader/reader.cpp": '#include "client/protocol/record.h"\n'},
                                 "modules/reader/reader.cpp:1"),
    "studio includes a module": ({"studio/providers/read.cpp": '#include "modules/reader/reader_parts.h"\n'},
                                 "studio/providers/read.cpp:1"),
    "tests include bench": ({"tests/studio/bench_test.cpp": '#include "bench/store_bench.h"\n'},
                            "tests/studio/bench_test.cpp:1"),
    "relative include across libraries": ({"client/protocol/peek.cpp": '#include "../../studio/theme/colors.h"\n'},
                                          "client/protocol/peek.cpp:1"),
    "circle of files in one folder": ({"studio/providers/queue.cpp": '#include "queue.h"\n#include "studio/providers/rules.h"\n',
                                       "studio/providers/rules.cpp": '#include "studio/providers/store.h"\n'},
                                      "studio/providers/rules.cpp:1"),
    "kit includes the frame": ({"studio/components/tile.cpp": '#include "studio/frame/title_bar/title_bar.h"\n'},
                               "studio/components/tile.cpp:1"),
    "kit includes a shared feature": ({"studio/components/tile.cpp": '#include "studio/profile/card.h"\n'},
                                      "studio/components/tile.cpp:1"),
    "shared feature includes a feature": ({"studio/profile/card.cpp": '#include "studio/notes/note_view.h"\n'},
                                          "studio/profile/card.cpp:1"),
    "frame includes a feature": ({"studio/frame/title_bar/menu.cpp": '#include "studio/notes/note_view.h"\n'},
                                 "studio/frame/title_bar/menu.cpp:1"),
    "circle of shared features and the frame": ({"studio/profile/card.cpp": '#include "studio/blog/post.h"\n'},
                                                "studio/profile/card.cpp:1"),
    "circle of sub-folders": ({"studio/components/nav/rail.cpp": '#include "studio/components/bars/title.h"\n',
                               "studio/components/bars/title.cpp": '#include "studio/components/nav/rail.h"\n'},
                              "studio/components/bars/title.cpp:1"),
}


def write_tree(root, files):
    for rel, text in files.items():
        path = os.path.join(root, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)


class LayerCheck(unittest.TestCase):
    def problems(self, files, known=()):
        with tempfile.TemporaryDirectory() as root:
            write_tree(root, files)
            return check_layers.check(root, known_file_circles=list(known))

    def test_the_clean_tree_passes(self):
        self.assertEqual(self.problems(CLEAN_LAYERS), [])

    def test_each_planted_fault_is_named_at_its_line(self):
        for name, (files, where) in LAYER_FAULTS.items():
            with self.subTest(name):
                problems = self.problems({**CLEAN_LAYERS, **files})
                self.assertTrue(any(p.startswith(where + ":") for p in problems), (where, problems))

    def test_a_listed_circle_passes_until_it_is_gone(self):
        files, _ = LAYER_FAULTS["circle of files in one folder"]
        circle = {"studio/providers/store", "studio/providers/queue", "studio/providers/rules"}
        self.assertEqual(self.problems({**CLEAN_LAYERS, **files}, known=[circle]), [])
        gone = self.problems(CLEAN_LAYERS, known=[circle])
        self.assertEqual(len(gone), 1)
        self.assertIn("no longer stands as listed", gone[0])


CLEAN_COROUTINES = {
    "client/protocol/definitions/scene.h": "struct Scene {\n  int words;\n};\nstruct Draft;\n",
    "studio/notes/actions.cpp": """\
QCoro::Task<void> save(QWidget* anchor, state::SharedRef ref, Scene scene);
QCoro::Task<void> show(QWidget* anchor, OverlayDialog* dialog, QPointer<NoteEditor> editor);
QCoro::Task<void> later(Draft* draft);  // Draft is only declared there, not a record of its own
auto done = [self](int n) -> QCoro::Task<void> { use(self); co_return; };
auto forward = [weak](int n) { return go(weak, n); };
void notACoroutine(Scene& scene, NoteEditor& editor);
QCoro::Task<void> openMade(QPointer<NoteTree> tree, Uuid projectId, QString title) {
  const std::optional<Made> made = co_await create(tree, projectId);
  if (!made || !tree) co_return;
  openCreatedTab(tree, made->id, title);
}
QCoro::Task<void> announce(QWidget* anchor, const QString& title) {
  QPointer<QWidget> guard(anchor);
  const QString shown = title.trimmed();
  co_await later();
  if (guard) showSnack(anchor, shown);
}
QCoro::Task<Scene> pick(bool local, Uuid id) {
  QCoro::Task<Scene> load = local ? readCached(id) : fetch(id);
  const Scene scene = co_await std::move(load);
  co_return scene.words > 0 ? scene : co_await fetch(id);
}
""",
    "tests/studio/notes/actions_test.cpp": """\
QCoro::Task<void> drive(NoteEditor& editor, Scene& scene);
auto step = [&](NoteEditor& e) { return ended(e.save()); };
""",
}

COROUTINE_FAULTS = {
    "Ref&": ("QCoro::Task<void> save(state::Ref& ref);\n", "studio/notes/planted.cpp:1"),
    "Ref*": ("\nQCoro::Task<void> save(qv::state::Ref* ref);\n", "studio/notes/planted.cpp:2"),
    "record by reference": ("QCoro::Task<void> rename(QWidget* anchor, state::SharedRef ref, Scene& scene);\n",
                            "studio/notes/planted.cpp:1"),
    "record by pointer": ("QCoro::Task<void> rename(const Scene* scene);\n", "studio/notes/planted.cpp:1"),
    "widget by reference": ("QCoro::Task<void> refresh(NoteEditor& editor);\n", "studio/notes/planted.cpp:1"),
    "widget by pointer": ("QCoro::Task<void> refresh(QWidget* anchor, qv::NoteEditor* editor);\n",
                          "studio/notes/planted.cpp:1"),
    "capturing lambda that awaits": ("auto f = [self, ref](int n) -> QCoro::Task<void> {\n  co_await ref->save(n);\n};\n",
                                     "studio/notes/planted.cpp:1"),
    "reference parameter used after an await": ("""\
QCoro::Task<void> openMade(QPointer<NoteTree> tree, Uuid projectId, const QString& title) {
  const std::optional<Made> made = co_await create(tree, projectId);
  if (!made || !tree) co_return;
  openCreatedTab(tree, made->id, title);
}
""", "studio/notes/planted.cpp:1"),
    "pointer parameter used in the next turn of a loop": ("""\
QCoro::Task<void> saveAll(const std::vector<Note>* notes) {
  for (int i = 0; i < 3; ++i) {
    save(notes->at(i));
    co_await later();
  }
}
""", "studio/notes/planted.cpp:1"),
    "reference handed to an awaited coroutine that keeps it": ("""\
namespace {
QCoro::Task<void> rename(const QString& title) {
  co_await later();
  note(title);
}
}  // namespace
QCoro::Task<void> renameLater(const QString& title) { co_await rename(title); }
""", "studio/notes/planted.cpp:7"),
    "awaited here, but also handed on as a callback": ("""\
namespace {
QCoro::Task<void> rename(const QString& title) {
  co_await later();
  note(title);
}
}  // namespace
QCoro::Task<void> renameLater(QString title) { co_await rename(title); }
void hook() { registerStep(rename); }
""", "studio/notes/planted.cpp:2"),
    "awaited here, but callable from other files": ("""\
QCoro::Task<void> rename(const QString& title) {
  co_await later();
  note(title);
}
QCoro::Task<void> renameLater(QString title) { co_await rename(title); }
""", "studio/notes/planted.cpp:1"),
    "lambda capturing by reference that awaits": (
        "auto f = [&title](int n) -> QCoro::Task<void> {\n  co_await save(n);\n  use(title);\n};\n",
        "studio/notes/planted.cpp:1"),
    "library lambda capturing by reference that awaits": (
        "auto f = [&queue]() -> QCoro::Task<void> {\n  co_await queue.flush();\n};\n", "platform/async/planted.cpp:1"),
    "both branches of a conditional awaiting": ("""\
QCoro::Task<Scene> pick(bool local, Uuid id) {
  co_return local ? co_await readCached(id) : co_await fetch(id);
}
""", "studio/notes/planted.cpp:2"),
    "both branches awaiting in a benchmark": (
        "\nQCoro::Task<> run(bool warm) { use(warm ? co_await cached() : (co_await fresh()).size()); }\n",
        "bench/planted.cpp:2"),
    "reference parameter of a test helper used after an await": ("""\
QCoro::Task<void> watch(QCoro::Task<void> save, QString* outcome) {
  co_await std::move(save);
  *outcome = QStringLiteral("saved");
}
""", "tests/studio/notes/planted_test.cpp:1"),
    "Ref& in a test": ("QCoro::Task<void> save(state::Ref& ref);\n", "tests/studio/notes/planted.cpp:1"),
    "a test's lambda capturing by reference that awaits": (
        "auto run = [&]() -> QCoro::Task<void> {\n  result = co_await dialog.show();\n};\n",
        "tests/studio/notes/planted_test.cpp:1"),
    "a benchmark's lambda capturing by reference that awaits": (
        "auto settle = [&](QCoro::Task<int> t) -> QCoro::Task<> {\n  out = co_await std::move(t);\n};\n",
        "bench/planted.cpp:1"),
}


class CoroutineCheck(unittest.TestCase):
    def run_check(self, files):
        with tempfile.TemporaryDirectory() as root:
            write_tree(root, files)
            out = io.StringIO()
            with contextlib.redirect_stdout(out), contextlib.redirect_stderr(io.StringIO()):
                status = check_coroutine_refs.main(["check", root])
            return status, out.getvalue().splitlines()

    def test_the_clean_tree_passes(self):
        self.assertEqual(self.run_check(CLEAN_COROUTINES), (0, []))

    def test_each_planted_fault_is_named_at_its_line(self):
        for name, (text, where) in COROUTINE_FAULTS.items():
            with self.subTest(name):
                status, lines = self.run_check({**CLEAN_COROUTINES, where.split(":")[0]: text})
                self.assertEqual(status, 1)
                self.assertEqual([line.split(": ")[0] for line in lines], [where], lines)



class OpenedOnFirstUseCheck(unittest.TestCase):
    def test_a_library_loaded_at_start_is_named_with_its_file(self):
        program = os.path.realpath(sys.executable)
        found = check_opened_on_first_use.problems([program], ["libno-such-library", "libc.so"])
        self.assertEqual(len(found), 1, found)
        self.assertTrue(found[0].startswith(program + " loads libc.so"), found)
        self.assertEqual(check_opened_on_first_use.problems([program], ["libno-such-library"]), [])


if __name__ == "__main__":
    unittest.main()
