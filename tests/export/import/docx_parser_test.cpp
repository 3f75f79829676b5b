/*
 * Checks how a word-processor package becomes chapters and scenes, mostly on small packages built
 * in memory. Fragment helpers return paragraph, run and style XML as text, docx() or package()
 * zips that text into bytes, and DocxParser::parse turns the bytes into sections, while
 * DocxParser::read also gives the findings about what was lost. Expected contents are put together
 * as JSON text from plain(), kEnd and doc() and compared as strings, so the order of attributes
 * and the split into inserts matter as much as the words. The helpers paste their arguments in
 * unescaped, so a caller has to pass text that is already valid XML or JSON. Two tests read stored
 * sample documents instead.
 */
#include "export/import/docx_parser.h"

#include "platform/archive/zip_archive.h"
#include "platform/core/errors.h"
#include "platform/richtext/html_document.h"
#include "tests/export/import/import_fixtures.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

// The fragments below use the w: prefix without declaring it; the root elements written by docx()
// and wordPart() bind it to this URI.
const QString kWordNs = QStringLiteral("http://schemas.openxmlformats.org/wordprocessingml/2006/main");

// Writes no relationships part, so a test using this helper also relies on the parser finding the
// main part and the styles under their usual names in word/. With empty `styles` the styles part
// is left out altogether, which is how the cases without a style map are made.
QByteArray docx(const QString& body, const QString& styles = {}) {
  ZipWriter zip;
  zip.add(QStringLiteral("word/document.xml"),
          (QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?><w:document xmlns:w=")") + kWordNs +
           QStringLiteral(R"("><w:body>)") + body + QStringLiteral("</w:body></w:document>"))
              .toUtf8());
  if (!styles.isEmpty()) {
    zip.add(QStringLiteral("word/styles.xml"),
            (QStringLiteral(R"(<w:styles xmlns:w=")") + kWordNs + QStringLiteral(R"(">)") + styles +
             QStringLiteral("</w:styles>"))
                .toUtf8());
  }
  return zip.finish();
}

QString p(const QString& text) { return QStringLiteral("<w:p><w:r><w:t>%1</w:t></w:r></w:p>").arg(text); }
// The two-argument arg() fills both places in one pass, so a percent sign in the style or text is
// not taken for a further place marker.
QString styled(const QString& style, const QString& text) {
  return QStringLiteral(R"(<w:p><w:pPr><w:pStyle w:val="%1"/></w:pPr><w:r><w:t>%2</w:t></w:r></w:p>)").arg(style, text);
}
// The level is text rather than a number so that cases can pass values out of range, such as "-3"
// or "9". Levels count from zero here: "0" is expected to act like heading 1 and start a chapter.
QString outline(const QString& level, const QString& text) {
  return QStringLiteral(R"(<w:p><w:pPr><w:outlineLvl w:val="%1"/></w:pPr><w:r><w:t>%2</w:t></w:r></w:p>)")
      .arg(level, text);
}
// Maps a style id to its display name. The two differ on purpose in several cases, since a
// translated program writes ids such as "Titre1" while the name still says "heading 1".
QString style(const QString& id, const QString& name) {
  return QStringLiteral(R"(<w:style w:type="paragraph" w:styleId="%1"><w:name w:val="%2"/></w:style>)").arg(id, name);
}
// `properties` is raw run-property XML and may be empty. The xml:space attribute marks blanks at
// the ends of the text as meaningful, which cases with runs such as " loud" count on.
QString run(const QString& properties, const QString& text) {
  return QStringLiteral("<w:r><w:rPr>%1</w:rPr><w:t xml:space=\"preserve\">%2</w:t></w:r>").arg(properties, text);
}

// Each section as "<C|S>:<title>=<content>".
QStringList describe(const std::vector<DocxSection>& sections) {
  // One string per section lets a single comparison cover the number of sections, their order,
  // kinds, titles and contents, and a failure prints them readably. Section ids are not included;
  // the stored sample test checks those.
  QStringList out;
  for (const DocxSection& s : sections) {
    out << (s.kind == SectionKind::chapter ? QStringLiteral("C:") : QStringLiteral("S:")) + s.title + u'=' + s.content;
  }
  return out;
}

// The parser is expected to write a line end as an insert of its own, not joined to the text
// before it. The raw string holds a backslash and an n, the JSON escape, not a real line feed.
const QString kEnd = QStringLiteral(R"({"insert":"\n"})");
// No JSON escaping happens here, so a tab has to be passed as "\\t" to come out as the escape the
// parser writes.
QString plain(const QString& text) { return QStringLiteral(R"({"insert":"%1"})").arg(text); }
QString doc(const QStringList& ops) { return u'[' + ops.join(u',') + u']'; }

// An empty `styles` means the package has no styles part. `expected` holds one describe() string
// per section.
struct DocxCase {
  const char* name;
  QString body;
  QString styles;
  QStringList expected;
};

