/*
 * Runs the workspace section in a real window and drives it with key presses, resizes and provider
 * changes, after checking the shortcut matcher on its own as a plain function. The section sits on
 * the hidden second page of a stack, behind a page whose rich-text field holds the focus, so keys
 * are tried from outside the section unless a test switches pages. Requests, tabs and modes are
 * then read back from the section, its controller or the shared container. Changes that need the
 * event loop are awaited by pumping, while message timeouts move only when a test advances the
 * fake clock.
 */
#include "studio/workspace/workspace_section.h"

#include "platform/async/fake_clock.h"
#include "platform/richtext/rich_text_editor.h"
#include "platform/state/clock_provider.h"
#include "platform/tabs/tab_layout_view.h"
#include "studio/components/snack_bar_host.h"
#include "studio/frame/workspace_tabs/workspace_panels.h"
#include "studio/providers/live_reload_notifier.h"
#include "studio/providers/navigation_providers.h"
#include "studio/workspace/context_toolbar.h"
#include "studio/workspace/workspace_shortcuts.h"
#include "tests/studio/workspace/workspace_fixture.h"

#include <QSplitter>
#include <QStackedWidget>
#include <QTabBar>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

using namespace qvtest::workspace;
using K = qv::WorkspaceTabKind;
using A = qv::WorkspaceShortcutAction;

// Reports what the test hands it; follows no server.
class QuietLiveReload : public qv::LiveReloadNotifier {
 public:
  qv::LiveReloadState build(qv::state::Ref&) override { return {}; }
  void report(QString tabId, QString label, bool unsaved) {
    setState(qv::LiveReloadState{qv::LiveReloadEvent{std::move(tabId), std::move(label), unsaved}});
  }
};

// Counts the key presses that reach it and lets them travel on, as the rich-text editor does with
// Ctrl+Tab.
struct KeyCounter : QObject {
  int presses = 0;
  int key = 0;
  bool eventFilter(QObject*, QEvent* event) override {
    // The type is tested first, so the cast is reached only for key events.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == key) ++presses;
    return false;
  }
};

// Member order matters. The container's overrides point at prefs and clock and read project
// through this, so those come before it; the window comes after it, so the section, which holds a
// reference from the container, is destroyed first.
struct Section : ::testing::Test {
  qv::MemoryPreferences prefs;
  qv::FakeClock clock;
  qv::SnackBarHost::ClockScope snackClock{&clock};
  std::optional<qv::Project> project = sampleProject(1);
  qv::state::Container c{{
      qv::preferencesProvider.overrideWithValue(&prefs),
      qv::initialLoadProvider.overrideWith([this](qv::state::Ref&) { return loadProject(project); }),
      qv::sceneContentProvider(std::nullopt).overrideWith([](qv::state::Ref&) { return loadText(QStringLiteral("{}")); }),
      qv::liveReloadProvider.overrideWith([] { return std::make_unique<QuietLiveReload>(); }),
      qv::clockProvider.overrideWithValue(static_cast<qv::Clock*>(&clock)),
  }};
  QWidget window;
  // These three are not owned here: their Qt parents delete them along with window.
  QStackedWidget* sections = nullptr;
  qv::RichTextEditor* field = nullptr;
  qv::WorkspaceSection* section = nullptr;

  void SetUp() override {
    window.resize(1200, 800);
    auto* layout = new QVBoxLayout(&window);
    sections = new QStackedWidget(&window);
    layout->addWidget(sections);
    auto* dashboard = new QWidget(sections);
    field = new qv::RichTextEditor(dashboard);
    new QVBoxLayout(dashboard);
    dashboard->layout()->addWidget(field);
    // The first page added to a QStackedWidget becomes the current one, which leaves the section
    // hidden until a test selects it.
    sections->addWidget(dashboard);
    section = new qv::WorkspaceSection(c.ref(), sections);
    sections->addWidget(section);
    window.show();
    // windowHandle is null until the native window exists, and press sends its keys there, so
    // tests must not start before the window is exposed.
    ASSERT_TRUE(qvtest::pumpUntil([&] { return window.windowHandle() && window.windowHandle()->isExposed(); }));
    // The project arrives asynchronously; the test bodies open tabs and expect its chapters to be
    // loaded.
    ASSERT_TRUE(qvtest::pumpUntil([&] { return controller().projectId().has_value(); }));
    field->setFocus();
  }

