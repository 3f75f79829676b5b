// The import readers over a 100,000-word book: the Word, RTF and Markdown readers each read it in
// under 500 ms in Release, and Markdown emphasis on one long line of marks stays under 500 ms too (a
// scan that backtracked over the openers would take seconds there). Then each reader over 2,500, 5,000
// and 10,000 paragraphs of mixed content (headings, numbered lists, notes, tables, pictures, links,
// raised text and small capitals): under 50 ms at 10,000 paragraphs, and each doubling of the
// paragraphs at most 2.5 times the time, so no step grows faster than the text.

#include "bench_targets.h"
#include "export/import/docx_parser.h"
#include "export/import/markdown_parser.h"
#include "export/import/rtf_to_quill.h"
#include "platform/archive/zip_archive.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// The generators stop at the first paragraph that starts at or past this count: 1,667 paragraphs
// of 60 words, 100,020 in all. With a heading before every 40th paragraph, the Word and Markdown
// books get 42 chapters.
constexpr int kWords = 100000;
constexpr int kWordsPerParagraph = 60;
constexpr int kParagraphsPerChapter = 40;

const char* const kVocabulary[] = {"salt", "harbour", "the", "lantern", "and", "tide", "wind", "over", "rope", "gull"};

// Stepping by 7 through ten words visits each one before any repeats, and the seed shifts the
// start. A count of 3 with seed 0 picks entries 0, 7 and 4: "salt over and". A count of 0 gives an
// empty string.
QString paragraphWords(int count, int seed) {
  QString out;
  for (int i = 0; i < count; ++i) {
    if (i) out += u' ';
    out += QLatin1StringView(kVocabulary[(i * 7 + seed) % 10]);
  }
  return out;
}

// Packs a small .docx: a zip with the document text and the styles it refers to. Headings are
// marked only by the style id Heading1, whose name stands in the styles part.
QByteArray wordDocument() {
  QString body;
  for (int p = 0; p * kWordsPerParagraph < kWords; ++p) {
    if (p % kParagraphsPerChapter == 0) {
      body += QStringLiteral(R"(<w:p><w:pPr><w:pStyle w:val="Heading1"/></w:pPr><w:r><w:t>Crossing %1</w:t></w:r></w:p>)")
                  .arg(p / kParagraphsPerChapter + 1);
    }
    // Two runs with different formatting in every paragraph: a bold first word, then 59 words in a
    // named font, 60 together.
    body += QStringLiteral(
                R"(<w:p><w:pPr><w:pStyle w:val="Normal"/></w:pPr><w:r><w:rPr><w:b/></w:rPr><w:t>Mara </w:t></w:r>)"
                R"(<w:r><w:rPr><w:rFonts w:ascii="Georgia"/></w:rPr><w:t xml:space="preserve">%1</w:t></w:r></w:p>)")
                .arg(paragraphWords(kWordsPerParagraph - 1, p));
  }
  qv::ZipWriter zip;
  zip.add(QStringLiteral("word/document.xml"),
          (QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
                          R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body>)") +
           body + QStringLiteral("</w:body></w:document>"))
              .toUtf8());
  zip.add(QStringLiteral("word/styles.xml"),
          QByteArray(R"(<w:styles xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">)"
                     R"(<w:style w:styleId="Heading1"><w:name w:val="heading 1"/></w:style>)"
                     R"(<w:style w:styleId="Normal"><w:name w:val="Normal"/></w:style></w:styles>)"));
  return zip.finish();
}

// The same amount of text as RTF, but without chapter headings. The words are plain ASCII, so the
// conversion to Latin-1 loses nothing.
QByteArray rtfDocument() {
  QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1252\\cocoartf2761\n{\\fonttbl\\f0\\fswiss Helvetica;}\n"
                   "{\\*\\expandedcolortbl;;}\n\\pard\\pardirnatural\\f0\\fs24 \\cf0 ";
  for (int p = 0; p * kWordsPerParagraph < kWords; ++p) {
    rtf += "\\b Mara\\b0  it wasn\\uc0\\u8217 t ";
    rtf += paragraphWords(kWordsPerParagraph - 3, p).toLatin1();
    // A backslash before a line break is RTF's other way of writing \par, so this ends the
    // paragraph.
    rtf += "\\\n";
  }
  return rtf + "}";
}

