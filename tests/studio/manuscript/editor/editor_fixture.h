#pragma once

// A manuscript editor over the local server behind the double (ProjectTreeServer): a chapter of two scenes
// with stored texts, a fake clock for the autosave timers, and helpers to open an editor, type into a scene
// and wait for saves. Faults only: slow, failed and dropped saves.

#include "platform/richtext/delta.h"
#include "platform/richtext/rich_text_editor.h"
#include "studio/manuscript/document_editor.h"
#include "studio/providers/auto_save_delay_notifier.h"
#include "tests/studio/providers/manuscript_fixture.h"
#include "tests/support/server_double/local_backing.h"

#include <QApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace qv::test {

inline const Uuid kSecondSceneId = fixedId("eeeeeeee-0000-4000-8000-000000000007");

// The sample project with a second scene in its chapter.
inline Project twoSceneProject() {
  Project project = sampleProject();
  Chapter& chapter = (*(*(*project.books)[0].drafts)[0].chapters)[0];
  Scene second = (*chapter.scenes)[0];
  second.id = kSecondSceneId;
  second.title = QStringLiteral("Departure");
  second.sceneNumber = 2;
  second.sortOrder = 1;
  chapter.scenes->push_back(second);
  return project;
}

inline Chapter chapterOf(const Project& project) { return (*(*(*project.books)[0].drafts)[0].chapters)[0]; }

inline QString storedText(const QString& words) { return QStringLiteral(R"([{"insert":")") + words + QStringLiteral(R"(\n"}])"); }

struct EditorFixture : ManuscriptFixture {
  std::vector<std::unique_ptr<DocumentEditor>> editors;

  EditorFixture() : ManuscriptFixture(twoSceneProject()) {
    tree.editElsewhere(kSceneId.toString(), storedText(QStringLiteral("One two three")));
    tree.editElsewhere(kSecondSceneId.toString(), storedText(QStringLiteral("Four five")));
    // The project's total the title bar shows after each save is counted by the local server too.
    qvtest::LocalBacking::of(server).route(QStringLiteral("projects"), QStringLiteral("getProjectWordCount"), {});
  }

  DocumentEditorConfig config(std::optional<Uuid> sceneId) {
    DocumentEditorConfig c;
    c.sceneId = sceneId;
    c.chapter = chapterOf(twoSceneProject());
    c.tabKey = sceneId ? QStringLiteral("scene:") + sceneId->toString() : QStringLiteral("chapter:") + kChapterId.toString();
    return c;
  }

  // Opens an editor shown in a window and waits until its scenes are loaded.
  DocumentEditor& open(DocumentEditorConfig c, bool waitForLoad = true) {
    editors.push_back(std::make_unique<DocumentEditor>(ref(), std::move(c)));
    DocumentEditor& editor = *editors.back();
    editor.resize(900, 700);
    editor.show();
    if (waitForLoad) {
      const bool loaded = pumpUntil([&] {
        for (const Scene& s : editor.state().renderedScenes())
          if (!editor.state().isLoaded(s.id)) return false;
        return true;
      });
      EXPECT_TRUE(loaded) << "the scenes did not load";
    }
    return editor;
  }
  DocumentEditor& openScene(const Uuid& id = kSceneId) { return open(config(id)); }
  DocumentEditor& openChapter() { return open(config(std::nullopt)); }

  // Closes an editor the way its host does: flushes, then destroys it.
  void close(DocumentEditor& editor, bool flush = true) {
    if (flush) editor.flushPendingSaves();
    std::erase_if(editors, [&](const auto& e) { return e.get() == &editor; });
  }

  // Types at the end of a scene's text, as the author would.
  static void type(DocumentEditor& editor, const Uuid& sceneId, const QString& text) {
    RichTextEditor* controller = editor.state().controllerFor(sceneId);
    ASSERT_NE(controller, nullptr);
    const int end = controller->delta().length() - 1;
    controller->compose(Delta().retain(end).insert(text), ChangeSource::User);
  }

  int saves() const { return int(server.callsOf(QStringLiteral("projects"), QStringLiteral("saveSceneContent")).size()); }
  QString lastSavedContent() const {
    const auto calls = server.callsOf(QStringLiteral("projects"), QStringLiteral("saveSceneContent"));
    if (calls.isEmpty()) return {};
    return jsonToQString(parseJson(calls.back().raw).at("content").get<std::string>());
  }
  Json lastSaveArgs() const {
    const auto calls = server.callsOf(QStringLiteral("projects"), QStringLiteral("saveSceneContent"));
    return calls.isEmpty() ? Json() : parseJson(calls.back().raw);
  }

  // Runs what is already queued, then waits until no save of the editor is in flight: every save
  // started by then has reached the server, so its count is final.
  static bool savesDone(DocumentEditor& editor) {
    flushEvents();
    return settled(editor);
  }

  // Waits until no save of the editor is in flight.
  static bool settled(DocumentEditor& editor) {
    return pumpUntil([&] {
      for (const Scene& s : editor.state().config().chapter->scenes.value_or(std::vector<Scene>{}))
        if (editor.state().isSaving(s.id)) return false;
      return true;
    });
  }

  // The local server's answer to the next scene save is held back `delayMs`, as a slow network would
  // hold it; the text is stored as the save arrives.
  void slowSaves(int delayMs) { tree.slowNext(QStringLiteral("saveSceneContent"), delayMs); }

  void setDelay(int seconds) { c().notifier(autoSaveDelayProvider).syncFromProfile(seconds); }
};

}  // namespace qv::test
