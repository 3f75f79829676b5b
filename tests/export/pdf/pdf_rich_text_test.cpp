// Rich-text content as the PDF's blocks: paragraphs and their spacing, headings, run styles, footnote
// numbers over a chapter, the drop capital and content that gives nothing.

#include "export/pdf/pdf_rich_text.h"

#include "tests/export/prose_book_support.h"

#include <gtest/gtest.h>

namespace qv::test {
namespace {

// The expected distances below follow from the 12-point size and the 1.5 line height, so a change
// here changes them too.
const PdfRichTextStyle body{Qt::AlignJustify, 12, 1.5, std::nullopt};

// With `notes` left null, footnotes get no numbers.
std::vector<PdfBlock> blocksOf(const QString& content, const PdfRichTextStyle& style = body,
                               QStringList* notes = nullptr) {
  return PdfRichText::blocks(content, style, notes);
}

// Joins the spans, so a check on the words does not depend on how the line was split into runs.
// Footnote numbers are spans as well and show up in the result.
QString texts(const PdfBlock& block) {
  QString out;
  for (const PdfSpan& span : block.spans) out += span.text;
  return out;
}

TEST(PdfRichTextTest, ParagraphsEmptyLinesAndTheLastLineWithoutNewline) {
  // Each newline ends a block, so the second of the two in a row ends an empty line and gives a
  // space block. "Tail" has no newline and still becomes the fourth block.
  const auto blocks = blocksOf(delta({{"Harbour\n\nLight\nTail"}}));
  ASSERT_EQ(blocks.size(), 4u);
  EXPECT_EQ(blocks[0].kind, PdfBlock::Kind::paragraph);
  EXPECT_EQ(texts(blocks[0]), "Harbour");
  EXPECT_DOUBLE_EQ(blocks[0].spaceBelowPt, 6);    // 12 × (1.5 − 1)
  EXPECT_DOUBLE_EQ(blocks[0].lineSpacingPt, 6);   // 12 × 1.5 − 12
  EXPECT_EQ(blocks[0].alignment, Qt::AlignJustify);
  EXPECT_EQ(blocks[1].kind, PdfBlock::Kind::space);
  EXPECT_DOUBLE_EQ(blocks[1].heightPt, 18);       // 12 × 1.5
  EXPECT_EQ(texts(blocks[2]), "Light");
  EXPECT_EQ(texts(blocks[3]), "Tail");             // ended with no line attributes: the default alignment
  EXPECT_EQ(blocks[3].alignment, Qt::AlignJustify);
}

TEST(PdfRichTextTest, LineAttributesGiveAlignmentAndHeadings) {
  struct Case {
    const char* attributes;
    PdfBlock::Kind kind;
    Qt::Alignment alignment;
    double size;
  };
  // An unknown alignment falls back to left, a null header counts as no header, and list and
  // blockquote leave an ordinary paragraph. Header 5 is accepted and set at 14 points.
  const Case cases[] = {
      {R"({"align":"center"})", PdfBlock::Kind::paragraph, Qt::AlignHCenter, 12},
      {R"({"align":"right"})", PdfBlock::Kind::paragraph, Qt::AlignRight, 12},
      {R"({"align":"justify"})", PdfBlock::Kind::paragraph, Qt::AlignJustify, 12},
      {R"({"align":"left"})", PdfBlock::Kind::paragraph, Qt::AlignLeft, 12},
      {R"({"align":"middle"})", PdfBlock::Kind::paragraph, Qt::AlignLeft, 12},
      {R"({"header":1,"align":"center"})", PdfBlock::Kind::paragraph, Qt::AlignHCenter, 20},
      {R"({"header":2})", PdfBlock::Kind::paragraph, Qt::AlignLeft, 16},
      {R"({"header":5})", PdfBlock::Kind::paragraph, Qt::AlignLeft, 14},
      {R"({"header":null,"list":"bullet","blockquote":true})", PdfBlock::Kind::paragraph, Qt::AlignLeft, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attributes);
    // The line's attributes sit on the insert that holds its newline, not on its text. The bold
    // second run shows whether a heading really drops run styles and joins its texts.
    const auto blocks = blocksOf(delta({{"Tide "}, {"chart", R"({"bold":true})"}, {"\n", c.attributes}}),
                                 {Qt::AlignLeft, 12, 1.5, std::nullopt});
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].kind, c.kind);
    EXPECT_EQ(blocks[0].alignment, c.alignment);
    EXPECT_EQ(texts(blocks[0]), "Tide chart");
    EXPECT_DOUBLE_EQ(blocks[0].spans.front().sizePt, c.size);
    // 12 is the body size, so any other expected size marks a heading case.
    if (c.size != 12) {
      // A heading is one span of the joined texts in the heading face, 10 above and 4 below.
      ASSERT_EQ(blocks[0].spans.size(), 1u);
      EXPECT_EQ(blocks[0].spans[0].face, PdfFace::heading);
      EXPECT_DOUBLE_EQ(blocks[0].spaceAbovePt, 10);
      EXPECT_DOUBLE_EQ(blocks[0].spaceBelowPt, 4);
    }
  }
  // An empty heading line becomes a space as high as the heading's own size, 16, not the 18 of an
  // empty body line, and keeps the heading's distances above and below.
  const auto empty = blocksOf(delta({{"\n", R"({"header":2})"}}));
  ASSERT_EQ(empty.size(), 1u);
  EXPECT_EQ(empty[0].kind, PdfBlock::Kind::space);
  EXPECT_DOUBLE_EQ(empty[0].heightPt, 16);
  EXPECT_DOUBLE_EQ(empty[0].spaceAbovePt, 10);
  EXPECT_DOUBLE_EQ(empty[0].spaceBelowPt, 4);
}

