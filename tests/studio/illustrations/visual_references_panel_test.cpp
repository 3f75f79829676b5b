// The visual references panel and its editors over the local server: the two lists and their cards,
// deleting with its question, and what the server keeps of an editor's save (trait ids and references
// kept, the list fields as JSON arrays). The double (Fixture) stands in front of the server for faults
// only: a failed load, a refused delete and a slow refused save.

#include "studio/components/busy_ring.h"
#include "studio/components/dialogs/confirm_delete_dialog.h"
#include "studio/components/dialogs/dialog_host.h"
#include "studio/components/snack_bar_host.h"
#include "studio/illustrations/visual_reference_editors.h"
#include "studio/illustrations/visual_references_panel.h"
#include "studio/providers/illustration_providers.h"
#include "tests/studio/project/studio_over_local_server.h"
#include "tests/studio/providers/visual_reference_records.h"
#include "tests/support/server_double/local_backing.h"


#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace qv::test::visual_references {
namespace {

// The panel talking to the double, which hands its calls to the local server (LocalBacking) unless a
// test scripts a fault for the next one.
struct Fixture : ManuscriptFixture {
  // The panel is a child of this window. Members of a derived class are destroyed before its base,
  // so both are gone while the double and the client still exist.
  QWidget window;
  // Null until open() is called and owned by the window afterwards. The helpers that go through
  // tab() need it set.
  VisualReferencesPanel* panel = nullptr;

