/*
 * Checks how RTF bytes become a Quill delta and which losses are reported along the way. Tests of
 * the text alone call convert; those that also look at findings call read, whose result holds the
 * delta as content beside the findings. Rows move from plain styles through Unicode fallbacks,
 * code pages, notes and tables to the marks Scrivener writes. Unbalanced braces must still give
 * text, while numbers out of range and excessive nesting must throw FormatError.
 */
#include "export/import/rtf_to_quill.h"

#include "platform/core/errors.h"
#include "tests/export/import/import_fixtures.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

// The input is bytes, not text, because the code page in force decides what a high byte means. The
// delta is compared as exact text, so the split into operations and the order of attributes count.
struct RtfCase {
  const char* name;
  QByteArray rtf;
  QString delta;
};

TEST(RtfToQuill, ConvertsTextStylesAndBreaks) {
  const std::vector<RtfCase> cases = {
      {"no opening brace", "plain", R"([{"insert":"\n"}])"},
      {"version word and text", R"({\rtf1 Hello})", R"([{"insert":"Hello"},{"insert":"\n"}])"},
      {"trailing breaks collapse", R"({\rtf1 Text\par\par\par})", R"([{"insert":"Text"},{"insert":"\n"}])"},
      {"a bold group ends with the group", R"({\rtf1 {\b one} two})",
       R"([{"insert":"one","attributes":{"bold":true}},{"insert":" two"},{"insert":"\n"}])"},
      {"a style word ends the operation even when nothing changes", R"({\rtf1 a\b0 b})",
       R"([{"insert":"a"},{"insert":"b"},{"insert":"\n"}])"},
      {"pard switches every style off", R"({\rtf1 \b\i\ul\strike x\pard y})",
       R"([{"insert":"x","attributes":{"bold":true,"italic":true,"underline":true,"strike":true}},{"insert":"y"},{"insert":"\n"}])"},
      {"a style spanning a break is repeated after it", R"({\rtf1 \b a\par b})",
       R"([{"insert":"a","attributes":{"bold":true}},{"insert":"\n"},{"insert":"b","attributes":{"bold":true}},{"insert":"\n"}])"},
      {"destinations and starred groups give no text, nested ones neither",
       R"({\rtf1{\fonttbl{\f0 Helvetica;}}{\*\expandedcolortbl;;}{\*\unknown {deep}text}{\info{\title T}}Body})",
       R"([{"insert":"Body"},{"insert":"\n"}])"},
      {"a field keeps its result, drops its instruction",
       R"({\rtf1 {\field{\*\fldinst HYPERLINK "x"}{\fldrslt shown}}})", R"([{"insert":"shown"},{"insert":"\n"}])"},
      {"hex escapes through Windows-1252, undefined codes as themselves", R"({\rtf1 \'93hi\'94\'81})",
       "[{\"insert\":\"\u201Chi\u201D\u0081\"},{\"insert\":\"\\n\"}]"},
      {"raw high bytes are Latin-1 like their escape", "{\\rtf1 \xE9\\'e9}", "[{\"insert\":\"\u00E9\u00E9\"},{\"insert\":\"\\n\"}]"},
      {"escaped braces and backslash, symbols", R"({\rtf1 \{\}\\\~\_\-x})",
       "[{\"insert\":\"{}\\\\\u00A0\u2011x\"},{\"insert\":\"\\n\"}]"},
      {"u with a hex fallback", R"({\rtf1 a\u8212\'97b})", "[{\"insert\":\"a\u2014b\"},{\"insert\":\"\\n\"}]"},
      {"u with a space then a letter as fallback", R"({\rtf1 \u8212 xy})", "[{\"insert\":\"\u2014y\"},{\"insert\":\"\\n\"}]"},
      {"negative u", R"({\rtf1 \u-4064?})", "[{\"insert\":\"\uF020\"},{\"insert\":\"\\n\"}]"},
      {"tab, line, and a backslash at a line end", "{\\rtf1 a\\tab b\\line c\\\nd}",
       R"([{"insert":"a\tb"},{"insert":"\n"},{"insert":"c"},{"insert":"\n"},{"insert":"d"},{"insert":"\n"}])"},
      {"unbalanced: missing close and early close", R"({\rtf1 open {\b bold)",
       R"([{"insert":"open "},{"insert":"bold","attributes":{"bold":true}},{"insert":"\n"}])"},
      {"text after the outermost group is ignored", R"({\rtf1 in}out)", R"([{"insert":"in"},{"insert":"\n"}])"},
      {"a hex escape cut off by the end consumes only its apostrophe", R"({\rtf1 a\'9)",
       R"([{"insert":"a9"},{"insert":"\n"}])"},
  };
  for (const RtfCase& c : cases) EXPECT_EQ(RtfToQuill::convert(c.rtf), c.delta) << c.name;
}

