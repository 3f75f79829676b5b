// Word wrapping for canvases: greedy breaks at spaces, line breaks kept, overlong words and clamped text
// elided.

#include "studio/components/word_wrap.h"

#include <QApplication>

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(WordWrap, BreaksAtSpacesAndKeepsLineBreaks) {
  WordWrap wrap(QApplication::font());
  // The limit comes from the wrapper's own measure instead of a pixel number, so the cases hold
  // for whatever font the machine supplies. A line exactly this wide still fits; one unit less
  // forces the break.
  const qreal twoWords = wrap.width(u"harbour lantern");
  struct Case {
    QString text;
    qreal width;
    QStringList lines;
  };
  // Empty text gives one empty line, not an empty list. The space before a line break is dropped:
  // "harbour \nlantern" yields "harbour" without it.
  const std::vector<Case> cases = {
      {"", 100, {""}},
      {"harbour lantern", twoWords, {"harbour lantern"}},
      {"harbour lantern", twoWords - 1, {"harbour", "lantern"}},
      {"harbour lantern keeper", twoWords, {"harbour lantern", "keeper"}},
      {"harbour\n\nlantern", twoWords, {"harbour", "", "lantern"}},
      {"harbour \nlantern", twoWords, {"harbour", "lantern"}},
  };
  for (const Case& c : cases) EXPECT_EQ(wrap.lines(c.text, c.width), c.lines) << c.text.toStdString();
}

TEST(WordWrap, ClampsToTheLineLimitWithAnEllipsisAndElidesOverlongWords) {
  WordWrap wrap(QApplication::font());
  const qreal oneWord = wrap.width(u"harbour");
  const QStringList clamped = wrap.lines("harbour lantern keeper storm", oneWord + 2, 2);
  ASSERT_EQ(clamped.size(), 2);
  EXPECT_EQ(clamped[0], "harbour");
  EXPECT_TRUE(clamped[1].endsWith(QChar(0x2026))) << clamped[1].toStdString();
  // The ellipsis counts towards the width, so the clamped line is cut back far enough to make room
  // for it.
  EXPECT_LE(wrap.width(clamped[1]), oneWord + 2);
  // Exactly the limit: nothing left over, no ellipsis.
  EXPECT_EQ(wrap.lines("harbour lantern", oneWord + 2, 2), (QStringList{"harbour", "lantern"}));

  // An overlong word is cut on a line of its own instead of being split over several, and its
  // short neighbours keep their own lines.
  const QStringList overlong = wrap.lines("a lighthousekeepersapprentice b", oneWord);
  ASSERT_EQ(overlong.size(), 3);
  EXPECT_EQ(overlong[0], "a");
  EXPECT_TRUE(overlong[1].endsWith(QChar(0x2026)));
  EXPECT_EQ(overlong[2], "b");
}

TEST(WordWrap, CountsTheLinesItWouldBuild) {
  WordWrap wrap(QApplication::font());
  const qreal oneWord = wrap.width(u"harbour");
  const QString overlong = QStringLiteral("a lighthousekeepersapprentice b");
  const QString clamped = QStringLiteral("harbour lantern keeper storm bay tide");
  const QString paragraphs = QStringLiteral("harbour\n\nlantern  keeper \n storm");
  for (const QString& text : {QString(), overlong, clamped, paragraphs}) {
    // At one unit less than "harbour" even that word is overlong, so counting is compared with
    // building on elided lines too.
    for (const qreal width : {oneWord - 1, oneWord + 2, 2 * oneWord, 1000.0}) {
      for (const int maxLines : {0, 1, 2, 5}) {
        SCOPED_TRACE(QStringLiteral("%1 / %2 / %3").arg(text).arg(width).arg(maxLines).toStdString());
        EXPECT_EQ(wrap.lineCount(text, width, maxLines), wrap.lines(text, width, maxLines).size());
      }
    }
  }
  // All at once, each text as alone, with a word first seen here among them.
  const std::vector<QStringView> texts{QStringView(), overlong, clamped, paragraphs, u"tide harbour", u"unseenword here"};
  for (const int maxLines : {0, 2}) {
    const std::vector<int> counts = wrap.lineCounts(texts, 2 * oneWord, maxLines);
    ASSERT_EQ(counts.size(), texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
      SCOPED_TRACE(texts[i].toString().toStdString());
      // The single count comes from a fresh wrapper each time, so widths remembered by `wrap`
      // cannot hide a wrong count in the batch.
      EXPECT_EQ(counts[i], WordWrap(QApplication::font()).lineCount(texts[i], 2 * oneWord, maxLines));
    }
  }
}

TEST(WordWrap, WordsMeasuredTogetherMeasureAsTheyDoAlone) {
  // Plain words, then words with marks and a no-break space, which are read position by position.
  const QStringList plain{"harbour", "Lantern", "1024", "keeper's", "storm-light", "AVATAR", "Tuesday,", "naïve", "Ωμέγα", "office"};
  const QStringList marked{"harbour", "e\u0301te\u0301", "lantern\u00A0keeper", "Tovarish"};
  for (const QStringList& words : {plain, marked}) {
    WordWrap together(QApplication::font());
    // The line break puts the Arabic word in a paragraph of its own, apart from the words joined
    // by spaces.
    together.prepare(words.join(QLatin1Char(' ')) + QStringLiteral("\nفانوس"));
    for (const QString& word : words + QStringList{"فانوس"}) {
      WordWrap alone(QApplication::font());
      EXPECT_NEAR(together.width(word), alone.width(word), 0.5) << word.toStdString();
    }
    // Read after the width() calls, so a word measured again there would raise the count. The
    // plain list gives 10 + 1 = 11; the marked one 4 + 1 = 5, as the no-break space does not split
    // its word.
    EXPECT_EQ(together.wordCount(), std::size_t(words.size() + 1)) << "nothing measured twice";
  }
}

}  // namespace
}  // namespace qv
