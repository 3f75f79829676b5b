/*
 * Checks the figures counted from a script and the bar that displays them. The first test feeds
 * small typed scripts to the calculation and compares the whole result; the second shows that the
 * bar counts the script it is built with and counts again when given another.
 */
#include "studio/screenplay/screenplay_statistics.h"

#include "studio/screenplay/screenplay_statistics_bar.h"
#include "studio/theme/theme.h"
#include "tests/studio/screenplay/script_samples.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::words;

using T = ScriptElementType;

// Blocks get the ids b0, b1 and so on in list order, so no two in a script share one.
ScriptDocument typedScript(std::vector<std::pair<T, QString>> elements) {
  std::vector<ScriptBlock> blocks;
  int n = 0;
  for (auto& [type, text] : elements) blocks.emplace_back(QStringLiteral("b%1").arg(n++), type, text);
  return ScriptDocument(ScriptFormatProfile::screen, std::move(blocks));
}

TEST(ScreenplayStatistics, CountsScenesCuesDialogueWordsAndPages) {
  using Stats = ScreenplayStatistics;
  struct Case {
    const char* name;
    std::vector<std::pair<T, QString>> elements;
    Stats expected;
  };
  // Expected values read scenes, characters, dialogue, words, pages. Pages are words divided by
  // 250 and rounded up, so 250 gives 1, 251 gives 2 and an empty script 0. In the cue case the
  // three spellings of mae make one character and MAE (V.O.) a second, blank cues make none, and
  // the words are 1 + 1 + 1 + 2 = 5. A no-break space and an em space part words just as a plain
  // space does.
  const Case cases[] = {
      {"empty", {}, {}},
      {"250 words", {{T::action, words(250)}}, {0, 0, 0, 250, 1}},
      {"251 words", {{T::action, words(251)}}, {0, 0, 0, 251, 2}},
      {"one word", {{T::shot, QStringLiteral("ANGLE")}}, {0, 0, 0, 1, 1}},
      {"cues by name, taken whole",
       {{T::character, QStringLiteral("mae")},
        {T::character, QStringLiteral("MAE")},
        {T::character, QStringLiteral("  Mae ")},
        {T::character, QStringLiteral("   ")},
        {T::character, QString()},
        {T::character, QStringLiteral("MAE (V.O.)")}},
       {0, 2, 0, 5, 1}},
      {"openers whatever their text",
       {{T::sceneHeading, QString()}, {T::act, QStringLiteral("ACT ONE")}, {T::scene, QStringLiteral("SCENE 1")}},
       {3, 0, 0, 4, 1}},
      {"dialogue and parentheticals",
       {{T::dialogue, QStringLiteral("Go.")}, {T::parenthetical, QStringLiteral("(soft)")}, {T::dialogue, QString()}},
       {0, 0, 3, 2, 1}},
      {"white space runs count once",
       {{T::action, QStringLiteral("  rope \t\t knot\n\nsail\u00a0mast\u2003deck  ")}},
       {0, 0, 0, 5, 1}},
      {"other types add words only",
       {{T::transition, QStringLiteral("CUT TO:")}, {T::centeredText, QStringLiteral("THE END")},
        {T::stageDirection, QStringLiteral("Lights up.")}, {T::songLyric, QStringLiteral("la la")}},
       {0, 0, 0, 8, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(calculateScreenplayStatistics(typedScript(c.elements)), c.expected);
  }
}

TEST(ScreenplayStatisticsBar, ShowsTheFiveCountsInOrderAndFollowsTheScript) {
  ScreenplayStatisticsBar bar(Theme::classic(), typedScript({{T::sceneHeading, QStringLiteral("EXT. PIER - DAY")},
                                                          {T::character, QStringLiteral("ODO")},
                                                          {T::dialogue, QStringLiteral("Fair winds.")}}));
  // The heading gives 4 words because the lone dash counts as one, the cue gives 1 and the
  // dialogue 2, which makes 7. The bar puts pages before words, the reverse of their order in the
  // expected values above.
  EXPECT_EQ(bar.texts(), (QStringList{"1 Scenes", "1 Characters", "1 Dialogue", "1 Est. pages", "7 Words"}));
  bar.setDocument(typedScript({}));
  EXPECT_EQ(bar.texts(), (QStringList{"0 Scenes", "0 Characters", "0 Dialogue", "0 Est. pages", "0 Words"}));
}

}  // namespace
}  // namespace qv
