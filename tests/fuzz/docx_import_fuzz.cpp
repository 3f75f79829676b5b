// Mutated Word document parts for the Word import reader. An input is the document part, optionally
// followed by a line "----styles----" and the styles part, and then by further parts, each after a
// line "----part <name>----" (a numbering part, relationships, an embedded page); all go into an
// archive stored without compression, so the mutations reach the XML. An input that already is an
// archive is read as it is.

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
      qv::ZipWriter zip;
      QByteArray rest = input;
      qsizetype partAt = rest.indexOf("\n----part ");
      const QByteArray parts = partAt < 0 ? QByteArray() : rest.mid(partAt + 1);
      if (partAt >= 0) rest.truncate(partAt);
      const qsizetype split = rest.indexOf("\n----styles----\n");
      zip.add(QStringLiteral("word/document.xml"), split < 0 ? rest : rest.left(split), qv::ZipWriter::Compression::stored);
      if (split >= 0) zip.add(QStringLiteral("word/styles.xml"), rest.mid(split + 16), qv::ZipWriter::Compression::stored);
      for (qsizetype at = 0; at < parts.size();) {
        const qsizetype nameEnd = parts.indexOf("----\n", at + 10);
        if (!parts.mid(at).startsWith("----part ") || nameEnd < 0) break;
        const QString name = QString::fromUtf8(parts.mid(at + 9, nameEnd - at - 9));
        const qsizetype next = parts.indexOf("\n----part ", nameEnd);
        const QByteArray body = parts.mid(nameEnd + 5, next < 0 ? -1 : next - nameEnd - 5);
        if (!name.isEmpty()) zip.add(name, body, qv::ZipWriter::Compression::stored);
        if (next < 0) break;
        at = next + 1;
      }
      package = zip.finish();
    }
    std::vector<qv::DocxSection> sections;
    try {
      qv::DocxImport read = qv::DocxParser::read(package);
      qvfuzz::checkFindings(read.findings, input);
      sections = std::move(read.sections);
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
