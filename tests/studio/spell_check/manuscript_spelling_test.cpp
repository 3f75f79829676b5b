// Spell checking in the manuscript editor: one checker per scene through the editor's seam, over the
// word list, following the author's underline switch.

#include "studio/manuscript/manuscript_editor_seams.h"
#include "studio/providers/project_loaders.h"
#include "studio/providers/spell_underlines_notifier.h"
#include "studio/services/spell_check_providers.h"
#include "studio/spell_check/spell_check_seams.h"
#include "tests/studio/manuscript/editor/editor_fixture.h"
#include "tests/studio/spell_check/word_list_fixture.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace qv::test {
namespace {

using namespace std::chrono_literals;

struct SpellingEditorFixture : EditorFixture {
  WordListFixture words;
  SpellingEditorFixture() {
    const QString list = words.write({QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("four"),
                                      QStringLiteral("five")});
    extraOverrides.push_back(manuscriptEditorSeamsProvider.overrideWith([](state::Ref&) {
      ManuscriptEditorSeams seams;
      seams.makeSpellChecker = &makeSceneSpellChecker;
      seams.spellUnderlinesEnabled = &spellUnderlinesSwitch;
      return std::make_shared<const ManuscriptEditorSeams>(withSeamDefaults(std::move(seams)));
    }));
    extraOverrides.push_back(dictionarySpellCheckerProvider.overrideWith(
        [this, list](state::Ref&) { return std::make_shared<DictionarySpellChecker>(list, &prefs); }));
    restart();
  }
  // Lets the pause pass and waits for the check (the list is read off the UI thread the first time).
  bool checked(SceneSpellChecker& checker) {
    clock.advance(600ms);
    return pumpUntil([&] { return !checker.isPending() && !checker.issues().empty(); });
  }
};

TEST(ManuscriptSpelling, EachSceneIsCheckedAndUnderlinedAndTheSwitchReachesEveryScene) {
  SpellingEditorFixture f;
  DocumentEditor& e = f.openChapter();
  SceneSpellChecker* first = e.state().spellCheckerFor(kSceneId);
  SceneSpellChecker* second = e.state().spellCheckerFor(kSecondSceneId);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(e.state().activeSpellChecker(), first);

  EditorFixture::type(e, kSceneId, QStringLiteral(" fuor"));
  ASSERT_TRUE(f.checked(*first));
  EXPECT_EQ(first->issues(), (std::vector<SpellingIssue>{{8, 5}, {14, 4}}));  // "three", "fuor"
  EXPECT_EQ(first->wordFor(first->issues().back()), QStringLiteral("fuor"));
  EXPECT_EQ(e.state().controllerFor(kSceneId)->spellingRanges(), (std::vector<TextRange>{{8, 5}, {14, 4}}));
  EXPECT_TRUE(second->issues().empty()) << "\"Four five\" is spelt right";

  QSignalSpy changed(first, &SceneSpellChecker::changed);
  f.c().notifier(spellUnderlinesProvider).setEnabled(false);
  EXPECT_FALSE(first->underlinesEnabled());
  EXPECT_FALSE(second->underlinesEnabled());
  EXPECT_TRUE(e.state().controllerFor(kSceneId)->spellingRanges().empty());
  EXPECT_EQ(first->issues().size(), 2u) << "the panel's list stays";
  EXPECT_EQ(changed.count(), 1);

  // A correction from the panel is an edit of the scene like any other: it is saved.
  f.c().notifier(spellUnderlinesProvider).setEnabled(true);
  ASSERT_TRUE(first->applyCorrection(first->issues().back(), QStringLiteral("four")));
  EXPECT_TRUE(e.state().isDirty(kSceneId));
  f.clock.advance(2s);
  EXPECT_TRUE(EditorFixture::settled(e));
  EXPECT_EQ(f.lastSavedContent(), storedText(QStringLiteral("One two three four")));
  // The saved scene is fetched again; that fetch must not outlive the fixture's client.
  EXPECT_TRUE(pumpUntil([&] { return !f.c().read(sceneContentProvider(kSceneId)).isLoading(); }));
}

}  // namespace
}  // namespace qv::test
