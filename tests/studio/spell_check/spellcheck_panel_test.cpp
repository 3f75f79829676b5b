// The Spellcheck writing panel beside a chapter editor whose scenes are checked against a small word
// list.

#include "platform/richtext/document_text.h"
#include "platform/richtext/rich_text_editor.h"
#include "studio/manuscript/document_editor_state.h"
#include "studio/manuscript/manuscript_editor_seams.h"
#include "studio/manuscript/spellcheck_panel.h"
#include "studio/providers/spell_underlines_notifier.h"
#include "studio/services/spell_check_providers.h"
#include "studio/spell_check/spell_check_seams.h"
#include "tests/studio/manuscript/editor/editor_fixture.h"
#include "tests/studio/spell_check/word_list_fixture.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace qv::test {
namespace {

using namespace std::chrono_literals;
using qvtest::pumpUntil;

// Runs the panel beside a real chapter editor and works it as an author would, by focusing scenes
// and clicking cards. Focusing a scene points the panel at that scene's checker; after the 600 ms
// pause the issues become cards, and a click on a card edits the scene or teaches the word list,
// which leads to another check. show() has to come first, since it sets the editor and panel
// pointers, and listed() before card(), since cards exist only after a check.
struct SpellPanelFixture : EditorFixture {
  WordListFixture words;
  DocumentEditor* editor = nullptr;
  std::unique_ptr<QWidget> window;
  SpellcheckPanel* panel = nullptr;

