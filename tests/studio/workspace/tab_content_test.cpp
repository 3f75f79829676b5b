/*
 * Checks what a workspace tab shows: the editor its kind's builder makes, a loading widget until
 * the project arrives, or a message saying why there is no editor. The fixture installs a builder
 * for scenes alone, which records each context in `seen` and creates an editor that registers
 * itself. Tests build the content for a tab and look at the widget its ReloadableTabContent
 * currently holds. Bumping a tab's reload nonce changes the editor key and so replaces the editor,
 * while handles from the controller follow the newest registration. The last test needs no widgets
 * and maps async values straight to a phase and a text.
 */
#include "studio/workspace/tab_content_host.h"

#include "platform/core/errors.h"
#include "studio/frame/workspace_tabs/workspace_tab_widgets.h"
#include "tests/studio/workspace/workspace_fixture.h"

#include <QCoreApplication>
#include <QPointer>

#include <gtest/gtest.h>

namespace {

using namespace qvtest::workspace;
using K = qv::WorkspaceTabKind;

// A scene editor that registers itself for its tab while it lives, as the manuscript editor does.
struct RegisteringEditor : QWidget, FakeDocumentEditor {
  // Not owned, and used again in the destructor, so the registry must outlive the editor. The
  // tests hold their content in locals of the test body, which go before the fixture does.
  qv::WorkspaceEditorRegistry* registry;
  QString tabId;
  RegisteringEditor(const qv::WorkspaceTabContentContext& context, QWidget* parent)
      : QWidget(parent), registry(context.editors), tabId(context.tabId) {
    registry->registerEditor(tabId, this);
  }
  // Passes its own pointer along with the tab id, so an editor that dies after its replacement has
  // registered does not take the new registration away.
  ~RegisteringEditor() override { registry->unregisterEditor(tabId, this); }
};

// `seen` is constructed after the base class that receives the override, so the builder must not
// run before construction is finished.
struct Content : ::testing::Test, ControllerFixture {
  std::vector<qv::WorkspaceTabContentContext> seen;
  Content()
      : ControllerFixture({
            qv::workspaceTabContentBuildersProvider.overrideWith([this](qv::state::Ref&) {
          auto builders = std::make_shared<qv::WorkspaceTabContentBuilders>();
          builders->set(K::scene, [this](const qv::WorkspaceTabContentContext& context, QWidget* parent) {
            seen.push_back(context);
            return qv::WorkspaceTabContent{new RegisteringEditor(context, parent), {}};
          });
          return std::shared_ptr<const qv::WorkspaceTabContentBuilders>(builders);
        }),
        }) {}
  // Gives whatever the host holds at the moment, which may be a loading or message widget as well
  // as an editor, or null when the content has no host.
  QWidget* shown(QWidget* content) {
    auto* host = content->findChild<qv::ReloadableTabContent*>();
    return host ? host->editor() : nullptr;
  }
};

TEST_F(Content, EachKindShowsItsEditorOrWhyNot) {
  showProject(1);
  struct Case {
    const char* name;
    qv::WorkspaceTab tab;
    const char* message;  // empty: the editor
  };
  const Case cases[] = {
      {"a scene with its builder", tab(K::scene, 101), ""},
      {"a missing scene", tab(K::scene, 999), "Scene not found"},
      {"a missing chapter", tab(K::chapter, 999), "Chapter not found"},
      {"a missing book", tab(K::book, 999), "Book not found"},
      {"a kind whose editor is not here yet", tab(K::note, 5), "This editor comes in a later version of Quorvanta Studio."},
  };
  for (const auto& cs : cases) {
    SCOPED_TRACE(cs.name);
    // The content is built without a parent, so the unique_ptr is its only owner and each case
    // destroys its widgets before the next.
    std::unique_ptr<QWidget> content(qv::buildWorkspaceTabContent(c.ref(), cs.tab));
    auto* message = qobject_cast<qv::WorkspaceTabMessage*>(shown(content.get()));
    if (*cs.message) {
      ASSERT_TRUE(message);
      EXPECT_EQ(message->text(), QString::fromUtf8(cs.message));
    } else {
      EXPECT_FALSE(message);
      EXPECT_TRUE(dynamic_cast<RegisteringEditor*>(shown(content.get())));
    }
  }
  // Two cases are scene tabs, but the builder ran once: scene 999 is turned into a message before
  // any builder is asked.
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].tabId, tab(K::scene, 101).id());
  EXPECT_EQ(seen[0].sceneId, uuid(101));
  EXPECT_EQ(seen[0].chapter->id, uuid(100));
}

