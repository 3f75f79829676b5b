// The per-field checker on an offscreen rich-text editor with a fake clock, the spell-checked field,
// the author's underline switch and the manuscript editor's checker seam.

#include "platform/async/fake_clock.h"
#include "platform/json/json.h"
#include "platform/prefs/memory_preferences.h"
#include "platform/richtext/delta_json.h"
#include "platform/richtext/document_text.h"
#include "platform/richtext/rich_text_editor.h"
#include "platform/state/clock_provider.h"
#include "platform/state/container.h"
#include "studio/providers/preferences_provider.h"
#include "studio/providers/spell_underlines_notifier.h"
#include "studio/services/dictionary_spell_checker.h"
#include "studio/services/spell_check_providers.h"
#include "studio/services/spell_check_service.h"
#include "studio/spell_check/quill_spell_checker.h"
#include "studio/spell_check/spell_check_seams.h"
#include "studio/spell_check/spell_checked_quill_editor.h"
#include "studio/writing_panels/writing_tool_sources.h"
#include "tests/studio/spell_check/fake_native_backend.h"
#include "tests/studio/spell_check/word_list_fixture.h"
#include "tests/support/await_task.h"

#include <QSignalSpy>
#include <QTextCharFormat>

#include <gtest/gtest.h>

namespace qv::test {
namespace {

using namespace std::chrono_literals;
using Fails = FakeNativeBackend::Fails;

// Drives spell checkers by editing a rich-text editor and moving a fake clock, then reads back the
// issues, the drawn ranges and the texts the fake host received. A text change hides the
// underlines and starts a 600 ms pause; once the clock has passed it, the service asks the host,
// and the answer becomes the issue list and the drawn ranges. A forced recheck skips the pause. A
// test that wants a held or failing host sets that before the check starts. Some later tests add a
// container, to follow the underline switch from its provider to the checkers.
Delta doc(const char* stored) { return parseQuillDocument(QString::fromUtf8(stored)); }
// Compares a document in its stored JSON form, so a test sees the formatting of each run and not
// just the text.
std::string stored(const Delta& d) { return writeQuillDocument(d).toStdString(); }

// The host fake answers at once (unless held) and reports the words in `misspelt`.
struct CheckerFixture {
  FakeClock clock;
  WordListFixture words;
  std::shared_ptr<FakeNativeBackend> native = std::make_shared<FakeNativeBackend>();
  // Built from `words` and `native`, so it has to be declared after both. Tests keep `native` as
  // well, to change the host's behaviour while the service is using it.
  std::shared_ptr<SpellCheckService> service =
      std::make_shared<SpellCheckService>(words.checker(sampleWords()), native);
  RichTextEditor editor;

