// The print-cover model: checking a composition of 40 elements and writing and reading its JSON
// (target under 1 ms), and preflight of a cover with three 1800 x 2700 JPEG artworks (under 200 ms), in
// which each picture is decoded once although one is placed twice.

#include "bench/bench_targets.h"
#include "export/cover/cover_composition.h"
#include "export/cover/cover_preflight.h"
#include "export/cover/cover_render_document.h"
#include "platform/json/json.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

namespace {

// Measures the cover composition in two ways: one benchmark validates forty elements and sends
// them through JSON text and back, the other runs preflight on a document with real JPEG bytes.
// Fixtures are made before the timed loops, so drawing and encoding pictures is not counted.
// Pictures are tied to elements by id text, and idOf makes the same text for the same number:
// idOf(1001) starts with 000003e9.
QString idOf(int n) { return QStringLiteral("%1-0000-4000-8000-000000000000").arg(n, 8, 16, QLatin1Char('0')); }

qv::CoverComposition fortyElements() {
  qv::CoverComposition c;
  c.front.assetId = idOf(1001);
  c.prosePagination = qv::ProseCoverPagination{qv::CoverPageCountMode::automatic, idOf(2000), std::nullopt,
                                               qv::CoverPaginationCache{QString(64, u'c'), 240, {}}};
  const qv::CoverSurface surfaces[] = {qv::CoverSurface::front, qv::CoverSurface::back, qv::CoverSurface::spine};
  int orders[3] = {0, 0, 0};
  for (int i = 0; i < 40; ++i) {
    const int s = i % 3;
    // Seven of the forty become pictures: i = 1, 9, 13, 21, 25, 33 and 37. The others with i % 4
    // == 1, namely 5, 17 and 29, fall on the spine and become text.
    if (i % 4 == 1 && s != 2) {
      qv::CoverImageElement image;
      // Assigns the shared base fields in one go and leaves the picture's own fields alone. orders
      // counts per surface, so the order runs from 0 without gaps on each: i = 0 and 3 are front 0
      // and 1.
      static_cast<qv::CoverElementBase&>(image) = {idOf(i), surfaces[s], orders[s]++, 0.1, 0.1, 0.5, 0.4, 0, 1, false};
      image.assetId = idOf(1002 + i % 5);
      image.crop = {0.1, 0, 0.8, 1};
      image.altTextOverride = QStringLiteral("Gulls over the harbour %1").arg(i);
      c.elements.push_back(image);
    } else {
      qv::CoverTextElement text;
      static_cast<qv::CoverElementBase&>(text) = {idOf(i), surfaces[s], orders[s]++, 0.1, 0.2, 0.8, 0.1, 0, 1, false};
      text.text = QStringLiteral("The Lantern Keeper, part %1\nby Ilse Varga").arg(i);
      text.color = QStringLiteral("#1a2b3c");
      c.elements.push_back(text);
    }
  }
  return c;
}

void BM_ValidateAndRoundTrip40Elements(benchmark::State& state) {
  const qv::CoverComposition composition = fortyElements();
  for (auto _ : state) {
    const QByteArray text = qv::dumpJson(composition.validated().toJson());
    const qv::CoverComposition read = qv::CoverComposition::fromJson(qv::parseJson(text));
    benchmark::DoNotOptimize(read);
  }
  qvbench::targetMs(state, 1);
}
BENCHMARK(BM_ValidateAndRoundTrip40Elements)->Unit(benchmark::kMillisecond);

// A picture with detail, so that it compresses like artwork rather than like a flat colour.
QByteArray jpegArtwork(int seed) {
  QImage image(1800, 2700, QImage::Format_RGB32);
  QPainter painter(&image);
  QLinearGradient sky(0, 0, 1800, 2700);
  // The modulo keeps hues below 360, which fromHsv needs: seed 3 gives 210 here and 390, folded to
  // 30, on the next line.
  sky.setColorAt(0, QColor::fromHsv((seed * 70) % 360, 120, 230));
  sky.setColorAt(1, QColor::fromHsv((seed * 70 + 180) % 360, 200, 60));
  painter.fillRect(image.rect(), sky);
  for (int i = 0; i < 400; ++i) {
    painter.setPen(QColor::fromHsv((i * 37 + seed) % 360, 180, 200));
    painter.drawEllipse((i * 97 + seed * 13) % 1800, (i * 53) % 2700, 20 + i % 150, 20 + (i * 7) % 150);
  }
  painter.end();
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPEG", 85);
  return bytes;
}

void BM_PreflightThreeJpegArtworks(benchmark::State& state) {
  qv::CoverRenderDocument document;
  document.id = QStringLiteral("bench");
  document.isbn = QStringLiteral("9780000000003");
  // 432 x 648 points is 6 x 9 inches, so an 1800 x 2700 picture covers the trim at 300 dpi.
  document.trimWidthPt = 432;
  document.trimHeightPt = 648;
  document.pageCount = 240;
  document.composition.front.assetId = idOf(1);
  document.composition.back.assetId = idOf(2);
  qv::CoverImageElement inset;
  static_cast<qv::CoverElementBase&>(inset) = {idOf(10), qv::CoverSurface::back, 0, 0.1, 0.1, 0.4, 0.3, 0, 1, false};
  inset.assetId = idOf(3);
  qv::CoverImageElement again = inset;  // the front artwork placed once more: decoded only once
  static_cast<qv::CoverElementBase&>(again) = {idOf(11), qv::CoverSurface::front, 0, 0.5, 0.5, 0.4, 0.3, 0, 1, false};
  again.assetId = idOf(1);
  document.composition.elements = {inset, again};
  for (int i = 1; i <= 3; ++i) document.assets.push_back({idOf(i), QStringLiteral("Artwork %1").arg(i), jpegArtwork(i)});

  std::size_t issues = 0;
  for (auto _ : state) {
    // Overwritten each round, so the counter reports the issues of one run and not a sum.
    issues = qv::CoverCompositionPreflight::run(document).size();
    benchmark::DoNotOptimize(issues);
  }
  state.counters["issues"] = double(issues);
  qvbench::targetMs(state, 200);
}
BENCHMARK(BM_PreflightThreeJpegArtworks)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