  Fixture() {
    qvtest::LocalBacking& backing = qvtest::LocalBacking::of(server);
    // The panel and the editors load, save and delete through these six methods, so they are the
    // ones handed on to the local server.
    for (const char* method : {"listCharacterSheets", "listStyleBibles", "saveCharacterSheet", "deleteCharacterSheet",
                               "saveStyleBible", "deleteStyleBible"})
      backing.route(QStringLiteral("illustration"), QString::fromLatin1(method), {});
    window.resize(1000, 800);
  }
  VisualReferencesPanel& open() {
    panel = new VisualReferencesPanel(ref(), kProjectId, &window);
    panel->setGeometry(0, 0, 320, 800);
    window.show();
    return *panel;
  }
  // The next call of the method fails as a server in trouble answers, after `delayMs`.
  void failNext(const char* method, int delayMs = 0) {
    // The failure has to be scripted before the action that sends the call. It is used up by one
    // call, after which the method reaches the local server again.
    auto reply = qvtest::FakeServer::Reply::statusOnly(500, "{\"message\":\"The art service is busy\"}");
    reply.delayMs = delayMs;
    server.expect(QStringLiteral("illustration"), QString::fromLatin1(method), reply);
  }
  // Saved through the client and not through the panel, so the tests call it before open() and
  // find the record in the first load.
  CharacterSheet sheet(int n, const QString& name) {
    return await(client.illustration.saveCharacterSheet(kProjectId, characterSheet(n, name), {}));
  }
  std::vector<CharacterSheet> sheets() { return await(client.illustration.listCharacterSheets(kProjectId)); }
  ReferenceListTab& tab() { return *panel->currentTab(); }
  // True for either outcome, the add card or the error text, so a test that needs a loaded list
  // has to check further.
  bool loaded() { return tab().addTile()->isVisible() || tab().errorLabel()->isVisible(); }
  // Null when no dialog is open or the top one is of another type. With the default type, top() ==
  // nullptr asks whether every dialog has closed.
  template <class T = OverlayDialog>
  T* top() {
    return qobject_cast<T*>(DialogHost::of(&window)->topDialog());
  }
  template <class T>
  T* waitForDialog() {
    // When the wait runs out the expectation fails and null comes back, so callers check the
    // pointer before they use an editor.
    T* found = nullptr;
    EXPECT_TRUE(pumpUntil([&] { return (found = top<T>()) != nullptr; }));
    return found;
  }
  // Empty while no message shows, which lets a wait poll it without a check of its own.
  QString snack() { return SnackBarHost::of(&window)->isShowingMessage() ? SnackBarHost::of(&window)->currentText() : QString(); }
};

TEST(VisualReferencesPanel, AFailedLoadSaysSoAndALoadedListStaysWhileItReloads) {
  {
    // In a block of its own, so the first window and its double are gone before the second fixture
    // is built.
    Fixture f;
    f.failNext("listStyleBibles");
    VisualReferencesPanel& panel = f.open();
    // Index 1 is the style bibles. Their list is loaded when chosen, so the scripted failure waits
    // until then.
    panel.choose(1);
    ASSERT_TRUE(pumpUntil([&] { return f.tab().errorLabel()->isVisible(); }));
    // Only the fixed beginning is compared, since the rest depends on the failure.
    EXPECT_TRUE(f.tab().errorLabel()->text().startsWith(QStringLiteral("Error loading style bibles: ")));
  }
  Fixture f;
  f.sheet(1, QStringLiteral("Pip"));
  f.failNext("listCharacterSheets");
  f.open();
  ASSERT_TRUE(pumpUntil([&] { return f.tab().errorLabel()->isVisible(); }));
  EXPECT_TRUE(f.tab().errorLabel()->text().startsWith(QStringLiteral("Error loading sheets: ")));
  // The failure was used up by the first load, so this second one reaches the server and finds
  // Pip.
  f.c().ref().invalidate(characterSheetsProvider(kProjectId));
  ASSERT_TRUE(pumpUntil([&] { return f.tab().cards().size() == 1; }));
  // A reload keeps the list on screen: the ring is for the first load only.
  f.c().ref().invalidate(characterSheetsProvider(kProjectId));
  // No events are pumped after the invalidation, so the provider is loading while the old card
  // must still be there and the ring hidden.
  EXPECT_TRUE(f.c().read(characterSheetsProvider(kProjectId)).isLoading());
  EXPECT_FALSE(f.tab().ring()->isVisible());
  EXPECT_EQ(f.tab().cards().size(), 1u);
  // Once the reload is through, the card has to show the same sheet again.
  ASSERT_TRUE(pumpUntil([&] { return !f.c().read(characterSheetsProvider(kProjectId)).isLoading(); }));
  EXPECT_EQ(ReferenceListTab::cardLines(f.tab().cards()[0]).front(), QStringLiteral("Pip"));
}

// toJson splits at commas and line breaks, trims each part and drops the empty ones. joinJson
// turns such an array back into text joined by ", ".
TEST(VisualReferenceEditors, ListFieldsTravelAsJsonArraysAndComeBackJoined) {
  using reference_lists::joinJson;
  using reference_lists::toJson;
  struct Case {
    QString typed;
    // Without any entries there is no value at all, not an empty array.
    std::optional<QString> stored;
  };
  // The first case splits into "#7FB6C4", "", "#F4E9CD" and "", of which two survive. The last one
  // breaks at both the line end and the comma, giving three entries, and keeps the spaces inside
  // "wears a scarf".
  for (const Case& c : {Case{QStringLiteral(" #7FB6C4 ,, #F4E9CD\n"), QStringLiteral("[\"#7FB6C4\",\"#F4E9CD\"]")},
                        Case{QStringLiteral(""), std::nullopt}, Case{QStringLiteral(" , \n"), std::nullopt},
                        Case{QStringLiteral("wears a scarf\nhums, often"), QStringLiteral("[\"wears a scarf\",\"hums\",\"often\"]")}}) {
    SCOPED_TRACE(c.typed.toStdString());
    EXPECT_EQ(toJson(c.typed), c.stored);
  }
  EXPECT_EQ(joinJson(QStringLiteral("[\"#7FB6C4\",\"#F4E9CD\"]")), QStringLiteral("#7FB6C4, #F4E9CD"));
  EXPECT_EQ(joinJson(std::nullopt), QString());
  EXPECT_EQ(joinJson(QStringLiteral("")), QString());
  // Text that is not a JSON array comes back as it stands, so a value stored as plain text still
  // shows in the editor. The object in the next check is valid JSON but no array and is treated
  // the same way.
  EXPECT_EQ(joinJson(QStringLiteral("teal, sand")), QStringLiteral("teal, sand"));
  EXPECT_EQ(joinJson(QStringLiteral("{\"a\":1}")), QStringLiteral("{\"a\":1}"));
}

// A delete the server refuses is reported and keeps the card.
TEST(VisualReferencesPanel, AFailedDeleteIsReported) {
  Fixture f;
  f.sheet(1, QStringLiteral("Pip"));
  f.sheet(2, QStringLiteral("Marrow"));
  f.open();
  ASSERT_TRUE(pumpUntil([&] { return f.tab().cards().size() == 2; }));
  // Scripted once both cards are shown and before the delete is confirmed, so it meets that
  // delete.
  f.failNext("deleteCharacterSheet");
  ReferenceListTab::cardButton(f.tab().cards()[0], QStringLiteral("Delete sheet"))->click();
  f.waitForDialog<ConfirmDeleteDialog>()->confirmButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return f.snack().startsWith(QStringLiteral("Error deleting character sheet: ")); }));
  EXPECT_EQ(f.tab().cards().size(), 2u);
  // The double answered the delete itself and never handed it on, so the server has to hold both
  // sheets still.
  EXPECT_EQ(f.sheets().size(), 2u);
}