TEST(RtfToQuill, FallbackCountSurrogatesAndBinaryData) {
  // In the \bin4 row the four raw bytes are }{\} and must be stepped over by count. Read as
  // syntax, the first brace would close the outermost group and the final b would be lost.
  const std::vector<RtfCase> cases = {
      {"uc0 keeps the letter after a curly apostrophe", R"({\rtf1 It wasn\uc0\u8217 t})",
       "[{\"insert\":\"It wasn\u2019t\"},{\"insert\":\"\\n\"}]"},
      {"uc2 skips two fallback characters", R"({\rtf1 \uc2\u8212\'97\'97x})", "[{\"insert\":\"\u2014x\"},{\"insert\":\"\\n\"}]"},
      {"the count ends with its group", R"({\rtf1 {\uc0\u8217 a}\u8217 bc})",
       "[{\"insert\":\"\u2019a\u2019c\"},{\"insert\":\"\\n\"}]"},
      {"a surrogate pair written as two words", R"({\rtf1 \uc0\u55357\u56832 !})",
       "[{\"insert\":\"\U0001F600!\"},{\"insert\":\"\\n\"}]"},
      {"negative halves of a pair", R"({\rtf1 \u-10179?\u-8704?})", "[{\"insert\":\"\U0001F600\"},{\"insert\":\"\\n\"}]"},
      {"a lone high half", R"({\rtf1 \uc0\u55357 x})", "[{\"insert\":\"\uFFFDx\"},{\"insert\":\"\\n\"}]"},
      {"a lone low half", R"({\rtf1 \uc0\u56832 x})", "[{\"insert\":\"\uFFFDx\"},{\"insert\":\"\\n\"}]"},
      {"a high half at the end", R"({\rtf1 \uc0\u55357})", "[{\"insert\":\"\uFFFD\"},{\"insert\":\"\\n\"}]"},
      {"a brace ends the fallback: the group and the text after it stay",
       R"({\rtf1 {\b a\u8212}b\uc2\u8212{\i c}})",
       "[{\"insert\":\"a\u2014\",\"attributes\":{\"bold\":true}},{\"insert\":\"b\u2014\"},"
       "{\"insert\":\"c\",\"attributes\":{\"italic\":true}},{\"insert\":\"\\n\"}]"},
      {"bin skips its raw bytes, braces among them", R"({\rtf1 a\bin4 }{\}b})",
       R"([{"insert":"ab"},{"insert":"\n"}])"},
  };
  for (const RtfCase& c : cases) EXPECT_EQ(RtfToQuill::convert(c.rtf), c.delta) << c.name;
}