TEST_F(Content, WaitsForTheProjectThenShowsTheEditor) {
  // The project is taken away before the controller is first used, so the content is built while
  // there is nothing to look the scene up in.
  project.reset();
  controller();
  std::unique_ptr<QWidget> content(qv::buildWorkspaceTabContent(c.ref(), tab(K::scene, 101)));
  EXPECT_TRUE(qobject_cast<qv::WorkspaceTabLoading*>(shown(content.get())));
  showProject(1);
  // The content built earlier swaps its own widget; nothing rebuilds it from outside.
  // RegisteringEditor declares no Q_OBJECT, so dynamic_cast is needed to recognise it.
  EXPECT_TRUE(qvtest::pumpUntil([&] { return dynamic_cast<RegisteringEditor*>(shown(content.get())) != nullptr; }));
}

TEST_F(Content, AReloadRebuildsOnlyThatTabAndKeepsItsHandle) {
  showProject(1);
  const QString a = tab(K::scene, 101).id(), b = tab(K::scene, 102).id();
  std::unique_ptr<QWidget> first(qv::buildWorkspaceTabContent(c.ref(), tab(K::scene, 101)));
  std::unique_ptr<QWidget> second(qv::buildWorkspaceTabContent(c.ref(), tab(K::scene, 102)));
  QPointer<QWidget> oldA = shown(first.get());
  QWidget* keptB = shown(second.get());
  // Taken before the reload and kept: the handle looks its editor up on each call, so it can
  // follow the tab from the old editor to the new one.
  const qv::WorkspaceEditorRef handle = controller().editorRefFor(a);
  EXPECT_EQ(handle.currentState(), dynamic_cast<qv::WorkspaceDocumentEditor*>(oldA.data()));
  EXPECT_EQ(first->findChild<qv::ReloadableTabContent*>()->editorKey(), a + "#0");

  c.notifier(qv::tabReloadNonceProvider).bump(a);
  // The key is the tab id, a # and the nonce, so one bump takes it from #0 to #1. No event loop
  // runs in between: the swap is done when bump returns.
  EXPECT_EQ(first->findChild<qv::ReloadableTabContent*>()->editorKey(), a + "#1");
  EXPECT_NE(shown(first.get()), oldA.data());
  EXPECT_EQ(shown(second.get()), keptB);
  ASSERT_TRUE(qvtest::pumpUntil([&] {
    // Deferred deletions wait for the event loop that posted them; run them here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return oldA.isNull();
  }));
  // The old editor went after the new one registered: the handle reaches the new one.
  EXPECT_EQ(handle.currentState(), dynamic_cast<qv::WorkspaceDocumentEditor*>(shown(first.get())));
  // Nonces are counted per tab, which is why the second tab kept its very widget.
  EXPECT_EQ(c.notifier(qv::tabReloadNonceProvider).nonceOf(b), 0);
}

TEST(TabRecordStatus, ShowsLoadingMissingErrorsOrTheEditor) {
  using S = qv::TabRecordStatus;
  using V = qv::state::AsyncValue<std::optional<int>>;
  struct Case {
    const char* name;
    V value;
    S status;
  };
  // An empty optional is a finished load that found no record, unlike loading without a value. A
  // reload that still carries 7 counts as ready, so the editor is not torn down while fresh data
  // is fetched. A failure joins the caller's prefix and the error's own text.
  const Case cases[] = {
      {"still loading", V::loading(), S{}},
      {"the server has no such plot", V::data(std::nullopt), S{S::Phase::message, "Plot not found"}},
      {"the load failed", V::failure(std::make_exception_ptr(qv::Error(QStringLiteral("offline")))),
       S{S::Phase::message, "Error loading plot: offline"}},
      {"found", V::data(7), S{S::Phase::ready, {}}},
      {"reloading keeps the editor", V::loading(std::optional<int>(7)), S{S::Phase::ready, {}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(qv::tabRecordStatus(c.value, qv::workspaceTabMissingText(qv::WorkspaceTabKind::plot),
                                  QStringLiteral("Error loading plot: ")),
              c.status);
  }
}

}  // namespace