// A slow save the server refuses holds both buttons while it runs, then lets the author try again with
// the input kept.
TEST(VisualReferenceEditors, ARefusedSaveHoldsTheButtonsAndKeepsTheInput) {
  Fixture f;
  f.open();
  // The add card can only be pressed once the list has loaded, as it is hidden before.
  ASSERT_TRUE(pumpUntil([&] { return f.loaded(); }));
  QTest::mouseClick(f.tab().addTile(), Qt::LeftButton);
  auto* editor = f.waitForDialog<CharacterSheetEditorDialog>();
  ASSERT_NE(editor, nullptr);
  editor->line(QStringLiteral("Name"))->setText(QStringLiteral("  Thistle "));
  // The delay keeps the save running while the buttons are checked.
  f.failNext("saveCharacterSheet", 300);
  editor->saveButton()->click();
  // Read right after the click with no events pumped, so the click itself must have switched the
  // editor to its saving state.
  EXPECT_EQ(editor->saveButton()->text(), QStringLiteral("Saving…"));
  EXPECT_FALSE(editor->saveButton()->isEnabled());
  EXPECT_FALSE(editor->cancelButton()->isEnabled());
  // Both conditions are awaited together, because the message and the released button need not
  // come in the same step.
  ASSERT_TRUE(pumpUntil([&] { return f.snack().startsWith(QStringLiteral("Save failed: ")) && editor->saveButton()->isEnabled(); }));
  // The field keeps the spaces as typed. Only the saved name is trimmed, as the retry below shows
  // with "Thistle".
  EXPECT_EQ(editor->line(QStringLiteral("Name"))->text(), QStringLiteral("  Thistle "));
  EXPECT_TRUE(f.sheets().empty());
  // Tried again, the save goes through.
  editor->saveButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return f.snack() == QStringLiteral("Character sheet saved."); })) << f.snack().toStdString();
  const std::vector<CharacterSheet> kept = f.sheets();
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].name, QStringLiteral("Thistle"));
}

// The panel over the local server, which keeps the project's sheets, their traits and the bibles.
struct CallLog {
  // "endpoint.method" of every call the local server answered.
  std::shared_ptr<QStringList> served = std::make_shared<QStringList>();
  // The callback captures its own share of the list, so it can go on writing for as long as the
  // server keeps the options.
  server::LocalServerOptions logged() const {
    auto options = qvtest::memoryServerOptions();
    options.callLog = [log = served](const QString& call, int) { log->append(call); };
    return options;
  }
};