TEST(DocxParser, SectionsFromHeadingsStylesAndOutlineLevels) {
  // Ten units over the limit of 60, so the title is expected to hold 57 of the letters and the
  // ellipsis, 58 units, while the content keeps all 70.
  const QString longText(70, u'x');
  // Level 1 starts a chapter and deeper levels start scenes. A style name found in the map decides
  // the level, and the id is tried when the map has no entry: "Heading 12" is read as level 1 and
  // gives a chapter, "heading 0" gives body text. In the table case the first row has cells
  // "cell", empty, "far two" and empty; the two tabs before "far" are written, the one before the
  // empty last cell is not, and the second row, having no text, gives no line. Both tabs turn into
  // blanks in the derived title.
  const std::vector<DocxCase> cases = {
      {"no heading: one scene titled from its text", p("Only text") + p("More"), {},
       {"S:Only text More=" + doc({plain("Only text"), kEnd, plain("More"), kEnd})}},
      {"a title longer than 60 units is cut to 57 and an ellipsis", p(longText), {},
       {"S:" + QString(57, u'x') + "…=" + doc({plain(longText), kEnd})}},
      {"text before the first heading is a scene of its own", p("Intro") + styled("Heading1", "One") + p("Body"), {},
       {"S:Intro=" + doc({plain("Intro"), kEnd}), "C:One=" + doc({plain("Body"), kEnd})}},
      {"a style named heading 1 with a translated id", styled("Titre1", "Un") + p("a"), style("Titre1", "heading 1"),
       {"C:Un=" + doc({plain("a"), kEnd})}},
      {"a name is searched, not anchored", styled("Sub", "Deux") + p("b"), style("Sub", "Subheading 2"),
       {"S:Deux=" + doc({plain("b"), kEnd})}},
      {"one digit is read from heading 12", styled("H12", "Douze"), style("H12", "Heading 12"),
       {"C:Douze=" + doc({kEnd})}},
      {"white space of any kind between heading and digit", styled("X", "Nbsp"), style("X", "Heading\u00A01"),
       {"C:Nbsp=" + doc({kEnd})}},
      {"the id pattern when the map has no entry", styled("heading3", "Three") + styled("Heading4", "Four"), {},
       {"S:Three=" + doc({kEnd}), "S:Four=" + doc({kEnd})}},
      {"outline levels 0 and 8 are headings, 9 is body text",
       outline("0", "Top") + outline("8", "Low") + outline("9", "Body"), {},
       {"C:Top=" + doc({kEnd}), "S:Low=" + doc({plain("Body"), kEnd})}},
      {"a style mapped to level 0 and a negative outline level are body text",
       styled("Zero", "z") + outline("-3", "neg"), style("Zero", "heading 0"),
       {"S:z neg=" + doc({plain("z"), kEnd, plain("neg"), kEnd})}},
      {"two headings in a row and an empty heading", styled("Heading1", "A") + styled("Heading2", "") + p("text"), {},
       {"C:A=" + doc({kEnd}), "S:Untitled=" + doc({plain("text"), kEnd})}},
      {"an empty heading at the end vanishes", p("x") + styled("Heading2", " "), {}, {"S:x=" + doc({plain("x"), kEnd})}},
      {"blank paragraphs disappear", p("a") + "<w:p/><w:p><w:r><w:t></w:t></w:r></w:p>" + p("b"), {},
       {"S:a b=" + doc({plain("a"), kEnd, plain("b"), kEnd})}},
      {"a table row is a line, its cells separated by a tab; section properties add nothing",
       "<w:tbl><w:tblPr/><w:tr><w:tc>" + p("cell") + "</w:tc><w:tc/><w:tc>" + p("far") + p("two") +
           "</w:tc><w:tc/></w:tr><w:tr><w:tc/></w:tr></w:tbl>" + p("after") + "<w:sectPr/>",
       {},
       {"S:cell  far two after=" + doc({plain("cell"), plain("\\t"), plain("\\t"), plain("far"), plain(" "),
                                         plain("two"), kEnd, plain("after"), kEnd})}},
      {"a body-level content control is read through, headings in it included",
       "<w:sdt><w:sdtPr><w:alias w:val=\"x\"/></w:sdtPr><w:sdtContent>" + styled("Heading1", "In") + p("held") +
           "</w:sdtContent></w:sdt>",
       {},
       {"C:In=" + doc({plain("held"), kEnd})}},
      {"heading title joins every w:t and trims, a tab or break between words is a blank",
       R"(<w:p><w:pPr><w:pStyle w:val="Heading2"/></w:pPr><w:r><w:t> Sea</w:t><w:tab/><w:t>side </w:t></w:r></w:p>)", {},
       {"S:Sea side=" + doc({kEnd})}},
  };
  // The case name is printed on a mismatch, and EXPECT rather than ASSERT lets the remaining cases
  // run after a failure.
  for (const DocxCase& c : cases) {
    EXPECT_EQ(describe(DocxParser::parse(docx(c.body, c.styles))), c.expected) << c.name;
  }
}

// Each paragraph is placed under a fixed heading, so its text lands in the content of one chapter
// and no title derived from it gets in the way.
TEST(DocxParser, RunStylesBreaksAndWrappers) {
  struct RunCase {
    const char* name;
    QString paragraph;
    QString content;
  };
  // Neighbouring runs stay separate inserts even when their styles are equal, as "a" and "b" show.
  // Attributes come out as bold, italic, underline, strike whatever order the run properties have.
  // A double strike-through leaves the text plain, a page break counts as an ordinary newline, and
  // a link keeps its words without its target.
  const std::vector<RunCase> cases = {
      {"bold off by 0 and false, on otherwise",
       run("<w:b w:val=\"0\"/>", "a") + run("<w:b w:val=\"false\"/>", "b") + run("<w:b/>", "c") +
           run("<w:b w:val=\"1\"/>", "d"),
       doc({plain("a"), plain("b"), R"({"insert":"c","attributes":{"bold":true}})",
            R"({"insert":"d","attributes":{"bold":true}})", kEnd})},
      {"underline double is on, none is off; attributes keep their order",
       run(R"(<w:u w:val="double"/><w:strike/><w:i/><w:b/>)", "all") + run(R"(<w:u w:val="none"/><w:dstrike/>)", "none"),
       doc({R"({"insert":"all","attributes":{"bold":true,"italic":true,"underline":true,"strike":true}})",
            plain("none"), kEnd})},
      {"a break is a newline inside the paragraph; a tab is a tab",
       "<w:r><w:t>one</w:t><w:br w:type=\"page\"/><w:t>two</w:t><w:tab/><w:t>three</w:t></w:r>",
       doc({plain("one"), kEnd, plain("two"), plain("\\t"), plain("three"), kEnd})},
      {"links and insertions keep their runs, deletions are dropped",
       R"(<w:hyperlink r:id="x" xmlns:r="r"><w:r><w:t>link</w:t></w:r></w:hyperlink>)"
       R"(<w:ins><w:r><w:t> in</w:t></w:r></w:ins><w:del><w:r><w:delText> out</w:delText></w:r></w:del>)",
       doc({plain("link"), plain(" in"), kEnd})},
      {"entities are decoded and white space kept", run({}, "  a &amp; b  "), doc({plain("  a & b  "), kEnd})},
  };
  for (const RunCase& c : cases) {
    const std::vector<DocxSection> sections =
        DocxParser::parse(docx(styled("Heading1", "T") + "<w:p>" + c.paragraph + "</w:p>"));
    // ASSERT leaves the test at this point when the count is wrong, so that sections[0] is not
    // read from an empty result.
    ASSERT_EQ(sections.size(), 1u) << c.name;
    EXPECT_EQ(sections[0].content, c.content) << c.name;
  }
}

// A package of the given parts, each part's XML wrapped in its root with the word namespace.
QByteArray package(const std::vector<std::pair<QString, QString>>& parts) {
  // Unlike docx(), this adds no part of its own: relationships, styles and numbering exist in the
  // package just when the caller lists them, at the path the caller gives.
  ZipWriter zip;
  for (const auto& [name, xml] : parts) zip.add(name, xml.toUtf8());
  return zip.finish();
}

