// Mutated Markdown texts for the Markdown import reader: sections, files, rules and rich text.

#include "export/import/markdown_parser.h"
#include "tests/fuzz/fuzz_driver.h"
#include "tests/fuzz/import_fuzz_checks.h"

#include <QCoreApplication>

// Decodes each input once and takes the text through the reader by two routes: as a file cut into
// sections, whose contents are split and converted part by part, and as one raw text split and
// converted directly.
int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const qvfuzz::FuzzOptions options = qvfuzz::parseFuzzOptions(argc, argv);
  const std::vector<QByteArray> seeds = qvfuzz::readSeeds(options.seedPaths);
  return qvfuzz::runFuzz("markdown-import", options, seeds, [&](const QByteArray& input) {
    const QString text = QString::fromUtf8(input);
    const qv::MarkdownImport read = qv::MarkdownParser::readFile(text, QStringLiteral("file.md"));
    qvfuzz::checkFindings(read.findings, input);
    const std::vector<qv::ParsedSection>& sections = read.sections;
    for (size_t i = 0; i < sections.size(); ++i) {
      // Ids count from zero, so the third section must have the id "2"; a gap or a duplicate fails
      // here.
      if (sections[i].id != QString::number(i)) qvfuzz::fuzzFail("section ids are not their positions", input);
      if (sections[i].wordCount() < 0) qvfuzz::fuzzFail("a negative count", input);
      for (const QString& scene : qv::MarkdownParser::splitOnHr(sections[i].content))
        qvfuzz::checkImportContent(qv::MarkdownParser::toQuillDelta(scene), input);
    }
    // The loop above checks nothing when a split gives no parts, so this requires at least one,
    // even for an empty text.
    if (qv::MarkdownParser::splitOnHr(text).isEmpty()) qvfuzz::fuzzFail("splitting gave no part", input);
    qvfuzz::checkImportContent(qv::MarkdownParser::toQuillDelta(text), input);
    // The first 40 characters serve as the file's name, so names are mutated too.
    if (qv::MarkdownParser::parseFiles({{text.left(40), text}}).size() != 1)
      qvfuzz::fuzzFail("one file did not give one section", input);
  });
}
