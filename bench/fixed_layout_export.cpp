// A fixed-layout comic's outputs: 24 pages of 6 panels and 8 elements each (6 artworks at 300 dpi for
// their frames, 2 balloons), as a print PDF with its preflight from JPEG art (target under 1.5 s) and
// packed as an EPUB (target under 300 ms); and 4 such pages with PNG art, whose pixels the PDF must
// compress, within 1.2 times a bare cairo program embedding the same pixels.

#include "bench/awaited.h"
#include "bench/bench_targets.h"
#include "bench/widgets_main.h"
#include "export/fixed_layout/comic_book_epub_generator.h"
#include "export/fixed_layout/comic_book_pdf_generator.h"
#include "export/fixed_layout/comic_book_preflight.h"
#include "export/format/folder_font_loader.h"
#include "source_dir.h"

#include <QBuffer>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

#include <qcoro/qcorotask.h>

#include <cairo-pdf.h>
#include <cairo.h>

namespace {

using T = qv::ComicBookExportElementType;

// Trim size in points, 72 to the inch, so a page is 6.625 by 10.25 inches before bleed. Panel
// positions are fractions of it.
constexpr double kTrimWidth = 477;
constexpr double kTrimHeight = 738;

// Panels two across and three down, each picture sized for 300 dpi over its frame.
QRectF panelFrame(int i) { return QRectF(0.04 + (i % 2) * 0.48, 0.04 + (i / 2) * 0.32, 0.44, 0.28); }

QSize artPixels() {
  const QRectF frame = panelFrame(0);
  return QSize(int(frame.width() * kTrimWidth / 72 * 300), int(frame.height() * kTrimHeight / 72 * 300));
}

// Makes one encoded artwork. The seed turns the hue by 37 degrees a step, and as 37 and 360 share
// no factor, the starting hue repeats only after 360 seeds. The 144 pictures of a 24-page comic
// therefore all differ.
QByteArray picture(int seed, const char* format) {
  const QSize size = artPixels();
  QImage image(size, QImage::Format_RGB32);
  QPainter painter(&image);
  QLinearGradient sky(0, 0, size.width(), size.height());
  sky.setColorAt(0, QColor::fromHsv((seed * 37) % 360, 160, 90));
  sky.setColorAt(1, QColor::fromHsv((seed * 37 + 120) % 360, 120, 230));
  painter.fillRect(image.rect(), sky);
  painter.setPen(QPen(Qt::white, 6));
  // The right end of each line sits seed % 60 pixels lower than the left, so the slope of the
  // lines varies with the seed too.
  for (int y = 0; y < size.height(); y += 90) painter.drawLine(0, y, size.width(), y + seed % 60);
  painter.end();
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  // 88 is the JPEG quality. PNG is lossless, so there the same number costs no detail.
  image.save(&buffer, format, 88);
  return bytes;
}

// Builds the input of each benchmark here. Ids tie the parts together: an artwork element names
// its asset and its panel, a balloon only its panel. 24 pages give 144 assets and 192 elements.
qv::ComicBookExportDocument comic(int pages, const char* format) {
  qv::ComicBookExportDocument d;
  d.id = QStringLiteral("bench");
  d.title = QStringLiteral("The Tidewater Lamps");
  d.language = QStringLiteral("en");
  d.creator = QStringLiteral("Ines Korrow");
  d.trimWidthPt = kTrimWidth;
  d.trimHeightPt = kTrimHeight;
  // Bleed is added on every side, so the sheet that BM_BareCairoPng draws on is 495 by 756 pt.
  d.bleedPt = 9;
  d.safeMarginPt = 18;
  for (int p = 0; p < pages; ++p) {
    qv::ComicBookExportPage page{QStringLiteral("page-%1").arg(p), QStringLiteral("#FFFFFF"), {}, {}};
    for (int i = 0; i < 6; ++i) {
      const QString assetId = QStringLiteral("art-%1-%2").arg(p).arg(i);
      // The declared size and the encoded pixels both come from artPixels, so they agree. The seed
      // p * 6 + i is unique in the document: page 2, panel 3 gets 15.
      d.assets.push_back({assetId, artPixels().width(), artPixels().height(), QStringLiteral("Panel art"),
                          picture(p * 6 + i, format)});
      const QRectF frame = panelFrame(i);
      qv::ComicBookExportPanel panel;
      panel.id = QStringLiteral("panel-%1-%2").arg(p).arg(i);
      panel.sortOrder = panel.readingOrder = i;
      panel.x = frame.x(), panel.y = frame.y(), panel.width = frame.width(), panel.height = frame.height();
      panel.cornerRadius = 6;
      page.panels.push_back(panel);
      qv::ComicBookExportElement art;
      art.id = QStringLiteral("art-element-%1-%2").arg(p).arg(i);
      art.panelId = panel.id;
      art.type = T::artwork;
      art.sortOrder = art.readingOrder = i;
      // Element positions are fractions of the panel, so the artwork fills its frame and keeps its
      // 300 dpi.
      art.x = art.y = 0, art.width = art.height = 1;
      art.assetId = assetId;
      page.elements.push_back(art);
    }
    for (int b = 0; b < 2; ++b) {
      qv::ComicBookExportElement balloon;
      balloon.id = QStringLiteral("balloon-%1-%2").arg(p).arg(b);
      // The balloons go to panels 0 and 3, the top left one and the middle right one.
      balloon.panelId = page.panels[std::size_t(b * 3)].id;
      balloon.type = T::balloon;
      // Numbers 0 to 5 belong to the artworks, so the balloons come after them in both orders.
      balloon.sortOrder = balloon.readingOrder = 6 + b;
      balloon.x = 0.4, balloon.y = 0.08, balloon.width = 0.55, balloon.height = 0.4;
      balloon.text = QStringLiteral("Light the lamp before the tide turns!");
      balloon.fontSize = 10;
      page.elements.push_back(balloon);
    }
    d.pages.push_back(std::move(page));
  }
  return d;
}

using qvbench::awaited;

std::shared_ptr<qv::FontBytesLoader> fonts() {
  return std::make_shared<qv::FolderFontLoader>(QStringLiteral(QV_SOURCE_DIR "/assets/fonts"));
}

// Times the whole generation and keeps the size of the last PDF for the counter. An exception
// leaves the timing loop and is reported as the benchmark's error, without a size.
void writePdf(benchmark::State& state, const qv::ComicBookExportDocument& document) {
  std::size_t bytes = 0;
  try {
    // fonts() is called inside the loop, so each round starts with a new font loader, unlike the
    // EPUB benchmark, which loads its fonts beforehand.
    for (auto _ : state) bytes = std::size_t(awaited(qv::ComicBookPdfGenerator::generate(document, fonts(), true)).size());
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
    return;
  }
  state.counters["pdf_mb"] = double(bytes) / 1024 / 1024;
}

void BM_PreflightAndPdfJpeg(benchmark::State& state) {
  // Static because the library may call this function several times while it settles the number of
  // rounds; the 144 pictures are then painted and encoded once.
  static const qv::ComicBookExportDocument document = comic(24, "JPEG");
  writePdf(state, document);
  qvbench::targetMs(state, 1500);
}

void BM_EpubPackage(benchmark::State& state) {
  static const qv::ComicBookExportDocument document = comic(24, "JPEG");
  std::vector<qv::ComicBookEpubFont> loaded;
  try {
    // Loaded ahead of the loop, so the time covers packaging alone.
    loaded = awaited(qv::ComicBookEpubGenerator::_loadFonts(fonts()));
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
    return;
  }
  std::size_t bytes = 0;
  for (auto _ : state) {
    // A fixed timestamp gives every round the same input.
    bytes = std::size_t(qv::ComicBookEpubGenerator::package(document, loaded, qv::Timestamp::parseIso(u"2026-12-01T00:00:00Z")).size());
  }
  state.counters["epub_mb"] = double(bytes) / 1024 / 1024;
  qvbench::targetMs(state, 300);
}

// As the export flow does it: the preflight that ran before hands its decoded pictures on.
void BM_PdfPng(benchmark::State& state) {
  static const qv::ComicBookExportDocument document = comic(4, "PNG");
  qv::ComicBookDecodedImages decoded;
  // Runs once, outside the timed loop; every round is then given the same decoded pictures.
  qv::ComicBookPreflight::run(document, &decoded);
  std::size_t bytes = 0;
  try {
    for (auto _ : state) {
      bytes = std::size_t(awaited(qv::ComicBookPdfGenerator::generate(document, fonts(), true, decoded)).size());
    }
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
    return;
  }
  state.counters["pdf_mb"] = double(bytes) / 1024 / 1024;
  // The name must match the one registered in main for the bare cairo run.
  qvbench::peer(state, "BM_BareCairoPng", 1.2);
}

// Cairo hands over the PDF in pieces. Only their lengths are added up, through the closure, so no
// time goes into storing or writing the output.
cairo_status_t discard(void* closure, const unsigned char*, unsigned int length) {
  *static_cast<std::size_t*>(closure) += length;
  return CAIRO_STATUS_SUCCESS;
}

// The same pixels, already decoded, placed in the same frames by cairo alone.
void BM_BareCairoPng(benchmark::State& state) {
  static const qv::ComicBookExportDocument document = comic(4, "PNG");
  std::vector<QImage> pixels;
  for (const auto& asset : document.assets) {
    // QImage's RGB32 and cairo's RGB24 both keep a pixel in 32 bits with the top byte unused, so
    // after this conversion cairo can read the pixels in place.
    pixels.push_back(QImage::fromData(*asset.bytes).convertToFormat(QImage::Format_RGB32));
  }
  std::size_t bytes = 0;
  for (auto _ : state) {
    // Reset each round, or the counter would report the sum of all rounds instead of one PDF.
    bytes = 0;
    const double bleed = document.bleedPt;
    cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(discard, &bytes, kTrimWidth + 2 * bleed,
                                                                   kTrimHeight + 2 * bleed);
    cairo_t* cr = cairo_create(surface);
    // Assets were added page by page and panel by panel, so one running index follows the two
    // loops below.
    std::size_t next = 0;
    for (const auto& page : document.pages) {
      for (const auto& panel : page.panels) {
        const QImage& image = pixels[next++];
        // Cairo borrows these pixels without copying them, so the images must stay alive and
        // unchanged until the PDF surface is finished. The row length comes from QImage, as rows
        // may be padded.
        cairo_surface_t* picture = cairo_image_surface_create_for_data(
            const_cast<uchar*>(image.constBits()), CAIRO_FORMAT_RGB24, image.width(), image.height(),
            int(image.bytesPerLine()));
        // Without this save and the restore below, each panel's shift, clip and scale would pile
        // up on the next one.
        cairo_save(cr);
        const double w = panel.width * kTrimWidth;
        const double h = panel.height * kTrimHeight;
        cairo_translate(cr, bleed + panel.x * kTrimWidth, bleed + panel.y * kTrimHeight);
        cairo_rectangle(cr, 0, 0, w, h);
        cairo_clip(cr);
        // Fits the image to its frame: 209.88 pt over 874 pixels is about 0.24, or 72 / 300. It
        // must come before the source is set, because cairo fixes a source to the coordinates in
        // force at that moment.
        cairo_scale(cr, w / image.width(), h / image.height());
        cairo_set_source_surface(cr, picture, 0, 0);
        cairo_paint(cr);
        cairo_restore(cr);
        cairo_surface_destroy(picture);
      }
      cairo_show_page(cr);
    }
    cairo_destroy(cr);
    // Finishing writes out the rest of the PDF through discard, so the byte count is complete only
    // after this call.
    cairo_surface_finish(surface);
    cairo_surface_destroy(surface);
  }
  state.counters["pdf_mb"] = double(bytes) / 1024 / 1024;
  qvbench::reference(state);
}

}  // namespace

int main(int argc, char** argv) {
  // Wall time is measured, so time spent waiting for other threads would count as well.
  benchmark::RegisterBenchmark("BM_PreflightAndPdfJpeg", BM_PreflightAndPdfJpeg)->Unit(benchmark::kMillisecond)->UseRealTime();
  benchmark::RegisterBenchmark("BM_EpubPackage", BM_EpubPackage)->Unit(benchmark::kMillisecond)->UseRealTime();
  // One run of either takes about a third of a second; compared run against run (what a short minimum
  // time gives) their ratio swings by half on a busy machine, so both run for at least a second.
  benchmark::RegisterBenchmark("BM_PdfPng", BM_PdfPng)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
  benchmark::RegisterBenchmark("BM_BareCairoPng", BM_BareCairoPng)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
  return qvbench::runWithWidgets(argc, argv);
}