// Root and namespace go in together with the inner XML in one arg() call. Numbering parts carry
// level texts such as "%1.%2)", and a chain of single arg() calls could replace those markers as
// well; one pass leaves inserted text alone.
QString wordPart(const QString& root, const QString& inner) {
  return QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?><w:%1 xmlns:w="%2" xmlns:mc="mc" xmlns:wps="wps">%3</w:%1>)")
      .arg(root, kWordNs, inner);
}

// The cases share one concern: text that Word stores outside plain runs, or stores twice, has to
// arrive exactly once and in reading order.
TEST(DocxParser, KeepsEveryCharacterOfTheRunsAndWrappers) {
  struct RunCase {
    const char* name;
    QString paragraph;
    QString content;
  };
  // For alternate content the parser takes the choice when it can read it and the fallback
  // otherwise: the unknown emoji symbol yields the fallback's text, while the text box is read
  // from the choice and its fallback copy ignored. A symbol's w:char is hexadecimal, so "263A"
  // gives U+263A. Moved text is kept at its destination, and a field keeps its result " May" but
  // not its instruction "DATE". The words of a text box come after the line end of the paragraph
  // that holds it, not in the middle of that paragraph.
  const std::vector<RunCase> cases = {
      {"non-breaking and soft hyphens, symbols and astral characters",
       R"(<w:r><w:t>WRC</w:t><w:noBreakHyphen/><w:t>07 co</w:t><w:softHyphen/><w:t>op </w:t><w:sym w:font="Wingdings" w:char="263A"/><w:t xml:space="preserve"> &#x1F600;</w:t></w:r>)",
       doc({plain("WRC"), plain("\u2011"), plain("07 co"), plain("\u00AD"), plain("op "), plain("\u263A"),
            plain(" \U0001F600"), kEnd})},
      {"an emoji offered as a newer symbol before its fallback arrives once",
       R"(<w:r><w:t>Hi </w:t><mc:AlternateContent><mc:Choice Requires="w16se"><w16se:symEx xmlns:w16se="s" w16se:font="Emoji" w16se:char="1F600"/></mc:Choice><mc:Fallback><w:t>&#x1F600;</w:t></mc:Fallback></mc:AlternateContent><w:t>!</w:t></w:r>)",
       doc({plain("Hi "), plain("\U0001F600"), plain("!"), kEnd})},
      {"tracked moves: the text arrives once, where it moved to",
       R"(<w:moveFrom><w:r><w:t>old place</w:t></w:r></w:moveFrom><w:r><w:t>stay </w:t></w:r><w:moveTo><w:r><w:t>moved</w:t></w:r></w:moveTo>)",
       doc({plain("stay "), plain("moved"), kEnd})},
      {"smart tags, custom XML, inline content controls, fields and nested links keep their text",
       R"(<w:smartTag w:element="place"><w:r><w:t>Varnholm</w:t></w:r></w:smartTag>)"
       R"(<w:customXml><w:r><w:t> east</w:t></w:r></w:customXml>)"
       R"(<w:sdt><w:sdtPr><w:alias w:val="Name"/></w:sdtPr><w:sdtContent><w:r><w:t> of</w:t></w:r></w:sdtContent></w:sdt>)"
       R"(<w:fldSimple w:instr="PAGE"><w:r><w:t> 4</w:t></w:r></w:fldSimple>)"
       R"(<w:r><w:fldChar w:fldCharType="begin"/></w:r><w:r><w:instrText>DATE</w:instrText></w:r><w:r><w:fldChar w:fldCharType="separate"/></w:r><w:r><w:t> May</w:t></w:r><w:r><w:fldChar w:fldCharType="end"/></w:r>)",
       doc({plain("Varnholm"), plain(" east"), plain(" of"), plain(" 4"), plain(" May"), kEnd})},
      {"a content control that shows only its placeholder gives nothing, a filled one its text",
       R"(<w:sdt><w:sdtPr><w:showingPlcHdr/></w:sdtPr><w:sdtContent><w:r><w:t>Click here to enter text.</w:t></w:r></w:sdtContent></w:sdt>)"
       R"(<w:sdt><w:sdtPr><w:showingPlcHdr w:val="0"/></w:sdtPr><w:sdtContent><w:r><w:t>Filled in</w:t></w:r></w:sdtContent></w:sdt>)",
       doc({plain("Filled in"), kEnd})},
      {"capitals by format are written as shown", run("<w:caps/>", "loud") + run("<w:caps w:val=\"0\"/>", " low"),
       doc({plain("LOUD"), plain(" low"), kEnd})},
      {"a text box follows its paragraph once (the fallback copy is not read twice)",
       R"(<w:r><w:t>Host</w:t></w:r><w:r><mc:AlternateContent><mc:Choice Requires="wps"><w:drawing><wps:txbx><w:txbxContent>)" +
           p("Boxed words") +
           R"(</w:txbxContent></wps:txbx></w:drawing></mc:Choice><mc:Fallback><w:pict><w:txbxContent>)" + p("Boxed words") +
           R"(</w:txbxContent></w:pict></mc:Fallback></mc:AlternateContent></w:r>)",
       doc({plain("Host"), kEnd, plain("Boxed words"), kEnd})},
  };
  for (const RunCase& c : cases) {
    // docx() binds just the w: prefix, so this paragraph declares the mc: and wps: prefixes that
    // the alternate content and text box cases use.
    const std::vector<DocxSection> sections =
        DocxParser::parse(docx(styled("Heading1", "T") + "<w:p xmlns:mc=\"mc\" xmlns:wps=\"wps\">" + c.paragraph + "</w:p>"));
    ASSERT_EQ(sections.size(), 1u) << c.name;
    EXPECT_EQ(sections[0].content, c.content) << c.name;
  }
}

