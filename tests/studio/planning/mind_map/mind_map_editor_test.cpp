/*
 * Drives the mind map editor widget as an author would, against a fake clock and a local server
 * double. Tab stores one map on that server, then opens it in an editor whose export dialog and
 * tab opening are replaced by hooks that record what was asked. Edits pass through the canvas
 * state to the save button or the delayed save, and the tests read the map back from the server.
 * Replies and exports finish through the event loop, so results are awaited with pumpUntil.
 */
#include "studio/planning/mind_map/mind_map_editor.h"

#include "studio/components/snack_bar_host.h"
#include "studio/planning/mind_map/mind_map_auto_save_provider.h"
#include "studio/planning/mind_map/mind_map_export.h"
#include "tests/studio/providers/manuscript_fixture.h"
#include "tests/support/server_double/local_backing.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace qv::test {
namespace {

using qvtest::FakeServer;
using Reply = FakeServer::Reply;

// Answers the export dialog at once. The path is taken by value, so the coroutine holds its own
// copy and a later change to exportPath cannot reach a task already made.
QCoro::Task<std::optional<QString>> pathOf(std::optional<QString> path) { co_return path; }

MindMap storedMap(std::optional<QString> content) {
  MindMap map{};
  map.projectId = kProjectId;
  map.name = QStringLiteral("Notes/Ideas: Part 2?");
  map.content = std::move(content);
  map.createdAt = Timestamp::fromMillis(1000);
  return map;
}

// Node a is the root, as the link runs from it to b. The quotes in b's text come out as single
// quotes in the Mermaid export.
const QString kTwoNodes = QStringLiteral(
    R"({"nodes":[{"id":"a","text":"Story","x":2500.0,"y":2500.0,"colorKey":"teal","collapsed":false},)"
    R"({"id":"b","text":"Say \"hi\"","x":2700.0,"y":2500.0,"colorKey":"sage","collapsed":false}],)"
    R"("links":[{"id":"l","fromNodeId":"a","toNodeId":"b"}]})");

// One open editor with what it needs. Members are destroyed in reverse order, so window, which the
// editor is given, goes before the fixture f, whose ref the editor is also given.
struct Tab {
  explicit Tab(std::optional<QString> content = kTwoNodes) {
    // The map is the local server's, made through its create call; the editor's saves go to it.
    const MindMap map = storedMap(std::move(content));
    qvtest::LocalBacking& backing = qvtest::LocalBacking::of(f.server);
    backing.ensureProject(kProjectId.toString());
    Json args = Json::object();
    args["mindMap"] = toJson(map);
    EXPECT_TRUE(backing.call(QStringLiteral("mindMap"), QStringLiteral("createMindMap"), args));
    backing.route(QStringLiteral("mindMap"), QStringLiteral("updateMindMap"), {});
    window.resize(1200, 800);
    MindMapEditorHooks hooks;
    // The request is noted before the answer is given, so a cancelled export, where exportPath is
    // empty, still shows up in asked.
    hooks.chooseExportPath = [this](QWidget*, QString title, QString fileName, QString) {
      asked << title + " " + fileName;
      return pathOf(exportPath);
    };
    hooks.openTab = [this](WorkspaceTabKind kind, Uuid id, QString title, std::optional<QString>) {
      opened << workspaceTabKindName(kind) + " " + id.toString() + " " + title;
    };
    editor = new MindMapEditor(f.ref(), map, "mindMap:x", nullptr, {}, hooks, &window);
    editor->resize(1200, 800);
    window.show();
  }
  QString snack() { return SnackBarHost::of(editor)->currentText(); }
  QToolButton* button(const char* name) { return editor->findChild<QToolButton*>(QString::fromLatin1(name)); }
  // The map as the server holds it, as its list answers it.
  Json stored() {
    const Json maps = qvtest::LocalBacking::of(f.server)
                          .call(QStringLiteral("mindMap"), QStringLiteral("getMindMapsForProject"),
                                Json{{"projectId", kProjectId.toString().toStdString()}})
                          .value_or(Json::array());
    return maps.size() == 1 ? maps[0] : Json();
  }
  // The colour of a node of the stored map's content.
  std::string storedColor(const char* node) {
    const Json map = stored();
    if (!map.contains("content") || !map["content"].is_string()) return {};
    for (const Json& n : parseJson(QByteArray::fromStdString(map["content"].get<std::string>())).value("nodes", Json::array()))
      if (n.value("id", std::string()) == node) return n.value("colorKey", std::string());
    return {};
  }

