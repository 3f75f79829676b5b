/*
 * Generates Word packages from small books built in memory and checks their parts as text. A test
 * fills a DocxBook, has it generate and open the package, then looks for WordprocessingML
 * fragments in the parts, or cuts the body into paragraphs and compares their order and visible
 * text. The fragments are matched literally, so a change in attribute or element order fails a
 * test even when Word would show the same page. The accessors of DocxBook generate afresh on every
 * call, so a book has to be filled completely before it is read.
 */
#include "export/docx/docx_generator.h"

#include "tests/export/prose_book_support.h"
#include "tests/support/required_asset.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::Op;

struct DocxBook : test::ProseBookInput {
  // Nothing is cached: package(), document() and body() each lead here and run the generator
  // again. Tests that compare several parts therefore keep one package in a local variable.
  QByteArray bytes() const {
    return DocxGenerator::generate(author, book, chapters, format, pages, parts, ornament, texts);
  }
  test::Package package() const { return test::openPackage(bytes()); }
  QString document() const { return package().text(QStringLiteral("word/document.xml")); }
  // The body without the section properties.
  QString body() const {
    const QString doc = document();
    // 8 is the length of "<w:body>", so the cut starts just behind the opening tag.
    const qsizetype start = doc.indexOf(QStringLiteral("<w:body>")) + 8;
    return doc.mid(start, doc.indexOf(QStringLiteral("<w:sectPr>")) - start);
  }
};

// A paragraph holding nothing but the break, written out in full so that it can be compared for
// equality with an element of paragraphs().
const QString kPageBreak = QStringLiteral(R"(<w:p><w:r><w:br w:type="page"/></w:r></w:p>)");

// The paragraphs of a body, each as written.
QStringList paragraphs(const QString& body) {
  QStringList out;
  // The lazy match ends at the first closing tag, so two neighbouring paragraphs stay two entries.
  // The literal "<w:p>" does not match the start of "<w:pPr>".
  static const QRegularExpression paragraph(QStringLiteral("<w:p>.*?</w:p>"));
  for (const auto& match : paragraph.globalMatch(body)) out << match.captured();
  return out;
}

// Joins the text of the runs, so a check does not depend on how a sentence is split into runs.
// Entities stay escaped: an ampersand comes back as "&amp;".
QString texts(const QString& xml) {
  QString out;
  // The optional group must start with a space. It accepts xml:space="preserve" but keeps longer
  // element names such as "<w:tab>" from matching.
  static const QRegularExpression text(QStringLiteral("<w:t(?: [^>]*)?>([^<]*)</w:t>"));
  for (const auto& match : text.globalMatch(xml)) out += match.captured(1);
  return out;
}

TEST(DocxGeneratorTest, PageSizeFollowsTheTrimSizeWhileMarginsAndFooterNeverChange) {
  struct Case {
    TrimSize trim;
    const char* pgSz;
  };
  // Sizes are in twentieths of a point, 1440 to the inch: letter is 8.5 x 1440 = 12240 wide and 11
  // x 1440 = 15840 high.
  const Case cases[] = {{TrimSize::letter, R"(<w:pgSz w:w="12240" w:h="15840"/>)"},
                        {TrimSize::a4, R"(<w:pgSz w:w="11906" w:h="16838"/>)"},
                        {TrimSize::s5x8, R"(<w:pgSz w:w="7200" w:h="11520"/>)"},
                        {TrimSize::s55x85, R"(<w:pgSz w:w="7920" w:h="12240"/>)"},
                        {TrimSize::s6x9, R"(<w:pgSz w:w="8640" w:h="12960"/>)"}};
  // Empty in the first round. Later rounds compare with the footer before them, which makes the
  // footers of the five sizes equal to one another.
  std::optional<QString> footer;
  for (const Case& c : cases) {
    DocxBook book;
    // These settings ask for other margins, mirroring, a running header and no page numbers. The
    // checks below still expect one-inch margins and a right-aligned PAGE field, so a setting that
    // starts to reach the DOCX output shows up here.
    book.format = FormatSpec{.trimSize = c.trim, .marginTopPt = 30, .marginInsidePt = 99, .mirrorMargins = true,
                           .runningHeaderEnabled = true, .pageNumbersEnabled = false,
                           .pageNumberPosition = PageNumberPosition::footerOuter};
    const test::Package package = book.package();
    const QString doc = package.text(QStringLiteral("word/document.xml"));
    EXPECT_TRUE(doc.contains(QString::fromUtf8(c.pgSz))) << c.pgSz;
    EXPECT_TRUE(doc.contains(
        R"(<w:pgMar w:top="1440" w:right="1440" w:bottom="1440" w:left="1440" w:header="720" w:footer="720" w:gutter="0"/>)"));
    EXPECT_TRUE(doc.contains(R"(<w:footerReference w:type="default" r:id="rId4"/>)"));
    const QString thisFooter = package.text(QStringLiteral("word/footer1.xml"));
    EXPECT_TRUE(thisFooter.contains(R"(<w:jc w:val="right"/>)"));
    EXPECT_TRUE(thisFooter.contains(R"(<w:instrText xml:space="preserve"> PAGE </w:instrText>)"));
    if (footer) {
      EXPECT_EQ(thisFooter, *footer);
    }
    footer = thisFooter;
  }
}