// Puts the parts under unusual names in three folders, so that the expected result can be reached
// just by following the relationships from the package root to the main part and from there to the
// others.
TEST(DocxParser, ReadsTheMainPartListsAndNotesThroughTheRelationships) {
  // The target starts with a slash and so counts from the package root, giving text/main.xml.
  const QString rels = QStringLiteral(
      R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
      R"(<Relationship Id="r1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="/text/main.xml"/>)"
      R"(</Relationships>)");
  // These targets are relative to the folder of the main part: "lists.xml" means text/lists.xml,
  // and "../notes/foot.xml" climbs out of text/ to notes/foot.xml.
  const QString partRels = QStringLiteral(
      R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
      R"(<Relationship Id="a" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/numbering" Target="lists.xml"/>)"
      R"(<Relationship Id="b" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/footnotes" Target="../notes/foot.xml"/>)"
      R"(<Relationship Id="c" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/endnotes" Target="end.xml"/>)"
      R"(<Relationship Id="d" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="look.xml"/>)"
      R"(</Relationships>)");
  // A paragraph's list number reaches its format in two steps: w:num 1 points to abstract list 7,
  // and w:num 2 to abstract list 8. In a level text %1 stands for the counter of the outermost
  // level and %2 for the next one. The raw strings need the X delimiter because the level text
  // "%1.%2)" puts a closing parenthesis right before a quote, which would end a plain raw string
  // early.
  const QString numbering = QStringLiteral(
      R"X(<w:abstractNum w:abstractNumId="7"><w:lvl w:ilvl="0"><w:start w:val="1"/><w:numFmt w:val="decimal"/><w:lvlText w:val="%1."/></w:lvl>)X"
      R"X(<w:lvl w:ilvl="1"><w:start w:val="1"/><w:numFmt w:val="lowerLetter"/><w:lvlText w:val="%1.%2)"/><w:suff w:val="space"/></w:lvl></w:abstractNum>)X"
      R"X(<w:abstractNum w:abstractNumId="8"><w:lvl w:ilvl="0"><w:numFmt w:val="bullet"/><w:lvlText w:val="&#xF0B7;"/></w:lvl></w:abstractNum>)X"
      R"X(<w:num w:numId="1"><w:abstractNumId w:val="7"/></w:num><w:num w:numId="2"><w:abstractNumId w:val="8"/></w:num>)X");
  // Parameters come as list number, then level, but the XML has the level first, so arg() takes
  // them in the opposite order.
  const auto item = [](const char* num, const char* level, const char* text) {
    return QStringLiteral(R"(<w:p><w:pPr><w:numPr><w:ilvl w:val="%1"/><w:numId w:val="%2"/></w:numPr></w:pPr><w:r><w:t>%3</w:t></w:r></w:p>)")
        .arg(QLatin1StringView(level), QLatin1StringView(num), QLatin1StringView(text));
  };
  // The "Punkt" paragraph has no list properties of its own and should get its bullet through its
  // style. The two note references differ on purpose: one has a run to itself, the other follows
  // text inside the same run.
  const QString body = styled("Kapitel", "Eins") + item("1", "0", "first") + item("1", "1", "inner") + item("1", "1", "again") +
                       item("1", "0", "second") + item("2", "0", "dot") + styled("Punkt", "by style") +
                       R"(<w:p><w:r><w:t>Note</w:t></w:r><w:r><w:footnoteReference w:id="2"/></w:r><w:r><w:t> end</w:t><w:endnoteReference w:id="1"/></w:r></w:p>)";
  // The "Punkt" style names a list but no level, and is expected to use level 0.
  const QString styles = style("Kapitel", "heading 1") +
                         R"(<w:style w:type="paragraph" w:styleId="Punkt"><w:name w:val="List Bullet"/><w:pPr><w:numPr><w:numId w:val="2"/></w:numPr></w:pPr></w:style>)";
  // Note 0 is the separator line Word stores among the notes; nothing refers to it. Note 2 opens
  // with its own reference mark and a blank, both of which should be gone from the text, and its
  // two paragraphs should be joined by a newline.
  const QString notes = QStringLiteral(
      R"(<w:footnote w:type="separator" w:id="0"><w:p><w:r><w:separator/></w:r></w:p></w:footnote>)"
      R"(<w:footnote w:id="2"><w:p><w:r><w:footnoteRef/></w:r><w:r><w:t xml:space="preserve"> Seen in Varnholm.</w:t></w:r></w:p><w:p><w:r><w:t>Second line.</w:t></w:r></w:p></w:footnote>)");
  // The last part sits at the usual main path with other words. If the parser looked there before
  // following the root relationships, "stale copy" would turn up in the result.
  const QByteArray bytes = package({
      {"_rels/.rels", rels},
      {"text/_rels/main.xml.rels", partRels},
      {"text/main.xml", wordPart("document", "<w:body>" + body + "</w:body>")},
      {"text/look.xml", wordPart("styles", styles)},
      {"text/lists.xml", wordPart("numbering", numbering)},
      {"notes/foot.xml", wordPart("footnotes", notes)},
      {"text/end.xml", wordPart("endnotes", R"(<w:endnote w:id="1"><w:p><w:r><w:t>Closing note.</w:t></w:r></w:p></w:endnote>)")},
      {"word/document.xml", wordPart("document", "<w:body>" + p("stale copy") + "</w:body>")},
  });
  // Tracing the labels: "first" gets 1, "inner" and "again" get a and b behind their parent's 1,
  // and "second" raises the outer counter to 2. The second level asks for a blank after its label;
  // levels that say nothing get a tab. The private-use bullet character of list 8 comes out as
  // U+2022. Each note becomes a "*" carrying its text in a footnote attribute, endnotes included.
  EXPECT_EQ(describe(DocxParser::parse(bytes)),
            QStringList{"C:Eins=" + doc({plain("1.\\t"), plain("first"), kEnd, plain("1.a) "), plain("inner"), kEnd,
                                         plain("1.b) "), plain("again"), kEnd, plain("2.\\t"), plain("second"), kEnd,
                                         plain("\u2022\\t"), plain("dot"), kEnd, plain("\u2022\\t"), plain("by style"), kEnd,
                                         plain("Note"),
                                         R"({"insert":"*","attributes":{"footnote":"Seen in Varnholm.\nSecond line."}})",
                                         plain(" end"), R"({"insert":"*","attributes":{"footnote":"Closing note."}})", kEnd})});
}

