// Mutated research board texts for the board reader and writer.

#include "platform/core/errors.h"
#include "studio/planning/research_board/research_board_models.h"
#include "tests/fuzz/fuzz_driver.h"

#include <QGuiApplication>

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const qvfuzz::FuzzOptions options = qvfuzz::parseFuzzOptions(argc, argv);
  const std::vector<QByteArray> seeds = qvfuzz::readSeeds(options.seedPaths);
  return qvfuzz::runFuzz("board", options, seeds, [&](const QByteArray& input) {
    const QString text = QString::fromUtf8(input);
    // A text either reads as a whole board or fails with a readable error.
    qv::ResearchBoardContent content;
    try {
      content = qv::ResearchBoardContent::deserialize(text);
    } catch (const qv::Error&) {
      return;
    } catch (const std::exception&) {
      qvfuzz::fuzzFail("reading a board failed with an unexpected error", input);
    }
    // What the studio writes reads back as the same board and writes the same text again.
    const QString written = content.serialize();
    qv::ResearchBoardContent again;
    try {
      again = qv::ResearchBoardContent::deserialize(written);
    } catch (const std::exception&) {
      qvfuzz::fuzzFail("a written board does not read back", input);
    }
    if (again.serialize() != written) qvfuzz::fuzzFail("a written board reads back differently", input);
  });
}
