#include "export/screenplay/screenplay_paginator.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

using T = ScriptElementType;

// Text that wraps to exactly `lines` lines of an element of `type`: one full-width word a line.
QString textOfLines(int lines, T type) {
  QStringList words;
  for (int i = 0; i < lines; ++i) words << QString(ScreenplayPaginator::charsPerLine(type), QChar(u'a' + i % 26));
  return words.join(u' ');
}

struct Spec {
  T type;
  int lines;
};

ScriptDocument scriptOf(std::initializer_list<Spec> specs) {
  std::vector<ScriptBlock> blocks;
  int n = 0;
  for (const Spec& s : specs) {
    const QString text = s.type == T::character ? QStringLiteral("MARGO") : textOfLines(s.lines, s.type);
    blocks.emplace_back(QStringLiteral("b%1").arg(n++), s.type, text);
  }
  return ScriptDocument(ScriptFormatProfile::screen, std::move(blocks));
}

TEST(ScreenplayPaginator, WrapsAtWhiteSpaceAndCutsLongWords) {
  struct Case {
    QString text;
    int width;
    QStringList lines;
  };
  const Case cases[] = {
      {QString(), 60, {QString()}},
      {QStringLiteral(" \n\t\u3000 "), 60, {QString()}},
      {QStringLiteral("one two\nthree"), 7, {"one two", "three"}},
      {QStringLiteral("abcdefghij klm"), 4, {"abcd", "efgh", "ij", "klm"}},
      {QStringLiteral("ab abcdefgh"), 4, {"ab", "abcd", "efgh"}},
      // Non-breaking and ideographic spaces separate words like the ASCII blank.
      {QStringLiteral("aa\u00a0bb\u2003cc"), 5, {"aa bb", "cc"}},
      // A line feed starts a new line; two of them leave an empty one between.
      {QStringLiteral("a\nb\n\nc d"), 60, {"a", "b", "", "c d"}},
      {QStringLiteral("a\r\nb\u2029c"), 60, {"a", "b", "c"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    EXPECT_EQ(ScreenplayPaginator::wrapText(c.text, c.width), c.lines);
  }
}

TEST(ScreenplayPaginator, LineCountsPerType) {
  struct Case {
    T type;
    QString text;
    int lines;
  };
  const Case cases[] = {
      {T::action, QString(130, u'x'), 3},
      {T::transition, QString(20, u'x'), 1},
      {T::transition, QString(21, u'x'), 2},
      {T::dialogue, QString(36, u'x'), 2},
      {T::dialogue, QString(35, u'x'), 1},
      {T::character, QString(30, u'x'), 1},
      {T::parenthetical, QString(26, u'x'), 2},
      {T::songLyric, QString(60, u'x'), 1},
      {T::action, QStringLiteral("   "), 1},
      // Astral characters count two UTF-16 units.
      {T::transition, QString::fromUtf8("\xF0\x9F\x8E\xAC").repeated(11), 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE((toString(c.type) + " " + QString::number(c.text.size())).toStdString());
    EXPECT_EQ(ScreenplayPaginator::estimatedLines(ScriptBlock(QStringLiteral("x"), c.type, c.text)), c.lines);
  }
}

TEST(ScreenplayPaginator, PageCounts) {
  struct Case {
    const char* what;
    ScriptDocument document;
    std::size_t pages;
  };
  const Case cases[] = {
      {"empty script", scriptOf({}), 1},
      {"blank elements", scriptOf({{T::action, 0}, {T::sceneHeading, 0}}), 1},
      {"55 lines", scriptOf({{T::action, 55}}), 1},
      {"56 lines", scriptOf({{T::action, 56}}), 2},
      {"27 and 27", scriptOf({{T::action, 27}, {T::action, 27}}), 1},
      {"27 and 28", scriptOf({{T::action, 27}, {T::action, 28}}), 2},
      {"long action 120 lines", scriptOf({{T::action, 120}}), 3},
      {"56 short lines split by line feeds", ScriptDocument(ScriptFormatProfile::screen,
                                                           {ScriptBlock("a", T::action, QString("Go.\n").repeated(55) + "Go.")}),
       2},
      // A heading at the top of a page above an action too long to join it still makes progress.
      {"heading over 54-line action", scriptOf({{T::sceneHeading, 1}, {T::action, 54}}), 2},
      {"heading over 60-line action", scriptOf({{T::sceneHeading, 1}, {T::action, 60}}), 3},
      {"act over 200-line action", scriptOf({{T::act, 1}, {T::action, 200}}), 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ScreenplayPaginator::paginate(c.document).size(), c.pages);
  }
}

// A script laid out by hand in the usual page: every page a heading, an action of five short lines
// and eight speeches of a cue, a parenthetical and three lines of dialogue, split by line feeds. With
// the blank lines between elements (none inside a speech) each page holds exactly 55 lines.
TEST(ScreenplayPaginator, CountsAScriptBuiltPageByPageInTheUsualLayout) {
  constexpr int kPages = 120;
  std::vector<ScriptBlock> blocks;
  int n = 0;
  const auto add = [&](T type, const QString& text) { blocks.emplace_back(QString::number(n++), type, text); };
  for (int page = 0; page < kPages; ++page) {
    add(T::sceneHeading, QStringLiteral("INT. GRANARY %1 - DAY").arg(page));  // 1
    add(T::action, QStringLiteral("Dust.\nMore dust.\nA cat.\nThe cat sneezes.\nSilence."));  // + 1 + 5
    for (int speech = 0; speech < 8; ++speech) {  // 8 x (1 + 1 + 1 + 3)
      add(T::character, speech % 2 ? QStringLiteral("VESNA") : QStringLiteral("TOMO"));
      add(T::parenthetical, QStringLiteral("(quietly)"));
      add(T::dialogue, QStringLiteral("Shh.\nListen.\nThere."));
    }
  }
  const std::size_t pages = ScreenplayPaginator::paginate(ScriptDocument(ScriptFormatProfile::screen, blocks)).size();
  EXPECT_LE(pages, std::size_t(kPages * 105 / 100));
  EXPECT_GE(pages, std::size_t(kPages * 95 / 100));
}

TEST(ScreenplayPaginator, FiftySixLinesLeaveOneLineOnPageTwo) {
  const auto pages = ScreenplayPaginator::layOutPages(scriptOf({{T::action, 56}}));
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[0].linesUsed, 55);
  EXPECT_EQ(pages[1].linesUsed, 1);
  EXPECT_EQ(ScreenplayPaginator::estimatedLines(pages[1].blocks[0]), 1);
}

TEST(ScreenplayPaginator, HeadingKeepsWithTheElementAfterIt) {
  // 50 lines used: heading and action fit (50 + 2 + 1 + 2 = 55); with 51 they move on together.
  for (int used : {50, 51}) {
    SCOPED_TRACE(used);
    const auto pages =
        ScreenplayPaginator::layOutPages(scriptOf({{T::action, used}, {T::sceneHeading, 1}, {T::action, 2}}));
    ASSERT_EQ(pages.size(), used == 50 ? 1u : 2u);
    if (used == 51) {
      EXPECT_EQ(pages[1].blocks.size(), 2u);
      EXPECT_EQ(pages[1].blocks[0].type(), T::sceneHeading);
    }
  }
}

TEST(ScreenplayPaginator, SpeechBreaksWithTheCueRepeatedOnTheNextPageOnly) {
  // 20 lines used; the cue stays (22), 33 speech lines stay right under it, 7 move on.
  const auto pages = ScreenplayPaginator::layOutPages(
      scriptOf({{T::action, 20}, {T::character, 1}, {T::dialogue, 40}, {T::action, 50}}));
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_EQ(pages[0].linesUsed, 55);
  EXPECT_TRUE(pages[0].endsInSpeech);
  EXPECT_EQ(pages[0].continuedCue, QStringLiteral("MARGO"));
  EXPECT_EQ(ScreenplayPaginator::estimatedLines(pages[0].blocks.back()), 33);

  ASSERT_GE(pages[1].blocks.size(), 2u);
  EXPECT_EQ(pages[1].blocks[0].type(), T::character);
  EXPECT_EQ(pages[1].blocks[0].text(), "MARGO");
  EXPECT_EQ(ScreenplayPaginator::estimatedLines(pages[1].blocks[1]), 7);
  EXPECT_EQ(pages[1].continuedCue, QStringLiteral("MARGO"));
  EXPECT_FALSE(pages[1].endsInSpeech);
  // Cue (1) + 7, then the 50-line action does not fit and starts the third page.
  EXPECT_EQ(pages[1].blocks.size(), 2u);
  EXPECT_EQ(pages[1].linesUsed, 8);

  EXPECT_EQ(pages[2].continuedCue, std::nullopt);
  EXPECT_NE(pages[2].blocks[0].type(), T::character);

  const auto fragments = ScreenplayPaginator::paginate(
      scriptOf({{T::action, 20}, {T::character, 1}, {T::dialogue, 40}, {T::action, 50}}));
  EXPECT_EQ(fragments, (std::vector<PageFragment>{{QStringLiteral("MARGO")}, {QStringLiteral("MARGO")}, {}}));
}

TEST(ScreenplayPaginator, SpeechMovesWholeWithoutCueOrRoom) {
  struct Case {
    const char* what;
    ScriptDocument document;
    int firstPageLines;
  };
  const Case cases[] = {
      // No cue on the page: the speech goes whole to the next page.
      {"no cue", scriptOf({{T::action, 30}, {T::dialogue, 30}}), 30},
      // The page's cue is further up; after the action and its blank line only one speech line would fit.
      {"too little room",
       scriptOf({{T::action, 40}, {T::character, 1}, {T::dialogue, 1}, {T::action, 9}, {T::dialogue, 10}}), 53},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto pages = ScreenplayPaginator::layOutPages(c.document);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].linesUsed, c.firstPageLines);
    EXPECT_FALSE(pages[0].endsInSpeech);
    EXPECT_EQ(pages[1].continuedCue, std::nullopt);
  }
}

TEST(ScreenplayPaginator, LongSpeechRunsOverSeveralPagesRepeatingItsCue) {
  const auto pages = ScreenplayPaginator::layOutPages(scriptOf({{T::character, 1}, {T::dialogue, 150}}));
  // 54 + 54 + 42 speech lines, each page's right under the cue.
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_EQ(pages[1].blocks[0].text(), "MARGO");
  EXPECT_TRUE(pages[1].endsInSpeech);
  EXPECT_EQ(pages[2].blocks[0].text(), "MARGO");
  EXPECT_EQ(pages[2].linesUsed, 1 + 42);
}

}  // namespace
}  // namespace qv