// A reader that called itself once per element would go 20000 calls deep in the paragraph and
// three times that in the tables, enough to exhaust an ordinary stack. The text below such nesting
// is given up, but the paragraph before it has to survive.
TEST(DocxParser, DeeplyNestedMarkupIsSkippedNotRecursedInto) {
  const int depth = 20000;
  QString body = p("kept");
  body += "<w:p>" + QStringLiteral("<w:smartTag>").repeated(depth) + "<w:r><w:t>buried</w:t></w:r>" +
          QStringLiteral("</w:smartTag>").repeated(depth) + "</w:p>";
  // One repetition opens a row, a cell and a table inside that cell, and the closing tags mirror
  // it, so the markup stays well formed at any depth.
  body += "<w:tbl>" + QStringLiteral("<w:tr><w:tc><w:tbl>").repeated(depth) + QStringLiteral("</w:tbl></w:tc></w:tr>").repeated(depth) + "</w:tbl>";
  EXPECT_EQ(describe(DocxParser::parse(docx(body))), QStringList{"S:kept=" + doc({plain("kept"), kEnd})});
}

// Covers failures at successive stages: opening the archive, finding the main part, finding its
// body and reading the XML to its end. These give an empty result, not an exception.
TEST(DocxParser, UnreadableInputGivesNoSections) {
  ZipWriter noDocument;
  noDocument.add(QStringLiteral("word/other.xml"), "<x/>");
  ZipWriter noBody;
  noBody.add(QStringLiteral("word/document.xml"), "<w:document xmlns:w=\"w\"><w:p/></w:document>");
  // The body here is complete and holds readable text; the error follows it. An empty result shows
  // that sections gathered before an XML error are discarded instead of being passed off as the
  // whole document.
  ZipWriter broken;
  broken.add(QStringLiteral("word/document.xml"),
             "<w:document xmlns:w=\"w\"><w:body><w:p><w:r><w:t>a</w:t></w:r></w:p></w:body><oops>");
  const std::vector<std::pair<const char*, QByteArray>> cases = {
      {"not an archive", QByteArray("plain text")},
      {"empty bytes", QByteArray()},
      {"no document part", noDocument.finish()},
      {"no body", noBody.finish()},
      {"XML broken after the body", broken.finish()},
  };
  for (const auto& [name, bytes] : cases) EXPECT_TRUE(DocxParser::parse(bytes).empty()) << name;
  // A styles part that is not XML only loses the style names.
  const std::vector<DocxSection> sections = DocxParser::parse(docx(styled("Heading1", "Kept"), "<broken"));
  // The chapter is still recognised because, without a style map, the id "Heading1" itself matches
  // the heading pattern.
  ASSERT_EQ(sections.size(), 1u);
  EXPECT_EQ(sections[0].kind, SectionKind::chapter);
}

// The main part has no body, so without the size check this package would just give an empty
// result. The exception lets a caller tell a part that is too large from a document with nothing
// in it.
TEST(DocxParser, APartThatInflatesPastItsCapIsAFailureNotAnEmptyDocument) {
  ZipWriter zip;
  zip.add(QStringLiteral("word/document.xml"), QByteArray("<w:document/>"));
  // One byte past the cap is the smallest size that has to fail. The size follows the constant, so
  // the test holds when the cap changes.
  zip.add(QStringLiteral("word/styles.xml"), QByteArray(DocxParser::kMaxStylesBytes + 1, ' '));
  EXPECT_THROW(DocxParser::parse(zip.finish()), ZipEntryTooLargeError);
}

TEST(DocxParser, CountsAndTitleCutsKeepSurrogatePairsWhole) {
  // The text is split over a plain and a bold run, so the counts have to add up over several
  // inserts.
  const std::vector<DocxSection> sections =
      DocxParser::parse(docx(styled("Heading1", "T") + "<w:p>" + run({}, "abcde ") + run("<w:b/>", "fghij") + "</w:p>"));
  ASSERT_EQ(sections.size(), 1u);
  EXPECT_EQ(sections[0].wordCount(), 2);
  // Six characters with the trailing blank and five in the bold run make 11; the newline that ends
  // the paragraph is not counted.
  EXPECT_EQ(sections[0].charCount(), 11);
  // Content that is not JSON counts as no words instead of failing. The extra parentheses are
  // needed because the macro would otherwise split its arguments at the commas inside the braces.
  EXPECT_EQ((DocxSection{"0", "t", "not json", SectionKind::scene}.wordCount()), 0);

  // 56 letters and an emoji: unit 57 is the emoji's first half, so the cut stops before the pair.
  const QString text = QString(56, u'a') + QStringLiteral("\U0001F600") + QString(10, u'b');
  // The text has 56 + 2 + 10 = 68 UTF-16 units, over the limit of 60, so it is cut. With the
  // ellipsis the title ends up 57 units long, one fewer than a cut that meets no pair.
  const std::vector<DocxSection> cut = DocxParser::parse(docx(p(text)));
  ASSERT_EQ(cut.size(), 1u);
  EXPECT_EQ(cut[0].title, QString(56, u'a') + QStringLiteral("…"));
}

// The other tests feed the parser markup written by hand; this one and the next use stored
// documents, which catch assumptions that the hand-written fragments share with the parser.
TEST(DocxParser, ReadsADocumentWrittenByAWordProcessorLibrary) {
  const std::vector<DocxSection> sections = DocxParser::parse(import_test::readFixture("word_sample.docx"));
  // The text before the first heading counts as a section, which makes four with the three
  // headings. ASSERT guards the indexed reads that follow.
  ASSERT_EQ(sections.size(), 4u);
  EXPECT_EQ(sections[0].title, "A short note before the first heading.");
  EXPECT_EQ(sections[0].kind, SectionKind::scene);
  EXPECT_EQ(sections[1].title, "The Lantern Keeper");
  EXPECT_EQ(sections[1].kind, SectionKind::chapter);
  EXPECT_EQ(sections[1].content,
            doc({plain("Mira walked "), R"({"insert":"slowly","attributes":{"bold":true}})", plain(" past the "),
                 R"({"insert":"harbour","attributes":{"italic":true}})", plain(" gate."), kEnd,
                 R"({"insert":"Struck","attributes":{"strike":true}})", plain(" and "),
                 R"({"insert":"underlined","attributes":{"underline":true}})", kEnd, plain("First line"), kEnd,
                 plain("second line"), kEnd, plain("Table text stays out"), kEnd}));
  EXPECT_EQ(sections[2].title, "Night Shift");
  EXPECT_EQ(sections[2].kind, SectionKind::scene);
  EXPECT_EQ(sections[2].content, doc({plain("Visit "), plain("the tower"), plain(" tonight"), kEnd}));
  EXPECT_EQ(sections[3].title, "Deep Heading");
  EXPECT_EQ(sections[3].kind, SectionKind::scene);
  // An id is the section's position as decimal text, starting at "0", so the section before the
  // first heading takes part in the numbering.
  for (size_t i = 0; i < sections.size(); ++i) EXPECT_EQ(sections[i].id, QString::number(i));
}

