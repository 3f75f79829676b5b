// The archive's naming rules, one-line texts and the conversion of stored texts to Markdown.

#include "export/project/project_export_text.h"
#include "platform/core/timestamp.h"

#include <gtest/gtest.h>

namespace qv::test {
namespace {

using namespace project_export;

TEST(ProjectExportText, CleansTitlesIntoFileNames) {
  const struct {
    const char* title;
    const char* expected;
  } cases[] = {
      {"My: Novel.", "My Novel"},
      {"???", "Project"},
      {"", "Project"},
      {"  Salt\t\tand  \n Ash  ", "Salt and Ash"},
      {"a/b\\c*d?e<f>g|h\"i", "a b c d e f g h i"},
      {"Tide\x01Line", "Tide Line"},
      {"The End . . .", "The End"},
      {"...", "Project"},
      {".hidden", ".hidden"},
      {"Ærø — Øst", "Ærø — Øst"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    EXPECT_EQ(cleanName(QString::fromUtf8(c.title), QStringLiteral("Project")), QString::fromUtf8(c.expected));
  }
}

// The limit counts UTF-8 bytes, not QChars. With "x" in front, 99 two-byte characters reach 199
// bytes and one more would make 201, so the cut stays one byte short of the limit.
TEST(ProjectExportText, CutsLongNamesOnACharacterBoundary) {
  const struct {
    const char* what;
    QString name;
    int bytes;  // of the fitted name
  } cases[] = {
      {"short name kept", QStringLiteral("Harbor"), 6},
      {"exactly the limit", QString(kMaxNameBytes, QLatin1Char('a')), kMaxNameBytes},
      {"ASCII cut", QString(300, QLatin1Char('a')), kMaxNameBytes},
      // 67 three-byte characters are 201 bytes: the 67th does not fit.
      {"three-byte characters", QString(100, QChar(0x6D77)), 198},
      // Four-byte characters (surrogate pairs) are never split: 50 of them fill 200 bytes.
      {"surrogate pairs", QString::fromUcs4(std::u32string(80, U'\U0001F30A').c_str()), 200},
      {"two-byte with an odd start", QStringLiteral("x") + QString(150, QChar(0xE9)), 199},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const QString fitted = fitName(c.name);
    EXPECT_EQ(fitted.toUtf8().size(), c.bytes);
    EXPECT_TRUE(c.name.startsWith(fitted));
    // Half a surrogate pair does not survive the trip through UTF-8, so a cut inside a pair shows
    // up here even if the byte count is right.
    EXPECT_EQ(QString::fromUtf8(fitted.toUtf8()), fitted) << "cut inside a character";
  }
  // A cut that ends on blanks or full stops drops them, as cleaning does.
  EXPECT_EQ(fitName(QString(198, QLatin1Char('b')) + QStringLiteral(". c")), QString(198, QLatin1Char('b')));
}

// Both collapse blanks, the no-break space included. A node label also turns double quotes into
// single ones, and is one space rather than empty when no text remains.
TEST(ProjectExportText, MakesOneLineLabels) {
  EXPECT_EQ(lineText(u"  Rise\n\tof  the\u00A0tide  "), QStringLiteral("Rise of the tide"));
  EXPECT_EQ(nodeLabel(u"Say \"hi\"\nnow"), QStringLiteral("Say 'hi' now"));
  EXPECT_EQ(nodeLabel(u"   \n "), QStringLiteral(" "));
  EXPECT_EQ(nodeLabel(u""), QStringLiteral(" "));
}

// Only text that parses as a JSON list is treated as rich text. "[Draft] She left." does not parse
// and stays as it is, while "[1, 2]" parses but holds no insert and gives nothing. Plain text is
// trimmed without escaping, so its asterisks stay bare. A header attribute sits on the line feed
// and shapes the whole line before it.
TEST(ProjectExportText, ConvertsStoredTextsToMarkdown) {
  const struct {
    const char* what;
    std::optional<QString> stored;
    const char* markdown;
  } cases[] = {
      {"none", std::nullopt, ""},
      {"blank", QStringLiteral(" \n\t "), ""},
      {"plain text, trimmed only", QStringLiteral("\n  She *left* the inn.\n\nRain.  \n"),
       "She *left* the inn.\n\nRain."},
      {"rich text",
       QStringLiteral(R"([{"insert":"Dawn"},{"insert":"\n","attributes":{"header":2}},)"
                      R"({"insert":"cold","attributes":{"bold":true}},{"insert":" light\n"}])"),
       "## Dawn\n\n**cold** light"},
      {"rich text with spaces around", QStringLiteral("  [{\"insert\":\"Fog\\n\"}]  "), "Fog"},
      {"rich text the converter rejects keeps its text",
       QStringLiteral(R"([{"insert":"Dawn\n","attributes":{"header":"big"}}])"),
       R"([{"insert":"Dawn\n","attributes":{"header":"big"}}])"},
      {"plain text that opens with a bracket", QStringLiteral("[Draft] She left."), "[Draft] She left."},
      {"a list that is no rich text", QStringLiteral("[1, 2]"), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(convertContent(c.stored), QString::fromUtf8(c.markdown));
  }
}

// The offset is applied before the date is taken: 00:30 at +02:00 on 1 March is 22:30 UTC on 29
// February. One millisecond before 1970 must round down to the day before, not towards zero. Years
// below 1000 are padded to four digits, and longer ones lose the sign and leading zero.
TEST(ProjectExportText, WritesUtcDatesWithFourDigitYears) {
  const struct {
    const char* iso;
    const char* date;
  } cases[] = {
      {"2024-02-29T23:59:59.999Z", "2024-02-29"}, {"2024-03-01T00:30:00+02:00", "2024-02-29"},
      {"1970-01-01T00:00:00Z", "1970-01-01"},     {"1969-12-31T23:59:59.999Z", "1969-12-31"},
      {"0987-03-04T12:00:00Z", "0987-03-04"},     {"+012345-06-07T00:00:00Z", "12345-06-07"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.iso);
    EXPECT_EQ(utcDate(Timestamp::parseIso(QString::fromUtf8(c.iso))), QString::fromUtf8(c.date));
  }
}

}  // namespace
}  // namespace qv::test
