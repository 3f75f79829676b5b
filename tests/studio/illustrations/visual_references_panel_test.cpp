// The visual references panel and its editors against the book store behind the server double: the
// two lists and their cards, the first load and a failed one, deleting with its question, and what
// the editors send (trait ids and references kept, the list fields as JSON arrays).

#include "studio/components/busy_ring.h"
#include "studio/components/dialogs/confirm_delete_dialog.h"
#include "studio/components/dialogs/dialog_host.h"
#include "studio/components/snack_bar_host.h"
#include "studio/illustrations/visual_reference_editors.h"
#include "studio/illustrations/visual_references_panel.h"
#include "studio/providers/illustration_providers.h"
#include "tests/studio/providers/illustration_fixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace qv::test::visual_references {
namespace {

struct Fixture : IllustrationFixture {
  QWidget window;
  VisualReferencesPanel* panel = nullptr;

  Fixture() { window.resize(1000, 800); }
  VisualReferencesPanel& open() {
    panel = new VisualReferencesPanel(ref(), kProjectId, &window);
    panel->setGeometry(0, 0, 320, 800);
    window.show();
    return *panel;
  }
  ReferenceListTab& tab() { return *panel->currentTab(); }
  bool loaded() { return tab().addTile()->isVisible() || tab().errorLabel()->isVisible(); }
  template <class T = OverlayDialog>
  T* top() {
    return qobject_cast<T*>(DialogHost::of(&window)->topDialog());
  }
  template <class T>
  T* waitForDialog() {
    T* found = nullptr;
    EXPECT_TRUE(pumpUntil([&] { return (found = top<T>()) != nullptr; }));
    return found;
  }
  QString snack() { return SnackBarHost::of(&window)->isShowingMessage() ? SnackBarHost::of(&window)->currentText() : QString(); }
};

TEST(VisualReferencesPanel, EmptyListsShowTheirAddCardAndHintBehindTheTwoSegments) {
  Fixture f;
  VisualReferencesPanel& panel = f.open();
  EXPECT_EQ(panel.segmentButton(0)->text(), QStringLiteral("Character sheets"));
  EXPECT_EQ(panel.segmentButton(1)->text(), QStringLiteral("Style bibles"));
  EXPECT_TRUE(panel.segmentButton(0)->isChecked());
  ASSERT_TRUE(pumpUntil([&] { return f.loaded(); }));
  EXPECT_TRUE(f.illustrationCalls("listStyleBibles").isEmpty()) << "the other list loads when it is chosen";
  EXPECT_EQ(f.tab().addTile()->accessibleName(), QStringLiteral("Add character sheet"));
  ASSERT_NE(f.tab().placeholder(), nullptr);
  EXPECT_EQ(f.tab().placeholder()->text(),
            QStringLiteral("No character sheets yet. Add one to keep a character consistent across generated illustrations."));
  panel.segmentButton(1)->click();
  EXPECT_FALSE(panel.segmentButton(0)->isChecked());
  ASSERT_TRUE(pumpUntil([&] { return f.loaded(); }));
  EXPECT_EQ(f.tab().addTile()->accessibleName(), QStringLiteral("Add style bible"));
  ASSERT_NE(f.tab().placeholder(), nullptr);
  EXPECT_TRUE(f.tab().placeholder()->text().startsWith(QStringLiteral("No style bibles yet.")));
}

TEST(VisualReferencesPanel, CardsShowWhatEachRecordHasAndNoHint) {
  Fixture f;
  CharacterSheet plain = characterSheet(1, QStringLiteral("Pip"));
  plain.traits = std::vector<VisualTrait>{visualTrait(plain.id, 1, QStringLiteral("Fur"), QStringLiteral("grey")),
                                          visualTrait(plain.id, 2, QStringLiteral("Eyes"), QStringLiteral("amber"))};
  CharacterSheet noted = characterSheet(2, QStringLiteral("Marrow"), QStringLiteral("A shy badger\nwho bakes"));
  f.setSheets({plain, noted});
  f.setBibles({styleBible(1, QStringLiteral("Chalk and Rain")),
               styleBible(2, QStringLiteral("Woodcut"), QStringLiteral("bold carved lines"), QStringLiteral("stormy")),
               styleBible(3, QStringLiteral("Pastel"), QStringLiteral(""), QStringLiteral(""))});
  VisualReferencesPanel& panel = f.open();
  ASSERT_TRUE(pumpUntil([&] { return f.tab().cards().size() == 2; }));
  EXPECT_EQ(f.tab().placeholder(), nullptr);
  EXPECT_EQ(ReferenceListTab::cardLines(f.tab().cards()[0]), (QStringList{"Pip", "2 trait(s)"}));
  EXPECT_EQ(ReferenceListTab::cardLines(f.tab().cards()[1]), (QStringList{"Marrow", "A shy badger who bakes", "0 trait(s)"}));
  for (const char* tip : {"Edit sheet", "Delete sheet"})
    EXPECT_NE(ReferenceListTab::cardButton(f.tab().cards()[0], QString::fromLatin1(tip)), nullptr);
  panel.choose(1);
  ASSERT_TRUE(pumpUntil([&] { return f.tab().cards().size() == 3; }));
  EXPECT_EQ(ReferenceListTab::cardLines(f.tab().cards()[0]), (QStringList{"Chalk and Rain", "No style descriptor"}));
  EXPECT_EQ(ReferenceListTab::cardLines(f.tab().cards()[1]), (QStringList{"Woodcut", "bold carved lines", "Mood: stormy"}));
  EXPECT_EQ(ReferenceListTab::cardLines(f.tab().cards()[2]), (QStringList{"Pastel", "No style descriptor"}));
  for (const char* tip : {"Edit bible", "Delete bible"})
    EXPECT_NE(ReferenceListTab::cardButton(f.tab().cards()[0], QString::fromLatin1(tip)), nullptr);
}

TEST(VisualReferencesPanel, AFailedLoadSaysSoAndALoadedListStaysWhileItReloads) {
  {
    Fixture f;
    f.books.failMethod(QStringLiteral("listStyleBibles"));
    VisualReferencesPanel& panel = f.open();
    panel.choose(1);
    ASSERT_TRUE(pumpUntil([&] { return f.tab().errorLabel()->isVisible(); }));
    EXPECT_TRUE(f.tab().errorLabel()->text().startsWith(QStringLiteral("Error loading style bibles: ")));
  }
  Fixture f;
  f.setSheets({characterSheet(1, QStringLiteral("Pip"))});
  f.books.failMethod(QStringLiteral("listCharacterSheets"));
  f.open();
  ASSERT_TRUE(pumpUntil([&] { return f.tab().errorLabel()->isVisible(); }));
  EXPECT_TRUE(f.tab().errorLabel()->text().startsWith(QStringLiteral("Error loading sheets: ")));
  f.c().ref().invalidate(characterSheetsProvider(kProjectId));
  ASSERT_TRUE(pumpUntil([&] { return f.tab().cards().size() == 1; }));
  // A reload keeps the list on screen: the ring is for the first load only.
  f.c().ref().invalidate(characterSheetsProvider(kProjectId));
  EXPECT_TRUE(f.c().read(characterSheetsProvider(kProjectId)).isLoading());
  EXPECT_FALSE(f.tab().ring()->isVisible());
  EXPECT_EQ(f.tab().cards().size(), 1u);
}

TEST(VisualReferencesPanel, DeletingAsksWithTheNameInQuotesAndAFailureIsReported) {
  Fixture f;
  f.setSheets({characterSheet(1, QStringLiteral("Pip")), characterSheet(2, QStringLiteral("Marrow"))});
  f.open();
  ASSERT_TRUE(pumpUntil([&] { return f.tab().cards().size() == 2; }));
  auto ask = [&] {
    ReferenceListTab::cardButton(f.tab().cards()[0], QStringLiteral("Delete sheet"))->click();
    return f.waitForDialog<ConfirmDeleteDialog>();
  };
  ConfirmDeleteDialog* question = ask();
  ASSERT_NE(question, nullptr);
  EXPECT_TRUE(question->findChildren<QLabel*>().size() > 0);
  QStringList texts;
  for (QLabel* label : question->findChildren<QLabel*>()) texts << label->text();
  EXPECT_TRUE(texts.contains(QStringLiteral("Delete character sheet")));
  EXPECT_TRUE(texts.contains(QStringLiteral("Delete \"Pip\" and its visual traits?")));
  question->cancelButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return f.top() == nullptr; }));
  ASSERT_TRUE(callsAnswered(f.client));
  EXPECT_TRUE(f.illustrationCalls("deleteCharacterSheet").isEmpty());

  f.books.failMethod(QStringLiteral("deleteCharacterSheet"));
  ask()->confirmButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return f.snack().startsWith(QStringLiteral("Error deleting character sheet: ")); }));
  EXPECT_EQ(f.tab().cards().size(), 2u);

  ask()->confirmButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return f.tab().cards().size() == 1; }));
  EXPECT_EQ(ReferenceListTab::cardLines(f.tab().cards()[0]).front(), QStringLiteral("Marrow"));
}