TEST(DocxParser, ReadsADocumentWrittenByLibreOffice) {
  // LibreOffice names its body style "Body Text" (id "TextBody") and also writes a style named
  // "Heading" without a level; only the numbered headings start sections.
  const std::vector<DocxSection> sections = DocxParser::parse(import_test::readFixture("office_sample.docx"));
  // The opening words appear twice, as the derived title and again as content, because a section
  // without a heading keeps the text its title was taken from. The parentheses around the list
  // protect its commas from the macro.
  EXPECT_EQ(describe(sections),
            (QStringList{"S:Opening words before any heading.=" + doc({plain("Opening words before any heading."), kEnd}),
                         "C:The Tidewater=" + doc({plain("Ana crossed the "), R"({"insert":"bridge","attributes":{"bold":true}})",
                                                   plain(" at "), R"({"insert":"dusk","attributes":{"italic":true}})",
                                                   plain("."), kEnd}),
                         "S:Low Water=" + doc({plain("Gulls over the flats."), kEnd}),
                         "S:Deeper Still=" + doc({plain("Mud and rope."), kEnd}),
                         "C:The Lighthouse=" + doc({plain("Keeper\u2019s log, day one."), kEnd})}));
}

const QString kRelsNs = QStringLiteral("http://schemas.openxmlformats.org/package/2006/relationships");
// Ends in a slash so that relationships() can append a short type name such as "header" or
// "aFChunk".
const QString kRelType = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships/");

// Takes tuples of id, short type and target. The id is what a reference in the document body
// names, and the target is written as given, relative to the part that owns the relationships.
QString relationships(const std::vector<std::tuple<QString, QString, QString>>& rels) {
  QString out = QStringLiteral(R"(<Relationships xmlns="%1">)").arg(kRelsNs);
  for (const auto& [id, type, target] : rels)
    out += QStringLiteral(R"(<Relationship Id="%1" Type="%2%3" Target="%4"/>)").arg(id, kRelType, type, target);
  return out + QStringLiteral("</Relationships>");
}

TEST(DocxParser, NumberedHeadingsKeepTheirNumbersInTheirTitles) {
  // Chapters numbered through their heading style, scenes through their own list level; the body
  // list in between counts on its own list.
  const QString numbering = QStringLiteral(
      R"X(<w:abstractNum w:abstractNumId="4"><w:lvl w:ilvl="0"><w:start w:val="1"/><w:numFmt w:val="decimal"/><w:lvlText w:val="Chapter %1"/><w:suff w:val="space"/></w:lvl>)X"
      R"X(<w:lvl w:ilvl="1"><w:start w:val="1"/><w:numFmt w:val="decimal"/><w:lvlText w:val="%1.%2"/></w:lvl></w:abstractNum>)X"
      R"X(<w:abstractNum w:abstractNumId="5"><w:lvl w:ilvl="0"><w:start w:val="1"/><w:numFmt w:val="upperRoman"/><w:lvlText w:val="%1."/></w:lvl></w:abstractNum>)X"
      R"X(<w:num w:numId="3"><w:abstractNumId w:val="4"/></w:num><w:num w:numId="6"><w:abstractNumId w:val="5"/></w:num>)X");
  // The first style names list 3 without a level and so numbers its headings on level 0. The
  // second has no list, which is why scene() adds one directly and why a bare Heading2 paragraph
  // stays without a number.
  const QString styles = QStringLiteral(
      R"(<w:style w:type="paragraph" w:styleId="Heading1"><w:name w:val="heading 1"/><w:pPr><w:numPr><w:numId w:val="3"/></w:numPr></w:pPr></w:style>)"
      R"(<w:style w:type="paragraph" w:styleId="Heading2"><w:name w:val="heading 2"/></w:style>)");
  // Heading level and list level are separate things: the style makes this a scene, while list
  // level 1 shares list 3 with the chapters, so that a scene's number can include its chapter's.
  const auto scene = [](const char* text) {
    return QStringLiteral(R"(<w:p><w:pPr><w:pStyle w:val="Heading2"/><w:numPr><w:ilvl w:val="1"/><w:numId w:val="3"/></w:numPr></w:pPr><w:r><w:t>%1</w:t></w:r></w:p>)")
        .arg(QLatin1StringView(text));
  };
  // Uses list 6, whose counter is independent of list 3. Standing between two scenes, it would
  // disturb their numbers if the parser kept one counter for all lists.
  const QString listItem = QStringLiteral(
      R"(<w:p><w:pPr><w:numPr><w:ilvl w:val="0"/><w:numId w:val="6"/></w:numPr></w:pPr><w:r><w:t>a rope</w:t></w:r></w:p>)");
  // On list 3 the chapter counter goes to 1, the scenes take 1.1 and 1.2, the next chapter raises
  // the counter to 2 and starts the scenes afresh, so "Low Tide" gets 2.1 and not 2.3.
  const QString body = styled("Heading1", "Arrival") + scene("The Dock") + listItem + scene("The Inn") +
                       styled("Heading1", "Departure") + scene("Low Tide") + styled("Heading2", "Unnumbered");
  // Has no relationships, so the numbering part, like the styles, must be found at its usual path
  // in word/.
  const QByteArray bytes = package({
      {"word/document.xml", wordPart("document", "<w:body>" + body + "</w:body>")},
      {"word/styles.xml", wordPart("styles", styles)},
      {"word/numbering.xml", wordPart("numbering", numbering)},
  });
  QStringList titles;
  for (const DocxSection& section : DocxParser::parse(bytes)) titles << section.title;
  // The chapter level asks for a blank after its label and the scene level leaves the default tab;
  // in a title both show as a single blank.
  EXPECT_EQ(titles, (QStringList{"Chapter 1 Arrival", "1.1 The Dock", "1.2 The Inn", "Chapter 2 Departure",
                                 "2.1 Low Tide", "Unnumbered"}));
  const std::vector<DocxSection> sections = DocxParser::parse(bytes);
  ASSERT_EQ(sections.size(), 6u);
  // In the body the label keeps its tab and is an insert of its own, with the upper Roman format
  // giving "I." for the first item.
  EXPECT_EQ(sections[1].content, doc({plain("I.\\t"), plain("a rope"), kEnd}));
}

