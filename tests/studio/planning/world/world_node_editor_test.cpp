/*
 * Tests how the world node editor loads a node, notices changes and saves them, by itself after a
 * quiet delay, on request, through the unsaved-changes guard and on closing. The fixture puts
 * nodes and templates on the local server, records each update sent and can make updates fail or
 * answer slowly. A test opens the editor, types into it and moves the fake clock to let the delay
 * run out, then pumps the event loop until the server's answer has arrived. Moving the clock does
 * not replace that pumping, because the answer comes through the event loop.
 */
#include "studio/planning/world/world_node_editor.h"

#include "studio/components/markdown/markdown_note_body.h"

#include "platform/richtext/delta.h"
#include "platform/richtext/delta_json.h"
#include "platform/richtext/rich_text_editor.h"
#include "studio/providers/navigation_providers.h"
#include "studio/providers/project_loaders.h"
#include "studio/providers/world_node_store.h"
#include "studio/world_building/world_node_tag_editor.h"
#include "tests/studio/planning/world/world_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace qv::test {
namespace {

using qvtest::FakeServer;
using Reply = FakeServer::Reply;
using namespace std::chrono_literals;

// Faults only: failed and slow node saves.
struct EditorFixture : ManuscriptFixture {
  // The notes are deliberately plain text, so that the first save shows them being turned into
  // rich-text operations.
  WorldNode hero = [] {
    WorldNode n = worldNode("Mirela");
    n.notes = QStringLiteral("A plain line, not operations");
    n.tags = std::vector<QString>{"lead"};
    return n;
  }();
  WorldNode folder = worldNode("Cast", WorldNodeType::folder);
  // One field of each kind the field test needs: plain text by default, a checkbox and a
  // multi-line text.
  WorldNodeTemplate portrait = nodeTemplate(
      "Portrait", WorldNodeType::character,
      {templateField("eye_color", "Eye colour"), templateField("alive", "Alive", "checkbox"),
       templateField("story", "Back Story", "multiline")});
  // The node from each update call, recorded before the call is refused or passed on. The size
  // therefore counts attempts, failed ones included.
  std::vector<Json> updates;
  // Counts down with each refusal: at 1 the next update gets a 500 and the one after it goes
  // through.
  int failUpdates = 0;
  // Read through a callback, so a test can change it after the route is set up.
  int slowMs = 0;
  QStringList titles;
  // Held by pointer so that a test can close the editor with `reset()`. As the last member it is
  // destroyed first, while `titles`, which its hook writes to, still exists.
  std::unique_ptr<WorldNodeEditor> editor;

  EditorFixture() {
    // The folder gets notes and a tag so that the folder test can see them left out of the save;
    // had they been empty, their absence would prove little.
    folder.notes = QStringLiteral("[]");
    folder.tags = std::vector<QString>{"x"};
    // Nodes, templates and routes are in place before `loadProject()`, so whatever it loads
    // already finds them.
    serveNodes(*this, {hero, folder});
    serveTemplates(*this, {nodeTemplate("Weapon kit", WorldNodeType::weapon), portrait});
    qvtest::LocalBacking::of(server).route(QStringLiteral("worldNodeMention"), QStringLiteral("getMentionedScenes"), {});
    // Saves go to the local server; the double records each, fails the next `failUpdates` and holds
    // the server's answers back `slowMs`.
    qvtest::LocalBacking::of(server).route(
        QStringLiteral("world"), QStringLiteral("updateNode"),
        [this](const FakeServer::Call& call) -> std::optional<Reply> {
          updates.push_back(parseJson(call.raw).begin().value());
          if (failUpdates > 0) {
            --failUpdates;
            return Reply::statusOnly(500);
          }
          return std::nullopt;
        },
        {}, {}, [this] { return slowMs; });
    loadProject();
  }

