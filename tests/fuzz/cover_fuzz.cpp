// Mutated print-cover texts for the cover reader. A text either reads or is refused with a readable
// error; what reads writes back to a text that reads as the same cover and is written the same way
// again; and preflight of what reads reports without throwing.

#include "export/cover/cover_composition.h"
#include "export/cover/cover_preflight.h"
#include "export/cover/cover_render_document.h"
#include "tests/fuzz/fuzz_driver.h"

#include <exception>

int main(int argc, char** argv) {
  const qvfuzz::FuzzOptions options = qvfuzz::parseFuzzOptions(argc, argv);
  const std::vector<QByteArray> seeds = qvfuzz::readSeeds(options.seedPaths);
  return qvfuzz::runFuzz("cover", options, seeds, [](const QByteArray& input) {
    const auto value = qv::FixedLayoutPrintCoverValue::fromJsonString(QString::fromUtf8(input));
    if (!value) return;

    QString written;
    std::optional<qv::FixedLayoutPrintCoverValue> again;
    try {
      written = value->toJsonString();
      again = qv::FixedLayoutPrintCoverValue::fromJsonString(written);
    } catch (const std::exception& error) {
      qvfuzz::fuzzFail((std::string("a cover that read could not be written and read again: ") + error.what()).c_str(),
                       input);
    }
    if (!again || !(*again == *value)) qvfuzz::fuzzFail("a written cover read back differently", input);
    if (again->toJsonString() != written) qvfuzz::fuzzFail("a cover was written differently the second time", input);

    qv::CoverRenderDocument document;
    document.id = QStringLiteral("fuzz");
    document.trimWidthPt = 432;
    document.trimHeightPt = 648;
    document.pageCount = 40;
    document.composition = value->composition;
    for (const QString& id : value->composition.assetIds()) document.assets.push_back({id, std::nullopt, input});
    try {
      qv::CoverCompositionPreflight::run(document);
    } catch (const std::exception& error) {
      qvfuzz::fuzzFail((std::string("preflight threw: ") + error.what()).c_str(), input);
    }
  });
}