// The panel's tests on a server of their own, with a log of its calls. The records are made and
// read back through the client, so a test compares the panel with the server's own copy and not
// with the panel's.
class PanelOverLocalServer : public CallLog, public qvtest::StudioOverLocalServer {
 protected:
  // CallLog must stay the first base: bases are built in the order they are declared, and logged()
  // reads the list while the second one is being constructed.
  PanelOverLocalServer() : StudioOverLocalServer(logged()) {}
  Project project;
  VisualReferencesPanel* panel = nullptr;
  void SetUp() override {
    // The project is read after restart(), and the helpers below save under its id, so nothing may
    // be made before this has run.
    StudioOverLocalServer::SetUp();
    restart();
    project = currentProject();
  }
  VisualReferencesPanel& open() {
    panel = new VisualReferencesPanel(ref(), project.id, window.get());
    // The panel gets no layout, so its place and size in the window are set by hand.
    panel->setGeometry(0, 0, 320, 760);
    panel->show();
    return *panel;
  }
  ReferenceListTab& tab() { return *panel->currentTab(); }
  // An error ends the wait as well, so a failed load shows up in the checks that follow and not as
  // a timeout.
  bool loaded() { return tab().addTile()->isVisible() || tab().errorLabel()->isVisible(); }
  template <class T = OverlayDialog>
  T* top() {
    return qobject_cast<T*>(DialogHost::of(window.get())->topDialog());
  }
  template <class T>
  T* waitForDialog() {
    T* found = nullptr;
    EXPECT_TRUE(pumpUntil([&] { return (found = top<T>()) != nullptr; }));
    return found;
  }
  QString snack() {
    return SnackBarHost::of(window.get())->isShowingMessage() ? SnackBarHost::of(window.get())->currentText() : QString();
  }
  // A sheet of the project with these traits (kind, value), made through the server's own call.
  CharacterSheet sheet(int n, const QString& name, std::optional<QString> notes,
                       const std::vector<std::pair<QString, QString>>& traits = {}) {
    CharacterSheet s = characterSheet(n, name, std::move(notes));
    // The record builder is not told the project, so the id is set here to match the one the sheet
    // is saved under.
    s.projectId = project.id;
    std::vector<VisualTrait> made;
    int t = 0;
    // The number sets the traits of different sheets apart: sheet 1 uses 11, 12 and so on, sheet 2
    // starts at 21. That holds for up to ten traits a sheet.
    for (const auto& [kind, value] : traits) made.push_back(visualTrait(s.id, n * 10 + ++t, kind, value));
    return await(client().illustration.saveCharacterSheet(project.id, s, made));
  }
  StyleBible bible(int n, const QString& name, std::optional<QString> artStyle = std::nullopt,
                   std::optional<QString> mood = std::nullopt, std::optional<QString> references = std::nullopt) {
    // The builder takes only the art style and the mood. The references are added below, as the
    // JSON text in which the record holds them.
    StyleBible b = styleBible(n, name, std::move(artStyle), std::move(mood));
    b.projectId = project.id;
    b.referenceAssetIds = std::move(references);
    return await(client().illustration.saveStyleBible(project.id, b));
  }
  // Asks the server on each call, so the answer does not depend on what the panel has loaded.
  std::vector<CharacterSheet> sheets() { return await(client().illustration.listCharacterSheets(project.id)); }
  std::vector<StyleBible> bibles() { return await(client().illustration.listStyleBibles(project.id)); }
};

TEST_F(PanelOverLocalServer, EmptyListsShowTheirAddCardAndHintBehindTheTwoSegments) {
  VisualReferencesPanel& p = open();
  EXPECT_EQ(p.segmentButton(0)->text(), QStringLiteral("Character sheets"));
  EXPECT_EQ(p.segmentButton(1)->text(), QStringLiteral("Style bibles"));
  EXPECT_TRUE(p.segmentButton(0)->isChecked());
  ASSERT_TRUE(pumpUntil([&] { return loaded(); }));
  // This must be checked before the second segment is pressed, since choosing it sends that very
  // call.
  EXPECT_FALSE(served->contains(QStringLiteral("illustration.listStyleBibles"))) << "the other list loads when it is chosen";
  EXPECT_EQ(tab().addTile()->accessibleName(), QStringLiteral("Add character sheet"));
  ASSERT_NE(tab().placeholder(), nullptr);
  EXPECT_EQ(tab().placeholder()->text(),
            QStringLiteral("No character sheets yet. Add one to keep a character consistent across generated illustrations."));
  QTest::mouseClick(p.segmentButton(1), Qt::LeftButton);
  EXPECT_FALSE(p.segmentButton(0)->isChecked());
  // tab() follows the chosen segment, so the label is part of the condition to make sure that the
  // second list is the one that has loaded.
  ASSERT_TRUE(pumpUntil([&] { return loaded() && tab().addTile()->accessibleName() == QStringLiteral("Add style bible"); }));
  ASSERT_NE(tab().placeholder(), nullptr);
  EXPECT_TRUE(tab().placeholder()->text().startsWith(QStringLiteral("No style bibles yet.")));
}

