// A print cover's output: the full wrap of a 6 x 9 inch, 300-page paperback with bleed, coloured
// surfaces and six text elements written as PDF (target under 100 ms), the same with 1800 x 2700 JPEG
// artwork on the front, and the wrap rendered at 300 dpi (3878 x 2775 pixels) to a lossless PNG
// (target under 400 ms).

#include "bench/awaited.h"
#include "bench/bench_targets.h"
#include "bench/widgets_main.h"
#include "export/cover/cover_composition_pdf_generator.h"
#include "export/cover/cover_render_document.h"
#include "export/cover/cover_surface_rasterizer.h"
#include "export/format/folder_font_loader.h"
#include "source_dir.h"

#include <QBuffer>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

#include <qcoro/qcorotask.h>

namespace {

// The front's assetId and the entry in the document's assets both use this one constant, so the
// two cannot drift apart.
const QString kArtwork = QStringLiteral("5a5a5a5a-0000-4000-8000-000000000001");

// Builds one element with shared defaults. Odd n gets lora and even n liberationSerif, so the six
// elements use both families, and only n = 0 is bold.
qv::CoverTextElement text(int n, qv::CoverSurface surface, std::int64_t order, const char* words, double y) {
  qv::CoverTextElement e;
  // Pads n to twelve decimal digits to keep the UUID shape: 3 ends in 000000000003. Each element
  // needs its own n, or two would share an id.
  e.id = QStringLiteral("7b7b7b7b-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0'));
  e.surface = surface;
  e.sortOrder = order;
  e.x = 0.1;
  e.y = y;
  e.width = 0.8;
  e.height = 0.15;
  e.text = QString::fromUtf8(words);
  e.fontKey = n % 2 ? QStringLiteral("lora") : QStringLiteral("liberationSerif");
  e.fontSizePt = 16;
  e.bold = n == 0;
  e.color = QStringLiteral("#F4F1EA");
  return e;
}

qv::CoverRenderDocument wrap(bool artwork) {
  qv::CoverRenderDocument d;
  d.id = QStringLiteral("bench");
  d.title = QStringLiteral("The Salt Road");
  d.creator = QStringLiteral("Mara Vell");
  d.isbn = QStringLiteral("9780000000002");
  // In points, at 72 to the inch: 432 / 72 = 6 and 648 / 72 = 9.
  d.trimWidthPt = 432;
  d.trimHeightPt = 648;
  d.pageCount = 300;
  auto& c = d.composition;
  c.front.background = QStringLiteral("#1F3A5F");
  c.back.background = QStringLiteral("#2E4B3C");
  c.spine.background = QStringLiteral("#7A2E2E");
  // The first argument runs on across surfaces because it makes the id, while the order starts
  // again at 0 on each surface. With a height of 0.15, the back's boxes span 0.1 to 0.25, 0.3 to
  // 0.45 and 0.5 to 0.65, so they do not overlap.
  c.elements = {text(0, qv::CoverSurface::front, 0, "The Salt Road", 0.1),
                text(1, qv::CoverSurface::front, 1, "Mara Vell", 0.75),
                text(2, qv::CoverSurface::back, 0, "Forty crossings of a cold sea", 0.1),
                text(3, qv::CoverSurface::back, 1, "and the harbour that waited", 0.3),
                text(4, qv::CoverSurface::back, 2, "for every one of them", 0.5)};
  // The spine replaces the default box and is turned by 90 degrees. The changes must come before
  // push_back, which stores a copy.
  qv::CoverTextElement spine = text(5, qv::CoverSurface::spine, 0, "THE SALT ROAD", 0.1);
  spine.x = 0.05;
  spine.width = 0.9;
  spine.height = 0.8;
  spine.fontSizePt = 14;
  spine.rotationDegrees = 90;
  c.elements.push_back(spine);
  if (artwork) {
    // A new QImage holds uninitialised pixels, so the gradient has to fill the whole rectangle.
    // 1800 x 2700 over 6 x 9 inches is 300 pixels per inch.
    QImage picture(1800, 2700, QImage::Format_RGB32);
    QPainter painter(&picture);
    QLinearGradient sky(0, 0, 1800, 2700);
    sky.setColorAt(0, QColor("#10243E"));
    sky.setColorAt(1, QColor("#C9A66B"));
    painter.fillRect(picture.rect(), sky);
    // Painting has to be finished before the picture is encoded below.
    painter.end();
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPG", 90);
    c.front.assetId = kArtwork;
    d.assets = {{kArtwork, QStringLiteral("A sea road at dusk"), jpeg}};
  }
  return d;
}

using qvbench::awaited;

std::shared_ptr<qv::FontBytesLoader> fonts() {
  return std::make_shared<qv::FolderFontLoader>(QStringLiteral(QV_SOURCE_DIR "/assets/fonts"));
}

// The document, with its JPEG encoding, is built before the loop and stays untimed, while the font
// loader is made anew in each timed pass. An exception marks the benchmark as skipped and returns
// before any counter is set.
void writeWrap(benchmark::State& state, bool artwork) {
  const qv::CoverRenderDocument document = wrap(artwork);
  std::size_t bytes = 0;
  try {
    for (auto _ : state) bytes = std::size_t(awaited(qv::CoverCompositionPdfGenerator::generateWrap(document, fonts())).size());
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
    return;
  }
  state.counters["pdf_kb"] = double(bytes) / 1024;
  // The artwork's pixels are decoded, cropped and deflated into the file on every call: reported.
  if (artwork) {
    qvbench::reference(state);
  } else {
    qvbench::targetMs(state, 100);
  }
}

void BM_CoverWrapPdf(benchmark::State& state) { writeWrap(state, false); }
void BM_CoverWrapPdfWithArtwork(benchmark::State& state) { writeWrap(state, true); }

// The PDF is generated once, outside the loop, so only rasterizing is timed. That setup sits
// inside the try as well, so its failure also ends as a skip.
void BM_CoverWrapPng300Dpi(benchmark::State& state) {
  QByteArray png;
  try {
    const QByteArray pdf = awaited(qv::CoverCompositionPdfGenerator::generateWrap(wrap(false), fonts()));
    for (auto _ : state) png = awaited(qv::CoverSurfaceRasterizer().rasterize(pdf));
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
    return;
  }
  // Decodes the last pass's PNG after timing; an unreadable one gives a null image, and both
  // counters show 0.
  const QImage image = QImage::fromData(png, "PNG");
  state.counters["width_px"] = image.width();
  state.counters["height_px"] = image.height();
  qvbench::targetMs(state, 400);
}

}  // namespace

int main(int argc, char** argv) {
  // Wall-clock time is measured, so time spent waiting on other threads would count too.
  // Benchmarks are registered by hand here, before the run starts; a new one needs its own call.
  benchmark::RegisterBenchmark("BM_CoverWrapPdf", BM_CoverWrapPdf)->Unit(benchmark::kMillisecond)->UseRealTime();
  benchmark::RegisterBenchmark("BM_CoverWrapPdfWithArtwork", BM_CoverWrapPdfWithArtwork)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::RegisterBenchmark("BM_CoverWrapPng300Dpi", BM_CoverWrapPng300Dpi)->Unit(benchmark::kMillisecond)->UseRealTime();
  return qvbench::runWithWidgets(argc, argv);
}