TEST(VisualReferenceEditors, ListFieldsTravelAsJsonArraysAndComeBackJoined) {
  using reference_lists::joinJson;
  using reference_lists::toJson;
  struct Case {
    QString typed;
    std::optional<QString> stored;
  };
  for (const Case& c : {Case{QStringLiteral(" #7FB6C4 ,, #F4E9CD\n"), QStringLiteral("[\"#7FB6C4\",\"#F4E9CD\"]")},
                        Case{QStringLiteral(""), std::nullopt}, Case{QStringLiteral(" , \n"), std::nullopt},
                        Case{QStringLiteral("wears a scarf\nhums, often"), QStringLiteral("[\"wears a scarf\",\"hums\",\"often\"]")}}) {
    SCOPED_TRACE(c.typed.toStdString());
    EXPECT_EQ(toJson(c.typed), c.stored);
  }
  EXPECT_EQ(joinJson(QStringLiteral("[\"#7FB6C4\",\"#F4E9CD\"]")), QStringLiteral("#7FB6C4, #F4E9CD"));
  EXPECT_EQ(joinJson(std::nullopt), QString());
  EXPECT_EQ(joinJson(QStringLiteral("")), QString());
  EXPECT_EQ(joinJson(QStringLiteral("teal, sand")), QStringLiteral("teal, sand"));
  EXPECT_EQ(joinJson(QStringLiteral("{\"a\":1}")), QStringLiteral("{\"a\":1}"));
}

