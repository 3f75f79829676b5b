// Word wrapping for canvases: greedy breaks at spaces, line breaks kept, overlong words and clamped text
// elided.

#include "studio/components/word_wrap.h"

#include <QApplication>

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(WordWrap, BreaksAtSpacesAndKeepsLineBreaks) {
  WordWrap wrap(QApplication::font());
  const qreal twoWords = wrap.width(u"harbour lantern");
  struct Case {
    QString text;
    qreal width;
    QStringList lines;
  };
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
  EXPECT_LE(wrap.width(clamped[1]), oneWord + 2);
  // Exactly the limit: nothing left over, no ellipsis.
  EXPECT_EQ(wrap.lines("harbour lantern", oneWord + 2, 2), (QStringList{"harbour", "lantern"}));

  const QStringList overlong = wrap.lines("a lighthousekeepersapprentice b", oneWord);
  ASSERT_EQ(overlong.size(), 3);
  EXPECT_EQ(overlong[0], "a");
  EXPECT_TRUE(overlong[1].endsWith(QChar(0x2026)));
  EXPECT_EQ(overlong[2], "b");
}

}  // namespace
}  // namespace qv