  SpellPanelFixture() {
    // "twoo" and "zqxv" are missing from this list, which gives the first scene two errors. "four"
    // and "five" are there so that the second scene has none.
    const QString list = words.write({"one", "two", "three", "four", "five", "lantern"});
    extraOverrides.push_back(manuscriptEditorSeamsProvider.overrideWith([](state::Ref&) {
      ManuscriptEditorSeams seams;
      seams.makeSpellChecker = &makeSceneSpellChecker;
      seams.spellUnderlinesEnabled = &spellUnderlinesSwitch;
      // Only the two spell-check seams are set here; the rest are filled with their defaults.
      return std::make_shared<const ManuscriptEditorSeams>(withSeamDefaults(std::move(seams)));
    }));
    extraOverrides.push_back(dictionarySpellCheckerProvider.overrideWith(
        [this, list](state::Ref&) { return std::make_shared<DictionarySpellChecker>(list, &prefs); }));
    tree.editElsewhere(kSceneId.toString(), storedText(QStringLiteral("One twoo three zqxv")));
    // Comes last, so that the overrides and the scene text are in place when the fixture starts
    // again.
    restart();
  }
  void show() {
    editor = &openChapter();
    window = std::make_unique<QWidget>();
    // The window is the panel's parent and deletes it, so `panel` is a plain pointer. The chapter
    // has to be open already because the panel is given its state.
    panel = new SpellcheckPanel(ref(), std::make_shared<DirectEditorRef>(&editor->state()), window.get());
    panel->resize(320, 600);
    window->show();
  }
  // The text ends with the document's closing line break, so expected strings need a \n.
  QString text() { return plainText(editor->state().controllerFor(kSceneId)->delta()); }
  // The cards once the scene's first check has run.
  bool listed(std::size_t n) {
    // Gets past the checker's pause. The cards are then waited for by pumping events, and count
    // only when no message stands in their place.
    clock.advance(600ms);
    return pumpUntil([&] { return panel->cards().size() == n && panel->bodyMessage().isEmpty(); });
  }
  SpellErrorCard* card(const QString& word) {
    for (SpellErrorCard* c : panel->cards())
      if (c->word() == word) return c;
    // Null lets a wait condition poll until the card appears.
    return nullptr;
  }
};

TEST(SpellcheckPanel, FollowsTheFocusedSceneAndFixesWithASuggestion) {
  SpellPanelFixture f;
  f.show();
  ASSERT_TRUE(pumpUntil([&] { return f.panel->bodyMessage() == "Open a scene to check spelling."; }));

  f.editor->state().onSceneFocused(kSceneId);  // the list fills without reopening the panel
  ASSERT_TRUE(f.listed(2));
  SpellErrorCard* twoo = f.card("twoo");
  ASSERT_NE(twoo, nullptr);
  // Suggestions reach a card later than the card itself, so they are waited for separately.
  ASSERT_TRUE(pumpUntil([&] { return twoo->suggestions().contains("two"); }));
  SpellErrorCard* none = f.card("zqxv");
  ASSERT_NE(none, nullptr);
  EXPECT_TRUE(pumpUntil([&] { return none->showsNoSuggestions(); }));

  // Replaces "twoo" at 4 to 8 with "two". The next check leaves "zqxv" as the one remaining card.
  twoo->chip("two")->click();
  EXPECT_EQ(f.text(), "One two three zqxv\n");
  ASSERT_TRUE(f.listed(1));
  EXPECT_EQ(f.panel->cards()[0]->word(), "zqxv");

  f.editor->state().onSceneFocused(kSecondSceneId);  // "Four five" is spelt right
  f.clock.advance(600ms);
  EXPECT_TRUE(pumpUntil([&] { return f.panel->bodyMessage() == "No spelling errors found."; }));
}

TEST(SpellcheckPanel, AFixFromAStaleCheckChangesNothing) {
  SpellPanelFixture f;
  f.show();
  f.editor->state().onSceneFocused(kSceneId);
  ASSERT_TRUE(f.listed(2));
  SpellErrorCard* twoo = f.card("twoo");
  ASSERT_TRUE(pumpUntil([&] { return twoo->chip("two") != nullptr; }));

  // The author types before the next check: the card's range now holds other text.
  RichTextEditor* controller = f.editor->state().controllerFor(kSceneId);
  // Six characters go in ahead of the word, and the clock is not advanced, so no new check has
  // run. The card still holds the range 4 to 8, which now covers ", On", while "twoo" starts at
  // 10.
  controller->compose(Delta().insert("Well, "), ChangeSource::User);
  twoo->chip("two")->click();
  EXPECT_EQ(f.text(), "Well, One twoo three zqxv\n");
  // The refused fix checks again at once; the card follows the word to its new place.
  ASSERT_TRUE(pumpUntil([&] { return f.card("twoo") && f.card("twoo")->issue().start == 10; }));
}

TEST(SpellcheckPanel, LearnAndIgnoreRefreshTheListAtOnce) {
  for (bool learn : {true, false}) {
    // A new fixture for each pass, so a word learned in the first is not already known in the
    // second.
    SpellPanelFixture f;
    f.show();
    f.editor->state().onSceneFocused(kSceneId);
    ASSERT_TRUE(f.listed(2));
    QPushButton* button = learn ? f.card("zqxv")->learnButton() : f.card("zqxv")->ignoreButton();
    button->click();
    // No clock advance: the forced check replaces the list.
    ASSERT_TRUE(pumpUntil([&] { return f.panel->cards().size() == 1; })) << learn;
    EXPECT_EQ(f.panel->cards()[0]->word(), "twoo");
  }
}

TEST(SpellcheckPanel, TheUnderlineSwitchLeavesTheListAlone) {
  SpellPanelFixture f;
  f.show();
  f.editor->state().onSceneFocused(kSceneId);
  ASSERT_TRUE(f.listed(2));
  ASSERT_TRUE(f.panel->underlinesBox()->isChecked());
  f.panel->underlinesBox()->click();
  EXPECT_FALSE(f.c().read(spellUnderlinesProvider));
  EXPECT_FALSE(f.panel->underlinesBox()->isChecked());
  // A stored false differs from an empty optional, so this proves that the choice was written.
  EXPECT_EQ(f.prefs.getBool(QString::fromLatin1(SpellUnderlinesNotifier::kKey)), std::optional<bool>(false));
  EXPECT_TRUE(f.editor->state().controllerFor(kSceneId)->spellingRanges().empty());
  // Gives a queued refresh the chance to run before the cards are counted again.
  flushEvents();
  EXPECT_EQ(f.panel->cards().size(), 2u);
  // Clicks the row instead of the box, which has to turn the switch back on.
  QTest::mouseClick(f.panel->underlinesRow(), Qt::LeftButton, {}, QPoint(200, 5));
  EXPECT_TRUE(f.c().read(spellUnderlinesProvider));
}

}  // namespace
}  // namespace qv::test