TEST(VisualReferenceEditors, ANewSheetSendsItsFilledTraitsUnderItsOwnIdAndABlankNameSendsNothing) {
  Fixture f;
  f.open();
  ASSERT_TRUE(pumpUntil([&] { return f.loaded(); }));
  QTest::mouseClick(f.tab().addTile(), Qt::LeftButton);
  auto* editor = f.waitForDialog<CharacterSheetEditorDialog>();
  ASSERT_NE(editor, nullptr);
  ASSERT_EQ(editor->traits().size(), 1u);
  EXPECT_FALSE(editor->traits()[0].remove->isEnabled()) << "the only row stays";
  editor->saveButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return f.snack() == QStringLiteral("Save failed: Please enter a name."); }));
  EXPECT_TRUE(f.illustrationCalls("saveCharacterSheet").isEmpty());
  EXPECT_TRUE(editor->saveButton()->isEnabled());

  editor->line(QStringLiteral("Name"))->setText(QStringLiteral("  Thistle "));
  editor->text(QStringLiteral("Notes"))->setPlainText(QStringLiteral("   "));
  editor->addTraitButton()->click();
  editor->addTraitButton()->click();
  ASSERT_EQ(editor->traits().size(), 3u);
  EXPECT_TRUE(editor->traits()[0].remove->isEnabled());
  editor->traits()[1].kind->setText(QStringLiteral(" Hair "));
  editor->traits()[1].value->setText(QStringLiteral(" auburn curls "));
  editor->traits()[2].kind->setText(QStringLiteral("Eyes"));  // no description: dropped
  editor->line(QStringLiteral("Palette colors (comma separated hex)"))->setText(QStringLiteral("#7FB6C4, #F4E9CD"));
  // A refused save holds both buttons while it runs, then lets the author try again with the input kept.
  auto slowRefusal = qvtest::FakeServer::Reply::statusOnly(500, "{\"message\":\"busy\"}");
  slowRefusal.delayMs = 150;
  f.server.expect(QStringLiteral("illustration"), QStringLiteral("saveCharacterSheet"), slowRefusal);
  editor->saveButton()->click();
  EXPECT_EQ(editor->saveButton()->text(), QStringLiteral("Saving…"));
  EXPECT_FALSE(editor->saveButton()->isEnabled());
  EXPECT_FALSE(editor->cancelButton()->isEnabled());
  ASSERT_TRUE(pumpUntil([&] { return f.snack().startsWith(QStringLiteral("Save failed: ")) && editor->saveButton()->isEnabled(); }));
  EXPECT_EQ(editor->line(QStringLiteral("Name"))->text(), QStringLiteral("  Thistle "));
  editor->saveButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return f.snack() == QStringLiteral("Character sheet saved."); }));
  const Json sent = f.lastBody("saveCharacterSheet");
  EXPECT_EQ(sent.at("sheet").at("name"), "Thistle");
  EXPECT_TRUE(!sent.at("sheet").contains("notes") || sent.at("sheet").at("notes").is_null());
  EXPECT_EQ(sent.at("sheet").at("paletteColors"), "[\"#7FB6C4\",\"#F4E9CD\"]");
  ASSERT_EQ(sent.at("traits").size(), 1u);
  EXPECT_EQ(sent.at("traits")[0].at("characterSheetId"), sent.at("sheet").at("id"));
  EXPECT_EQ(sent.at("traits")[0].at("kind"), "Hair");
  EXPECT_EQ(sent.at("traits")[0].at("value"), "auburn curls");
  ASSERT_TRUE(pumpUntil([&] { return f.tab().cards().size() == 1; }));
}

