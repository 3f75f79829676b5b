// The manuscript the benches share: a long formatted scene, a chapter of such scenes opened in the
// manuscript editor over a container of their own, and a project tree of many chapters and scenes.
#pragma once

#include "client/protocol/definitions/book.h"
#include "client/protocol/definitions/chapter.h"
#include "client/protocol/definitions/draft.h"
#include "client/protocol/definitions/project.h"
#include "client/protocol/definitions/scene.h"
#include "platform/async/fake_clock.h"
#include "platform/json/json.h"
#include "platform/prefs/memory_preferences.h"
#include "platform/richtext/delta_json.h"
#include "platform/state/container.h"
#include "studio/manuscript/document_editor.h"
#include "platform/state/clock_provider.h"
#include "studio/providers/preferences_provider.h"
#include "studio/providers/project_loaders.h"

#include <QCoreApplication>
#include <QPixmap>

#include <qcoro/qcorotask.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace qvbench {

inline const char* const kWords[] = {"the", "river", "lantern", "quietly", "morning", "over", "stone", "a", "harbour", "wind"};

// Paragraphs of about a hundred words, some runs bold or italic, every fifth line a heading.
inline qv::Delta formattedScene(int words) {
  qv::Delta doc;
  const qv::Attributes bold(qv::Json{{"bold", true}});
  const qv::Attributes italic(qv::Json{{"italic", true}});
  const qv::Attributes heading(qv::Json{{"header", 2}});
  int line = 0;
  for (int w = 0; w < words;) {
    QString plain;
    for (int k = 0; k < 100 && w < words; ++k, ++w) {
      if (k == 10) {
        // The plain text gathered so far has to go in before the bold run, or the runs would end
        // up out of order. The word for this k then starts the next plain run.
        doc.insert(plain);
        plain.clear();
        doc.insert(QStringLiteral("marked words "), bold);
      } else if (k == 40) {
        doc.insert(plain);
        plain.clear();
        doc.insert(QStringLiteral("leaning words "), italic);
      }
      plain += QLatin1String(kWords[(w * 7) % 10]) + QLatin1Char(' ');
    }
    doc.insert(plain);
    doc.insert(QStringLiteral("\n"), ++line % 5 == 0 ? heading : qv::Attributes());
  }
  return doc;
}

// Takes the text by value so that the coroutine owns it, and finishes without suspending.
inline QCoro::Task<std::optional<QString>> storedScene(QString text) { co_return text; }

// The container is handed the addresses of clock and prefs, so these are declared before it and
// are destroyed after it. For the same reason the object must stay where it is while the container
// lives.
struct ChapterBench {
  qv::FakeClock clock;
  qv::MemoryPreferences prefs;
  std::unique_ptr<qv::state::Container> container;
  qv::DocumentEditorConfig config;

  // `scenes` scenes of `words` words each; `extra` adds to what the container serves.
  explicit ChapterBench(int scenes, int words = 1500, std::vector<qv::state::Override> extra = {}) {
    qv::Chapter chapter{};
    chapter.title = QStringLiteral("Long chapter");
    chapter.chapterNumber = 3;
    chapter.scenes = std::vector<qv::Scene>{};
    std::vector<qv::state::Override> overrides{qv::clockProvider.overrideWithValue(&clock),
                                              qv::preferencesProvider.overrideWithValue(&prefs)};
    for (int i = 0; i < scenes; ++i) {
      qv::Scene scene{};
      scene.title = QStringLiteral("Scene %1").arg(i + 1);
      scene.chapterId = chapter.id;
      chapter.scenes->push_back(scene);
      const QString text = qv::writeQuillDocument(formattedScene(words));
      // The override is keyed by the id of the scene just added, which is how the editor's request
      // finds this text. The lambda keeps its own copy, since the local string ends with the
      // round.
      overrides.push_back(
          qv::sceneContentProvider(scene.id).overrideWith([text](qv::state::Ref&) { return storedScene(text); }));
    }
    for (auto& more : extra) overrides.push_back(std::move(more));
    container = std::make_unique<qv::state::Container>(std::move(overrides));
    // Set only after the loop, so that the chapter handed to the editor already has its scenes.
    config.chapter = chapter;
  }

  // Built, every scene installed, shown and painted once.
  std::unique_ptr<qv::DocumentEditor> open() {
    auto editor = std::make_unique<qv::DocumentEditor>(container->ref(), config);
    editor->resize(1200, 900);
    editor->show();
    const auto& scenes = *config.chapter->scenes;
    // Runs the event loop until both end scenes are loaded. There is no time limit, so a scene
    // that never loads keeps the bench here.
    while (!editor->state().isLoaded(scenes.back().id) || !editor->state().isLoaded(scenes.front().id))
      QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    // Rendering into a pixmap forces a full paint, so the cost of the first one is paid before a
    // caller starts measuring.
    benchmark::DoNotOptimize(editor->grab());
    return editor;
  }
};

// Pads n with zeros to the twelve digits of the last group: 100 becomes 000000000100. The ids are
// thus the same on each run.
inline qv::Uuid treeBenchId(int n) {
  return qv::Uuid::parse(QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0')));
}

// `chapters` chapters of `scenes` scenes in one draft of one book, each scene counting `words` words.
inline qv::Project largeProject(int chapters = 100, int scenes = 20, int words = 100) {
  qv::Draft draft{};
  draft.id = treeBenchId(2);
  draft.name = QStringLiteral("Draft");
  std::vector<qv::Chapter> list;
  // Starts above the fixed ids 1 to 3 of book, draft and project. Chapters and scenes share the
  // counter: with 20 scenes, chapter 0 is 100, its scenes are 101 to 120 and chapter 1 is 121.
  int next = 100;
  for (int c = 0; c < chapters; ++c) {
    qv::Chapter chapter{};
    chapter.id = treeBenchId(next++);
    chapter.title = QStringLiteral("Chapter %1").arg(c);
    chapter.sortOrder = c;
    std::vector<qv::Scene> own;
    for (int s = 0; s < scenes; ++s) {
      qv::Scene scene{};
      scene.id = treeBenchId(next++);
      scene.title = QStringLiteral("Scene %1").arg(s);
      scene.wordCount = words;
      own.push_back(scene);
    }
    chapter.scenes = std::move(own);
    list.push_back(std::move(chapter));
  }
  draft.chapters = std::move(list);
  qv::Book book{};
  book.id = treeBenchId(1);
  book.title = QStringLiteral("Book");
  // The braces copy the draft into the book, and the book is copied into the project below, so
  // each must be complete by then.
  book.drafts = std::vector<qv::Draft>{draft};
  qv::Project project{};
  project.id = treeBenchId(3);
  project.books = std::vector<qv::Book>{book};
  return project;
}

}  // namespace qvbench
