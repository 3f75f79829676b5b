/*
 * Checks how a QString becomes a quoted JSON string literal, for well-formed text and for text
 * holding half of a surrogate pair. The cases go through a small helper that starts from an empty
 * string, and the result is compared with the exact literal expected. The LoneSurrogate choice may
 * change the output for broken pairs alone; well-formed text must come out the same in both modes
 * and parse back to what it was.
 */
#include "platform/json/json_string.h"

#include "platform/json/json.h"

#include <gtest/gtest.h>

using namespace qv;

namespace {

// The writer appends to what the string already holds, so a fresh one leaves just the literal, its
// two quotes included.
QString written(const QString& text, LoneSurrogate lone) {
  QString out;
  appendJsonString(out, text, lone);
  return out;
}

}  // namespace

TEST(JsonString, EscapesWhatJsonNeedsAndKeepsTheRestAsItStands) {
  struct Case {
    QString text;
    QString json;
  };
  const Case cases[] = {
      {QString(), QStringLiteral(R"("")")},
      {QStringLiteral("Ada's \"draft\" \\ end"), QStringLiteral(R"("Ada's \"draft\" \\ end")")},
      {QStringLiteral("a\nb\tc\rd\be\ff"), QStringLiteral(R"("a\nb\tc\rd\be\ff")")},
      {QString(QChar(0x01)) + QChar(0x1F), QStringLiteral(R"("\u0001\u001f")")},
      {QStringLiteral("caf\u00e9 \u2014 \U0001F600"), QStringLiteral("\"caf\u00e9 \u2014 \U0001F600\"")},
  };
  for (const Case& c : cases) {
    // None of these texts has a lone half, so the mode must make no difference.
    for (const LoneSurrogate lone : {LoneSurrogate::replace, LoneSurrogate::escape}) {
      SCOPED_TRACE(c.text.toStdString());
      const QString json = written(c.text, lone);
      EXPECT_EQ(json, c.json);
      // Whatever it wrote reads back as the same text.
      EXPECT_EQ(jsonToQString(parseJson(json.toUtf8()).get<std::string>()), c.text);
    }
  }
}

TEST(JsonString, ALoneSurrogateIsReplacedInPlaceOrEscapedAsAsked) {
  // Together these two units form U+1F600; either one alone is not a character.
  const QChar high(0xD83D);
  const QChar low(0xDE00);
  struct Case {
    const char* what;
    QString text;
    QString replaced;
    QString escaped;
  };
  // In the last case the first high half has no partner, while the second joins the low half after
  // it, so one unit is replaced and the pair is kept.
  const Case cases[] = {
      {"a high half before plain text", QString(u'a') + high + u'b', QStringLiteral("\"a\uFFFDb\""),
       QStringLiteral(R"("a\ud83db")")},
      {"a low half first", QString(low) + u'x', QStringLiteral("\"\uFFFDx\""), QStringLiteral(R"("\ude00x")")},
      {"a high half at the end", QString(u'x') + high, QStringLiteral("\"x\uFFFD\""), QStringLiteral(R"("x\ud83d")")},
      {"two high halves, then a pair", QString(high) + high + low, QStringLiteral("\"\uFFFD\U0001F600\""),
       QStringLiteral("\"\\ud83d\U0001F600\"")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QString replaced = written(c.text, LoneSurrogate::replace);
    EXPECT_EQ(replaced, c.replaced);
    // One unit stands for one unit, so offsets into the text do not move.
    EXPECT_EQ(replaced.size(), c.text.size() + 2);
    EXPECT_EQ(written(c.text, LoneSurrogate::escape), c.escaped);
  }
  // Escaped, texts that differ only in a lone half stay apart.
  EXPECT_NE(written(QString(high), LoneSurrogate::escape), written(QString(low), LoneSurrogate::escape));
  // Replacement loses the difference, since both halves turn into U+FFFD. Text that must stay
  // distinct needs the escape mode.
  EXPECT_EQ(written(QString(high), LoneSurrogate::replace), written(QString(low), LoneSurrogate::replace));
}
