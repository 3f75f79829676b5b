// The screenplay file formats on a 120-page script: Fountain read back, Fountain with its markup read and
// written again, an FDX file read for the import review, an FDX file written and read again, and a Word
// document written and read.
// `--write-fountain <file>` writes the Fountain text instead, for bench/fountain-js-compare to time
// another reader on the same script.
#include "bench/sample_script.h"
#include "export/screenplay/docx_screenplay_codec.h"
#include "export/screenplay/fdx_codec.h"
#include "export/screenplay/fountain_codec.h"
#include "export/xml_text.h"
#include "platform/json/json.h"

#include <QFile>

#include <benchmark/benchmark.h>

#include "bench_targets.h"

#include <cstring>

namespace {

QString fdxOf(const qv::ScriptDocument& document) {
  static const std::map<qv::ScriptElementType, const char*> types = {
      {qv::ScriptElementType::sceneHeading, "Scene Heading"}, {qv::ScriptElementType::action, "Action"},
      {qv::ScriptElementType::character, "Character"},        {qv::ScriptElementType::dialogue, "Dialogue"},
      {qv::ScriptElementType::parenthetical, "Parenthetical"}, {qv::ScriptElementType::transition, "Transition"}};
  QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<FinalDraft DocumentType=\"Script\">\n"
                               "<Content>\n");
  int n = 0;
  for (const qv::ScriptBlock& block : document.blocks()) {
    // Every fiftieth paragraph in a style the review must ask about.
    const char* type = ++n % 50 == 0 ? "General" : types.at(block.type());
    xml += QStringLiteral("  <Paragraph Type=\"%1\" Alignment=\"Left\">\n    <Text>%2</Text>\n  </Paragraph>\n")
               .arg(QString::fromLatin1(type), qv::escapeXmlText(block.text()));
  }
  return xml + QStringLiteral("</Content>\n</FinalDraft>\n");
}

void BM_FountainDecode(benchmark::State& state) {
  qvbench::targetMs(state, 20);
  const QString text = qv::FountainCodec::encode(qv::bench::script(), QStringLiteral("Clock Tower"));
  std::size_t blocks = 0;
  for (auto _ : state) {
    blocks = qv::FountainCodec::decode(text).blocks().size();
    benchmark::DoNotOptimize(blocks);
  }
  state.counters["blocks"] = double(blocks);
  state.counters["characters"] = double(text.size());
}
BENCHMARK(BM_FountainDecode)->Unit(benchmark::kMillisecond);

// The bench script with the markup a Fountain file carries besides its elements: a scene number and a
// synopsis on every heading, a note on every tenth element, a section before every tenth scene and
// dual dialogue in every scene.
qv::ScriptDocument markedUpScript() {
  const qv::ScriptDocument plain = qv::bench::script();
  std::vector<qv::ScriptBlock> blocks;
  blocks.reserve(plain.blocks().size());
  int scene = 0;
  int n = 0;
  bool secondCue = false;
  for (const qv::ScriptBlock& block : plain.blocks()) {
    qv::Json metadata = qv::Json::object();
    if (block.type() == qv::ScriptElementType::sceneHeading) {
      ++scene;
      secondCue = false;
      metadata["sceneNumber"] = std::to_string(scene);
      metadata["synopsis"] = "Oswin waits for the bell.";
      if (scene % 10 == 1) metadata["fountainOutline"] = qv::Json::array({"# Part " + std::to_string(scene / 10 + 1)});
    }
    if (block.type() == qv::ScriptElementType::character) {
      if (secondCue) metadata["dualDialogue"] = true;
      secondCue = !secondCue;
    }
    if (++n % 10 == 0) metadata["notes"] = "check the bell\n\nagainst the clock";
    blocks.emplace_back(block.id(), block.type(), block.text(), metadata);
  }
  return qv::ScriptDocument(plain.profile(), std::move(blocks));
}

// A 120-page Fountain file read and written back, as an import followed by an export does.
void BM_FountainDecodeAndEncode(benchmark::State& state) {
  qvbench::targetMs(state, 10);
  qv::ScreenplayTitlePageData page;
  page.title = QStringLiteral("Clock Tower");
  page.credit = QStringLiteral("written by\nIda Brann");
  page.otherFields = {{QStringLiteral("Notes"), QStringLiteral("second pass")}};
  const QString text = qv::FountainCodec::encode(markedUpScript(), QStringLiteral("Clock Tower"), page);
  qsizetype written = 0;
  for (auto _ : state) {
    const qv::ScriptDocument read = qv::FountainCodec::decode(text);
    const QString again = qv::FountainCodec::encode(read, QStringLiteral("Clock Tower"), qv::FountainCodec::decodeTitlePage(text));
    written = again.size();
    benchmark::DoNotOptimize(written);
  }
  state.counters["characters"] = double(written);
}
BENCHMARK(BM_FountainDecodeAndEncode)->Unit(benchmark::kMillisecond);

void BM_FdxDecodeWithReview(benchmark::State& state) {
  qvbench::targetMs(state, 100);
  const QString xml = fdxOf(qv::bench::script());
  std::size_t unresolved = 0;
  for (auto _ : state) {
    unresolved = qv::FdxCodec::decodeWithReview(xml).unresolved.size();
    benchmark::DoNotOptimize(unresolved);
  }
  state.counters["unresolved"] = double(unresolved);
}
BENCHMARK(BM_FdxDecodeWithReview)->Unit(benchmark::kMillisecond);

// The Final Draft file of the marked-up script written and read back, as the server's export and import
// do it.
void BM_FdxEncodeAndDecode(benchmark::State& state) {
  qvbench::targetMs(state, 20);
  const qv::ScriptDocument document = markedUpScript();
  qsizetype written = 0;
  for (auto _ : state) {
    const QString xml = qv::FdxCodec::encode(document, QStringLiteral("Clock Tower"));
    written = xml.size();
    benchmark::DoNotOptimize(qv::FdxCodec::decodeWithReview(xml).document.blocks().size());
  }
  state.counters["characters"] = double(written);
}
BENCHMARK(BM_FdxEncodeAndDecode)->Unit(benchmark::kMillisecond);

void BM_DocxEncodeAndDecode(benchmark::State& state) {
  qvbench::targetMs(state, 300);
  const qv::ScriptDocument document = qv::bench::script();
  std::size_t bytes = 0;
  for (auto _ : state) {
    const QByteArray docx = qv::DocxScreenplayCodec::encode(document, QStringLiteral("Clock Tower"));
    bytes = std::size_t(docx.size());
    benchmark::DoNotOptimize(qv::DocxScreenplayCodec::decode(docx).blocks().size());
  }
  state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_DocxEncodeAndDecode)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--write-fountain") == 0) {
    QFile out(QString::fromLocal8Bit(argv[2]));
    if (!out.open(QIODevice::WriteOnly)) return 1;
    out.write(qv::FountainCodec::encode(qv::bench::script(), QStringLiteral("Clock Tower")).toUtf8());
    return out.error() == QFile::NoError ? 0 : 1;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