QString markdownDocument() {
  QString md;
  for (int p = 0; p * kWordsPerParagraph < kWords; ++p) {
    if (p % kParagraphsPerChapter == 0) md += QStringLiteral("# Crossing %1\n\n").arg(p / kParagraphsPerChapter + 1);
    md += QStringLiteral("**Mara** said _softly_ ") + paragraphWords(kWordsPerParagraph - 3, p) + QStringLiteral("\n\n");
    // A rule after every tenth paragraph gives splitOnHr scenes to cut. The blank line before it
    // matters: directly under text, the dashes would make that text a heading in Markdown.
    if (p % 10 == 9) md += QStringLiteral("---\n\n");
  }
  return md;
}

// The document is built before the loop, so only parsing is timed. The section count goes into a
// counter, which shows whether the headings were found at all.
void BM_DocxParse(benchmark::State& state) {
  const QByteArray docx = wordDocument();
  size_t sections = 0;
  for (auto _ : state) {
    sections = qv::DocxParser::parse(docx).size();
    benchmark::DoNotOptimize(sections);
  }
  state.counters["sections"] = double(sections);
  qvbench::targetMs(state, 500);
}
BENCHMARK(BM_DocxParse)->Unit(benchmark::kMillisecond);

void BM_RtfToQuill(benchmark::State& state) {
  const QByteArray rtf = rtfDocument();
  for (auto _ : state) benchmark::DoNotOptimize(qv::RtfToQuill::convert(rtf));
  state.counters["input_kb"] = double(rtf.size()) / 1024;
  qvbench::targetMs(state, 500);
}
BENCHMARK(BM_RtfToQuill)->Unit(benchmark::kMillisecond);

// Takes the book through the three steps in turn: sections, then scenes cut at the rules, then a
// delta for each scene.
void BM_MarkdownParseAndConvert(benchmark::State& state) {
  const QString md = markdownDocument();
  for (auto _ : state) {
    for (const qv::ParsedSection& section : qv::MarkdownParser::parseFile(md, QStringLiteral("book.md"))) {
      for (const QString& scene : qv::MarkdownParser::splitOnHr(section.content))
        benchmark::DoNotOptimize(qv::MarkdownParser::toQuillDelta(scene));
    }
  }
  qvbench::targetMs(state, 500);
}
BENCHMARK(BM_MarkdownParseAndConvert)->Unit(benchmark::kMillisecond);

// Openers that find no closer: a scan that backtracked would be quadratic here.
void BM_MarkdownEmphasisLongLine(benchmark::State& state) {
  // 200,000 asterisks and as many underscores, kept apart by a few other characters. The "x " put
  // in front below makes the line start as ordinary text instead of with a mark.
  const QString line = QString(200000, u'*') + QStringLiteral("_~x") + QString(200000, u'_');
  for (auto _ : state) benchmark::DoNotOptimize(qv::MarkdownParser::toQuillDelta(QStringLiteral("x ") + line));
  qvbench::targetMs(state, 500);
}
BENCHMARK(BM_MarkdownEmphasisLongLine)->Unit(benchmark::kMillisecond);

// Each size after the smallest is judged against the run of half its size.
void linearSteps(benchmark::State& state, const std::string& benchmark, std::int64_t smallest) {
  // Passes the paragraph count to the library, which needs it for the O(N) fit asked for at
  // registration.
  state.SetComplexityN(state.range(0));
  // The smallest size has no run of half its size, so it only serves as a reference. The others
  // look up their peer by the library's name for it: the run at 10,000 is compared with
  // "BM_DocxParagraphs/5000".
  if (state.range(0) == smallest)
    qvbench::reference(state);
  else
    qvbench::peer(state, benchmark + "/" + std::to_string(state.range(0) / 2), 2.5);
  // The limit is the same for every size, so in effect the largest one decides.
  qvbench::targetMs(state, 50);
}

constexpr int kWordsPerMixedParagraph = 12;