  qv::WorkspaceController& controller() { return c.notifier(qv::workspaceControllerProvider); }
  std::optional<QString> active() { return c.read(qv::workspaceControllerProvider).activeTabId; }
  // Sends the key to the window rather than to a chosen widget, so Qt routes it to whichever
  // widget has the focus, which is field after SetUp.
  void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(window.windowHandle(), key, modifiers);
  }
  // Leaves the tabs in the order note 1, scene 101, mind map 3, with the last one active; the
  // shortcut test counts its steps from there.
  void openThree() {
    controller().openTab(tab(K::note, 1));
    controller().openTab(tab(K::scene, 101));
    controller().openTab(tab(K::mindMap, 3));
  }
};

TEST(WorkspaceShortcuts, FollowTheTable) {
  const auto C = Qt::ControlModifier, M = Qt::MetaModifier, S = Qt::ShiftModifier, Al = Qt::AltModifier;
  // The first flag is distraction-free mode, which Escape depends on. The second stands for an
  // open scene or chapter, which the search, track changes, comments and writing tool keys depend
  // on.
  const qv::WorkspaceShortcutContext plain{false, false}, scene{false, true}, free{true, false};
  struct Case {
    const char* name;
    int key;
    Qt::KeyboardModifiers mods;
    qv::WorkspaceShortcutContext context;
    qv::WorkspaceShortcut expected;
  };
  // For actions that carry no extra data: -1 means no tab index and nullopt means no writing tool.
  const auto used = [](A action) { return qv::WorkspaceShortcut{action, true, -1, std::nullopt}; };
  const qv::WorkspaceShortcut unused{};
  // Each row gives the key as Qt delivers it, which Shift can change: Shift+1 comes as an
  // exclamation mark and still means index 0, and Shift+9 comes as an opening parenthesis and
  // means index 8. Rows expecting the unused value pin down near misses, such as an extra Alt or a
  // missing Shift.
  const Case cases[] = {
      {"Escape in distraction-free mode", Qt::Key_Escape, {}, free, used(A::leaveDistractionFree)},
      {"Escape outside it", Qt::Key_Escape, {}, plain, unused},
      {"Shift+Escape", Qt::Key_Escape, S, free, unused},
      {"Ctrl+Tab", Qt::Key_Tab, C, plain, used(A::nextTab)},
      {"Meta+Tab", Qt::Key_Tab, M, plain, used(A::nextTab)},
      {"Ctrl+Shift+Tab arrives as Backtab", Qt::Key_Backtab, C | S, plain, used(A::previousTab)},
      {"Ctrl+Alt+Tab", Qt::Key_Tab, C | Al, plain, unused},
      {"Ctrl+W", Qt::Key_W, C, plain, used(A::closeActiveTab)},
      {"Ctrl+Shift+W", Qt::Key_W, C | S, plain, unused},
      {"Ctrl+\\", Qt::Key_Backslash, C, plain, used(A::toggleTree)},
      {"Ctrl+Shift+F", Qt::Key_F, C | S, plain, used(A::toggleDistractionFree)},
      {"Ctrl+F in a scene", Qt::Key_F, C, scene, used(A::openSearch)},
      {"Ctrl+F elsewhere", Qt::Key_F, C, plain, unused},
      {"Ctrl+Shift+T in a scene", Qt::Key_T, C | S, scene, used(A::openTrackChanges)},
      {"Ctrl+T", Qt::Key_T, C, scene, unused},
      {"Ctrl+Shift+C in a chapter", Qt::Key_C, C | S, scene, used(A::openComments)},
      {"Ctrl+Shift+C elsewhere", Qt::Key_C, C | S, plain, unused},
      {"Ctrl+C", Qt::Key_C, C, scene, unused},
      {"Ctrl+1", Qt::Key_1, C, plain, qv::WorkspaceShortcut{A::jumpToTab, true, 0, std::nullopt}},
      {"Ctrl+Shift+1 arrives as !", Qt::Key_Exclam, C | S, plain, qv::WorkspaceShortcut{A::jumpToTab, true, 0, std::nullopt}},
      {"Ctrl+Shift+9 arrives as (", Qt::Key_ParenLeft, C | S, plain, qv::WorkspaceShortcut{A::jumpToTab, true, 8, std::nullopt}},
      {"Ctrl+Alt+1", Qt::Key_1, C | Al, plain, unused},
      {"Ctrl+Alt+\\", Qt::Key_Backslash, C | Al, plain, used(A::toggleToolbar)},
      {"Ctrl+Alt+G in a scene", Qt::Key_G, C | Al, scene, qv::WorkspaceShortcut{A::openTool, true, -1, qv::WritingTool::goals}},
      {"Ctrl+Alt+Shift+, arrives as <", Qt::Key_Less, C | Al | S, scene,
       qv::WorkspaceShortcut{A::openTool, true, -1, qv::WritingTool::settings}},
      {"Ctrl+Alt+Y in a scene", Qt::Key_Y, C | Al, scene, qv::WorkspaceShortcut{A::openTool, true, -1, qv::WritingTool::style}},
      {"Ctrl+Alt+G elsewhere", Qt::Key_G, C | Al, plain, unused},
      {"Ctrl+Alt+Z", Qt::Key_Z, C | Al, scene, unused},
      {"F without Mod", Qt::Key_F, {}, scene, unused},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(qv::matchWorkspaceShortcut(c.key, c.mods, c.context), c.expected);
  }
}

