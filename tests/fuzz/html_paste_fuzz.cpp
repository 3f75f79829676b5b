// Mutated HTML for the paste reader: the clipboard's HTML (a word processor's, a web page's) becomes a
// Delta of the manuscript editor.

#include "studio/manuscript/html_paste.h"
#include "tests/fuzz/fuzz_driver.h"

#include <QGuiApplication>

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const qvfuzz::FuzzOptions options = qvfuzz::parseFuzzOptions(argc, argv);
  const std::vector<QByteArray> seeds = qvfuzz::readSeeds(options.seedPaths);
  return qvfuzz::runFuzz("html-paste", options, seeds, [&](const QByteArray& input) {
    const qv::Delta delta = qv::html_paste::convertPastedHtml(QString::fromUtf8(input));
    // A paste is a document of inserted text that ends its last line.
    if (delta.isEmpty()) qvfuzz::fuzzFail("a paste gave nothing at all", input);
    for (const qv::DeltaOp& op : delta.ops()) {
      if (op.kind != qv::DeltaOp::Kind::Insert) qvfuzz::fuzzFail("a paste holds an operation other than insert", input);
    }
    const qv::DeltaOp& last = delta.ops().back();
    if (!last.text.endsWith(u'\n')) qvfuzz::fuzzFail("a paste does not end its last line", input);
    for (const char* style : {"text-indent:1em", "margin-left: -3pt;text-indent:", ""}) {
      qv::html_paste::hasPositiveInlineIndent(QString::fromUtf8(input.left(200)) + QString::fromLatin1(style));
    }
  });
}
