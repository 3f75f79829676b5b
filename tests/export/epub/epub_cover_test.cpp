// The e-book's made cover: the title and the author's name set on the studio's picture, legible on a
// dark and on a light one.

#include "export/epub/epub_cover.h"
#include "export/pdf/pdf_font.h"
#include "tests/export/pdf/pdf_test_support.h"

#include <QFile>

#include <gtest/gtest.h>

namespace qv::test {
namespace {

QFont bundledFont(const char* file) {
  QFile bytes(pdfFontsFolder() + QLatin1Char('/') + QLatin1String(file));
  EXPECT_TRUE(bytes.open(QIODevice::ReadOnly)) << file;
  // Kept for the whole run: Qt draws from the registered bytes.
  static std::vector<std::unique_ptr<PdfFont>> kept;
  kept.push_back(std::make_unique<PdfFont>(QString::fromLatin1(file), bytes.readAll()));
  return kept.back()->qtFont(12);
}

// How many pixels of a band differ clearly from the plain picture beneath, and the band's extreme grey
// (the lightest on a dark picture, the darkest on a light one).
struct Band {
  int changed = 0;
  int extreme = 0;
};
Band bandOf(const QImage& made, const QImage& plain, double from, double to, bool light) {
  Band band{0, light ? 255 : 0};
  for (int y = int(from * made.height()); y < int(to * made.height()); y += 2) {
    for (int x = 0; x < made.width(); x += 2) {
      const int g = qGray(made.pixel(x, y));
      if (std::abs(g - qGray(plain.pixel(x, y))) > 60) ++band.changed;
      band.extreme = light ? std::min(band.extreme, g) : std::max(band.extreme, g);
    }
  }
  return band;
}

TEST(EpubCover, TheTitleAndTheAuthorStandOnThePictureInAColourThatReads) {
  const std::string missing = missingPdfFonts();
  QV_REQUIRE_INSTALLED(missing.empty(), missing);
  const QFont title = bundledFont("LiberationSerif-Bold.ttf");
  const QFont author = bundledFont("LiberationSerif-Italic.ttf");
  QImage dark(400, 600, QImage::Format_RGB32);
  dark.fill(QColor(0x20, 0x28, 0x38));
  QImage light(400, 600, QImage::Format_RGB32);
  light.fill(QColor(0xF2, 0xEE, 0xE4));
  const struct {
    const char* name;
    QImage background;
    bool light;
    QString title;
    std::optional<QString> author;
  } cases[] = {
      {"dark picture", dark, false, QStringLiteral("The Lantern Orchard"), QStringLiteral("Mara Vell")},
      {"light picture", light, true, QStringLiteral("The Lantern Orchard"), QStringLiteral("Mara Vell")},
      {"no picture", QImage(), false, QStringLiteral("Tides"), QStringLiteral("Mara Vell")},
      {"a blank author is left out", dark, false, QStringLiteral("Tides"), QStringLiteral("  ")},
      {"a long title is wrapped and kept on the picture", dark, false,
       QStringLiteral("The Very Long Account of the Lamplighters of the Northern Harbour and Their Quarrels"),
       std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QImage made = QImage::fromData(titledCoverPng(c.background, c.title, c.author, title, author));

    ASSERT_EQ(made.size(), QSize(kTitledCoverWidth, kTitledCoverHeight));
    const QImage plain = QImage::fromData(titledCoverPng(c.background, QString(), std::nullopt, title, author));
    const Band titleBand = bandOf(made, plain, 0.18, 0.48, c.light);
    EXPECT_GT(titleBand.changed, 2000);
    EXPECT_TRUE(c.light ? titleBand.extreme < 60 : titleBand.extreme > 200) << titleBand.extreme;
    const Band authorBand = bandOf(made, plain, 0.78, 0.95, c.light);
    const bool named = c.author && !c.author->trimmed().isEmpty();
    EXPECT_EQ(authorBand.changed > 300, named) << authorBand.changed;
    // Nothing is drawn at the picture's edges: a long title wraps instead.
    for (int y = 0; y < made.height(); y += 4) {
      ASSERT_EQ(made.pixel(20, y), plain.pixel(20, y)) << "ink at the left edge, row " << y;
      ASSERT_EQ(made.pixel(made.width() - 20, y), plain.pixel(made.width() - 20, y)) << "row " << y;
    }
  }
}

}  // namespace
}  // namespace qv::test