TEST(VisualReferenceEditors, AnEditKeepsTraitIdsTheirTimesAndTheReferencesSetElsewhere) {
  Fixture f;
  CharacterSheet sheet = characterSheet(1, QStringLiteral("Pip"), QStringLiteral("small"));
  sheet.traits = std::vector<VisualTrait>{visualTrait(sheet.id, 1, QStringLiteral("Fur"), QStringLiteral("grey"))};
  sheet.referenceAssetIds = QStringLiteral("[\"a5a5a5a5-0000-4000-8000-000000000001\"]");
  sheet.paletteColors = QStringLiteral("teal, sand");
  f.setSheets({sheet});
  StyleBible bible = styleBible(1, QStringLiteral("Woodcut"), QStringLiteral("carved"), QStringLiteral("stormy"));
  bible.referenceAssetIds = QStringLiteral("[\"a5a5a5a5-0000-4000-8000-000000000002\"]");
  f.setBibles({bible});
  VisualReferencesPanel& panel = f.open();
  ASSERT_TRUE(pumpUntil([&] { return f.tab().cards().size() == 1; }));
  ReferenceListTab::cardButton(f.tab().cards()[0], QStringLiteral("Edit sheet"))->click();
  auto* editor = f.waitForDialog<CharacterSheetEditorDialog>();
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->line(QStringLiteral("Palette colors (comma separated hex)"))->text(), QStringLiteral("teal, sand"));
  editor->addTrait();
  editor->traits()[1].value->setText(QStringLiteral("a patched coat"));
  editor->saveButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return f.snack() == QStringLiteral("Character sheet saved."); }));
  const Json sent = f.lastBody("saveCharacterSheet");
  EXPECT_EQ(sent.at("sheet").at("id"), sheet.id.toString().toStdString());
  EXPECT_EQ(sent.at("sheet").at("referenceAssetIds"), sheet.referenceAssetIds->toStdString());
  EXPECT_EQ(sent.at("sheet").at("paletteColors"), "[\"teal\",\"sand\"]");
  ASSERT_EQ(sent.at("traits").size(), 2u);
  EXPECT_EQ(sent.at("traits")[0].at("id"), sheet.traits->at(0).id.toString().toStdString());
  EXPECT_EQ(sent.at("traits")[0].at("key"), "key-1");
  EXPECT_EQ(fromJson<VisualTrait>(sent.at("traits")[0]).createdAt, kReferenceMade);
  EXPECT_NE(sent.at("traits")[1].at("id"), sent.at("traits")[0].at("id"));

  // Cancel saves nothing and says nothing.
  SnackBarHost::hideCurrent(&f.window);
  panel.choose(1);
  ASSERT_TRUE(pumpUntil([&] { return f.tab().cards().size() == 1; }));
  ReferenceListTab::cardButton(f.tab().cards()[0], QStringLiteral("Edit bible"))->click();
  auto* bibleEditor = f.waitForDialog<StyleBibleEditorDialog>();
  ASSERT_NE(bibleEditor, nullptr);
  bibleEditor->cancelButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return f.top() == nullptr; }));
  ASSERT_TRUE(callsAnswered(f.client));
  EXPECT_EQ(f.snack(), QString());
  EXPECT_TRUE(f.illustrationCalls("saveStyleBible").isEmpty());

  ReferenceListTab::cardButton(f.tab().cards()[0], QStringLiteral("Edit bible"))->click();
  bibleEditor = f.waitForDialog<StyleBibleEditorDialog>();
  ASSERT_NE(bibleEditor, nullptr);
  bibleEditor->line(QStringLiteral("Mood"))->setText(QStringLiteral("  "));
  bibleEditor->line(QStringLiteral("Art style"))->setText(QStringLiteral(" linocut "));
  bibleEditor->saveButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return f.snack() == QStringLiteral("Style bible saved."); }));
  const Json bibleSent = f.lastBody("saveStyleBible").at("bible");
  EXPECT_EQ(bibleSent.at("artStyle"), "linocut");
  EXPECT_TRUE(!bibleSent.contains("mood") || bibleSent.at("mood").is_null());
  EXPECT_EQ(bibleSent.at("referenceAssetIds"), bible.referenceAssetIds->toStdString());
  ASSERT_TRUE(pumpUntil([&] { return ReferenceListTab::cardLines(f.tab().cards()[0]).value(1) == QStringLiteral("linocut"); }));
}

}  // namespace
}  // namespace qv::test::visual_references