  ManuscriptFixture f;
  QWidget window;
  MindMapEditor* editor = nullptr;
  std::optional<QString> exportPath;
  QStringList asked, opened;
};

TEST(MindMapEditor, UndecodableContentShowsTheErrorAndNoCanvas) {
  Tab tab(QStringLiteral("[1, 2"));
  EXPECT_EQ(tab.editor->canvas(), nullptr);
  auto* message = tab.editor->findChild<QLabel*>("mindMapOpenError");
  ASSERT_NE(message, nullptr);
  EXPECT_TRUE(message->text().startsWith("Could not open mind map: "));
  EXPECT_FALSE(tab.button("save_mind_map")->isVisible());
  tab.editor->flushPendingSaves();
  ASSERT_TRUE(qvtest::callsAnswered(tab.f.client));
  EXPECT_TRUE(tab.f.server.callsOf("mindMap", "updateMindMap").isEmpty());
}

TEST(MindMapEditor, ChangesSaveOnceAfterTheDelayThroughTheStore) {
  Tab tab;
  ASSERT_NE(tab.editor->canvas(), nullptr);
  auto& canvas = tab.editor->canvas()->state();
  canvas.updateNodeColor("a", MindMapNodeColor::gold);
  // The first edit is 1 s old when the other two come and 3 s old after the next step. One call
  // with red for both nodes shows that they went out in a single save.
  tab.f.clock.advance(1s);
  canvas.updateNodeColor("a", MindMapNodeColor::red);
  canvas.updateNodeColor("b", MindMapNodeColor::red);
  EXPECT_TRUE(tab.editor->hasUnsavedChanges());
  tab.f.clock.advance(2s);
  ASSERT_TRUE(qvtest::pumpUntil([&] { return !tab.editor->hasUnsavedChanges(); }));
  const auto calls = tab.f.server.callsOf("mindMap", "updateMindMap");
  ASSERT_EQ(calls.size(), 1);
  // The content is a string within the request's JSON, so its quotes arrive escaped; nodeCount is
  // a plain field beside it.
  EXPECT_TRUE(calls[0].raw.contains(R"(\"colorKey\":\"red\")"));
  EXPECT_TRUE(calls[0].raw.contains(R"("nodeCount":2)"));
  EXPECT_EQ(tab.storedColor("a"), "red");
  EXPECT_EQ(tab.storedColor("b"), "red");
  EXPECT_EQ(tab.stored().value("nodeCount", 0), 2);
  EXPECT_NE(tab.snack(), QStringLiteral("Mind map saved"));
  EXPECT_TRUE(tab.editor->findChild<QLabel*>("mindMapLastSaved")->text().startsWith("Last saved: "));
}

TEST(MindMapEditor, SaveButtonFollowsTheSwitch) {
  Tab tab;
  auto* save = tab.button("save_mind_map");
  EXPECT_EQ(save->toolTip(), QStringLiteral("Auto Save is on"));
  EXPECT_FALSE(save->isEnabled());
  // Once Auto Save is off, the tooltip depends on the edits: an unchanged map has nothing to save,
  // and the colour change below enables the button.
  tab.editor->findChild<QCheckBox*>("mindMapAutoSave")->setChecked(false);
  EXPECT_FALSE(tab.f.c().read(mindMapAutoSaveProvider));
  EXPECT_EQ(save->toolTip(), QStringLiteral("No unsaved changes"));
  tab.editor->canvas()->state().updateNodeColor("a", MindMapNodeColor::gold);
  EXPECT_EQ(save->toolTip(), QStringLiteral("Save"));
  EXPECT_TRUE(save->isEnabled());
  save->click();
  ASSERT_TRUE(qvtest::pumpUntil([&] { return tab.snack() == QStringLiteral("Mind map saved"); }));
  EXPECT_EQ(tab.f.server.callsOf("mindMap", "updateMindMap").size(), 1);
  EXPECT_EQ(tab.storedColor("a"), "gold");
}

