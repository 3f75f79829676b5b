// Mutated RTF documents for the RTF reader of the Scrivener import.

#include "export/import/rtf_to_quill.h"
#include "platform/core/errors.h"
#include "tests/fuzz/fuzz_driver.h"
#include "tests/fuzz/import_fuzz_checks.h"

#include <QCoreApplication>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const qvfuzz::FuzzOptions options = qvfuzz::parseFuzzOptions(argc, argv);
  const std::vector<QByteArray> seeds = qvfuzz::readSeeds(options.seedPaths);
  return qvfuzz::runFuzz("rtf", options, seeds, [&](const QByteArray& input) {
    // A document either converts or fails with a readable error (a number too large, no code point,
    // groups too deep).
    QString content;
    qv::RtfLinkedNotes linked;
    linked.footnotes.insert(QStringLiteral("N"), QStringLiteral("A linked note."));
    try {
      const qv::RtfImport read = qv::RtfToQuill::read(input, linked);
      qvfuzz::checkFindings(read.findings, input);
      content = read.content;
    } catch (const qv::Error&) {
      return;
    } catch (const std::exception&) {
      qvfuzz::fuzzFail("converting RTF failed with an unexpected error", input);
    }
    qvfuzz::checkImportContent(content, input);
  });
}
