// The rail as the workspace builds it through its builder seam: the tab's editor handle reaches the
// editor's state, and new inputs go to the same rail.

#include "studio/frame/workspace_tabs/workspace_panels.h"
#include "studio/manuscript/manuscript_tab_content.h"
#include "studio/writing_tools/writing_rail_install.h"
#include "tests/studio/writing_tools/rail_fixture.h"

#include <gtest/gtest.h>

using namespace qv;
using namespace qvtest;
using namespace qvtest::writing_tools;

namespace {

// Checks the rail made by the workspace's builder: what it reads from its config at the start, and
// what it does when update() brings a new one. This registry stores one editor with its tab id and
// gives it out for that id alone, so a test can build the rail first and let the editor arrive
// later. An unregister from an editor that has since been replaced leaves the current one in
// place. Counts then travel from the fixture through the editor's state to the rail's badge.
struct OneTabRegistry : WorkspaceEditorRegistry {
  QString tabId;
  WorkspaceDocumentEditor* editor = nullptr;
  void registerEditor(const QString& tab, WorkspaceDocumentEditor* e) override {
    tabId = tab;
    editor = e;
  }
  void unregisterEditor(const QString&, WorkspaceDocumentEditor* e) override {
    if (editor == e) editor = nullptr;
  }
  WorkspaceDocumentEditor* editorStateFor(const QString& tab) const override { return tab == tabId ? editor : nullptr; }
  void registerDirtyAware(const QString&, WorkspaceDirtyAware*) override {}
  void unregisterDirtyAware(const QString&, WorkspaceDirtyAware*) override {}
};

TEST(WritingRailInstall, TheWorkspacesRailReachesTheTabsEditorAndFollowsNewInputs) {
  RailFixture f;
  f.extra.push_back(writingRailBuilderOverride());
  DocumentEditorState state(f.ref(), DocumentEditorConfig{});
  ManuscriptWorkspaceEditor editor(&state);
  OneTabRegistry registry;
  // Set before the rail exists, so the later reading of 0 can come only from the missing editor.
  f.tracked = 2;

  WritingRailConfig config;
  config.key = QStringLiteral("workspace_manuscript_toolbar");
  config.sceneId = uuid(11);
  // Holds the registry and a tab id rather than an editor, so it can be made before the tab has
  // one.
  config.editorRef = WorkspaceEditorRef(&registry, QStringLiteral("tab-1"));
  const auto builder = f.ref().read(writingRailBuilderProvider);
  ASSERT_TRUE(builder);
  WritingRail rail = builder(f.ref(), config, &f.window);
  auto* toolbar = qobject_cast<WritingRightToolbar*>(rail.widget);
  ASSERT_NE(toolbar, nullptr);
  ASSERT_TRUE(rail.update);
  f.window.show();
  f.settle();
  EXPECT_EQ(toolbar->trackChangesCount(), 0) << "no editor registered yet";

  // The editor registers later; the rail follows it from the next change of inputs.
  registry.registerEditor(QStringLiteral("tab-1"), &editor);
  config.sceneId = uuid(12);
  rail.update(config);
  ASSERT_TRUE(pumpUntil([&] { return toolbar->trackChangesCount() == 2; }));
  EXPECT_EQ(toolbar->inputs().sceneId, uuid(12));
  // Changing the number alone tells nobody; bumpRevision() is what makes the rail count again.
  f.tracked = 4;
  state.bumpRevision();
  ASSERT_TRUE(pumpUntil([&] { return toolbar->trackChangesCount() == 4; }));
}

TEST(WritingRailInstall, AFollowedMentionOpensItsWorldNodeOnceAndOnlyWhenTheRequestChanges) {
  RailFixture f;
  f.extra.push_back(writingRailBuilderOverride());
  // An empty list is enough for the world panel to open without a server call.
  f.extra.push_back(linkedWorldNodesProvider(uuid(11)).overrideWith(
      [](state::Ref&) { return ready(std::vector<WorldNode>{}); }));
  WritingRailConfig config;
  config.key = QStringLiteral("workspace_manuscript_toolbar");
  config.sceneId = uuid(11);
  // Already in the config when the builder runs, so the rail must act on it with no update().
  config.openWorldNodeRequest = uuid(77);
  WritingRail rail = f.ref().read(writingRailBuilderProvider)(f.ref(), config, &f.window);
  auto* toolbar = qobject_cast<WritingRightToolbar*>(rail.widget);
  ASSERT_NE(toolbar, nullptr);
  f.window.show();
  ASSERT_TRUE(pumpUntil([&] { return toolbar->focusWorldNodeId() == uuid(77); })) << "the first request comes with the rail";
  EXPECT_EQ(toolbar->activeTool(), WritingTool::world);

  // The author moves to another tool; new inputs carrying the same request do not pull the rail back.
  toolbar->_toggleTool(WritingTool::search);
  ASSERT_TRUE(pumpUntil([&] { return toolbar->activeTool() == WritingTool::search; }));
  // The scene changes while the request stays at uuid(77), so a rail that reacted to any update
  // would jump back to the world tool here.
  config.sceneId = uuid(12);
  rail.update(config);
  // Nothing is expected to happen, so there is no condition to wait for; pending work is run out
  // before the check.
  f.settle();
  EXPECT_EQ(toolbar->activeTool(), WritingTool::search);

  // A different id counts as a new request and opens the world tool again, although the search was
  // on show.
  config.openWorldNodeRequest = uuid(78);
  rail.update(config);
  ASSERT_TRUE(pumpUntil([&] { return toolbar->focusWorldNodeId() == uuid(78); }));
  EXPECT_EQ(toolbar->activeTool(), WritingTool::world);
}

}  // namespace