TEST_F(PanelOverLocalServer, CardsShowWhatEachRecordHasAndNoHint) {
  sheet(1, QStringLiteral("Pip"), std::nullopt, {{QStringLiteral("Fur"), QStringLiteral("grey")}, {QStringLiteral("Eyes"), QStringLiteral("amber")}});
  sheet(2, QStringLiteral("Marrow"), QStringLiteral("A shy badger\nwho bakes"));
  // The three bibles cover a style left unset, one filled in and one stored as an empty text.
  bible(1, QStringLiteral("Chalk and Rain"));
  bible(2, QStringLiteral("Woodcut"), QStringLiteral("bold carved lines"), QStringLiteral("stormy"));
  bible(3, QStringLiteral("Pastel"), QStringLiteral(""), QStringLiteral(""));
  VisualReferencesPanel& p = open();
  ASSERT_TRUE(pumpUntil([&] { return tab().cards().size() == 2; }));
  // The hint exists only for an empty list; with cards the pointer is null.
  EXPECT_EQ(tab().placeholder(), nullptr);
  EXPECT_EQ(ReferenceListTab::cardLines(tab().cards()[0]), (QStringList{"Pip", "2 trait(s)"}));
  // The line break in the notes becomes a space, so they stay on one line. Pip has no notes and
  // therefore no such line, while the trait count shows even at 0.
  EXPECT_EQ(ReferenceListTab::cardLines(tab().cards()[1]), (QStringList{"Marrow", "A shy badger who bakes", "0 trait(s)"}));
  for (const char* tip : {"Edit sheet", "Delete sheet"})
    EXPECT_NE(ReferenceListTab::cardButton(tab().cards()[0], QString::fromLatin1(tip)), nullptr);
  QTest::mouseClick(p.segmentButton(1), Qt::LeftButton);
  ASSERT_TRUE(pumpUntil([&] { return tab().cards().size() == 3; }));
  EXPECT_EQ(ReferenceListTab::cardLines(tab().cards()[0]), (QStringList{"Chalk and Rain", "No style descriptor"}));
  EXPECT_EQ(ReferenceListTab::cardLines(tab().cards()[1]), (QStringList{"Woodcut", "bold carved lines", "Mood: stormy"}));
  EXPECT_EQ(ReferenceListTab::cardLines(tab().cards()[2]), (QStringList{"Pastel", "No style descriptor"}));
  for (const char* tip : {"Edit bible", "Delete bible"})
    EXPECT_NE(ReferenceListTab::cardButton(tab().cards()[0], QString::fromLatin1(tip)), nullptr);
}

TEST_F(PanelOverLocalServer, DeletingAsksWithTheNameInQuotesAndTheServerDropsTheSheet) {
  const CharacterSheet pip = sheet(1, QStringLiteral("Pip"), std::nullopt, {{QStringLiteral("Fur"), QStringLiteral("grey")}});
  sheet(2, QStringLiteral("Marrow"), std::nullopt);
  open();
  ASSERT_TRUE(pumpUntil([&] { return tab().cards().size() == 2; }));
  // Used twice, once to cancel and once to confirm, as each question closes with its answer.
  auto ask = [&] {
    ReferenceListTab::cardButton(tab().cards()[0], QStringLiteral("Delete sheet"))->click();
    return waitForDialog<ConfirmDeleteDialog>();
  };
  ConfirmDeleteDialog* question = ask();
  ASSERT_NE(question, nullptr);
  QStringList texts;
  // The title and the question are gathered from all labels in the dialog, so the check does not
  // depend on how they are nested.
  for (QLabel* label : question->findChildren<QLabel*>()) texts << label->text();
  EXPECT_TRUE(texts.contains(QStringLiteral("Delete character sheet")));
  EXPECT_TRUE(texts.contains(QStringLiteral("Delete \"Pip\" and its visual traits?")));
  question->cancelButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return top() == nullptr; }));
  // A delete sent in spite of the cancel would have to be answered by now, so the two sheets
  // counted next are final.
  ASSERT_TRUE(callsAnswered(client()));
  EXPECT_EQ(sheets().size(), 2u);

  ask()->confirmButton()->click();
  // The card goes once the panel shows the list without the sheet; the server is asked separately
  // below.
  ASSERT_TRUE(pumpUntil([&] { return tab().cards().size() == 1; }));
  EXPECT_EQ(ReferenceListTab::cardLines(tab().cards()[0]).front(), QStringLiteral("Marrow"));
  const std::vector<CharacterSheet> kept = sheets();
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].name, "Marrow");
  EXPECT_NE(kept[0].id, pip.id);
}