// Builds a .docx whose paragraph kinds depend only on the index, so a doubled count keeps the same
// mix. At 10,000 paragraphs there are 250 headings, 100 tables, 2,000 list items and 200
// footnotes.
QByteArray mixedWordDocument(int paragraphs) {
  QString body;
  QString footnotes;
  for (int p = 0; p < paragraphs; ++p) {
    if (p % 40 == 0) {
      body += QStringLiteral(R"(<w:p><w:pPr><w:pStyle w:val="Heading1"/></w:pPr><w:r><w:t>Crossing</w:t></w:r></w:p>)");
    } else if (p % 100 == 7) {
      body += QStringLiteral("<w:tbl><w:tr><w:tc><w:p><w:r><w:t>%1</w:t></w:r></w:p></w:tc><w:tc><w:p><w:r><w:t>%2</w:t></w:r></w:p></w:tc></w:tr></w:tbl>")
                  .arg(paragraphWords(3, p), paragraphWords(3, p + 1));
    } else if (p % 5 == 1) {
      // List items fall on 1, 6, 11 and so on, which are odd and even in turn, so the level
      // switches between 1 and 0 with each item.
      body += QStringLiteral(R"(<w:p><w:pPr><w:numPr><w:ilvl w:val="%1"/><w:numId w:val="1"/></w:numPr></w:pPr><w:r><w:t>%2</w:t></w:r></w:p>)")
                  .arg(p % 2)
                  .arg(paragraphWords(kWordsPerMixedParagraph, p));
    } else {
      QString extra;
      // The first match wins: 53 fits both this test and the % 20 == 13 one below, and gets the
      // footnote.
      if (p % 50 == 3) {
        // The paragraph index is the note's id in both parts, which ties the reference in the text
        // to its note and keeps the ids unique.
        extra = QStringLiteral(R"(<w:r><w:footnoteReference w:id="%1"/></w:r>)").arg(p);
        footnotes += QStringLiteral(R"(<w:footnote w:id="%1"><w:p><w:r><w:t>Note %1</w:t></w:r></w:p></w:footnote>)").arg(p);
      } else if (p % 200 == 9) {
        extra = QStringLiteral(R"(<w:r><w:drawing><a:blip xmlns:a="a" r:embed="i"/></w:drawing></w:r>)");
      } else if (p % 20 == 13) {
        extra = QStringLiteral(R"(<w:r><w:rPr><w:vertAlign w:val="superscript"/></w:rPr><w:t>th</w:t></w:r>)"
                               R"(<w:r><w:rPr><w:smallCaps/></w:rPr><w:t xml:space="preserve"> Harbour Master</w:t></w:r>)");
      }
      // Four words in italics and eight after a tab make up the twelve. For a paragraph with
      // nothing special, extra is empty and adds nothing.
      body += QStringLiteral(R"(<w:p><w:r><w:rPr><w:i/></w:rPr><w:t xml:space="preserve">%1 </w:t></w:r><w:r><w:tab/><w:t>%2</w:t></w:r>%3</w:p>)")
                  .arg(paragraphWords(4, p), paragraphWords(kWordsPerMixedParagraph - 4, p + 3), extra);
    }
  }
  // The r prefix has to be bound to something because the picture uses r:embed; with an unbound
  // prefix the XML would not be well-formed for a namespace-aware reader.
  const QString ns = QStringLiteral(R"(xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" xmlns:r="r")");
  qv::ZipWriter zip;
  zip.add(QStringLiteral("word/document.xml"),
          (QStringLiteral("<w:document %1><w:body>").arg(ns) + body + QStringLiteral("</w:body></w:document>")).toUtf8());
  zip.add(QStringLiteral("word/footnotes.xml"),
          (QStringLiteral("<w:footnotes %1>").arg(ns) + footnotes + QStringLiteral("</w:footnotes>")).toUtf8());
  // Joined with + instead of arg(), which would replace the %1 and %2 that belong to the numbering
  // patterns. The raw strings need the X delimiter because the second pattern contains a bracket
  // followed by a quote, which would end a plain one.
  zip.add(QStringLiteral("word/numbering.xml"),
          (QStringLiteral("<w:numbering ") + ns +
           QStringLiteral(R"X(><w:abstractNum w:abstractNumId="0"><w:lvl w:ilvl="0"><w:numFmt w:val="decimal"/><w:lvlText w:val="%1."/></w:lvl>)X"
                          R"X(<w:lvl w:ilvl="1"><w:numFmt w:val="lowerLetter"/><w:lvlText w:val="%1.%2)"/></w:lvl></w:abstractNum><w:num w:numId="1"><w:abstractNumId w:val="0"/></w:num></w:numbering>)X"))
              .toUtf8());
  zip.add(QStringLiteral("word/styles.xml"),
          QByteArray(R"(<w:styles xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">)"
                     R"(<w:style w:styleId="Heading1"><w:name w:val="heading 1"/></w:style></w:styles>)"));
  return zip.finish();
}