TEST(PdfRichTextTest, RunStylesTakeOnlyTheValueTrue) {
  // Run "d" has the string "true" and the number 1, which both leave it regular. In "e" only
  // underline and strike reach the span; colour and link are dropped.
  const auto blocks = blocksOf(delta({{"a", R"({"bold":true,"italic":true})"},
                                      {"b", R"({"bold":true})"},
                                      {"c", R"({"italic":true})"},
                                      {"d", R"({"bold":"true","italic":1})"},
                                      {"e", R"({"underline":true,"strike":true,"color":"#ff0000","link":"x"})"},
                                      {"\n"}}));
  ASSERT_EQ(blocks.size(), 1u);
  const std::vector<PdfSpan> expected = {{"a", PdfFace::boldItalic, 12},
                                         {"b", PdfFace::bold, 12},
                                         {"c", PdfFace::italic, 12},
                                         {"d", PdfFace::regular, 12},
                                         {"e", PdfFace::regular, 12, true, true}};
  EXPECT_EQ(blocks[0].spans, expected);
}

TEST(PdfRichTextTest, RaisedAndLoweredTextIsSetSmallerOffTheBaseline) {
  const auto blocks = blocksOf(delta({{"x"}, {"2", R"({"script":"super"})"}, {"y"}, {"3", R"({"script":"sub"})"},
                                      {"z", R"({"script":"sideways"})"}, {"\n"}}));
  ASSERT_EQ(blocks.size(), 1u);
  // Both scripts are set at 0.7 × 12 = 8.4 points. A positive rise goes up, here 3.96, and a
  // negative one down, here 1.8. The unknown script value on "z" leaves plain text.
  PdfSpan raised{"2", PdfFace::regular, 0.7 * 12};
  raised.risePt = 0.33 * 12;
  PdfSpan lowered{"3", PdfFace::regular, 0.7 * 12};
  lowered.risePt = -0.15 * 12;
  const std::vector<PdfSpan> expected = {
      {"x", PdfFace::regular, 12}, raised, {"y", PdfFace::regular, 12}, lowered, {"z", PdfFace::regular, 12}};
  EXPECT_EQ(blocks[0].spans, expected);
}

TEST(PdfRichTextTest, FootnotesAreNumberedThroughTheChapter) {
  // Both calls share this list and append to it, which carries the numbering on: two notes from
  // the first content make "Quay" number 3. The empty footnote on "gull" adds no note and uses no
  // number.
  QStringList notes;
  const auto first = blocksOf(delta({{"Ferry", R"({"footnote":"Twice a day."})"},
                                     {" and "},
                                     {"light", R"({"footnote":"Every nine seconds."})"},
                                     {" and "},
                                     {"gull", R"({"footnote":""})"},
                                     {"\n"}}),
                              body, &notes);
  const auto second = blocksOf(delta({{"Quay", R"({"footnote":"Stone."})"}, {"\n"}}), body, &notes);
  EXPECT_EQ(notes, QStringList({"Twice a day.", "Every nine seconds.", "Stone."}));
  ASSERT_EQ(first.size(), 1u);
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(texts(first[0]), "Ferry1 and light2 and gull");
  // The number is a span of its own right after the noted run, at 0.7 of the body size.
  EXPECT_EQ(first[0].spans[1], (PdfSpan{"1", PdfFace::regular, 12 * 0.7}));
  EXPECT_EQ(texts(second[0]), "Quay3");
  // Without a note list (matter pages) the run's text stands without a number.
  EXPECT_EQ(texts(blocksOf(delta({{"Ferry", R"({"footnote":"Twice a day."})"}, {"\n"}}))[0]), "Ferry");
}

TEST(PdfRichTextTest, TheDropCapitalTakesTheFirstLetterOfTheFirstParagraph) {
  // A copy, so the shared style keeps its setting without a drop capital.
  PdfRichTextStyle style = body;
  style.dropCapLines = 3;
  // Four blocks result: a space, the heading, "Once more" and "Again". Only the third may carry a
  // capital.
  const auto blocks =
      blocksOf(delta({{"\n"}, {"Landfall\n", R"({"header":2})"}, {"Once", R"({"italic":true})"}, {" more\nAgain\n"}}),
               style);
  ASSERT_EQ(blocks.size(), 4u);
  // Neither the empty line nor the heading before it takes the capital.
  EXPECT_FALSE(blocks[0].dropCap);
  EXPECT_FALSE(blocks[1].dropCap);
  // Asserted, not just expected, because the lines below dereference the optional.
  ASSERT_TRUE(blocks[2].dropCap);
  EXPECT_EQ(blocks[2].dropCap->capital, "O");
  // Two line steps of 18 points make 36, divided by 0.7 that is 51.43, and 12 more give 63.43. The
  // tolerance covers the rounding to two decimals.
  EXPECT_NEAR(blocks[2].dropCap->sizePt, 63.43, 0.01);  // 12 × (1 + 2 × 1.5 / 0.7)
  EXPECT_NEAR(blocks[2].dropCap->raisePt, 10.29, 0.01);  // 0.2 × (63.43 − 12)
  EXPECT_DOUBLE_EQ(blocks[2].dropCap->gapPt, 3);
  // The capital is cut out of the first span, and what is left keeps its italic face.
  EXPECT_EQ(blocks[2].spans.front(), (PdfSpan{"nce", PdfFace::italic, 12}));
  EXPECT_DOUBLE_EQ(blocks[2].spaceBelowPt, 6);
  EXPECT_FALSE(blocks[3].dropCap);

  // The capital is the first letter as a reader sees it: never half a surrogate pair or a bare accent.
  struct Case {
    QString text;
    QString capital;
    QString rest;
  };
  // The first two capitals each take two UTF-16 units, so cutting off a single unit would split
  // them. The literal is broken before "cole" because c is a hex digit and would otherwise be read
  // as part of the \x81 escape. A lone "A" still gives a block, with no text left beside its
  // capital.
  const Case cases[] = {{QString::fromUtf8("\xF0\x9D\x94\x84lpha\n"), QString::fromUtf8("\xF0\x9D\x94\x84"), "lpha"},
                        {QString::fromUtf8("e\xCC\x81""cole\n"), QString::fromUtf8("e\xCC\x81"), "cole"},
                        {"A\n", "A", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    const auto one = blocksOf(delta({{c.text}}), style);
    ASSERT_EQ(one.size(), 1u);
    ASSERT_TRUE(one[0].dropCap);
    EXPECT_EQ(one[0].dropCap->capital, c.capital);
    EXPECT_EQ(texts(one[0]), c.rest);
  }
}

TEST(PdfRichTextTest, UnreadableContentGivesNothingAndTakesBackItsNotes) {
  // One bad part discards the whole content, even when readable lines come before it: an object at
  // the top level, attributes that are not an object, or a header that is a string or a fraction.
  const char* contents[] = {
      "",
      "not json",
      R"({"ops":[{"insert":"Harbour\n"}]})",
      R"([{"insert":"Harbour\n"},{"insert":"Light\n","attributes":["bold"]}])",
      R"([{"insert":"Harbour"},{"insert":"\n","attributes":{"header":"1"}}])",
      R"([{"insert":"Harbour"},{"insert":"\n","attributes":{"header":1.5}}])",
      R"([{"insert":"Noted","attributes":{"footnote":"Kept?"}},{"insert":"\n"},{"insert":"x","attributes":7}])",
  };
  for (const char* content : contents) {
    SCOPED_TRACE(content);
    // The list starts with a note from earlier content, so clearing it would fail as surely as
    // leaving "Kept?" behind. Only notes from the rejected content may go.
    QStringList notes{"Earlier note."};
    EXPECT_TRUE(PdfRichText::blocks(QString::fromUtf8(content), body, &notes).empty());
    EXPECT_EQ(notes, QStringList{"Earlier note."});
  }
  // Absent content gives no blocks either, and a null note list is accepted.
  EXPECT_TRUE(PdfRichText::blocks(std::nullopt, body, nullptr).empty());
}

TEST(PdfRichTextTest, EmbeddedObjectsAreLeftOut) {
  // The image object and the bare 7 are skipped without ending the line, so the text on either
  // side joins into one paragraph. A stray array element is thus tolerated, while a malformed
  // attributes value rejects everything.
  const auto blocks = blocksOf(
      QStringLiteral(R"([{"insert":"Left "},{"insert":{"image":"gull.png"}},7,{"insert":"right\n"}])"));
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(texts(blocks[0]), "Left right");
}

}  // namespace
}  // namespace qv::test