TEST_F(Section, ShortcutsDriveTheTabsFromAnotherSection) {
  openThree();
  ASSERT_NE(sections->currentWidget(), section);
  ASSERT_EQ(active(), idOf(K::mindMap, 3));
  // The mind map is the last of three tabs, so the step forward wraps round to note 1.
  press(Qt::Key_Tab, Qt::ControlModifier);
  EXPECT_EQ(active(), tab(K::note, 1).id());
  press(Qt::Key_Tab, Qt::ControlModifier);  // the rich-text field passes Ctrl+Tab on: still one step
  EXPECT_EQ(active(), tab(K::scene, 101).id());
  // Closes scene 101, which leaves note 1 and mind map 3 for the steps below.
  press(Qt::Key_W, Qt::ControlModifier);
  EXPECT_FALSE(controller().tab(tab(K::scene, 101).id()));
  press(Qt::Key_Exclam, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(active(), tab(K::note, 1).id());
  // Held keys repeat.
  QTest::keyPress(window.windowHandle(), Qt::Key_Tab, Qt::ControlModifier);
  // A second press without a release in between. With two tabs left, the presses go from note 1 to
  // mind map 3 and back to note 1; had only one counted, the mind map would be active.
  QTest::keyPress(window.windowHandle(), Qt::Key_Tab, Qt::ControlModifier);
  QTest::keyRelease(window.windowHandle(), Qt::Key_Tab, Qt::ControlModifier);
  EXPECT_EQ(active(), tab(K::note, 1).id());
}

TEST_F(Section, FindGoesToTheRailInManuscriptTabsAndToTheFieldAlways) {
  KeyCounter counter;
  counter.key = Qt::Key_F;
  // The filter sits on the field itself, so it counts the presses that actually get there, not
  // those merely sent to the window.
  field->installEventFilter(&counter);
  controller().openTab(tab(K::mindMap, 3));
  press(Qt::Key_F, Qt::ControlModifier);
  // A mind map has no manuscript to search, so the key raises no request.
  EXPECT_EQ(section->requests().openSearchRequest(), 0);
  controller().openTab(tab(K::scene, 101));
  press(Qt::Key_F, Qt::ControlModifier);
  EXPECT_EQ(section->requests().openSearchRequest(), 1);
  // Both presses arrive, including the one the section turned into a search request: acting on
  // Ctrl+F must not swallow it.
  EXPECT_EQ(counter.presses, 2);
}

TEST_F(Section, ToolKeysGiveEachRequestAFreshNonce) {
  controller().openTab(tab(K::scene, 101));
  press(Qt::Key_G, Qt::ControlModifier | Qt::AltModifier);
  press(Qt::Key_G, Qt::ControlModifier | Qt::AltModifier);
  const auto request = section->requests().openToolRequest();
  ASSERT_TRUE(request);
  // The nonce is 2 after two presses for the same tool. Without it the second request would equal
  // the first, and a listener comparing values could not tell that the key was pressed again.
  EXPECT_EQ(*request, (qv::WritingToolRequest{2, qv::WritingTool::goals}));
  press(Qt::Key_Backslash, Qt::ControlModifier | Qt::AltModifier);
  EXPECT_EQ(section->requests().toggleToolbarRequest(), 1);
}

TEST_F(Section, EscapeLeavesDistractionFreeModeOnly) {
  KeyCounter counter;
  counter.key = Qt::Key_Escape;
  field->installEventFilter(&counter);
  // With the mode off, Escape must change nothing and still get to the field.
  press(Qt::Key_Escape);
  EXPECT_FALSE(c.read(qv::distractionFreeModeProvider));
  press(Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_TRUE(c.read(qv::distractionFreeModeProvider));
  // Distraction-free mode takes the tab view out of the splitter it shares with the tree. That
  // rebuild may come after the provider has changed, hence the wait.
  EXPECT_TRUE(qvtest::pumpUntil([&] { return !section->tabView()->parentWidget()->inherits("QSplitter"); }));
  press(Qt::Key_Escape);
  EXPECT_FALSE(c.read(qv::distractionFreeModeProvider));
  // Counts the Escape before the mode and the one that ended it, so the field sees both.
  EXPECT_EQ(counter.presses, 2);
}

TEST_F(Section, NarrowWindowsReachTheTreeThroughASheet) {
  controller().openTab(tab(K::mindMap, 3));
  sections->setCurrentWidget(section);
  EXPECT_TRUE(section->findChild<QSplitter*>(QStringLiteral("workspaceTreePair")));
  window.resize(500, 800);
  // The narrow layout replaces the tree with this button once the resize has been processed, so
  // the lookup is repeated until it appears.
  ASSERT_TRUE(qvtest::pumpUntil([&] { return section->findChild<QToolButton*>(QStringLiteral("collapsedTreeButton")); }));
  auto* button = section->findChild<QToolButton*>(QStringLiteral("collapsedTreeButton"));
  EXPECT_EQ(button->toolTip(), "Open file tree");
  // At this width a mind map tab gets no toolbar; the scene tab opened further down brings it
  // back.
  EXPECT_FALSE(section->toolbar()->isVisible());
  button->click();
  ASSERT_TRUE(section->sheet());
  auto* panel = section->sheet()->findChild<QWidget*>(QStringLiteral("workspaceTreeSheetPanel"));
  // The sheet takes 85 percent of the whole window's height, cut to whole pixels: 680 for a height
  // of 800.
  EXPECT_EQ(panel->height(), int(window.height() * 0.85));
  controller().openTab(tab(K::scene, 101));
  EXPECT_TRUE(qvtest::pumpUntil([&] { return section->toolbar()->isVisible(); }));
  // The narrow layout starts with the rail folded.
  EXPECT_TRUE(section->toolbar()->railConfig()->railInitiallyCollapsed);
}

TEST_F(Section, CollapsedTreeOnWideWindowsExpandsAgain) {
  // Collapses the tree through its provider while the window stays 1200 wide. The same button then
  // has another tooltip, and a click flips the provider back instead of opening a sheet.
  c.notifier(qv::treeCollapsedProvider).toggle();
  ASSERT_TRUE(qvtest::pumpUntil([&] { return section->findChild<QToolButton*>(QStringLiteral("collapsedTreeButton")); }));
  auto* button = section->findChild<QToolButton*>(QStringLiteral("collapsedTreeButton"));
  EXPECT_EQ(button->toolTip(), "Expand sidebar");
  button->click();
  EXPECT_FALSE(c.read(qv::treeCollapsedProvider));
}

TEST_F(Section, LiveReloadQuestionsWaitForTheAuthor) {
  controller().openTab(tab(K::scene, 101));
  // The cast holds because the container's override creates a QuietLiveReload for this provider.
  auto& reload = static_cast<QuietLiveReload&>(c.notifier(qv::liveReloadProvider));
  reload.report(tab(K::scene, 101).id(), QStringLiteral("Scene"), true);
  auto* host = qv::SnackBarHost::of(section);
  EXPECT_EQ(host->currentText(),
            "Scene was updated on the server. Reload to discard your unsaved changes and see the latest?");
  EXPECT_EQ(host->currentAction(), "Reload");
  // With unsaved changes at stake the question has no timeout: a minute passes and it is still
  // shown.
  clock.advance(std::chrono::seconds(60));
  EXPECT_TRUE(host->isShowingMessage());
  host->triggerAction();
  EXPECT_FALSE(host->isShowingMessage());
  // Accepting the question raises this tab's reload count from none to 1.
  EXPECT_EQ(c.notifier(qv::tabReloadNonceProvider).nonceOf(tab(K::scene, 101).id()), 1);

  // Without unsaved changes there is nothing to ask, so the message offers no action and is gone
  // after three seconds.
  reload.report(tab(K::scene, 101).id(), QStringLiteral("Chapter"), false);
  EXPECT_EQ(host->currentText(), "Chapter updated elsewhere — reloaded.");
  EXPECT_EQ(host->currentAction(), "");
  clock.advance(std::chrono::seconds(3));
  EXPECT_FALSE(host->isShowingMessage());
}

TEST_F(Section, RequestedWorldNodesOpenAsTabs) {
  c.notifier(qv::requestedWorldNodeProvider).set(uuid(900));
  EXPECT_EQ(active(), idOf(K::worldNode, 900));
  // The request carries only an id, so the tab gets a general title. idOf still finds it, although
  // it builds its own tab titled T900, because the title plays no part in the id.
  EXPECT_EQ(controller().tab(idOf(K::worldNode, 900))->title, "World Node");
  // The request is cleared once handled, so it does not linger as a pending one.
  EXPECT_EQ(c.read(qv::requestedWorldNodeProvider), std::nullopt);
}

TEST_F(Section, TheRailFollowsTheChapterEditorsCaret) {
  QStringList log;
  controller().openTab(tab(K::chapter, 100));
  const auto* config = section->toolbar()->railConfig();
  ASSERT_TRUE(config);
  EXPECT_EQ(config->key, "workspace_manuscript_toolbar");
  EXPECT_EQ(config->sceneId, uuid(101));  // the chapter's first scene until an editor says otherwise
  FakeDocumentEditor editor;
  editor.log = &log;
  controller().registerEditor(idOf(K::chapter, 100), &editor);
  // Scene 102 is the chapter's second scene, so the rail can show it only by listening to the
  // registered editor, not by falling back to the first.
  editor.setFocus(uuid(102));
  EXPECT_EQ(section->toolbar()->railConfig()->sceneId, uuid(102));
  // A reload's new editor is followed too.
  FakeDocumentEditor fresh;
  fresh.log = &log;
  controller().registerEditor(idOf(K::chapter, 100), &fresh);
  // The new editor registers before the old one leaves, so both overlap under one tab id. Passing
  // the editor's pointer lets the late removal drop only the old one; otherwise the rail would
  // lose the fresh editor.
  controller().unregisterEditor(idOf(K::chapter, 100), &editor);
  fresh.setFocus(uuid(101));
  EXPECT_EQ(section->toolbar()->railConfig()->sceneId, uuid(101));
  EXPECT_EQ(section->toolbar()->railConfig()->editorRef.currentState(), &fresh);

  struct Case {
    qv::WorkspaceTab tab;
    const char* text;
  };
  const Case cases[] = {
      {tab(K::worldNode, 5), "World node fields, tags and notes are edited in the main panel."},
      {tab(K::mindMap, 6), "Planning tools are in the main panel."},
  };
  // These kinds have no manuscript, so the toolbar swaps the writing rail for a line of text.
  for (const auto& cs : cases) {
    controller().openTab(cs.tab);
    EXPECT_FALSE(section->toolbar()->showsWritingRail());
    EXPECT_EQ(section->toolbar()->infoText(), QString::fromUtf8(cs.text));
  }
  controller().openTab(tab(K::scene, 102));
  EXPECT_EQ(section->toolbar()->railConfig()->sceneId, uuid(102));
  // The tab names only scene 102; its chapter, 100, has to be found in the loaded project.
  EXPECT_EQ(section->toolbar()->railConfig()->chapter->id, uuid(100));
}

}  // namespace