// A byte is decoded by the current font's own code page, then its character set, then the
// document's code page. The font is group state, so \'e9 after the group with \f1 is read through
// \f0 again. Bytes of one character arrive as separate hex escapes and have to be gathered before
// decoding: \'d6\'d0 is the single character U+4E2D.
TEST(RtfToQuill, CodePagesHeadsFeetNotesAndTables) {
  // A footnote turns into an asterisk carrying the note's text as its attribute, without the
  // note's own number mark; a starred \footnote counts too, although unknown starred groups are
  // dropped. In tables an empty cell keeps its tab, so "Name\cell\cell Place" has two, but tabs at
  // the end of a row are removed.
  const std::vector<RtfCase> cases = {
      {"the document's code page", R"({\rtf1\ansi\ansicpg1250 Wi\'9cnia \'b9})", "[{\"insert\":\"Wi\u015Bnia \u0105\"},{\"insert\":\"\\n\"}]"},
      {"a font's character set, two bytes making one character",
       R"({\rtf1\ansi\ansicpg1252{\fonttbl{\f0\fnil\fcharset0 Sans;}{\f1\fnil\fcharset134 Song;}}\f0 caf\'e9 {\f1 \'d6\'d0\'ce\'c4} \'e9})",
       "[{\"insert\":\"caf\u00E9 \u4E2D\u6587 \u00E9\"},{\"insert\":\"\\n\"}]"},
      {"a font's own code page wins over its character set, the default font counts",
       R"({\rtf1\ansi\deff1{\fonttbl{\f1\fcharset0\cpg1251 Serif;}}\'c4\'e0})",
       "[{\"insert\":\"\u0414\u0430\"},{\"insert\":\"\\n\"}]"},
      {"code pages known by other names: UTF-8 and the ISO ones",
       "{\\rtf1\\ansi\\ansicpg65001 \\'c5\\'82\\'c3\\'b3d\\'c5\\'ba {\\fonttbl{\\f2\\cpg28597 G;}}{\\f2 \\'e1}}",
       "[{\"insert\":\"\u0142\u00F3d\u017A \u03B1\"},{\"insert\":\"\\n\"}]"},
      {"a page or section break ends its line once", R"({\rtf1 one\page two\par\sect\pard three})",
       R"([{"insert":"one"},{"insert":"\n"},{"insert":"two"},{"insert":"\n"},{"insert":"three"},{"insert":"\n"}])"},
      {"plain returns to the default font's code page",
       R"({\rtf1\ansi\deff0{\fonttbl{\f0\fcharset0 A;}{\f1\fcharset204 B;}}\f1\'c4\plain\'e9})",
       "[{\"insert\":\"\u0414\u00E9\"},{\"insert\":\"\\n\"}]"},
      {"a fallback after a Unicode word is skipped whatever its code page",
       R"({\rtf1\ansi\ansicpg1250\uc1\u261\'b9x})", "[{\"insert\":\"\u0105x\"},{\"insert\":\"\\n\"}]"},
      {"running heads and feet stay out of the body",
       R"({\rtf1{\header\pard Head text\par}{\footerr\pard Page foot\par}{\*\ftnsep x}Body})",
       R"([{"insert":"Body"},{"insert":"\n"}])"},
      {"a footnote becomes a footnote mark where it is referenced",
       R"({\rtf1 Claim{\super\chftn}{\footnote\pard\plain{\super\chftn} Source one.\par Page 4.} goes on{\*\footnote second}.})",
       R"([{"insert":"Claim"},{"insert":"*","attributes":{"footnote":"Source one.\nPage 4."}},{"insert":" goes on"},{"insert":"*","attributes":{"footnote":"second"}},{"insert":"."},{"insert":"\n"}])"},
      {"table cells are separated by a tab, a row is a line",
       R"({\rtf1\trowd\cellx1000\cellx2000\cellx3000 \pard\intbl Name\cell\cell Place\cell\row\trowd\intbl a\cell b\cell\cell\row After})",
       R"([{"insert":"Name"},{"insert":"\t\t"},{"insert":"Place"},{"insert":"\n"},{"insert":"a"},{"insert":"\t"},{"insert":"b"},{"insert":"\n"},{"insert":"After"},{"insert":"\n"}])"},
  };
  for (const RtfCase& c : cases) EXPECT_EQ(RtfToQuill::convert(c.rtf), c.delta) << c.name;
}

// RTF control words consist of letters only, so read plainly \Scrv_fn= would be the word Scrv
// followed by the text "_fn=". The reader therefore has to match these marks whole, up to their
// \end_ counterpart. The <$Scr...> marks are ordinary document text and are cut out of it, while
// the blanks between them stay, as in " x".
TEST(RtfToQuill, ScrivenerNotesAnnotationsAndMarks) {
  const std::vector<RtfCase> cases = {
      {"an inline note becomes a footnote mark, its count of fallbacks ends with it",
       R"({\rtf1\ansi\uc1 Salt{\Scrv_fn=Kosher, \uc0\u8212 coarse.\end_Scrv_fn} matters \u8212?.})",
       "[{\"insert\":\"Salt\"},{\"insert\":\"*\",\"attributes\":{\"footnote\":\"Kosher, \u2014coarse.\"}},"
       "{\"insert\":\" matters \u2014.\"},{\"insert\":\"\\n\"}]"},
      {"an inline annotation is the author's remark and stays out of the text",
       R"({\rtf1 Before {\Scrv_annot \color={\R=0.68\G=0.11\B=0.06} \text=check this\end_Scrv_annot}after})",
       R"([{"insert":"Before after"},{"insert":"\n"}])"},
      {"style and layout marks are taken out",
       R"({\rtf1 <$Scr_Ps::0>Opening<!$Scr_Ps::0>\par <$ScrKeepWithNext><$Scr_H::1>{\b Head}<!$Scr_H::1> <$Scr_Cs::2>x<!$Scr_Cs::2>})",
       R"([{"insert":"Opening"},{"insert":"\n"},{"insert":"Head","attributes":{"bold":true}},{"insert":" x"},{"insert":"\n"}])"},
  };
  for (const RtfCase& c : cases) EXPECT_EQ(RtfToQuill::convert(c.rtf), c.delta) << c.name;
}