// The two options are tried in all four combinations, because each must add its own entries
// without disturbing the other's.
TEST(DocxGeneratorTest, FootnotesAndTheOrnamentAddTheirPartsOnlyWhenPresent) {
  struct Case {
    const char* name;
    bool footnote;
    bool ornament;
  };
  for (const Case& c : {Case{"plain", false, false}, Case{"footnote", true, false}, Case{"ornament", false, true},
                        Case{"both", true, true}}) {
    SCOPED_TRACE(c.name);
    DocxBook book;
    const QString text = c.footnote ? test::delta({{"Rain", R"({"footnote":"It rained."})"}, {"\n"}})
                                    : test::delta({{"Rain\n"}});
    // Two scenes give the chapter one scene break, the place where an ornament is drawn.
    book.addChapter(QStringLiteral("One"), {text, test::delta({{"Sun\n"}})});
    if (c.ornament) {
      book.format.sceneBreakStyle = SceneBreakStyle::custom;
      book.ornament = test::pictureBytes(30, 10, "PNG");
    }
    const test::Package package = book.package();
    const QString types = package.text(QStringLiteral("[Content_Types].xml"));
    const QString rels = package.text(QStringLiteral("word/_rels/document.xml.rels"));
    // A part, its content type and its relationship have to appear or vanish together; a
    // relationship to an absent part would leave the package broken.
    EXPECT_EQ(package.has(QStringLiteral("word/footnotes.xml")), c.footnote);
    EXPECT_EQ(types.contains(QStringLiteral("/word/footnotes.xml")), c.footnote);
    EXPECT_EQ(rels.contains(QStringLiteral(R"(Id="rId5")")), c.footnote);
    EXPECT_EQ(package.has(QStringLiteral("word/media/ornament.png")), c.ornament);
    EXPECT_EQ(types.contains(QStringLiteral(R"(<Default Extension="png" ContentType="image/png"/>)")), c.ornament);
    // The ids are fixed, not counted: with an ornament and no footnote, rId6 is present although
    // rId5 is missing.
    EXPECT_EQ(rels.contains(QStringLiteral(R"(Id="rId6")")), c.ornament);
    if (c.footnote) {
      const QString notes = package.text(QStringLiteral("word/footnotes.xml"));
      // The two separator notes take the ids -1 and 0, so the book's own notes start at 1.
      EXPECT_TRUE(notes.contains(R"(w:type="separator" w:id="-1")"));
      EXPECT_TRUE(notes.contains(R"(w:type="continuationSeparator" w:id="0")"));
      EXPECT_TRUE(notes.contains(R"(<w:footnote w:id="1">)"));
      EXPECT_TRUE(notes.contains(R"(<w:t xml:space="preserve"> It rained.</w:t>)"));
    }
    // The comparison covers the order of the entries as well as their names. Optional parts come
    // last, footnotes before the ornament.
    std::vector<QString> expected = {"[Content_Types].xml", "_rels/.rels", "word/_rels/document.xml.rels",
                                     "word/document.xml", "word/styles.xml", "word/settings.xml",
                                     "word/fontTable.xml", "word/footer1.xml"};
    if (c.footnote) expected.push_back(QStringLiteral("word/footnotes.xml"));
    if (c.ornament) expected.push_back(QStringLiteral("word/media/ornament.png"));
    EXPECT_EQ(package.names, expected);
    for (const QString& name : package.names) {
      // The picture is binary; the other parts must open with the XML declaration.
      if (name.endsWith(QLatin1String(".png"))) continue;
      EXPECT_TRUE(package.text(name).startsWith(
          QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)")))
          << name.toStdString();
    }
  }
}

TEST(DocxGeneratorTest, OneFontNamesTheStylesTheFontTableAndEveryRun) {
  DocxBook book;
  book.format.bodyFont = FontLibrary::byKey(QStringLiteral("openSans"));
  // The drop cap adds a framed letter with a run of its own, so that run's font is checked too.
  book.format.dropCapEnabled = true;
  book.addChapter(QStringLiteral("One"), {test::delta({{"Once there was a path.\n"}})});
  const test::Package package = book.package();
  const QString font = book.format.bodyFont.docxFontName;
  // With an empty name, empty font attributes would compare equal and the loop below would prove
  // nothing.
  ASSERT_FALSE(font.isEmpty());
  // The delimiter "re" is needed because the pattern itself contains a parenthesis followed by a
  // quote, which would end a plain raw string.
  static const QRegularExpression named(QStringLiteral(R"re(w:(?:ascii|hAnsi|cs|name)="([^"]*)")re"));
  int count = 0;
  for (const char* part : {"word/document.xml", "word/styles.xml", "word/fontTable.xml"}) {
    for (const auto& match : named.globalMatch(package.text(QString::fromUtf8(part)))) {
      EXPECT_EQ(match.captured(1), font) << part;
      ++count;
    }
  }
  // Guards the loop: if the pattern stopped matching, no comparison would run and the test would
  // pass without looking at a font.
  EXPECT_GT(count, 10);
  EXPECT_TRUE(package.text(QStringLiteral("word/fontTable.xml"))
                  .contains(R"(<w:charset w:val="00"/><w:pitch w:val="variable"/>)"));
}

TEST(DocxGeneratorTest, BodyBlocksFollowTheBookOrder) {
  // Shared by a setup and its check, because the chapter finds its part by this id.
  const BookPart partOne = test::prosePart(QStringLiteral("Part the First"), QStringLiteral("Spring"));
  struct Case {
    const char* name;
    std::function<void(DocxBook&)> setUp;
    // The checks return void, as ASSERT macros require. A wrong paragraph count leaves just that
    // check, before it indexes past the end, and the next case still runs.
    std::function<void(const QStringList&)> check;
  };
  // The space before the title is 2520 twentieths of a point, or 126 points. The text size beside
  // it in the checks is in half-points, so 56 means 28 points.
  const QString title = QStringLiteral(
      R"(<w:p><w:pPr><w:spacing w:line="240" w:lineRule="auto" w:before="2520" w:after="0"/><w:jc w:val="center"/></w:pPr>)");
  const Case cases[] = {
      {"no chapters and no matter pages: the title block and one page break",
       [](DocxBook& b) {
         b.book.subtitle = QStringLiteral("A Novel");
       },
       [&](const QStringList& ps) {
         ASSERT_EQ(ps.size(), 4);
         EXPECT_TRUE(ps[0].startsWith(title));
         EXPECT_TRUE(ps[0].contains(R"(<w:b/><w:sz w:val="56"/>)"));
         EXPECT_TRUE(ps[1].contains(R"(<w:i/><w:sz w:val="32"/>)"));
         EXPECT_TRUE(ps[2].contains(R"(w:before="480")"));
         EXPECT_EQ(texts(ps[2]), "by Mara Vell");
         EXPECT_EQ(ps[3], kPageBreak);
       }},
      {"a chapter without scenes, then another chapter",
       [](DocxBook& b) {
         // Without an author the title block is a single paragraph. The page break is then ps[1]
         // and the first content ps[2], as in the cases that follow.
         b.author.reset();
         b.addChapter(QStringLiteral("Empty"), {});
         b.addChapter(QStringLiteral("Full"), {test::delta({{"Text\n"}})});
       },
       [&](const QStringList& ps) {
         // Title, break, "Empty", break, "Full", "Text": a chapter without scenes still writes its
         // heading, and the last chapter is not followed by a break.
         ASSERT_EQ(ps.size(), 6);
         EXPECT_EQ(texts(ps[2]), "Empty");
         EXPECT_TRUE(ps[2].contains(R"(w:after="480")"));
         EXPECT_TRUE(ps[2].contains(R"(<w:b/><w:sz w:val="40"/>)"));
         EXPECT_EQ(ps[3], kPageBreak);
         EXPECT_EQ(texts(ps[4]), "Full");
         EXPECT_EQ(texts(ps[5]), "Text");
       }},
      {"the first chapter opens a part: no second page break",
       [&](DocxBook& b) {
         b.author.reset();
         b.parts = {partOne};
         b.addChapter(QStringLiteral("One"), {}, partOne.id);
       },
       [&](const QStringList& ps) {
         // The break after the title block also serves the part page. A break of the part's own
         // would make seven paragraphs and leave a blank page.
         ASSERT_EQ(ps.size(), 6);
         EXPECT_EQ(ps[1], kPageBreak);
         EXPECT_EQ(texts(ps[2]), "Part the First");
         EXPECT_TRUE(ps[2].contains(R"(<w:b/><w:sz w:val="52"/>)"));
         EXPECT_EQ(texts(ps[3]), "Spring");
         EXPECT_TRUE(ps[3].contains(R"(<w:i/><w:sz w:val="30"/>)"));
         EXPECT_EQ(ps[4], kPageBreak);
         EXPECT_EQ(texts(ps[5]), "One");
       }},
      {"upper-case headings, scene breaks between scenes and an unknown part",
       [](DocxBook& b) {
         b.author.reset();
         b.format.chapterHeadingStyle = ChapterHeadingStyle::smallCaps;
         b.format.sceneBreakGlyph = QStringLiteral("~");
         // The minted id matches no entry in parts; the chapter is then written without a part
         // heading.
         b.addChapter(QStringLiteral("Night Harbour"), {test::delta({{"A\n"}}), test::delta({{"B\n"}}), {}},
                      Uuid::mint());
       },
       [](const QStringList& ps) {
         // Title, break, heading, "A", "~", "B", "~". The third scene is empty and writes no
         // paragraph, but the scene break before it remains.
         ASSERT_EQ(ps.size(), 7);
         EXPECT_EQ(texts(ps[2]), "NIGHT HARBOUR");
         EXPECT_EQ(texts(ps[4]), "~");
         EXPECT_TRUE(ps[4].contains(R"(<w:spacing w:line="360" w:lineRule="auto" w:before="240" w:after="240"/><w:jc w:val="center"/>)"));
         EXPECT_EQ(texts(ps[5]), "B");
         EXPECT_EQ(texts(ps[6]), "~");
       }},
      {"front pages end with a page break, back pages start with one",
       [](DocxBook& b) {
         b.author.reset();
         // The back page is listed first on purpose: placement, not the order in the list, decides
         // where a page goes.
         b.pages = {test::matterPage(FrontMatterPageType::afterword, {}, test::delta({{"After\n"}}), 0,
                                     BookMatterPlacement::back),
                    test::matterPage(FrontMatterPageType::dedication, {}, test::delta({{"For R.\n"}}), 0)};
         b.addChapter(QStringLiteral("One"), {});
       },
       [](const QStringList& ps) {
         ASSERT_EQ(ps.size(), 7);
         EXPECT_EQ(texts(ps[2]), "For R.");
         EXPECT_EQ(ps[3], kPageBreak);
         EXPECT_EQ(texts(ps[4]), "One");
         EXPECT_EQ(ps[5], kPageBreak);
         EXPECT_EQ(texts(ps[6]), "After");
       }},
  };
  // A new book for each case keeps one setup's parts, pages and format out of the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DocxBook book;
    c.setUp(book);
    c.check(paragraphs(book.body()));
  }
}

TEST(DocxGeneratorTest, RichTextBecomesParagraphsAndRuns) {
  struct Case {
    const char* name;
    FormatSpec format;
    QString content;
    // For "Once upon a time there" with a drop cap and three run-in words, "O" becomes the framed
    // letter and "nce upon a" the small capitals: the word that lost its letter still counts as
    // the first. The rest, " time there", is an ordinary run.
    std::vector<const char*> expected;  // substrings, in this order
    // Holds what must not be written. Italic given as the text "yes" is not true and yields no
    // italic element, and the control character \x01 is dropped because XML 1.0 does not allow it.
    std::vector<const char*> absent = {};
  };
  const FormatSpec dropCap{.dropCapEnabled = true, .dropCapLines = 3};
  // Line spacing is in 240ths of a line: the default 360 is one and a half lines and lineHeight
  // 2.0 gives 480. The letter U+1D49C takes two UTF-16 units, so a drop cap cut after one unit
  // would split it.
  const Case cases[] = {
      {"drop cap and three run-in words",
       FormatSpec{.dropCapEnabled = true, .dropCapLines = 3, .firstLineSmallCapsWords = 3},
       test::delta({{"Once upon a time there\nNext\n"}}),
       {R"(<w:framePr w:dropCap="drop" w:lines="3" w:wrap="around" w:vAnchor="text" w:hAnchor="text"/>)",
        R"(<w:sz w:val="72"/><w:szCs w:val="72"/></w:rPr><w:t>O</w:t>)",
        R"(<w:smallCaps/><w:sz w:val="24"/><w:szCs w:val="24"/></w:rPr><w:t>nce upon a</w:t>)",
        R"(<w:t xml:space="preserve"> time there</w:t>)", R"(<w:t>Next</w:t>)"}},
      {"run-in longer than the run", FormatSpec{.firstLineSmallCapsWords = 9},
       test::delta({{"Quiet", R"({"bold":true,"italic":true})"}, {" rest\n"}}),
       {R"(<w:b/><w:i/><w:smallCaps/><w:sz w:val="24"/><w:szCs w:val="24"/></w:rPr><w:t>Quiet</w:t>)",
        R"(<w:t xml:space="preserve"> rest</w:t>)"}},
      {"a blank first run leaves the run-in for the next paragraph", FormatSpec{.firstLineSmallCapsWords = 1},
       test::delta({{"  \nTwo words\n"}}),
       {R"(<w:t xml:space="preserve">  </w:t>)", R"(<w:smallCaps/><w:sz w:val="24"/><w:szCs w:val="24"/></w:rPr><w:t>Two</w:t>)",
        R"(<w:t xml:space="preserve"> words</w:t>)"}},
      {"the drop cap skips headings and takes a whole surrogate pair", dropCap,
       test::delta({{"Title"}, {"\n", R"({"header":1})"}, {"\U0001D49C bc\n"}}),
       {R"(<w:b/><w:sz w:val="40"/><w:szCs w:val="40"/></w:rPr><w:t>Title</w:t>)", "<w:t>\U0001D49C</w:t>",
        R"(<w:t xml:space="preserve"> bc</w:t>)"}},
      {"headings by level, an empty heading and alignment", FormatSpec{},
       test::delta({{"Two"},
                    {"\n", R"({"header":2,"align":"center"})"},
                    {"Four"},
                    {"\n", R"({"header":4})"},
                    {"\n", R"({"header":1})"},
                    {"Wide"},
                    {"\n", R"({"align":"justify"})"},
                    {"Left"},
                    {"\n", R"({"align":"left"})"}}),
       {R"(<w:p><w:pPr><w:spacing w:line="240" w:lineRule="auto" w:after="120"/><w:jc w:val="center"/></w:pPr>)",
        R"(<w:sz w:val="32"/>)", R"(<w:sz w:val="28"/>)",
        R"(<w:p><w:pPr><w:spacing w:line="240" w:lineRule="auto" w:after="0"/></w:pPr></w:p>)",
        R"(<w:spacing w:line="360" w:lineRule="auto" w:after="0"/><w:jc w:val="both"/></w:pPr>)",
        R"(<w:spacing w:line="360" w:lineRule="auto" w:after="0"/></w:pPr><w:r>)"}},
      {"inline styles, escaping and illegal characters", FormatSpec{.lineHeight = 2.0},
       test::delta({{"Salt & <pepper> \"said\"\x01", R"({"bold":true,"underline":true,"strike":true,"italic":"yes"})"},
                    {" tail \n"}}),
       {R"(<w:spacing w:line="480" w:lineRule="auto" w:after="0"/></w:pPr>)",
        R"(<w:b/><w:strike/><w:sz w:val="24"/><w:szCs w:val="24"/><w:u w:val="single"/></w:rPr><w:t>Salt &amp; &lt;pepper&gt; "said"</w:t>)",
        R"(<w:t xml:space="preserve"> tail </w:t>)"},
       {"<w:i/>", "\x01"}},
      {"raised and lowered text", FormatSpec{},
       test::delta({{"E=mc"}, {"2", R"({"script":"super"})"}, {" H"}, {"2", R"({"script":"sub"})"}, {"O\n"}}),
       {R"(<w:vertAlign w:val="superscript"/></w:rPr><w:t>2</w:t>)", R"(<w:vertAlign w:val="subscript"/></w:rPr><w:t>2</w:t>)",
        R"(</w:rPr><w:t>O</w:t>)"},
       {}},
      {"content that is not rich text writes nothing", dropCap, QStringLiteral("{not json"), {}, {"framePr"}},
      {"an operation with broken attributes loses the pending line only", FormatSpec{},
       QStringLiteral(R"([{"insert":"Kept\nLost"},{"insert":"x","attributes":7},{"insert":"After\n"}])"),
       {"<w:t>Kept</w:t>"}, {"Lost", "After"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DocxBook book;
    book.author.reset();
    book.format = c.format;
    book.addChapter(QStringLiteral("Ch"), {c.content});
    const QString body = book.body();
    // 13 is the length of "<w:t>Ch</w:t>". Starting behind the heading keeps the title block and
    // the heading from supplying an expected fragment.
    const QString chapterBody = body.mid(body.indexOf(QStringLiteral("<w:t>Ch</w:t>")) + 13);
    qsizetype at = 0;
    for (const char* piece : c.expected) {
      const qsizetype found = chapterBody.indexOf(QString::fromUtf8(piece), at);
      EXPECT_GE(found, 0) << piece << "\nin " << chapterBody.toStdString();
      // Moving one character past the hit forces the next piece to start later, so equal pieces
      // need separate places. After a miss the position stays, and the remaining pieces are still
      // checked.
      if (found >= 0) at = found + 1;
    }
    for (const char* piece : c.absent)
      EXPECT_FALSE(chapterBody.contains(QString::fromUtf8(piece))) << piece << "\nin " << chapterBody.toStdString();
  }
}

// The preface comes before the chapter in the document, so its note is number 1 and the chapter's
// notes are 2 and 3. Counting anew per page or chapter would give two notes the same id.
TEST(DocxGeneratorTest, FootnotesAreNumberedThroughTheWholeDocument) {
  DocxBook book;
  book.pages = {test::matterPage(FrontMatterPageType::preface, {},
                                 test::delta({{"Pre", R"({"footnote":"First note."})"}, {"\n"}}), 0)};
  book.addChapter(QStringLiteral("One"), {test::delta({{"Body", R"({"footnote":"Second & last."})"},
                                                       {" and more."},
                                                       {"*", R"({"footnote":"Third."})"},
                                                       {"\n"}})});
  const test::Package package = book.package();
  const QString doc = package.text(QStringLiteral("word/document.xml"));
  // A selected anchor stays in the text before its reference; the editor's lone "*" does not.
  EXPECT_LT(doc.indexOf(QStringLiteral(">Body</w:t>")), doc.indexOf(R"(<w:footnoteReference w:id="2"/>)"));
  EXPECT_TRUE(doc.contains(R"(<w:footnoteReference w:id="3"/>)"));
  EXPECT_FALSE(doc.contains(QStringLiteral(">*</w:t>")));
  const qsizetype first = doc.indexOf(R"(<w:footnoteReference w:id="1"/>)");
  EXPECT_GE(first, 0);
  EXPECT_GT(doc.indexOf(R"(<w:footnoteReference w:id="2"/>)"), first);
  // The reference carries its character style and also a direct superscript setting.
  EXPECT_TRUE(doc.contains(R"(<w:rStyle w:val="FootnoteReference"/><w:vertAlign w:val="superscript"/>)"));
  const QString notes = package.text(QStringLiteral("word/footnotes.xml"));
  const qsizetype one = notes.indexOf(R"(<w:footnote w:id="1">)");
  const qsizetype two = notes.indexOf(R"(<w:footnote w:id="2">)");
  // indexOf gives -1 for missing text. Once the first note is known to be found, the comparisons
  // with it also prove that the later texts exist.
  ASSERT_GE(one, 0);
  EXPECT_GT(two, one);
  EXPECT_GT(notes.indexOf(" First note."), one);
  EXPECT_GT(notes.indexOf(" Second &amp; last."), two);
}

// The drawn height is fixed at 274320 EMU, 0.3 inch at 914400 to the inch, and the width keeps the
// picture's proportions: 300 x 100 gives 3 x 274320 = 822960.
TEST(DocxGeneratorTest, OrnamentWidthFollowsThePictureAndOtherFormatsBecomePng) {
  struct Case {
    const char* name;
    QByteArray bytes;
    std::optional<int> width;  // none: the text break
  };
  const Case cases[] = {
      {"PNG 300 x 100", test::pictureBytes(300, 100, "PNG"), 3 * 274320},
      {"JPEG 200 x 100, converted", test::pictureBytes(200, 100, "JPEG"), 2 * 274320},
      {"bytes that are no picture", QByteArray("not a picture at all"), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DocxBook book;
    book.format.sceneBreakStyle = SceneBreakStyle::custom;
    book.ornament = c.bytes;
    book.addChapter(QStringLiteral("One"), {test::delta({{"A\n"}}), test::delta({{"B\n"}})});
    const test::Package package = book.package();
    const QString doc = package.text(QStringLiteral("word/document.xml"));
    if (c.width) {
      EXPECT_TRUE(doc.contains(QStringLiteral(R"(<wp:extent cx="%1" cy="274320"/>)").arg(*c.width)));
      EXPECT_TRUE(doc.contains(QStringLiteral(R"(<a:ext cx="%1" cy="274320"/>)").arg(*c.width)));
      EXPECT_TRUE(doc.contains(R"(<a:blip r:embed="rId6"/>)"));
      const QByteArray png = package.entries.at(QStringLiteral("word/media/ornament.png"));
      // Checks the PNG signature in the stored bytes, so a JPEG that was merely given the .png
      // name would fail.
      EXPECT_TRUE(png.startsWith("\x89PNG"));
      // The pixel width survives the conversion; the fixed height applies to the drawn size, not
      // to the stored picture.
      EXPECT_EQ(QImage::fromData(png).width(), c.bytes == cases[0].bytes ? 300 : 200);
    } else {
      // Bytes that cannot be read as a picture do not fail the export. The break falls back to
      // text, even though the style is still custom.
      EXPECT_FALSE(package.has(QStringLiteral("word/media/ornament.png")));
      EXPECT_TRUE(doc.contains("<w:t>* * *</w:t>"));
    }
  }
}

// Two separate runs are compared, so a current time in the archive or a random id would make them
// differ. The footnote brings the optional notes part into the comparison.
TEST(DocxGeneratorTest, EqualInputsGiveEqualBytes) {
  DocxBook book;
  book.addChapter(QStringLiteral("One"), {test::delta({{"A", R"({"footnote":"n"})"}, {"\n"}})});
  EXPECT_EQ(book.bytes(), book.bytes());
}

}  // namespace
}  // namespace qv
