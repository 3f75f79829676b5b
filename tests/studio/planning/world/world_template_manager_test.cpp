/*
 * Checks the template manager and the template editor, from their plain helper functions to whole
 * dialogs run over the local server. A test starts a dialog, finds it through the fixture, clicks
 * its widgets and then compares the rows, the calls sent and the templates stored. Built-in
 * templates, which have no project, can be cloned but not edited or deleted, while the project's
 * own allow all three. The dialogs are tasks, so a test closes each one and waits for its task
 * before the fixture goes.
 */
#include "studio/planning/world/world_node_template_manager.h"

#include "studio/components/dialogs/confirm_delete_dialog.h"
#include "tests/studio/components/entity_dialogs/entity_fixture.h"
#include "tests/studio/planning/world/world_fixture.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QToolButton>

#include <gtest/gtest.h>

namespace qv::test {
namespace {

using qvtest::EntityDialogFixture;
using qvtest::FakeServer;
using qvtest::start;
using Reply = FakeServer::Reply;

QStringList fieldNames(const std::vector<WorldNodeTemplateField>& fields) {
  QStringList out;
  for (const auto& f : fields) out << f.name;
  return out;
}

TEST(WorldNodeTemplates, RowLinesTitlesClonesAndInternalNames) {
  // The count is put before a fixed word, so a single field reads "1 fields".
  EXPECT_EQ(WorldNodeTemplateManager::rowLine(nodeTemplate("Blade", WorldNodeType::weapon, {templateField("edge", "Edge")})),
            "Weapon • 1 fields");
  EXPECT_EQ(WorldNodeTemplateManager::titleFor(std::nullopt), "World Node Templates");
  EXPECT_EQ(WorldNodeTemplateManager::titleFor(WorldNodeType::character), "Character Templates");

  const WorldNodeTemplate builtIn =
      nodeTemplate("Hero", WorldNodeType::character, {templateField("eye_color", "Eye colour")}, /*own=*/false);
  // The clone drops the id, so that saving it makes a new template, and takes the given project,
  // which turns a built-in template into one the project owns. Type and fields are carried over.
  const WorldNodeTemplate copy = WorldNodeTemplateManager::cloneOf(builtIn, kProjectId);
  EXPECT_EQ(copy.name, "Copy of Hero");
  EXPECT_FALSE(copy.id.has_value());
  EXPECT_EQ(copy.projectId, kProjectId);
  EXPECT_EQ(copy.type, WorldNodeType::character);
  EXPECT_EQ(fieldNames(copy.fields), QStringList{"eye_color"});
  // The name depends on the source alone and gets no number, so two clones of one template share
  // the name "Copy of Hero".
  EXPECT_EQ(WorldNodeTemplateManager::cloneOf(builtIn, kProjectId).name, copy.name) << "cloning twice, one name";

  struct Case {
    const char* typed;
    const char* stored;
  };
  // Letters are lowered and each blank becomes one underscore, with no trimming or merging: " a
  // b" has one blank in front and two in the middle, giving "_a__b".
  for (const Case& c : {Case{"Eye Color", "eye_color"}, Case{"height", "height"}, Case{" a  b", "_a__b"}})
    EXPECT_EQ(TemplateEditorDialog::internalName(c.typed), c.stored);
}

TEST(WorldNodeTemplates, ANewFieldNeverTakesANameAnotherFieldHolds) {
  EntityDialogFixture f;
  auto* editor = new TemplateEditorDialog(f.ref(), kProjectId, std::nullopt, WorldNodeType::weapon, &f.window);
  editor->addField();
  editor->addField();
  // After two adds the fields are field_0 and field_1, and removing the first leaves field_1. One
  // field is left, so a name made from the count would be field_1 again; the free field_0 is taken
  // instead. The next add finds both in use and gets field_2.
  editor->removeField(0);
  editor->addField();
  EXPECT_EQ(fieldNames(editor->fields()), (QStringList{"field_1", "field_0"}));
  editor->addField();
  EXPECT_EQ(fieldNames(editor->fields()), (QStringList{"field_1", "field_0", "field_2"}));
  EXPECT_EQ(editor->fields()[0].label, "New Field");
  EXPECT_EQ(editor->fields()[0].fieldType, "text");
  EXPECT_EQ(editor->selectedType(), WorldNodeType::weapon);
  // Folder is a node type for which no template can be made, so the choice must not offer it.
  for (int i = 0; i < editor->typeChoice()->count(); ++i) EXPECT_NE(editor->typeChoice()->itemText(i), "Folder");
  // The editor was built directly and not through show, so the test deletes it itself while the
  // fixture it refers to still exists.
  delete editor;
}

// The template manager over the local server: the project's own two location templates after the
// server's built-in ones.
// Faults only: a delete the double turns down (the server turns down only its built-in templates, which
// offer no delete).
struct ManagerFixture : EntityDialogFixture {
  // The order matters: the rows list Village before Harbour, and the editor test takes Harbour as
  // own[1].
  std::vector<WorldNodeTemplate> own{
      nodeTemplate("Village", WorldNodeType::location),
      nodeTemplate("Harbour", WorldNodeType::location, {templateField("depth", "Depth", "number")}),
  };
  bool refuseDelete = false;  // the double answers the next deletes false