// Embedded documents stand in the body as references and should be read in place, between the
// paragraphs around them, without starting sections of their own here.
TEST(DocxParser, EmbeddedDocumentsAreReadWhenTheyAreHtmlOrText) {
  if (!HtmlDocument::readerAvailable()) {
    // A build server has to have the reader, so its absence there is a failure; on another machine
    // the test is skipped, since the HTML chunk could not be read.
    if (std::getenv("CI")) FAIL() << "the HTML reader is missing";
    GTEST_SKIP() << "the HTML reader is missing";
  }
  const QString chunk = QStringLiteral(R"(<w:altChunk xmlns:r="r" r:id="%1"/>)");
  // Four references: an HTML page, a text file, a nested word-processor document and an id whose
  // target part does not exist.
  const QString body = p("Before.") + chunk.arg("h") + p("Between.") + chunk.arg("t") + chunk.arg("d") +
                       chunk.arg("gone") + p("After.");
  // The first chunk has the extension .bin, which says nothing about its content; the override in
  // the content types is what marks it as HTML. The nested document's bytes are not a real
  // archive, which does not matter as long as that kind is reported and not opened.
  const QByteArray bytes = package({
      {"[Content_Types].xml",
       R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="txt" Content-Type="text/plain"/>)"
       R"(<Override PartName="/word/chunk1.bin" ContentType="text/html"/><Default Extension="docx" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/></Types>)"},
      {"word/_rels/document.xml.rels",
       relationships({{"h", "aFChunk", "chunk1.bin"}, {"t", "aFChunk", "notes.txt"}, {"d", "aFChunk", "inner.docx"},
                      {"gone", "aFChunk", "missing.htm"}})},
      {"word/document.xml", wordPart("document", "<w:body>" + body + "</w:body>")},
      {"word/chunk1.bin", "<html><body><p>Hello <b>harbour</b></p><p>Second <img src=\"x.png\"> line</p></body></html>"},
      {"word/notes.txt", "\xEF\xBB\xBFplain one\r\n\r\nplain two"},
      {"word/inner.docx", "PK not read"},
  });
  // DocxParser::read is used instead of parse because the findings are needed along with the
  // sections.
  const DocxImport read = DocxParser::read(bytes);
  ASSERT_EQ(read.sections.size(), 1u);
  // The dropped image leaves the blanks on both sides of it in place, hence two in "Second  line".
  // The empty line in the text file gives no paragraph.
  EXPECT_EQ(read.sections[0].content,
            doc({plain("Before."), kEnd, plain("Hello "), R"({"insert":"harbour","attributes":{"bold":true}})", kEnd,
                 plain("Second  line"), kEnd, plain("Between."), kEnd, plain("plain one"), kEnd, plain("plain two"),
                 kEnd, plain("After."), kEnd}));
  // The count of 2 is made up of the nested document and the missing part. Both leave "After."
  // directly behind the text file's last line.
  EXPECT_EQ(read.findings.messages(),
            (QStringList{"1 image was left out", "2 embedded documents could not be read"}));
}