// Raised and lowered text become the editor's script attribute, as the Word reader gives it; small
// capitals keep their letters as typed and the review names each passage whose small letters would
// have shown as capitals; capitals by format are written as shown.
TEST(RtfToQuill, RaisedLoweredAndSmallCapitalText) {
  struct Case {
    const char* name;
    QByteArray rtf;
    QString delta;
    // Passages, not operations: "Harbour" and the bold " Master" are two operations but one
    // passage. Ordinary text or a paragraph break between them starts a new one, which gives 3 for
    // "one", "two" and "three". Text without small letters, or already raised by \caps, loses
    // nothing and adds 0.
    int smallCapsPassages;
  };
  const std::vector<Case> cases = {
      {"raised and lowered runs end with nosupersub or their group",
       R"({\rtf1\ansi the 4\super th\nosupersub  of H{\sub 2}O})",
       R"([{"insert":"the 4"},{"insert":"th","attributes":{"script":"super"}},{"insert":" of H"},{"insert":"2","attributes":{"script":"sub"}},{"insert":"O"},{"insert":"\n"}])",
       0},
      {"the later place wins; a raised run keeps its other styles; pard and plain end it",
       R"({\rtf1 \sub\super\b x\pard y\super\i z\plain w})",
       R"([{"insert":"x","attributes":{"bold":true,"script":"super"}},{"insert":"y"},{"insert":"z","attributes":{"italic":true,"script":"super"}},{"insert":"w"},{"insert":"\n"}])",
       0},
      {"small capitals keep their letters; one passage over split runs counts once",
       R"({\rtf1 {\scaps Harbour}{\scaps\b  Master} waved})",
       R"([{"insert":"Harbour"},{"insert":" Master","attributes":{"bold":true}},{"insert":" waved"},{"insert":"\n"}])",
       1},
      {"passages apart and in two paragraphs count apiece; scaps0 ends one",
       R"({\rtf1 \scaps one\scaps0  and {\scaps two}\par{\scaps three}})",
       R"([{"insert":"one"},{"insert":" and "},{"insert":"two"},{"insert":"\n"},{"insert":"three"},{"insert":"\n"}])",
       3},
      {"nothing is lost in small capitals without small letters or under capitals",
       R"({\rtf1 {\scaps NATO 12} {\caps\scaps loud}\caps0  low})",
       R"([{"insert":"NATO 12 "},{"insert":"LOUD"},{"insert":" low"},{"insert":"\n"}])",
       0},
  };
  for (const Case& c : cases) {
    // Both expectations below report the row's name through this trace, so neither has to stream
    // it.
    SCOPED_TRACE(c.name);
    const RtfImport read = RtfToQuill::read(c.rtf);
    EXPECT_EQ(read.content, c.delta);
    EXPECT_EQ(read.findings.count(ImportLoss::smallCaps), c.smallCapsPassages);
  }
  EXPECT_EQ(RtfToQuill::read(R"({\rtf1 {\scaps Quiet} words})").findings.messages(),
            QStringList{"1 passage in small capitals was kept in ordinary letters"});
}

TEST(RtfToQuill, NumbersAndDepthThatCannotBeReadFail) {
  // Each number lies just outside what can be read. 1114112 is one past U+10FFFF, and -70000 plus
  // 65536 is still -4464, so no code point results. The input of bare braces needs no text,
  // because the depth is exceeded while they are being opened.
  const std::vector<std::pair<const char*, QByteArray>> failing = {
      {"a number past 64 bits", R"({\rtf1 \b99999999999999999999 x})"},
      {"a code point past U+10FFFF", R"({\rtf1 \u1114112 x})"},
      {"a negative u that stays negative", R"({\rtf1 \u-70000 x})"},
      {"groups nested too deep", QByteArray(RtfToQuill::kMaxGroupDepth + 2, '{')},
  };
  for (const auto& [name, rtf] : failing) EXPECT_THROW(RtfToQuill::convert(rtf), FormatError) << name;
  // The extremes of 64 bits still read, and nesting up to the cap is fine.
  EXPECT_NO_THROW(RtfToQuill::convert(R"({\rtf1 \li9223372036854775807\fi-9223372036854775808 x})"));
  // One brace more than the cap still reads and two more throw, so the outermost group does not
  // use up the depth. The groups are never closed and there is no \rtf1, yet the text comes
  // through.
  QByteArray deep = QByteArray(RtfToQuill::kMaxGroupDepth + 1, '{') + "x";
  EXPECT_EQ(RtfToQuill::convert(deep), R"([{"insert":"x"},{"insert":"\n"}])");
}