TEST_F(PanelOverLocalServer, ANewSheetKeepsItsFilledTraitsUnderItsOwnIdAndABlankNameSendsNothing) {
  open();
  ASSERT_TRUE(pumpUntil([&] { return loaded(); }));
  QTest::mouseClick(tab().addTile(), Qt::LeftButton);
  auto* editor = waitForDialog<CharacterSheetEditorDialog>();
  ASSERT_NE(editor, nullptr);
  // A new sheet starts with one blank trait row, which cannot be removed while it is alone.
  ASSERT_EQ(editor->traits().size(), 1u);
  EXPECT_FALSE(editor->traits()[0].remove->isEnabled()) << "the only row stays";
  // The name is still blank, so the editor must refuse on its own: a message appears, the server
  // keeps nothing and the button stays usable.
  editor->saveButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return snack() == QStringLiteral("Save failed: Please enter a name."); }));
  ASSERT_TRUE(callsAnswered(client()));
  EXPECT_TRUE(sheets().empty());
  EXPECT_TRUE(editor->saveButton()->isEnabled());

  QTest::keyClicks(editor->line(QStringLiteral("Name")), QStringLiteral("  Thistle "));
  editor->text(QStringLiteral("Notes"))->setPlainText(QStringLiteral("   "));
  // Two presses make three rows, and with more than one the first row can be removed too.
  editor->addTraitButton()->click();
  editor->addTraitButton()->click();
  ASSERT_EQ(editor->traits().size(), 3u);
  EXPECT_TRUE(editor->traits()[0].remove->isEnabled());
  // Row 0 stays blank, row 1 is filled and row 2 has only a kind. Just row 1 is saved, with the
  // spaces around both texts trimmed.
  QTest::keyClicks(editor->traits()[1].kind, QStringLiteral(" Hair "));
  QTest::keyClicks(editor->traits()[1].value, QStringLiteral(" auburn curls "));
  QTest::keyClicks(editor->traits()[2].kind, QStringLiteral("Eyes"));  // no description: dropped
  QTest::keyClicks(editor->line(QStringLiteral("Palette colors (comma separated hex)")), QStringLiteral("#7FB6C4, #F4E9CD"));
  editor->saveButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return snack() == QStringLiteral("Character sheet saved."); })) << snack().toStdString();
  ASSERT_TRUE(pumpUntil([&] { return tab().cards().size() == 1; }));
  const std::vector<CharacterSheet> kept = sheets();
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].name, "Thistle");
  // Notes of nothing but spaces may be stored as no value or as an empty text; either is accepted.
  EXPECT_FALSE(kept[0].notes.has_value() && !kept[0].notes->isEmpty());
  EXPECT_EQ(kept[0].paletteColors, std::optional<QString>("[\"#7FB6C4\",\"#F4E9CD\"]"));
  ASSERT_TRUE(kept[0].traits.has_value());
  ASSERT_EQ(kept[0].traits->size(), 1u);
  // The trait has to point at the sheet just created, or it would belong to no stored sheet.
  EXPECT_EQ((*kept[0].traits)[0].characterSheetId, kept[0].id);
  EXPECT_EQ((*kept[0].traits)[0].kind, "Hair");
  EXPECT_EQ((*kept[0].traits)[0].value, "auburn curls");
}