  // The route reads refuseDelete through this at every call, so a test can turn refusal on or off
  // while a dialog is open. An empty optional passes the delete on to the local server, which then
  // really removes the template.
  ManagerFixture() {
    serveTemplates(*this, own);
    qvtest::LocalBacking::of(server).route(QStringLiteral("world"), QStringLiteral("deleteTemplate"),
                                           [this](const FakeServer::Call&) -> std::optional<Reply> {
                                             if (refuseDelete) return Reply::json("false");
                                             return std::nullopt;
                                           });
  }

  // The template the last save sent.
  Json sent() { return lastCall("world", "saveTemplate")["template"]; }
  // Looks in the server's store and not in the dialog, so it tells what was saved whatever the
  // rows show. Gives nothing when no template has the name.
  std::optional<WorldNodeTemplate> stored(const QString& name) {
    for (const WorldNodeTemplate& t : storedTemplates(*this))
      if (t.name == name) return t;
    return std::nullopt;
  }

  // The names come in the order of the label widgets, which lets the tests check the sorting as
  // well as the content.
  QStringList rowNames(WorldNodeTemplateManager* m) {
    QStringList out;
    for (QLabel* label : m->list()->findChildren<QLabel*>("templateName")) out << label->text();
    return out;
  }
  // Searches the current widgets at each call. Ask again after a reload instead of keeping the
  // pointer, since the rows may have been built anew. A null result is a normal answer: the delete
  // test waits for it to see that the row has gone.
  QWidget* row(WorldNodeTemplateManager* m, const QString& name) {
    for (QWidget* r : m->list()->findChildren<QWidget*>("templateRow")) {
      if (r->findChild<QLabel*>("templateName")->text() == name) return r;
    }
    return nullptr;
  }
  // Rows can be compared only after this, as the templates arrive from the server after the dialog
  // has opened.
  bool loaded(WorldNodeTemplateManager* m) { return pumpUntil([&] { return !m->isLoading(); }); }
};

TEST(WorldNodeTemplateManager, AFilterShowsOneTypeAndShowAllTypesNeedsNoServerCall) {
  ManagerFixture f;
  // The dialog's task is kept in shown and not awaited, since it ends only when the dialog closes
  // and the test has to work with the dialog before that.
  auto shown = start(WorldNodeTemplateManager::show(&f.window, f.ref(), kProjectId, WorldNodeType::location));
  auto* m = f.dialog<WorldNodeTemplateManager>();
  ASSERT_NE(m, nullptr);
  ASSERT_TRUE(f.loaded(m));
  // One of the five built-in templates is a location; with the project's two that makes three
  // rows.
  EXPECT_EQ(f.rowNames(m), (QStringList{"Location", "Village", "Harbour"})) << "the built-in template first";
  ASSERT_NE(m->showAllBox(), nullptr);
  // Lifting the filter gives all seven, five built-in and two own. The single getTemplates call
  // below shows that the manager filters the list it already holds.
  m->showAllBox()->setChecked(true);
  EXPECT_EQ(f.rowNames(m),
            (QStringList{"Character", "Location", "Species", "Magic System", "Culture", "Village", "Harbour"}));
  m->showAllBox()->setChecked(false);
  EXPECT_EQ(f.rowNames(m), (QStringList{"Location", "Village", "Harbour"}));
  EXPECT_EQ(f.callsOf("world", "getTemplates"), 1);
  EXPECT_EQ(f.row(m, "Harbour")->findChild<QLabel*>("templateLine")->text(), "Location • 1 fields");
  m->findChild<QPushButton*>("closeManager")->click();
  ASSERT_TRUE(pumpUntil([&] { return shown.done(); }));
}

// In a window shorter than the list's room, the list scrolls and the actions stay in view.
TEST(WorldNodeTemplateManager, ItsActionsStayInViewInAShortWindow) {
  ManagerFixture f;
  // The window is made short before the dialog opens, so the dialog is laid out for this height
  // from the start.
  f.window.resize(1280, 640);
  auto shown = start(WorldNodeTemplateManager::show(&f.window, f.ref(), kProjectId, WorldNodeType::location));
  auto* m = f.dialog<WorldNodeTemplateManager>();
  ASSERT_NE(m, nullptr);
  ASSERT_TRUE(f.loaded(m));
  for (const char* name : {"addTemplate", "showAllTypes", "closeManager"}) {
    auto* button = m->findChild<QAbstractButton*>(QString::fromLatin1(name));
    ASSERT_NE(button, nullptr) << name;
    ASSERT_TRUE(pumpUntil([&] { return button->isVisible(); })) << name;
    // The button's position is relative to its parent, so it is mapped to the window before the
    // two rectangles are compared.
    const QRect box(button->mapTo(&f.window, QPoint(0, 0)), button->size());
    EXPECT_TRUE(QRect(QPoint(0, 0), f.window.size()).contains(box)) << name;
    // Lying inside the window is not enough, as a parent widget could still cut the button off.
    // The visible region has the button's full size only if nothing clips it.
    EXPECT_EQ(button->visibleRegion().boundingRect().size(), button->size()) << name;
  }
  m->findChild<QPushButton*>("closeManager")->click();
  ASSERT_TRUE(pumpUntil([&] { return shown.done(); }));
}

TEST(WorldNodeTemplateManager, DefaultsAreClonedNeverEditedAndTheirCloneBelongsToTheProject) {
  ManagerFixture f;
  auto shown = start(WorldNodeTemplateManager::show(&f.window, f.ref(), kProjectId, std::nullopt));
  auto* m = f.dialog<WorldNodeTemplateManager>();
  ASSERT_TRUE(f.loaded(m));
  // The checkbox exists only where there is a filter to lift, so callers must expect null here.
  EXPECT_EQ(m->showAllBox(), nullptr) << "no filter, no checkbox";
  QWidget* character = f.row(m, "Character");
  ASSERT_NE(character, nullptr);
  // The chip marks a built-in template, and the edit and delete buttons are absent from its row,
  // not merely disabled.
  EXPECT_NE(character->findChild<QLabel*>("defaultChip"), nullptr);
  EXPECT_EQ(character->findChild<QToolButton*>("editTemplate"), nullptr);
  EXPECT_EQ(character->findChild<QToolButton*>("deleteTemplate"), nullptr);
  EXPECT_NE(f.row(m, "Village")->findChild<QToolButton*>("editTemplate"), nullptr) << "the project's own is edited";
  character->findChild<QToolButton*>("cloneTemplate")->click();
  // The click saves the clone and the list is then loaded again, so the new row appears some time
  // later and is looked up only after the wait.
  ASSERT_TRUE(pumpUntil([&] { return f.row(m, "Copy of Character") != nullptr; }));
  QWidget* copy = f.row(m, "Copy of Character");
  EXPECT_EQ(copy->findChild<QLabel*>("defaultChip"), nullptr);
  EXPECT_NE(copy->findChild<QToolButton*>("editTemplate"), nullptr);
  EXPECT_EQ(f.sent()["projectId"], kProjectId.toString().toStdString());
  // Without an id the server stores the clone as a new template; with one it would be a change to
  // the template of that id.
  EXPECT_FALSE(f.sent().contains("id"));
  const auto stored = f.stored("Copy of Character");
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->projectId, kProjectId);
  EXPECT_EQ(stored->type, WorldNodeType::character);
  EXPECT_EQ(fieldNames(stored->fields),
            (QStringList{"role", "age", "appearance", "personality", "motivation", "backstory"}));
  ASSERT_TRUE(f.stored("Character"));
  EXPECT_FALSE(f.stored("Character")->projectId) << "the built-in template stays as it was";
  m->closeWithoutResult();
  ASSERT_TRUE(pumpUntil([&] { return shown.done(); }));
}

TEST(WorldNodeTemplateManager, ADeleteTheServerRefusesIsToldAndTheListStays) {
  ManagerFixture f;
  // Set before the click so that the first delete gets false, an ordinary answer and not a failed
  // call.
  f.refuseDelete = true;
  auto shown = start(WorldNodeTemplateManager::show(&f.window, f.ref(), kProjectId, std::nullopt));
  auto* m = f.dialog<WorldNodeTemplateManager>();
  ASSERT_TRUE(f.loaded(m));
  f.row(m, "Village")->findChild<QToolButton*>("deleteTemplate")->click();
  auto* ask = f.dialog<ConfirmDeleteDialog>();
  ASSERT_NE(ask, nullptr);
  ask->confirmButton()->click();
  ASSERT_TRUE(f.snackShows("Cannot delete template. It might be in use."));
  // The one call is the load at opening. A refused delete has changed nothing, so there is nothing
  // to fetch.
  EXPECT_EQ(f.callsOf("world", "getTemplates"), 1) << "not reloaded";

  EXPECT_TRUE(f.stored("Village"));

  f.refuseDelete = false;
  f.row(m, "Village")->findChild<QToolButton*>("deleteTemplate")->click();
  f.dialog<ConfirmDeleteDialog>()->cancelButton()->click();
  // Lets any call still under way finish before counting; otherwise a delete sent in spite of the
  // cancel could slip past the check.
  ASSERT_TRUE(callsAnswered(f.client));
  // The one call is the refused delete from before.
  EXPECT_EQ(f.callsOf("world", "deleteTemplate"), 1) << "no sends nothing";
  f.row(m, "Village")->findChild<QToolButton*>("deleteTemplate")->click();
  f.dialog<ConfirmDeleteDialog>()->confirmButton()->click();
  // The second load follows the accepted delete. The call is counted before its reply has rebuilt
  // the rows, so the row's disappearance needs a wait of its own.
  ASSERT_TRUE(pumpUntil([&] { return f.callsOf("world", "getTemplates") == 2; }));
  ASSERT_TRUE(pumpUntil([&] { return f.row(m, "Village") == nullptr; }));
  EXPECT_FALSE(f.stored("Village"));
  EXPECT_TRUE(f.stored("Harbour"));
  m->closeWithoutResult();
  ASSERT_TRUE(pumpUntil([&] { return shown.done(); }));
}

TEST(TemplateEditorDialog, SavesWhatWasTypedKeepsTheIdAndLeavesTheTemplateAloneWhenCancelled) {
  ManagerFixture f;
  const WorldNodeTemplate harbour = f.own[1];

  auto cancelled = start(TemplateEditorDialog::show(&f.window, f.ref(), kProjectId, harbour, std::nullopt));
  auto* first = f.dialog<TemplateEditorDialog>();
  ASSERT_NE(first, nullptr);
  first->addField();
  // Index 0 is Harbour's own field "depth". Removing it touches the dialog's working copy, and
  // after the cancel both the template passed in and the stored one still have it.
  first->removeField(0);
  first->closeWithoutResult();
  ASSERT_TRUE(pumpUntil([&] { return cancelled.done(); }));
  // A cancelled editor gives false and a saved one true, which tells the opener whether there is
  // anything to load again.
  EXPECT_FALSE(cancelled.value());
  EXPECT_EQ(fieldNames(harbour.fields), QStringList{"depth"});
  EXPECT_EQ(fieldNames(f.stored("Harbour")->fields), QStringList{"depth"}) << "nothing sent";

  auto edited = start(TemplateEditorDialog::show(&f.window, f.ref(), kProjectId, harbour, std::nullopt));
  auto* d = f.dialog<TemplateEditorDialog>();
  EntityDialogFixture::type(d->nameEdit(), QString());
  // An empty name stops the save with a message, and the dialog stays open, so the test can go on
  // with the same editor.
  d->save();
  EXPECT_EQ(d->findChild<QLabel*>("fieldError")->text(), "Required");
  // Only an empty name is refused. Three blanks are accepted and are not trimmed, so the template
  // is later looked up under exactly that text.
  EntityDialogFixture::type(d->nameEdit(), QStringLiteral("   "));
  d->addField();
  // New fields are added at the end, so the last card belongs to the added field and the first
  // still to "depth".
  auto* internal = d->fieldCards().back()->findChild<QLineEdit*>("fieldInternalName");
  // The typed "Eye Color" is stored as "eye_color", so the naming rule holds for a name entered by
  // hand too.
  EntityDialogFixture::type(internal, QStringLiteral("Eye Color"));
  d->save();
  ASSERT_TRUE(pumpUntil([&] { return edited.done(); }));
  EXPECT_TRUE(edited.value());
  const Json sent = f.sent();
  EXPECT_EQ(sent["name"], "   ") << "blanks pass and are saved as typed";
  // The id goes along with the save, so the server changes the existing template. That is why no
  // template named Harbour is left at the end.
  EXPECT_EQ(sent["id"], harbour.id->toString().toStdString());
  const auto stored = f.stored("   ");
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->id, harbour.id) << "the same template, changed in place";
  EXPECT_EQ(fieldNames(stored->fields), (QStringList{"depth", "eye_color"}));
  EXPECT_FALSE(f.stored("Harbour"));
}

}  // namespace
}  // namespace qv::test
