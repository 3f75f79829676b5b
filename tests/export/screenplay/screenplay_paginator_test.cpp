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
  // 20 lines used; the cue stays (22), 32 speech lines stay, 8 move on.
  const auto pages = ScreenplayPaginator::layOutPages(
      scriptOf({{T::action, 20}, {T::character, 1}, {T::dialogue, 40}, {T::action, 50}}));
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_EQ(pages[0].linesUsed, 55);
  EXPECT_TRUE(pages[0].endsInSpeech);
  EXPECT_EQ(pages[0].continuedCue, QStringLiteral("MARGO"));
  EXPECT_EQ(ScreenplayPaginator::estimatedLines(pages[0].blocks.back()), 32);

  ASSERT_GE(pages[1].blocks.size(), 2u);
  EXPECT_EQ(pages[1].blocks[0].type(), T::character);
  EXPECT_EQ(pages[1].blocks[0].text(), "MARGO");
  EXPECT_EQ(ScreenplayPaginator::estimatedLines(pages[1].blocks[1]), 8);
  EXPECT_EQ(pages[1].continuedCue, QStringLiteral("MARGO"));
  EXPECT_FALSE(pages[1].endsInSpeech);
  // Cue (1) + blank + 8, then the 50-line action does not fit and starts the third page.
  EXPECT_EQ(pages[1].blocks.size(), 2u);
  EXPECT_EQ(pages[1].linesUsed, 10);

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
      // The cue stays at 53 lines, but after the blank only one speech line would fit.
      {"too little room", scriptOf({{T::action, 51}, {T::character, 1}, {T::dialogue, 10}}), 53},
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
  // 53 + 53 + 44 speech lines.
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_EQ(pages[1].blocks[0].text(), "MARGO");
  EXPECT_TRUE(pages[1].endsInSpeech);
  EXPECT_EQ(pages[2].blocks[0].text(), "MARGO");
  EXPECT_EQ(pages[2].linesUsed, 1 + 1 + 44);
}

}  // namespace
}  // namespace qv
