// Scene and chapter tabs of the workspace showing the manuscript editor, over the server double.

#include "platform/richtext/document_text.h"
#include "studio/providers/app_config.h"
#include "studio/providers/project_actions.h"
#include "studio/theme/assets_directory.h"
#include "studio/manuscript/manuscript_tab_content.h"
#include "studio/app/studio_window.h"
#include "studio/workspace/tab_content_host.h"
#include "studio/workspace/workspace_controller.h"
#include "tests/studio/manuscript/editor/editor_fixture.h"
#include "tests/support/memory_secure_store.h"

#include <QPointer>

#include <gtest/gtest.h>

namespace qv::test {
namespace {

using namespace std::chrono_literals;
using qvtest::pumpUntil;

struct TabFixture : EditorFixture {
  TabFixture() {
    extraOverrides = {workspaceTabsOverride(), workspaceTabContentBuildersOverride()};
    restart();
    loadProject();
    EXPECT_TRUE(pumpUntil([&] { return controller().projectId() == kProjectId; }));
  }

  WorkspaceController& controller() { return c().notifier(workspaceControllerProvider); }

  // Opens the tab in the workspace and shows its content, as the tab area does.
  std::unique_ptr<QWidget> openTab(const WorkspaceTab& tab) {
    controller().openTab(tab);
    std::unique_ptr<QWidget> content(buildWorkspaceTabContent(ref(), tab));
    content->resize(900, 700);
    content->show();
    return content;
  }
  // The tab's editor once all its scenes are loaded; null when it never shows.
  static DocumentEditor* loadedEditor(QWidget* content) {
    DocumentEditor* editor = nullptr;
    const bool loaded = pumpUntil([&] {
      editor = content->findChild<DocumentEditor*>();
      if (!editor || editor->state().renderedScenes().empty()) return false;
      for (const Scene& s : editor->state().renderedScenes())
        if (!editor->state().isLoaded(s.id)) return false;
      return true;
    });
    return loaded ? editor : nullptr;
  }
  static QString textOf(DocumentEditor& editor, const Uuid& sceneId) {
    RichTextEditor* controller = editor.state().controllerFor(sceneId);
    return controller ? plainText(controller->delta()) : QString();
  }
  std::optional<bool> dirtyAsTheDataLayerSeesIt(const QString& tabId) {
    return c().read(workspaceTabsProvider)->manuscriptEditorDirty(tabId);
  }
  bool serverHolds(const Uuid& sceneId, const QString& words) {
    return pumpUntil([&] { return tree.contents().at(sceneId.toString()).contains(words); });
  }
};

const WorkspaceTab kSceneTab{WorkspaceTabKind::scene, kSceneId, QStringLiteral("Arrival"), {}};
const WorkspaceTab kChapterTab{WorkspaceTabKind::chapter, kChapterId, QStringLiteral("Beginnings"), {}};

TEST(ManuscriptTab, TypeCloseAtOnceAndReopenKeepsTheText) {
  TabFixture f;
  auto content = f.openTab(kSceneTab);
  DocumentEditor* editor = TabFixture::loadedEditor(content.get());
  ASSERT_TRUE(editor);
  EXPECT_EQ(TabFixture::textOf(*editor, kSceneId).trimmed(), QStringLiteral("One two three"));
  // The workspace and the data layer see the editor's own state.
  ASSERT_TRUE(f.controller().editorStateFor(kSceneTab.id()));
  EXPECT_EQ(f.dirtyAsTheDataLayerSeesIt(kSceneTab.id()), false);

  EditorFixture::type(*editor, kSceneId, QStringLiteral(" typed"));
  EXPECT_EQ(f.dirtyAsTheDataLayerSeesIt(kSceneTab.id()), true);
  // Closed before the autosave's delay: the close alone must save it.
  f.controller().closeTab(kSceneTab.id());
  content.reset();
  EXPECT_FALSE(f.controller().editorStateFor(kSceneTab.id()));
  EXPECT_EQ(f.dirtyAsTheDataLayerSeesIt(kSceneTab.id()), std::nullopt);

  content = f.openTab(kSceneTab);
  editor = TabFixture::loadedEditor(content.get());
  ASSERT_TRUE(editor);
  EXPECT_EQ(TabFixture::textOf(*editor, kSceneId).trimmed(), QStringLiteral("One two three typed"));
  EXPECT_TRUE(f.serverHolds(kSceneId, QStringLiteral("One two three typed")));
}

TEST(ManuscriptTab, AChapterTabStacksItsScenesAndFollowsAProjectReload) {
  TabFixture f;
  auto content = f.openTab(kChapterTab);
  DocumentEditor* editor = TabFixture::loadedEditor(content.get());
  ASSERT_TRUE(editor);
  EXPECT_TRUE(editor->state().isChapterMode());
  ASSERT_EQ(editor->state().renderedScenes().size(), 2u);
  EXPECT_EQ(TabFixture::textOf(*editor, kSceneId).trimmed(), QStringLiteral("One two three"));
  EXPECT_EQ(TabFixture::textOf(*editor, kSecondSceneId).trimmed(), QStringLiteral("Four five"));
  EXPECT_TRUE(editor->sceneBlock(kSceneId) && editor->sceneBlock(kSecondSceneId));

  // The workspace's view of the focused scene follows the editor.
  WorkspaceDocumentEditor* seen = f.controller().editorStateFor(kChapterTab.id());
  ASSERT_TRUE(seen);
  int changes = 0;
  QObject context;
  seen->onFocusedSceneChanged(&context, [&] { ++changes; });
  editor->state().onSceneFocused(kSecondSceneId);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(seen->focusedScene(), kSecondSceneId);

  // A reload of the project keeps the editor and its unsaved text.
  EditorFixture::type(*editor, kSecondSceneId, QStringLiteral(" kept"));
  f.c().invalidate(initialLoadProvider);
  ASSERT_TRUE(pumpUntil([&] { return f.c().read(initialLoadProvider).hasData() && !f.c().read(initialLoadProvider).isLoading(); }));
  EXPECT_EQ(content->findChild<DocumentEditor*>(), editor);
  EXPECT_EQ(TabFixture::textOf(*editor, kSecondSceneId).trimmed(), QStringLiteral("Four five kept"));
  EXPECT_TRUE(editor->hasUnsavedChanges());
}

TEST(ManuscriptTab, AClosedTabLeavesNothingListeningForARefreshOrARename) {
  TabFixture f;
  // Split: the chapter beside a scene of it; each content is built the way the tab area builds it,
  // through the workspace's own item.
  f.controller().openTab(kSceneTab);
  f.controller().openTab(kChapterTab);
  const auto contentOf = [&](const QString& id) -> std::unique_ptr<QWidget> {
    for (auto* item : f.controller().layout().items())
      if (item->id == id && item->content) return std::unique_ptr<QWidget>(item->content());
    return nullptr;
  };
  auto scene = contentOf(kSceneTab.id());
  auto chapter = contentOf(kChapterTab.id());
  ASSERT_TRUE(scene && chapter);
  chapter->show();
  ASSERT_TRUE(TabFixture::loadedEditor(chapter.get()));
  QPointer<DocumentEditor> closed = chapter->findChild<DocumentEditor*>();

  f.controller().closeTab(kChapterTab.id());
  chapter.reset();
  ASSERT_FALSE(closed);

  // The title bar's refresh, then a rename of the closed tab's chapter: both reload the project.
  f.c().invalidate(initialLoadProvider);
  ASSERT_TRUE(pumpUntil([&] { return f.c().read(initialLoadProvider).hasData() && !f.c().read(initialLoadProvider).isLoading(); }));
  qvtest::await(ProjectActions::renameChapter(f.ref(), kChapterId, QStringLiteral("Renamed")));
  f.c().invalidate(initialLoadProvider);
  ASSERT_TRUE(pumpUntil([&] { return f.c().read(initialLoadProvider).hasData() && !f.c().read(initialLoadProvider).isLoading(); }));
  // The tab still open follows along.
  scene->show();
  EXPECT_TRUE(TabFixture::loadedEditor(scene.get()));
}

TEST(ManuscriptTab, SwitchingProjectsSavesADirtyEditor) {
  TabFixture f;
  auto content = f.openTab(kChapterTab);
  DocumentEditor* editor = TabFixture::loadedEditor(content.get());
  ASSERT_TRUE(editor);
  EditorFixture::type(*editor, kSecondSceneId, QStringLiteral(" switched"));
  // The autosave's timer runs on the fake clock and never fires here: only the switch saves.
  f.controller().switchProject(Uuid::mint());
  EXPECT_TRUE(f.serverHolds(kSecondSceneId, QStringLiteral("Four five switched")));
  EXPECT_TRUE(EditorFixture::settled(*editor));
  EXPECT_FALSE(editor->hasUnsavedChanges());
}

TEST(ManuscriptTab, ClosingTheWindowSavesOpenEditorsFirst) {
  TabFixture f;
  auto content = f.openTab(kSceneTab);
  DocumentEditor* editor = TabFixture::loadedEditor(content.get());
  ASSERT_TRUE(editor);
  EditorFixture::type(*editor, kSceneId, QStringLiteral(" at quit"));

  // A window whose start stops at the error screen is enough: the close is what is checked.
  StudioWindow::Options options;
  options.configPath = configPath({}, assetsDirectory());
  options.openCache = []() -> QCoro::Task<CacheStore> {
    throw std::runtime_error("no cache here");
    co_return CacheStore(QString());
  };
  options.clock = &f.clock;
  options.bootstrap.clock = &f.clock;
  options.bootstrap.makeSecureStore = [] { return std::make_unique<qvtest::MemorySecureStore>(); };
  StudioWindow window(options);
  window.setAttribute(Qt::WA_QuitOnClose, false);
  window.show();
  ASSERT_TRUE(pumpUntil([&] { return window.errorScreen() != nullptr; }));

  window.close();
  EXPECT_TRUE(pumpUntil([&] { return !window.isVisible(); }));
  EXPECT_TRUE(f.tree.contents().at(kSceneId.toString()).contains(QStringLiteral("One two three at quit")));
  EXPECT_FALSE(editor->hasUnsavedChanges());
}

}  // namespace
}  // namespace qv::test