TEST(MindMapEditor, TheHelpShowsTouchTipsOnANarrowWindowAndDesktopTipsOtherwise) {
  Tab tab;
  struct Case {
    int width;
    QStringList tips;
  };
  // The two widths sit on either side of the limit: 599 gives the touch tips and 600 already the
  // desktop ones.
  const Case cases[] = {
      {599, {"Double tap to add or edit a node", QString::fromUtf8("Drag to move • tap to select")}},
      {600,
       {"Double tap canvas to add node", QString::fromUtf8("Double-click a node to edit • Enter to save"),
        "Right-click a node to select its branch",
        QString::fromUtf8("Arrow keys nudge the selected node • Shift for larger steps"),
        QString::fromUtf8("Ctrl/Cmd+Z to undo • Ctrl/Cmd+F to find a node"),
        "Link a node to a character, scene or note, or convert a branch to a Note"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    tab.window.resize(c.width, 800);
    tab.button("mind_map_help")->click();
    QLabel* shown = nullptr;
    ASSERT_TRUE(qvtest::pumpUntil([&] {
      for (auto* label : tab.editor->findChildren<QLabel*>("mindMapTips"))
        if (label->isVisible()) shown = label;
      return shown != nullptr;
    }));
    QStringList expected{"<b>Mind map tips</b>"};
    for (const QString& tip : c.tips) expected << tip.toHtmlEscaped();
    EXPECT_EQ(shown->text(), expected.join("<br>"));
    // The label's parent is the popup. It is closed and the label awaited to be gone, or the next
    // width could find the old tips.
    auto* menu = qobject_cast<QWidget*>(shown->parent());
    ASSERT_NE(menu, nullptr);
    menu->close();
    ASSERT_TRUE(qvtest::pumpUntil([&] { return tab.editor->findChildren<QLabel*>("mindMapTips").isEmpty(); }));
  }
}

TEST(MindMapEditor, MermaidExportWritesTheFileUnderTheCleanedName) {
  Tab tab;
  QTemporaryDir dir;
  tab.exportPath = dir.filePath("map.mmd");
  tab.button("export_mermaid")->click();
  ASSERT_TRUE(qvtest::pumpUntil([&] { return !tab.snack().isEmpty(); }));
  // The name offered is the map's, with the slash, colon and question mark dropped. The success
  // message repeats that name, not the map.mmd that was chosen.
  EXPECT_EQ(tab.asked, QStringList{"Export as Mermaid NotesIdeas Part 2.mmd"});
  EXPECT_EQ(tab.snack(), QStringLiteral("Exported \"NotesIdeas Part 2.mmd\" successfully."));
  QFile file(*tab.exportPath);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(QString::fromUtf8(file.readAll()), QStringLiteral("mindmap\n   root((Story))\n     Say 'hi'\n"));

  tab.exportPath = dir.filePath("missing/folder/map.mmd");
  tab.button("export_mermaid")->click();
  ASSERT_TRUE(qvtest::pumpUntil([&] { return tab.snack().startsWith("Error exporting mind map: "); }));

  tab.exportPath.reset();  // cancelled: nothing happens
  SnackBarHost::hideCurrent(tab.editor);
  tab.button("export_png")->click();
  // A cancelled export leaves no result to wait for, so the wait is on the dialog request itself.
  ASSERT_TRUE(qvtest::pumpUntil(
      [&] { return !tab.asked.isEmpty() && tab.asked.last() == QStringLiteral("Export as PNG NotesIdeas Part 2.png"); }));
  qvtest::flushEvents();
  EXPECT_EQ(tab.asked.last(), QStringLiteral("Export as PNG NotesIdeas Part 2.png"));
}

// The entity id is text and may be malformed. An upper-case UUID is accepted and reaches the tab
// in its normal form; a text that is no UUID opens nothing, and neither does an unknown kind. The
// tab is titled Untitled, not after the node's text.
TEST(MindMapEditor, LinkedEntitiesOpenOnlyWithAUuid) {
  Tab tab;
  MindMapNode node{.id = "n", .text = "Harbour"};
  node.entityKind = "scene";
  node.entityId = "NOT-A-UUID";
  tab.editor->openLinkedEntity(node);
  EXPECT_TRUE(tab.opened.isEmpty());
  const Uuid id = Uuid::mint();
  node.entityId = id.toString().toUpper();
  tab.editor->openLinkedEntity(node);
  EXPECT_EQ(tab.opened, QStringList{"scene " + id.toString() + " Untitled"});
  node.entityKind = "nothing";
  tab.editor->openLinkedEntity(node);
  EXPECT_EQ(tab.opened.size(), 1);
}

TEST(MindMapEditor, ANeverSavedMapKeepsItsCanvasOnReload) {
  Tab tab(std::nullopt);
  MindMapWidget* canvas = tab.editor->canvas();
  // The session's record is copied first, so the editor is handed a separate but equal map.
  // Missing content counts as unchanged, and the canvas object stays the same one.
  tab.editor->recordHandedOver(MindMap(tab.editor->session().record()));
  EXPECT_EQ(tab.editor->canvas(), canvas);
}

}  // namespace
}  // namespace qv::test