  // In a raw string the \n stays a backslash and an n, which the JSON parser turns into the line
  // break that ends the document.
  explicit CheckerFixture(const char* text = R"([{"insert":"teh quick fox\n"}])") {
    native->misspelt = {QStringLiteral("teh"), QStringLiteral("fox"), QStringLiteral("foxx")};
    editor.load(doc(text));
    editor.show();
  }
  // Edits with the source User, as typing would; `at` counts characters from the start of the
  // document.
  void type(int at, const QString& text) { editor.compose(Delta().retain(at).insert(text), ChangeSource::User); }
  // Counts the texts handed to the host, so a test can tell a new check from an old result still
  // standing.
  int checks() const { return int(native->checkedTexts.size()); }
};

// Gives a braced list a type, which EXPECT_EQ cannot deduce, and its parentheses keep the commas
// from splitting the macro's arguments.
std::vector<TextRange> ranges(std::initializer_list<TextRange> r) { return r; }

TEST(QuillSpellChecker, ChecksOnlyAfterAPauseAndHidesUnderlinesWhileTheTextChanges) {
  CheckerFixture f;
  // Declared after the fixture so that it is destroyed first, while the editor and clock it refers
  // to still exist.
  QuillSpellChecker checker(f.editor, f.service, f.clock);
  QSignalSpy changed(&checker, &SceneSpellChecker::changed);
  f.clock.advance(599ms);
  EXPECT_EQ(f.checks(), 0);
  f.clock.advance(1ms);
  ASSERT_EQ(f.checks(), 1);
  // In "teh quick fox" the first word starts at 0 and "fox" at 10, each three characters long.
  EXPECT_EQ(checker.issues(), (std::vector<SpellingIssue>{{0, 3}, {10, 3}}));
  EXPECT_EQ(f.editor.spellingRanges(), ranges({{0, 3}, {10, 3}}));
  EXPECT_EQ(changed.count(), 1);

  f.type(13, QStringLiteral("x"));  // "foxx"
  EXPECT_TRUE(checker.isPending());
  EXPECT_TRUE(f.editor.spellingRanges().empty()) << "gone with the first keystroke";
  EXPECT_EQ(changed.count(), 2);
  f.clock.advance(400ms);
  // The second keystroke comes 400 ms into the pause. After 599 ms more, 999 ms have gone by since
  // the first one, so a pause that was not restarted would already have led to a check.
  f.type(14, QStringLiteral(" "));
  EXPECT_EQ(changed.count(), 2) << "already pending";
  f.clock.advance(599ms);
  EXPECT_EQ(f.checks(), 1) << "each keystroke restarts the pause";
  f.clock.advance(1ms);
  ASSERT_EQ(f.checks(), 2);
  EXPECT_FALSE(checker.isPending());
  EXPECT_EQ(f.editor.spellingRanges(), ranges({{0, 3}, {10, 4}}));
  EXPECT_EQ(checker.wordFor({10, 4}), QStringLiteral("foxx"));
  // A range from 10 to 50 runs past the end of the 16-character text, so there is no word to
  // return.
  EXPECT_EQ(checker.wordFor({10, 40}), std::nullopt);
}

TEST(QuillSpellChecker, CaretMovesAndFormattingNeitherCheckNorHideUnderlines) {
  CheckerFixture f;
  QuillSpellChecker checker(f.editor, f.service, f.clock);
  f.clock.advance(600ms);
  f.editor.setSelection({2, 2});
  f.editor.setSelection({0, 3});
  f.editor.formatSelection("bold", Json(true));
  // Several times the 600 ms pause, so a check started by the selection or the bold change would
  // have shown up in the count.
  f.clock.advance(5s);
  EXPECT_EQ(f.checks(), 1);
  EXPECT_FALSE(checker.isPending());
  EXPECT_EQ(f.editor.spellingRanges(), ranges({{0, 3}, {10, 3}}));
}

TEST(QuillSpellChecker, AMisspellingAcrossRunsIsOneWavyRedUnderlineInPlaceOfAStrikeThrough) {
  CheckerFixture f(R"([{"insert":"te","attributes":{"bold":true}},{"insert":"h","attributes":{"strike":true}},{"insert":" quick\n"}])");
  QuillSpellChecker checker(f.editor, f.service, f.clock);
  f.clock.advance(600ms);
  EXPECT_EQ(f.editor.spellingRanges(), ranges({{0, 3}}));
  // Held in a local because `look` refers to an element of this list.
  const auto selections = f.editor.extraSelections();
  ASSERT_EQ(selections.size(), 1);
  const QTextCharFormat& look = selections[0].format;
  EXPECT_EQ(selections[0].cursor.selectionStart(), 0);
  EXPECT_EQ(selections[0].cursor.selectionEnd(), 3);
  EXPECT_EQ(look.underlineStyle(), QTextCharFormat::WaveUnderline);
  EXPECT_EQ(look.underlineColor().rgba(), 0xFFD32F2Fu);
  // fontStrikeOut() is also false when the property was never set, so the next expectation alone
  // could not tell an overlay that clears the strike-through from one that leaves it as it is.
  ASSERT_TRUE(look.hasProperty(QTextFormat::FontStrikeOut)) << "the overlay must switch the strike-through off";
  EXPECT_FALSE(look.fontStrikeOut());
}

TEST(QuillSpellChecker, UnderlinesOffDrawsNothingWhileIssuesStayCurrent) {
  CheckerFixture f;
  QuillSpellChecker checker(f.editor, f.service, f.clock);
  QSignalSpy changed(&checker, &SceneSpellChecker::changed);
  checker.setUnderlinesEnabled(false);
  // The switch is announced by itself, before any check has run.
  EXPECT_EQ(changed.count(), 1);
  f.clock.advance(600ms);
  EXPECT_EQ(checker.issues().size(), 2u);
  EXPECT_TRUE(f.editor.spellingRanges().empty());
  // The text becomes "teh teh quick fox", with three misspellings. The later count of 3 therefore
  // proves that checking went on with the underlines off.
  f.type(0, QStringLiteral("teh "));
  f.clock.advance(600ms);
  EXPECT_EQ(checker.issues().size(), 3u);
  EXPECT_TRUE(f.editor.spellingRanges().empty());
  // No time passes before the next expectation: switching on draws the issues already known,
  // without another check.
  checker.setUnderlinesEnabled(true);
  EXPECT_EQ(f.editor.spellingRanges().size(), 3u);
}

TEST(QuillSpellChecker, AResultForATextThatMovedOnIsDropped) {
  CheckerFixture f;
  QuillSpellChecker checker(f.editor, f.service, f.clock);
  // Set before the pause ends, so that the first check reaches the host and stays unanswered while
  // the text is edited.
  f.native->hold = true;
  f.clock.advance(600ms);
  ASSERT_EQ(f.native->heldChecks(), 1);
  f.type(0, QStringLiteral("A "));
  f.native->release();  // the result for "teh quick fox", whose offsets no longer fit
  EXPECT_TRUE(checker.issues().empty());
  EXPECT_TRUE(checker.isPending());
  EXPECT_TRUE(f.editor.spellingRanges().empty());
  // From here on the host answers at once again, so the check for the new text can complete within
  // the clock advance.
  f.native->hold = false;
  f.clock.advance(600ms);
  EXPECT_FALSE(checker.isPending());
  // The two inserted characters move the words from 0 and 10 to 2 and 12.
  EXPECT_EQ(checker.issues(), (std::vector<SpellingIssue>{{2, 3}, {12, 3}}));
}

TEST(QuillSpellChecker, ACheckThatFailsKeepsIssuesOnlyWhereTheyStillFit) {
  CheckerFixture f;
  QuillSpellChecker checker(f.editor, f.service, f.clock);
  f.clock.advance(600ms);
  f.native->callsFail = Fails::otherError;
  // Runs at once, without the pause. The check fails, but the text is still the one the two issues
  // were found in, so their ranges remain valid.
  checker.forceRecheck();
  EXPECT_EQ(checker.issues().size(), 2u) << "same text: the last issues stand";
  EXPECT_FALSE(checker.isPending());
  f.type(0, QStringLiteral("A "));
  // This check fails too, now after an edit. "teh" has moved from 0 to 2, so keeping the old {0,
  // 3} would mark "A t".
  f.clock.advance(600ms);
  EXPECT_FALSE(checker.isPending());
  EXPECT_TRUE(checker.issues().empty()) << "they would sit two characters off";
  EXPECT_TRUE(f.editor.spellingRanges().empty());
}

TEST(QuillSpellChecker, ACorrectionReplacesOnlyTheWordThatWasListed) {
  CheckerFixture f(R"([{"insert":"teh quick "},{"insert":"fox","attributes":{"bold":true}},{"insert":"\n"}])");
  QuillSpellChecker checker(f.editor, f.service, f.clock);
  f.clock.advance(600ms);
  // "teh quick " is ten characters long, so the bold run starts at 10.
  const SpellingIssue fox{10, 3};
  ASSERT_EQ(checker.issues().back(), fox);

  // The third argument is the word the caller believes it is replacing. It does not match the
  // "fox" found in the range, so the call returns false and the text stays.
  EXPECT_FALSE(checker.applyCorrection(fox, QStringLiteral("box"), QStringLiteral("fix"))) << "the panel showed another word";
  EXPECT_TRUE(checker.applyCorrection(fox, QStringLiteral("box")));
  // The replacement takes over the bold of the word it replaces, and the neighbouring runs keep
  // their own formatting.
  EXPECT_EQ(stored(f.editor.delta()), R"([{"insert":"teh quick "},{"insert":"box","attributes":{"bold":true}},{"insert":"\n"}])");
  EXPECT_TRUE(f.editor.canUndo()) << "an ordinary edit";
  EXPECT_TRUE(checker.isPending());

  // The text moves before the next check: the old range would cut into other words.
  f.clock.advance(600ms);
  // A copy, so it keeps the range {0, 3} after the checker has replaced its list.
  const SpellingIssue teh = checker.issues().front();
  f.type(0, QStringLiteral("Oh "));
  const int before = f.checks();
  // The range {0, 3} now holds "Oh ", not "teh". The correction is refused, and the refusal itself
  // starts a check, which is why the count rises without a clock advance.
  EXPECT_FALSE(checker.applyCorrection(teh, QStringLiteral("the")));
  EXPECT_EQ(plainText(f.editor.delta()), QStringLiteral("Oh teh quick box\n"));
  EXPECT_EQ(f.checks(), before + 1) << "checked again at once";
  EXPECT_EQ(checker.issues(), (std::vector<SpellingIssue>{{3, 3}}));
}

TEST(QuillSpellChecker, DisposingLeavesTheEditorAloneAndIgnoresLateResults) {
  CheckerFixture f;
  auto checker = std::make_unique<QuillSpellChecker>(f.editor, f.service, f.clock);
  f.clock.advance(600ms);
  f.native->hold = true;
  // Leaves a check waiting at the host, so that its answer arrives after dispose().
  checker->forceRecheck();
  checker->dispose();
  f.native->release();
  f.type(0, QStringLiteral("A "));
  f.clock.advance(5s);
  // One check after the pause and one forced. The edit made after dispose() adds none, and no
  // timer is left behind on the clock.
  EXPECT_EQ(f.checks(), 2);
  EXPECT_FALSE(checker->isPending());
  EXPECT_EQ(f.clock.pendingTimers(), 0);
}

// A long text is checked a few lines per step, the window's events handled between steps. Whatever
// happens between two steps, the issues drawn at the end are those of one check of the whole text.
TEST(QuillSpellChecker, AStepwiseCheckFindsWhatOneWholeCheckFinds) {
  QString lines;
  // Four lines hold two misspellings, four hold one and four are blank, which makes 12 issues in
  // 12 lines. The doubled backslash leaves \n as a JSON escape.
  for (int i = 0; i < 12; ++i)
    lines += i % 3 == 0 ? QStringLiteral("teh quick fox\\n") : i % 3 == 1 ? QStringLiteral("a foxx ran\\n") : QStringLiteral("\\n");
  // Every row's fixture reads this buffer through constData(), so it has to outlive the loop.
  const QByteArray text = (QStringLiteral(R"([{"insert":")") + lines + QStringLiteral(R"("}])")).toUtf8();
  struct Row {
    const char* name;
    // Applied after the first step; none: the check runs through.
    std::function<void(CheckerFixture&)> between;
  };
  const std::vector<Row> rows{
      {"nothing changes between steps", nullptr},
      {"a word typed at the top moves every later issue",
       [](CheckerFixture& f) { f.type(0, QStringLiteral("teh ")); }},
      {"a line removed where the check already was",
       [](CheckerFixture& f) { f.editor.compose(Delta().remove(14), ChangeSource::User); }},
      {"formatting only", [](CheckerFixture& f) {
         // Characters 4 to 9 are "quick" in the first line. The text stays the same, so no issue
         // may move.
         f.editor.compose(Delta().retain(4).retain(5, Attributes(Json{{"bold", true}})), ChangeSource::User);
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    CheckerFixture f(text.constData());
    QuillSpellChecker checker(f.editor, f.service, f.clock);
    checker.setStepCharacters(1);  // a line per step
    f.clock.advance(600ms);
    ASSERT_EQ(f.checks(), 1);
    // Issues are published when the whole text has been covered, not step by step; otherwise a
    // half-finished list would show here.
    ASSERT_TRUE(checker.issues().empty()) << "the first step is not the whole check";
    if (row.between) row.between(f);
    // A text change starts a new pause, which ends only when the fake clock moves. The remaining
    // steps need no clock and run while events are pumped.
    if (checker.isPending()) f.clock.advance(600ms);
    ASSERT_TRUE(pumpUntil([&] { return !checker.isPending() && !checker.issues().empty(); }));
    EXPECT_GT(f.checks(), 8) << "line by line";

    // A second checker with the default step size gets through this short text in one go, which
    // the assertion after the forced check confirms. Its result is the yardstick for the stepwise
    // one.
    QuillSpellChecker whole(f.editor, f.service, f.clock);
    whole.forceRecheck();
    ASSERT_FALSE(whole.isPending());
    EXPECT_EQ(checker.issues(), whole.issues());
    // Removing the first line takes away two of the 12 issues, so 10 is the lowest count among the
    // rows. It rules out two equal but incomplete lists.
    EXPECT_GE(checker.issues().size(), 10u);
    std::vector<TextRange> drawn;
    for (const SpellingIssue& issue : whole.issues()) drawn.push_back({issue.start, issue.length});
    EXPECT_EQ(f.editor.spellingRanges(), drawn);
  }
}

TEST(QuillSpellChecker, AnEmptyDocumentHasNoIssues) {
  // A single line break is the least a Quill document contains, so this is what an empty field
  // holds.
  CheckerFixture f(R"([{"insert":"\n"}])");
  QuillSpellChecker checker(f.editor, f.service, f.clock);
  f.clock.advance(600ms);
  EXPECT_TRUE(checker.issues().empty());
  EXPECT_FALSE(checker.isPending());
}

// A container with the fake clock, a memory store and the service above.
struct FieldFixture : CheckerFixture {
  MemoryPreferences prefs;
  // Declared after `prefs`, so it is destroyed before the store that its overrides point to.
  std::unique_ptr<state::Container> container;
  FieldFixture() {
    // Stored before the container exists, so the switch is already off when a provider first reads
    // it.
    prefs.setBool(QString::fromLatin1(SpellUnderlinesNotifier::kKey), false);
    container = std::make_unique<state::Container>(std::vector<state::Override>{
        clockProvider.overrideWithValue(&clock), preferencesProvider.overrideWithValue(&prefs),
        spellCheckServiceProvider.overrideWithValue(service)});
  }
  state::Ref& ref() { return container->ref(); }
};

TEST(SpellCheckedQuillEditor, WithoutAGivenCheckerMakesItsOwnOnFirstShowAndUnderlinesRegardlessOfTheSwitch) {
  FieldFixture f;
  ASSERT_FALSE(f.ref().read(spellUnderlinesProvider));
  SpellCheckedQuillEditor field(f.ref());
  field.load(doc(R"([{"insert":"teh note\n"}])"));
  EXPECT_EQ(field.spellChecker(), nullptr);
  // The checker is made here, after the text was loaded, and still checks that text once the pause
  // is over.
  field.show();
  ASSERT_NE(field.spellChecker(), nullptr);
  f.clock.advance(600ms);
  EXPECT_EQ(field.spellingRanges(), ranges({{0, 3}}));
}

TEST(SpellCheckedQuillEditor, AGivenCheckerIsUsedAndOutlivesTheField) {
  FieldFixture f;
  auto field = std::make_unique<SpellCheckedQuillEditor>(f.ref());
  auto given = std::make_unique<QuillSpellChecker>(*field, f.service, f.clock);
  given->setUnderlinesEnabled(false);
  // The field borrows the checker through a plain pointer; ownership stays with `given`.
  field->setSpellChecker(given.get());
  field->show();
  EXPECT_EQ(field->spellChecker(), given.get());
  // Destroys the editor before its checker. The checker must not have been disposed along with it,
  // and dispose() has to work with the editor gone.
  field.reset();
  EXPECT_FALSE(given->isDisposed());
  given->dispose();
}

TEST(SpellUnderlinesNotifier, StartsFromTheStoredValueAndStoresEachChange) {
  MemoryPreferences prefs;
  {
    state::Container c({preferencesProvider.overrideWithValue(&prefs)});
    EXPECT_TRUE(c.read(spellUnderlinesProvider)) << "on when nothing is stored";
    c.notifier(spellUnderlinesProvider).setEnabled(false);
    EXPECT_FALSE(c.read(spellUnderlinesProvider));
  }
  // A second container over the same store stands for a restart: its value can only come from what
  // the first one wrote.
  state::Container restarted({preferencesProvider.overrideWithValue(&prefs)});
  EXPECT_FALSE(restarted.read(spellUnderlinesProvider));
  prefs.setFailWrites(true);
  // The failed write reaches the caller as an exception, yet the new value stays in the state.
  EXPECT_ANY_THROW(restarted.notifier(spellUnderlinesProvider).setEnabled(true));
  EXPECT_TRUE(restarted.read(spellUnderlinesProvider)) << "the state changes before the store is asked";
}

TEST(SpellCheckSeams, SceneCheckersFollowTheSwitchUntilTheyAreDisposed) {
  FieldFixture f;
  EXPECT_FALSE(spellUnderlinesSwitch(f.ref()));
  // Made while the switch is off; the test then expects the checker to follow each later change
  // made through the notifier.
  std::shared_ptr<SceneSpellChecker> checker = makeSceneSpellChecker(f.ref(), f.editor);
  auto* quill = dynamic_cast<QuillSpellChecker*>(checker.get());
  ASSERT_NE(quill, nullptr);
  EXPECT_EQ(quill->controller(), &f.editor);

  f.container->notifier(spellUnderlinesProvider).setEnabled(true);
  EXPECT_TRUE(checker->underlinesEnabled());
  f.clock.advance(600ms);
  EXPECT_EQ(f.editor.spellingRanges().size(), 2u);
  // The underlines go at once, with no clock advance between the switch and the expectation.
  f.container->notifier(spellUnderlinesProvider).setEnabled(false);
  EXPECT_TRUE(f.editor.spellingRanges().empty());

  // `quill` was borrowed from this pointer and must not be used from here on.
  checker.reset();
  f.container->notifier(spellUnderlinesProvider).setEnabled(true);  // nobody left to tell
}

TEST(SpellCheckSeams, TheRailsBadgeCountsTheCheckersIssuesAndHearsEachCheck) {
  CheckerFixture f;
  WritingToolSources sources;
  // Fills in the two functions used below, the issue count and the subscription, which reach the
  // checker without the caller naming its class.
  contributeSpellCheckSources(sources);
  QuillSpellChecker checker(f.editor, f.service, f.clock);
  QObject context;
  int told = 0;
  const auto connection = sources.onSpellIssuesChanged(checker, &context, [&] { ++told; });
  EXPECT_EQ(sources.spellIssueCount(checker), 0);
  f.clock.advance(600ms);
  EXPECT_EQ(told, 1);
  EXPECT_EQ(sources.spellIssueCount(checker), 2);
  QObject::disconnect(connection);
  // The first change after a finished check is announced, so a listener still connected would
  // count 2 here.
  f.type(0, QStringLiteral("teh "));
  EXPECT_EQ(told, 1) << "a listener that let go hears nothing";
}

}  // namespace
}  // namespace qv::test