// Raised and lowered text keep their place as the editor's script attribute; the editor has no small
// capitals, so their letters stay as typed and the review names each passage whose small letters
// would have shown as capitals.
TEST(DocxParser, RaisedLoweredAndSmallCapitalRuns) {
  const QString sup = QStringLiteral(R"(<w:vertAlign w:val="superscript"/>)");
  const QString sub = QStringLiteral(R"(<w:vertAlign w:val="subscript"/>)");
  const QString smallCaps = QStringLiteral("<w:smallCaps/>");
  // Templates whose %1 is filled in by the cases. The script attribute has the value "super" or
  // "sub", not the longer words used in the document's XML.
  const QString raised = QStringLiteral(R"({"insert":"%1","attributes":{"script":"super"}})");
  const QString lowered = QStringLiteral(R"({"insert":"%1","attributes":{"script":"sub"}})");
  // `smallCapsPassages` is the number of passages reported, not of runs or letters; zero means
  // nothing is to be reported.
  struct Case {
    const char* name;
    QString paragraphs;
    QStringList content;
    int smallCapsPassages;
  };
  // A passage is a stretch of small-capital text within one paragraph. "Harbour" and " Master"
  // touch and count once even though bold splits them into two inserts; "one" and "two" have
  // ordinary text between them, and "three" is in the next paragraph, which makes 3. "NATO 12" has
  // no small letter to lose, and under full capitals the text is written as "LOUD", so neither is
  // counted. Where a run gives two vertical positions, the first one wins.
  const std::vector<Case> cases = {
      {"raised and lowered runs among plain ones",
       "<w:p>" + run("", "the 4") + run(sup, "th") + run("", " of H") + run(sub, "2") + run("", "O") + "</w:p>",
       {plain("the 4"), raised.arg("th"), plain(" of H"), lowered.arg("2"), plain("O"), kEnd}, 0},
      {"a raised run keeps its other styles before its place",
       "<w:p>" + run("<w:b/><w:i/>" + sup, "note") + "</w:p>",
       {R"({"insert":"note","attributes":{"bold":true,"italic":true,"script":"super"}})", kEnd}, 0},
      {"the base line and an unknown place are plain; the first place given counts",
       "<w:p>" + run(R"(<w:vertAlign w:val="baseline"/>)", "a") + run(R"(<w:vertAlign w:val="sideways"/>)", "b") +
           run(sub + sup, "c") + "</w:p>",
       {plain("a"), plain("b"), lowered.arg("c"), kEnd}, 0},
      {"small capitals keep their letters; split runs of one passage count once",
       "<w:p>" + run(smallCaps, "Harbour") + run(smallCaps + "<w:b/>", " Master") + run("", " waved") + "</w:p>",
       {plain("Harbour"), R"({"insert":" Master","attributes":{"bold":true}})", plain(" waved"), kEnd}, 1},
      {"passages apart and in two paragraphs count apiece",
       "<w:p>" + run(smallCaps, "one") + run("", " and ") + run(smallCaps, "two") + "</w:p><w:p>" +
           run(smallCaps, "three") + "</w:p>",
       {plain("one"), plain(" and "), plain("two"), kEnd, plain("three"), kEnd}, 3},
      {"nothing is lost in small capitals without small letters, switched off or under capitals",
       "<w:p>" + run(smallCaps, "NATO 12") + run("<w:smallCaps w:val=\"false\"/>", " off") +
           run("<w:caps/>" + smallCaps, " loud") + "</w:p>",
       {plain("NATO 12"), plain(" off"), plain(" LOUD"), kEnd}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The fixed heading keeps these paragraphs in one chapter, so the content can be compared
    // without a derived title.
    const DocxImport read = DocxParser::read(docx(styled("Heading1", "T") + c.paragraphs));
    ASSERT_EQ(read.sections.size(), 1u);
    EXPECT_EQ(read.sections[0].content, doc(c.content));
    EXPECT_EQ(read.findings.count(ImportLoss::smallCaps), c.smallCapsPassages);
  }
  EXPECT_EQ(DocxParser::read(docx(p("x") + "<w:p>" + run(smallCaps, "Quiet") + "</w:p>")).findings.messages(),
            QStringList{"1 passage in small capitals was kept in ordinary letters"});
  // Even a single ordinary blank between two runs ends a passage, so "a" and "b" count as 2. The
  // wording changes with the number, from "passage ... was" to "passages ... were".
  EXPECT_EQ(DocxParser::read(docx("<w:p>" + run(smallCaps, "a") + run("", " ") + run(smallCaps, "b") + "</w:p>"))
                .findings.messages(),
            QStringList{"2 passages in small capitals were kept in ordinary letters"});
}

TEST(DocxParser, FindingsNameWhatCouldNotBeImported) {
  // The drawing prefixes are declared inside the fragment because docx() binds just w:. The
  // picture and the chart share the same outer drawing element, so what lies deeper has to tell
  // them apart.
  const QString picture = QStringLiteral(
      R"(<w:r><w:drawing><wp:inline xmlns:wp="wp"><a:graphic xmlns:a="a"><a:graphicData><pic:pic xmlns:pic="pic"><pic:blipFill><a:blip r:embed="i1" xmlns:r="r"/></pic:blipFill></pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing></w:r>)");
  const QString chart = QStringLiteral(
      R"(<w:r><w:drawing><a:graphic xmlns:a="a"><a:graphicData><c:chart xmlns:c="c" r:id="c1" xmlns:r="r"/></a:graphicData></a:graphic></w:drawing></w:r>)");
  // Holds both a preview image and the object itself. The image merely shows the object, so
  // counting both would report one loss twice.
  const QString object = QStringLiteral(
      R"(<w:r><w:object><v:shape xmlns:v="v"><v:imagedata r:id="p" xmlns:r="r"/></v:shape><o:OLEObject xmlns:o="o" ProgID="Sheet"/></w:object></w:r>)");
  const QString comment = QStringLiteral(R"(<w:r><w:commentReference w:id="0"/></w:r>)");
  const QString boxWithText = QStringLiteral(
      R"(<w:r><mc:AlternateContent><mc:Choice><w:drawing><wps:txbx><w:txbxContent><w:p><w:r><w:t>boxed</w:t></w:r></w:p></w:txbxContent></wps:txbx></w:drawing></mc:Choice>)"
      R"(<mc:Fallback><w:pict><v:imagedata xmlns:v="v"/></w:pict></mc:Fallback></mc:AlternateContent></w:r>)");
  const QString table = QStringLiteral("<w:tbl><w:tr><w:tc>%1</w:tc><w:tc>%2</w:tc></w:tr></w:tbl>").arg(p("a"), p("b"));
  // Has a cell but no text, so no table was flattened and there is nothing to report.
  const QString emptyTable = QStringLiteral("<w:tbl><w:tr><w:tc><w:p/></w:tc></w:tr></w:tbl>");
  struct Case {
    const char* name;
    QString body;
    QStringList messages;
  };
  // Equal losses are summed into one message: two pictures in the paragraph and one in the cell
  // give "3 images". That cell holds no text, so its table adds no message. Of the three tables in
  // the last case, two have text, hence "2 tables".
  const std::vector<Case> cases = {
      {"plain text", p("Words only."), {}},
      {"pictures, one inside a table cell",
       "<w:p>" + picture + "<w:r><w:t>x</w:t></w:r>" + picture + "</w:p>" +
           QStringLiteral("<w:tbl><w:tr><w:tc><w:p>%1</w:p></w:tc></w:tr></w:tbl>").arg(picture),
       {"3 images were left out"}},
      {"a chart", "<w:p>" + chart + "<w:r><w:t>y</w:t></w:r></w:p>", {"1 chart was left out"}},
      {"an object is not also counted as its preview picture", "<w:p>" + object + "<w:r><w:t>z</w:t></w:r></w:p>",
       {"1 embedded object was left out"}},
      {"comments", "<w:p><w:r><w:t>q</w:t></w:r>" + comment + comment + "</w:p>",
       {"Comments are not imported (2 were left out)"}},
      {"a text box's fallback picture is not counted", "<w:p>" + boxWithText + "</w:p>", {}},
      {"tables with text; an empty one", p("t") + table + table + emptyTable,
       {"2 tables were kept as text, a line per row"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DocxImport read = DocxParser::read(docx(c.body));
    // A document without content reports no findings, so for the cases that expect no messages an
    // empty result would pass the next check for the wrong reason.
    EXPECT_FALSE(read.sections.empty());
    EXPECT_EQ(read.findings.messages(), c.messages);
  }

  // Running heads and feet are named only when one holds text; a document without content names
  // nothing.
  const auto withHeader = [](const QString& header, const QString& body) {
    // The body has no section properties pointing at the header, so the header must be found
    // through its relationship alone. The root element is w:hdr, with the given paragraphs
    // directly inside it.
    return package({{"word/_rels/document.xml.rels", relationships({{"h1", "header", "header1.xml"}})},
                    {"word/document.xml", wordPart("document", "<w:body>" + body + "</w:body>")},
                    {"word/header1.xml", wordPart("hdr", header)}});
  };
  EXPECT_EQ(DocxParser::read(withHeader(p("Running head"), p("Body."))).findings.messages(),
            QStringList{"Headers and footers are not imported"});
  // The header part exists and holds a field, such as a page number would use, but no words of its
  // own. Reporting it would warn of a loss the writer could not see.
  EXPECT_TRUE(DocxParser::read(withHeader("<w:p><w:r><w:fldSimple/></w:r></w:p>", p("Body."))).findings.isEmpty());
  // Here the header does have text, but the body is one blank paragraph, and with no content to
  // import the header is not reported either.
  EXPECT_TRUE(DocxParser::read(withHeader(p("Running head"), "<w:p/>")).findings.isEmpty());
}

}  // namespace
}  // namespace qv