// Its header sets code page 1250 and a second font with charset 134, so the reader has to choose
// the decoding by font as well as by document.
QByteArray mixedRtfDocument(int paragraphs) {
  QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1250\\deff0{\\fonttbl{\\f0\\fcharset238 Serif;}{\\f1\\fcharset134 Song;}}\n"
                   "{\\header Running head}\\pard ";
  for (int p = 0; p < paragraphs; ++p) {
    // The bold ends with its group, with no \b0, and the escaped byte is read through the code
    // page.
    rtf += "{\\b Mara}\\~said \\'b9 ";
    rtf += paragraphWords(kWordsPerMixedParagraph - 3, p).toLatin1();
    // These tests are independent, yet a paragraph gets at most one extra: the matching indexes
    // end in 3, 8, 7, 9 and 1.
    if (p % 50 == 3) rtf += "{\\super\\chftn}{\\footnote\\pard Note text.}";
    // The N in this link is the key under which BM_RtfParagraphs supplies the linked note.
    if (p % 50 == 8) rtf += " {\\field{\\*\\fldinst{HYPERLINK \"scrivcmt://N\"}}{\\fldrslt anchor}}";
    if (p % 100 == 7) rtf += "\\par\\trowd\\cellx100\\cellx200 one\\cell two\\cell\\row";
    if (p % 200 == 9) rtf += "{\\*\\shppict{\\pict\\pngblip 89504e470d0a1a0a}}";
    // In the charset of font f1 the two escaped bytes form one character, so they must be decoded
    // together.
    if (p % 30 == 11) rtf += " {\\f1 \\'c4\\'e3}";
    rtf += "\\par\n";
  }
  return rtf + "}";
}

// A heading is added in front of its paragraph here, where the Word version puts it in the
// paragraph's place.
QString mixedMarkdownDocument(int paragraphs) {
  QString md;
  for (int p = 0; p < paragraphs; ++p) {
    if (p % 40 == 0) md += QStringLiteral("# Crossing %1\n\n").arg(p / 40 + 1);
    // The order of these tests matters: 21 also leaves 1 when divided by 5, and becomes a code
    // block only because that test comes before the list one.
    if (p % 100 == 7) {
      md += QStringLiteral("| tide | hour |\n|---|---|\n| low | six |\n\n");
    } else if (p % 100 == 21) {
      // Inside the fence stand a # line and a rule that would open a section or cut a scene
      // anywhere else.
      md += QStringLiteral("```\n# not a heading\n---\n```\n\n");
    } else if (p % 5 == 1) {
      md += QStringLiteral("- ") + paragraphWords(kWordsPerMixedParagraph, p) + QStringLiteral("\n\n");
    } else {
      // The underscores within snake_case_word are plain text in Markdown, unlike the pair around
      // softly.
      md += QStringLiteral("**Mara** said _softly_ snake_case_word ![gull](gull.png) ") +
            paragraphWords(kWordsPerMixedParagraph - 6, p) + QStringLiteral("\n\n");
    }
    if (p % 10 == 9) md += QStringLiteral("---\n\n");
  }
  return md;
}

void BM_DocxParagraphs(benchmark::State& state) {
  const QByteArray docx = mixedWordDocument(int(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(qv::DocxParser::read(docx));
  linearSteps(state, "BM_DocxParagraphs", 2500);
}
// Sizes run in rising order, so the half-size run a result is compared with comes first.
BENCHMARK(BM_DocxParagraphs)->Arg(2500)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

void BM_RtfParagraphs(benchmark::State& state) {
  const QByteArray rtf = mixedRtfDocument(int(state.range(0)));
  qv::RtfLinkedNotes linked;
  // Every link in the document points to this one note; at 10,000 paragraphs that makes 200
  // lookups in each round.
  linked.footnotes.insert(QStringLiteral("N"), QStringLiteral("A linked note."));
  for (auto _ : state) benchmark::DoNotOptimize(qv::RtfToQuill::read(rtf, linked));
  linearSteps(state, "BM_RtfParagraphs", 2500);
}
BENCHMARK(BM_RtfParagraphs)->Arg(2500)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

// What the Markdown import does before the review and on saving: cut into sections, find what cannot
// come in, cut at rules and convert each scene.
void BM_MarkdownParagraphs(benchmark::State& state) {
  const QString md = mixedMarkdownDocument(int(state.range(0)));
  for (auto _ : state) {
    const qv::MarkdownImport read = qv::MarkdownParser::readFile(md, QStringLiteral("book.md"));
    for (const qv::ParsedSection& section : read.sections) {
      for (const QString& scene : qv::MarkdownParser::splitOnHr(section.content))
        benchmark::DoNotOptimize(qv::MarkdownParser::toQuillDelta(scene));
    }
  }
  linearSteps(state, "BM_MarkdownParagraphs", 2500);
}
BENCHMARK(BM_MarkdownParagraphs)->Arg(2500)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

}  // namespace

// The library's own main is enough: the readers are timed without a QApplication.
BENCHMARK_MAIN();
