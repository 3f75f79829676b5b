// Mutated stored scene texts for the Delta reader, the editor that shows them and the line walker the
// export writers read them with; the same texts as page-element payloads.

#include "export/delta_lines.h"
#include "export/element_payload.h"
#include "platform/core/errors.h"
#include "platform/json/json.h"
#include "platform/richtext/delta.h"
#include "platform/richtext/delta_json.h"
#include "platform/richtext/rich_text_editor.h"
#include "tests/fuzz/fuzz_driver.h"

#include <QApplication>

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const qvfuzz::FuzzOptions options = qvfuzz::parseFuzzOptions(argc, argv);
  const std::vector<QByteArray> seeds = qvfuzz::readSeeds(options.seedPaths);
  qv::RichTextEditor editor;
  long long n = 0;
  return qvfuzz::runFuzz("delta", options, seeds, [&](const QByteArray& input) {
    const QString text = QString::fromUtf8(input);
    // Reading a stored text never fails: whatever it holds becomes a document.
    qv::Delta document;
    try {
      document = qv::parseQuillDocument(text);
    } catch (const std::exception& e) {
      qvfuzz::fuzzFail("reading a stored scene text failed", input);
    }
    const QString written = qv::writeQuillDocument(document);
    if (qv::parseQuillDocument(written).length() != document.length())
      qvfuzz::fuzzFail("a written document reads back with another length", input);
    // The editor is slow next to the reader; it sees every 16th input.
    if (++n % 16 == 0) editor.load(document);
    // The writers' walk ends, or stops at an operation whose attributes are no map.
    try {
      qv::DeltaLineWalker lines(text);
      while (lines.next()) {
      }
    } catch (const qv::TypeError&) {
    }
    // A payload that is no JSON object reads as an empty one; nothing is thrown.
    try {
      (void)qv::decodeElementPayload(text);
    } catch (const std::exception&) {
      qvfuzz::fuzzFail("reading an element payload failed", input);
    }
    (void)qv::deltaFromJson(qv::parseJson(input));
  });
}
