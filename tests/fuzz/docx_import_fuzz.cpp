// Mutated Word document parts for the Word import reader. An input is the document part, optionally
// followed by a line "----styles----" and the styles part; both go into an archive stored without
// compression, so the mutations reach the XML. An input that already is an archive is read as it is.

#include "export/import/docx_parser.h"
#include "platform/archive/zip_archive.h"
#include "platform/core/errors.h"
#include "tests/fuzz/fuzz_driver.h"
#include "tests/fuzz/import_fuzz_checks.h"

#include <QCoreApplication>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const qvfuzz::FuzzOptions options = qvfuzz::parseFuzzOptions(argc, argv);
  const std::vector<QByteArray> seeds = qvfuzz::readSeeds(options.seedPaths);
  return qvfuzz::runFuzz("docx", options, seeds, [&](const QByteArray& input) {
    QByteArray package = input;
    if (!input.startsWith("PK")) {
      const qsizetype split = input.indexOf("\n----styles----\n");
      qv::ZipWriter zip;
      zip.add(QStringLiteral("word/document.xml"), split < 0 ? input : input.left(split), qv::ZipWriter::Compression::stored);
      if (split >= 0) zip.add(QStringLiteral("word/styles.xml"), input.mid(split + 16), qv::ZipWriter::Compression::stored);
      package = zip.finish();
    }
    std::vector<qv::DocxSection> sections;
    try {
      sections = qv::DocxParser::parse(package);
    } catch (const std::exception&) {
      qvfuzz::fuzzFail("the Word reader threw on a small document", input);
    }
    for (size_t i = 0; i < sections.size(); ++i) {
      const qv::DocxSection& section = sections[i];
      if (section.id != QString::number(i)) qvfuzz::fuzzFail("section ids are not their positions", input);
      if (section.title.isEmpty()) qvfuzz::fuzzFail("a section has no title", input);
      if (section.kind == qv::SectionKind::ignore) qvfuzz::fuzzFail("the reader proposed to ignore a section", input);
      qvfuzz::checkImportContent(section.content, input);
      if (section.wordCount() < 0 || section.charCount() < 0) qvfuzz::fuzzFail("a negative count", input);
    }
  });
}