// The input is a document inside a whole .scriv project among the fixtures, not a literal. The
// expected text covers what such a document combines: the t after the curly apostrophe must not be
// skipped as a fallback, and the bold and italic runs must end before the text that follows them.
TEST(RtfToQuill, ReadsTextAsTheMacTextSystemWritesIt) {
  const QByteArray rtf = import_test::readFixture("Novel.scriv/Files/Data/0A000000-0000-4000-8000-000000000003/content.rtf");
  EXPECT_EQ(RtfToQuill::convert(rtf),
            "[{\"insert\":\"It wasn\u2019t the \"},{\"insert\":\"lantern\",\"attributes\":{\"bold\":true}},"
            "{\"insert\":\" that mattered.\"},{\"insert\":\"\\n\"},{\"insert\":\"She said \u201Chello\u201D \"},"
            "{\"insert\":\"softly\",\"attributes\":{\"italic\":true}},{\"insert\":\".\"},{\"insert\":\"\\n\"}]");
}

TEST(RtfToQuill, LinkedNotesAndWhatCannotBeImported) {
  struct FindingCase {
    const char* name;
    QByteArray rtf;
    QString delta;
    // The list is compared whole, so wording, singular or plural, and order count: images come
    // before objects, comments before headers and footers.
    QStringList messages;
  };
  RtfLinkedNotes linked;
  linked.footnotes.insert(QStringLiteral("N-1"), QStringLiteral("Tides turn twice a day."));
  // A picture counts once per place, not per copy: the \nonshppict twin and the picture inside an
  // object's \result add nothing, so the third row has 2 images and 1 object. An annotation's
  // author group adds nothing either; its text and the inline annotation make 2 comments.
  const std::vector<FindingCase> cases = {
      {"a linked footnote marks the end of its anchor; a linked comment keeps its anchor's text",
       R"({\rtf1 Low {\field{\*\fldinst{HYPERLINK "scrivcmt://N-1"}}{\fldrslt water}} and {\field{\*\fldinst{HYPERLINK "scrivcmt://C-9"}}{\fldrslt wind}}.})",
       R"([{"insert":"Low water"},{"insert":"*","attributes":{"footnote":"Tides turn twice a day."}},{"insert":" and wind."},{"insert":"\n"}])",
       {"Comments are not imported (1 was left out)"}},
      {"an ordinary link keeps its text and names nothing",
       R"({\rtf1 See {\field{\*\fldinst HYPERLINK "https://example.invalid/"}{\fldrslt the chart}}.})",
       R"([{"insert":"See the chart."},{"insert":"\n"}])", {}},
      {"a picture written twice for older readers counts once; an object once",
       R"({\rtf1 A{\*\shppict{\pict\pngblip 89504e47}}{\nonshppict{\pict\wmetafile8 0100}}B{\object\objemb{\*\objdata 0102}{\result{\pict 00}}}C{\pict\jpegblip ffd8}})",
       R"([{"insert":"ABC"},{"insert":"\n"}])", {"2 images were left out", "1 embedded object was left out"}},
      {"comments and running heads",
       R"({\rtf1 {\header Running}Text{\*\atnid X}{\*\annotation{\*\atnref 1}note}{\Scrv_annot \text=later\end_Scrv_annot}.})",
       R"([{"insert":"Text."},{"insert":"\n"}])",
       {"Comments are not imported (2 were left out)", "Headers and footers are not imported"}},
      {"nothing is counted inside a group that is dropped",
       R"({\rtf1 {\*\generator {\pict 00}{\field{\*\fldinst HYPERLINK "scrivcmt://C-2"}}}Only text.})",
       R"([{"insert":"Only text."},{"insert":"\n"}])", {}},
  };
  for (const FindingCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Every row gets the same linked notes, which matter only where a link names one of their
    // keys.
    const RtfImport read = RtfToQuill::read(c.rtf, linked);
    EXPECT_EQ(read.content, c.delta);
    EXPECT_EQ(read.findings.messages(), c.messages);
  }
}

}  // namespace
}  // namespace qv