  // Returns once the node's view exists. The templates may still be loading then, so tests that
  // depend on one wait for `selectedTemplate()` themselves. A second call would replace the editor
  // and leave the earlier reference dangling.
  WorldNodeEditor& open(const WorldNode& node) {
    WorldNodeEditorHooks hooks;
    hooks.updateTabTitle = [this](state::Ref&, const QString& tabId, const QString& title) { titles << tabId + "=" + title; };
    editor = std::make_unique<WorldNodeEditor>(ref(), node.id, "worldNode:" + node.id.toString(), nullptr, hooks);
    editor->resize(900, 700);
    editor->show();
    EXPECT_TRUE(pumpUntil([&] { return editor->loadedView() != nullptr; }));
    return *editor;
  }
  bool guardDirty() { return c().read(worldBuildingGuardProvider); }
  // The keys land at the end of the loaded name: "Mirela" and then " Vos" give "Mirela Vos".
  void typeName(const QString& text) { QTest::keyClicks(editor->nameEdit(), text); }
  // Fires what has become due and runs the events, but does not wait for a server answer; callers
  // pump for that.
  void advance(std::chrono::milliseconds by) {
    clock.advance(by);
    flushEvents();
  }
  // The auto-save of the name with `typed` added, still on its way to a slow server.
  bool startSlowSave(const QString& typed) {
    // Set before typing, so that the save is still open when this returns. True needs exactly one
    // recorded update, so it only suits the first save of a test.
    slowMs = 300;
    typeName(typed);
    advance(2000ms);
    return pumpUntil([&] { return updates.size() == 1 && editor->isSaving(); });
  }
};

TEST(WorldNodeEditor, ANodeThatIsNotInTheProjectKeepsTheSpinner) {
  EditorFixture f;
  WorldNodeEditor editor(f.ref(), Uuid::mint(), "worldNode:x", nullptr);
  // Waits for the nodes to be loaded, so that the missing view comes from the unknown id and not
  // from a load still under way.
  await(f.c().future(worldNodesProvider(kProjectId)));
  flushEvents();
  EXPECT_EQ(editor.loadedView(), nullptr);
}

TEST(WorldNodeEditor, SavesOneDelayAfterTheLastChangeAndRetitlesTheTabOnlyThen) {
  EditorFixture f;
  WorldNodeEditor& e = f.open(f.hero);
  // The save below is checked for its template id, so the default template has to be chosen before
  // anything is typed.
  ASSERT_TRUE(pumpUntil([&] { return e.selectedTemplate().has_value(); }));
  EXPECT_EQ(e.notesEditor()->toPlainText(), "A plain line, not operations");
  EXPECT_FALSE(e.saveButton()->isEnabled());

  f.typeName(" Vos");
  EXPECT_TRUE(e.isDirty());
  EXPECT_TRUE(f.guardDirty());
  EXPECT_TRUE(e.saveButton()->isEnabled());
  // The delay is 2000 ms. "!" is typed at 1500, so at 3000 only 1500 ms have been quiet and
  // nothing is sent; a delay that did not restart would have fired at 2000. The last 500 ms
  // complete it.
  f.advance(1500ms);
  f.typeName("!");
  f.advance(1500ms);
  EXPECT_TRUE(f.updates.empty()) << "each change restarts the delay";
  EXPECT_TRUE(f.titles.isEmpty());
  f.advance(500ms);
  ASSERT_TRUE(pumpUntil([&] { return !e.isDirty() && !e.isSaving(); }));
  ASSERT_EQ(f.updates.size(), 1u);
  EXPECT_EQ(f.updates[0]["name"], "Mirela Vos!");
  EXPECT_EQ(f.titles, QStringList{"worldNode:" + f.hero.id.toString() + "=Mirela Vos!"});
  EXPECT_FALSE(f.guardDirty());
  // Plain-text notes go back as operations.
  const QString notes = QString::fromStdString(f.updates[0]["notes"].get<std::string>());
  // The expected text is made by the same reader and writer instead of being spelled out. The
  // array check after it rules out that the plain text simply came back unchanged.
  EXPECT_EQ(notes, writeQuillDocument(parseQuillDocument("A plain line, not operations")));
  EXPECT_TRUE(parseJson(notes.toUtf8()).is_array());
  EXPECT_EQ(f.updates[0]["tags"], Json::array({"lead"}));
  // No template of its own: the first of the type the server lists, its built-in one.
  ASSERT_TRUE(e.selectedTemplate());
  // Portrait also fits the character type, but the server lists its built-in templates first. The
  // missing project id marks this one as built in.
  EXPECT_EQ(e.selectedTemplate()->name, "Character");
  EXPECT_FALSE(e.selectedTemplate()->projectId);
  EXPECT_EQ(f.updates[0]["templateId"], e.selectedTemplate()->id->toString().toStdString());
  EXPECT_FALSE(f.updates[0].contains("children"));

  // Longer than two delays, so a timer that kept repeating would show up as another update.
  f.advance(5000ms);
  EXPECT_EQ(f.updates.size(), 1u) << "one save per quiet spell";
}

TEST(WorldNodeEditor, ChangesDuringASaveKeepTheEditorDirtyAndAreSavedAfterTheirOwnDelay) {
  EditorFixture f;
  WorldNodeEditor& e = f.open(f.hero);
  f.slowMs = 300;
  f.typeName("a");
  f.advance(2000ms);
  ASSERT_TRUE(pumpUntil([&] { return e.isSaving(); }));
  // The running save carries "Mirelaa". When it ends, "b" is still unsaved, so its success must
  // not clear the dirty state.
  f.typeName("b");
  ASSERT_TRUE(pumpUntil([&] { return !e.isSaving(); }));
  EXPECT_TRUE(e.isDirty());
  EXPECT_TRUE(f.guardDirty());
  EXPECT_TRUE(e.saveButton()->isEnabled());
  f.slowMs = 0;
  // Waiting for the first save did not move the fake clock, so the delay of "b" has to run in full
  // here.
  f.advance(2000ms);
  ASSERT_TRUE(pumpUntil([&] { return f.updates.size() == 2 && !e.isDirty(); }));
  EXPECT_EQ(f.updates[1]["name"], "Mirelaab");
}

TEST(WorldNodeEditor, AFailedSaveLeavesEditorAndGuardDirty) {
  EditorFixture f;
  WorldNodeEditor& e = f.open(f.hero);
  f.failUpdates = 1;
  f.typeName("x");
  // Called directly, the save skips the delay and passes its failure on to the awaiting caller.
  EXPECT_THROW(await(e.saveNode()), std::exception);
  EXPECT_TRUE(e.isDirty());
  EXPECT_FALSE(e.isSaving());
  EXPECT_TRUE(f.guardDirty());
  EXPECT_TRUE(e.saveButton()->isEnabled());
  EXPECT_TRUE(f.titles.isEmpty());
  // The guard saves through the editor. The count of two is the refused attempt plus this one.
  await(f.c().notifier(worldBuildingGuardProvider).saveAndClear());
  EXPECT_EQ(f.updates.size(), 2u);
  EXPECT_FALSE(e.isDirty());
  EXPECT_FALSE(f.guardDirty());
}

TEST(WorldNodeEditor, ClosingSendsOneUpdateAndTheGuardLeavesTheClosedEditorAlone) {
  EditorFixture f;
  WorldNodeEditor& e = f.open(f.hero);
  f.typeName("z");
  e.flushPendingSaves();
  EXPECT_TRUE(e.isDirty()) << "flushing changes no state";
  // The flushed update has to outlive the editor, since its arrival is only waited for after the
  // editor is gone.
  f.editor.reset();
  ASSERT_TRUE(pumpUntil([&] { return f.updates.size() == 1; }));
  EXPECT_EQ(f.updates[0]["name"], "Mirelaz");
  // Closing does not clear the guard. Its later save still meets the closed editor's entry, which
  // must neither touch the destroyed editor nor send the node again.
  EXPECT_TRUE(f.guardDirty());
  await(f.c().notifier(worldBuildingGuardProvider).saveAndClear());
  f.advance(5000ms);
  EXPECT_EQ(f.updates.size(), 1u) << "the closed editor's save does nothing";
  EXPECT_FALSE(f.guardDirty());
}

TEST(WorldNodeEditor, ClosingDuringASaveSendsTheLatestNodeAfterThatSave) {
  EditorFixture f;
  WorldNodeEditor& e = f.open(f.hero);
  ASSERT_TRUE(f.startSlowSave("a"));
  f.slowMs = 0;
  f.typeName("b");
  e.flushPendingSaves();
  f.editor.reset();
  flushEvents();
  // Updates are recorded on arrival, before any delay, so a second write sent too early could show
  // up here.
  EXPECT_EQ(f.updates.size(), 1u) << "never two writes of one node at once";
  ASSERT_TRUE(pumpUntil([&] { return f.updates.size() == 2; }));
  EXPECT_EQ(f.updates[0]["name"], "Mirelaa");
  EXPECT_EQ(f.updates[1]["name"], "Mirelaab");
}

// Leaving the workspace while a save runs: the guard's save ends only once the latest node, sent
// after that save, has reached the server.
TEST(WorldNodeEditor, TheGuardsSaveDuringASaveEndsWhenTheLatestNodeIsSaved) {
  EditorFixture f;
  WorldNodeEditor& e = f.open(f.hero);
  ASSERT_TRUE(f.startSlowSave("a"));
  f.typeName("b");
  // `slowMs` is still 300, so both saves are slow. Had the guard waited only for the running one,
  // "Mirelaab" could be missing or the editor still saving at the checks below.
  await(f.c().notifier(worldBuildingGuardProvider).saveAndClear());
  ASSERT_EQ(f.updates.size(), 2u);
  EXPECT_EQ(f.updates[1]["name"], "Mirelaab");
  EXPECT_FALSE(e.isSaving());
  EXPECT_FALSE(e.isDirty());
  EXPECT_FALSE(f.guardDirty());
}

TEST(WorldNodeEditor, AFolderShowsItsHintAndSavesWithoutNotesTagsTemplateOrFields) {
  EditorFixture f;
  WorldNodeEditor& e = f.open(f.folder);
  auto* hint = e.findChild<QLabel*>("folderHintText");
  ASSERT_NE(hint, nullptr);
  EXPECT_EQ(hint->text(), QString::fromUtf8("Folder — drag nodes here to organise them."));
  EXPECT_EQ(e.notesEditor(), nullptr);
  EXPECT_EQ(e.templateChoice(), nullptr);
  f.typeName(" B");
  await(e.saveNode());
  ASSERT_EQ(f.updates.size(), 1u);
  const Json sent = f.updates[0];
  EXPECT_EQ(sent["name"], "Cast B");
  // The keys must be left out altogether: `contains` is also true for a key sent as null.
  for (const char* key : {"notes", "tags", "templateId", "extraFields"}) EXPECT_FALSE(sent.contains(key)) << key;
  EXPECT_TRUE(sent.contains("updatedAt"));
}

TEST(WorldNodeEditor, TemplateFieldsStoreTextAndCheckboxesTrueOrFalse) {
  EditorFixture f;
  WorldNodeEditor& e = f.open(f.hero);
  ASSERT_TRUE(pumpUntil([&] { return e.selectedTemplate().has_value(); }));
  const int portrait = e.templateChoice()->findText(QStringLiteral("Portrait"));
  ASSERT_GE(portrait, 0);
  e.templateChoice()->setCurrentIndex(portrait);
  // `setCurrentIndex` does not emit `activated`, which Qt keeps for a choice made by the user, so
  // the test emits it by hand.
  emit e.templateChoice()->activated(portrait);
  ASSERT_TRUE(pumpUntil([&] { return e.fieldInput("alive") != nullptr; }));
  auto* alive = qobject_cast<QCheckBox*>(e.fieldInput("alive"));
  ASSERT_NE(alive, nullptr);
  EXPECT_FALSE(alive->isChecked());
  EXPECT_TRUE(e.fieldValues().empty()) << "a box never set has no entry";
  // A multi-line field is the Markdown field: rendered until tapped, then edited as Markdown.
  auto* story = qobject_cast<MarkdownTextField*>(e.fieldInput("story"));
  ASSERT_NE(story, nullptr);
  EXPECT_EQ(story->body()->placeholderLabel()->text(), QString::fromUtf8("Click to add back story…"));
  EXPECT_GE(story->minimumBoxHeight(), 6 * 12 * 1.6) << "at least six lines";
  alive->click();
  QTest::keyClicks(qobject_cast<QLineEdit*>(e.fieldInput("eye_color")), "grey");
  // The field has to be in editing mode before `body()->editor()` can take the keys.
  QTest::mouseClick(story, Qt::LeftButton);
  ASSERT_TRUE(story->isEditing());
  QTest::keyClicks(story->body()->editor(), "**born** at sea");
  EXPECT_EQ(e.fieldValues(), (StringMap{{"alive", "true"}, {"eye_color", "grey"}, {"story", "**born** at sea"}}));
  EXPECT_TRUE(e.isDirty());

  // Choosing "None" hides the fields and keeps their values.
  e.templateChoice()->setCurrentIndex(0);
  emit e.templateChoice()->activated(0);
  // The inputs go away with the template, so `alive` and `story` must not be used from here on.
  EXPECT_EQ(e.fieldInput("alive"), nullptr);
  await(e.saveNode());
  EXPECT_FALSE(f.updates.back().contains("templateId"));
  EXPECT_EQ(f.updates.back()["extraFields"]["alive"], "true");
}

TEST(WorldNodeEditor, TagsReplaceTheListAndMarkTheNodeChanged) {
  EditorFixture f;
  WorldNodeEditor& e = f.open(f.hero);
  // The tag is trimmed and added after the existing one, so the list keeps its order.
  e.tagEditor()->_addTag("  rival ");
  EXPECT_EQ(e.tags(), (QStringList{"lead", "rival"}));
  EXPECT_TRUE(e.isDirty());
  // No scene mentions were set up for this node, so the scenes part shows its empty text.
  auto* none = e.findChild<QLabel*>("noScenes");
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(none->text(), "Not yet detected in any scene.");
}

}  // namespace
}  // namespace qv::test