TEST_F(PanelOverLocalServer, AnEditKeepsTraitIdsTheirTimesAndTheReferencesSetElsewhere) {
  // Built by hand because sheet() takes neither references nor a palette.
  CharacterSheet made = characterSheet(1, QStringLiteral("Pip"), QStringLiteral("small"));
  made.projectId = project.id;
  made.referenceAssetIds = QStringLiteral("[\"a5a5a5a5-0000-4000-8000-000000000001\"]");
  // Plain text instead of a JSON array: the editor must show it as it is, and the save then turns
  // it into ["teal","sand"].
  made.paletteColors = QStringLiteral("teal, sand");
  const VisualTrait fur = visualTrait(made.id, 1, QStringLiteral("Fur"), QStringLiteral("grey"));
  await(client().illustration.saveCharacterSheet(project.id, made, {fur}));
  // The server's copy is the baseline, so the trait is compared with what was stored and not with
  // what was sent.
  const CharacterSheet before = sheets().at(0);
  ASSERT_TRUE(before.traits && before.traits->size() == 1u);
  const VisualTrait storedFur = before.traits->front();
  const StyleBible woodcut = bible(1, QStringLiteral("Woodcut"), QStringLiteral("carved"), QStringLiteral("stormy"),
                                   QStringLiteral("[\"a5a5a5a5-0000-4000-8000-000000000002\"]"));
  VisualReferencesPanel& p = open();
  ASSERT_TRUE(pumpUntil([&] { return tab().cards().size() == 1; }));
  ReferenceListTab::cardButton(tab().cards()[0], QStringLiteral("Edit sheet"))->click();
  auto* editor = waitForDialog<CharacterSheetEditorDialog>();
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->line(QStringLiteral("Palette colors (comma separated hex)"))->text(), QStringLiteral("teal, sand"));
  // The new row gets a description but no kind and is still saved, unlike a row with a kind alone,
  // which is dropped.
  editor->addTraitButton()->click();
  QTest::keyClicks(editor->traits()[1].value, QStringLiteral("a patched coat"));
  editor->saveButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return snack() == QStringLiteral("Character sheet saved."); })) << snack().toStdString();
  const CharacterSheet after = sheets().at(0);
  EXPECT_EQ(after.id, made.id);
  // The editor is never given the references here, so a save built only from its fields would lose
  // them.
  EXPECT_EQ(after.referenceAssetIds, made.referenceAssetIds);
  EXPECT_EQ(after.paletteColors, std::optional<QString>("[\"teal\",\"sand\"]"));
  ASSERT_TRUE(after.traits.has_value());
  ASSERT_EQ(after.traits->size(), 2u);
  // Looked up by id, so the order in which the server returns the traits does not matter.
  const auto kept = std::find_if(after.traits->begin(), after.traits->end(), [&](const VisualTrait& t) { return t.id == storedFur.id; });
  ASSERT_NE(kept, after.traits->end()) << "the edited sheet lost its trait's id";
  EXPECT_EQ(kept->key, storedFur.key);
  EXPECT_EQ(kept->createdAt, storedFur.createdAt);
  EXPECT_TRUE(std::any_of(after.traits->begin(), after.traits->end(), [](const VisualTrait& t) { return t.value == "a patched coat"; }));

  // Cancel saves nothing and says nothing.
  SnackBarHost::hideCurrent(window.get());
  QTest::mouseClick(p.segmentButton(1), Qt::LeftButton);
  // The sheet list also had one card, so the bible's own button is needed to tell that the right
  // list is showing.
  ASSERT_TRUE(pumpUntil([&] { return tab().cards().size() == 1 && ReferenceListTab::cardButton(tab().cards()[0], QStringLiteral("Edit bible")); }));
  ReferenceListTab::cardButton(tab().cards()[0], QStringLiteral("Edit bible"))->click();
  auto* bibleEditor = waitForDialog<StyleBibleEditorDialog>();
  ASSERT_NE(bibleEditor, nullptr);
  bibleEditor->cancelButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return top() == nullptr; }));
  ASSERT_TRUE(callsAnswered(client()));
  EXPECT_EQ(snack(), QString());
  // bible() returned the record as saved, so an equal time shows that cancelling wrote nothing.
  EXPECT_EQ(bibles().at(0).updatedAt, woodcut.updatedAt);

  ReferenceListTab::cardButton(tab().cards()[0], QStringLiteral("Edit bible"))->click();
  bibleEditor = waitForDialog<StyleBibleEditorDialog>();
  ASSERT_NE(bibleEditor, nullptr);
  // Spaces alone clear the mood, and the new style is trimmed to "linocut". The references have no
  // part in this edit and must come through unchanged.
  bibleEditor->line(QStringLiteral("Mood"))->setText(QStringLiteral("  "));
  bibleEditor->line(QStringLiteral("Art style"))->setText(QStringLiteral(" linocut "));
  bibleEditor->saveButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return snack() == QStringLiteral("Style bible saved."); }));
  const StyleBible stored = bibles().at(0);
  EXPECT_EQ(stored.artStyle, std::optional<QString>("linocut"));
  EXPECT_FALSE(stored.mood.has_value() && !stored.mood->isEmpty());
  EXPECT_EQ(stored.referenceAssetIds, woodcut.referenceAssetIds);
  // The style is the second line of the card, after the name. value(1) gives an empty text when
  // that line is missing, so it can be polled while the list reloads.
  ASSERT_TRUE(pumpUntil([&] { return ReferenceListTab::cardLines(tab().cards()[0]).value(1) == QStringLiteral("linocut"); }));
}

}  // namespace
}  // namespace qv::test::visual_references
