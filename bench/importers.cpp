// The import readers over a 100,000-word book: the Word, RTF and Markdown readers each read it in
// under 500 ms in Release, and Markdown emphasis on one long line of marks stays under 500 ms too (a
// scan that backtracked over the openers would take seconds there).

#include "bench_targets.h"
#include "export/import/docx_parser.h"
#include "export/import/markdown_parser.h"
#include "export/import/rtf_to_quill.h"
#include "platform/archive/zip_archive.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kWords = 100000;
constexpr int kWordsPerParagraph = 60;
constexpr int kParagraphsPerChapter = 40;

const char* const kVocabulary[] = {"salt", "harbour", "the", "lantern", "and", "tide", "wind", "over", "rope", "gull"};

QString paragraphWords(int count, int seed) {
  QString out;
  for (int i = 0; i < count; ++i) {
    if (i) out += u' ';
    out += QLatin1StringView(kVocabulary[(i * 7 + seed) % 10]);
  }
  return out;
}

QByteArray wordDocument() {
  QString body;
  for (int p = 0; p * kWordsPerParagraph < kWords; ++p) {
    if (p % kParagraphsPerChapter == 0) {
      body += QStringLiteral(R"(<w:p><w:pPr><w:pStyle w:val="Heading1"/></w:pPr><w:r><w:t>Crossing %1</w:t></w:r></w:p>)")
                  .arg(p / kParagraphsPerChapter + 1);
    }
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
          QByteArray(R"(<w:styles xmlns:w="w"><w:style w:styleId="Heading1"><w:name w:val="heading 1"/></w:style>)"
                     R"(<w:style w:styleId="Normal"><w:name w:val="Normal"/></w:style></w:styles>)"));
  return zip.finish();
}

QByteArray rtfDocument() {
  QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1252\\cocoartf2761\n{\\fonttbl\\f0\\fswiss Helvetica;}\n"
                   "{\\*\\expandedcolortbl;;}\n\\pard\\pardirnatural\\f0\\fs24 \\cf0 ";
  for (int p = 0; p * kWordsPerParagraph < kWords; ++p) {
    rtf += "\\b Mara\\b0  it wasn\\uc0\\u8217 t ";
    rtf += paragraphWords(kWordsPerParagraph - 3, p).toLatin1();
    rtf += "\\\n";
  }
  return rtf + "}";
}

QString markdownDocument() {
  QString md;
  for (int p = 0; p * kWordsPerParagraph < kWords; ++p) {
    if (p % kParagraphsPerChapter == 0) md += QStringLiteral("# Crossing %1\n\n").arg(p / kParagraphsPerChapter + 1);
    md += QStringLiteral("**Mara** said _softly_ ") + paragraphWords(kWordsPerParagraph - 3, p) + QStringLiteral("\n\n");
    if (p % 10 == 9) md += QStringLiteral("---\n\n");
  }
  return md;
}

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
  const QString line = QString(200000, u'*') + QStringLiteral("_~x") + QString(200000, u'_');
  for (auto _ : state) benchmark::DoNotOptimize(qv::MarkdownParser::toQuillDelta(QStringLiteral("x ") + line));
  qvbench::targetMs(state, 500);
}
BENCHMARK(BM_MarkdownEmphasisLongLine)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
