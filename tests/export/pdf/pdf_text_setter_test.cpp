// Lines set for the prose PDF, checked against Qt shaping each word on its own: with ligatures on the
// line, every word is one cluster of exactly its own glyphs (so a reader gets each word back whole),
// whatever the alignment and wherever the lines break.

#include "export/pdf/pdf_text_setter.h"

#include "export/format/font_library.h"

#include "tests/export/pdf/pdf_test_support.h"
#include "tests/support/required_asset.h"

#include <QGlyphRun>
#include <QImage>
#include <QTextLayout>

#include <gtest/gtest.h>

namespace qv::test {
namespace {

std::shared_ptr<const PdfFont> bookFont(const QString& file) {
  QFile f(pdfFontsFolder() + QLatin1Char('/') + file);
  if (!f.open(QIODevice::ReadOnly)) return nullptr;
  return std::make_shared<const PdfFont>(file, f.readAll());
}

// The glyphs Qt shapes for `word` alone in `font` on a 72-dpi device; spaces between two letters, since
// spaces that end a line have no glyphs.
QVector<quint32> glyphsAlone(const QString& word, const PdfFont& font, double sizePt) {
  if (word.trimmed().isEmpty()) return glyphsAlone(u'x' + word + u'x', font, sizePt).mid(1, word.size());
  QImage device(1, 1, QImage::Format_ARGB32_Premultiplied);
  device.setDotsPerMeterX(2835);
  device.setDotsPerMeterY(2835);
  QTextLayout layout(word, font.qtFont(sizePt), &device);
  layout.beginLayout();
  QTextLine line = layout.createLine();
  line.setLineWidth(1e6);
  layout.endLayout();
  QVector<quint32> glyphs;
  for (const QGlyphRun& run : layout.glyphRuns()) glyphs += run.glyphIndexes();
  return glyphs;
}

TEST(PdfTextSetterTest, EachWordOfALigatureLineIsOneClusterOfItsOwnGlyphs) {
  // A face with fi, fl, ff and ffl ligatures.
  const BookFont& garamond = FontLibrary::byKey(QStringLiteral("ebGaramond"));
  QV_REQUIRE_INSTALLED(QFile::exists(pdfFontsFolder() + u'/' + garamond.regularFile), "assets/fonts/EBGaramond-*.ttf");
  PdfFontSet fonts;
  fonts.regular = bookFont(garamond.regularFile);
  fonts.italic = bookFont(garamond.italicFile);
  ASSERT_TRUE(fonts.regular && fonts.italic);
  fonts.bold = fonts.boldItalic = fonts.heading = fonts.regular;
  PdfTextSetter setter(fonts);

  const QString opening = QStringLiteral("The offshore fishing flotilla drifted off the cliffs, ");
  const QString italic = QStringLiteral("baffled");
  const QString closing = QStringLiteral(" by fluffy waffles and the final efflux of the fjord  at   dawn. ");
  const struct {
    const char* name;
    Qt::Alignment alignment;
    double widthPt;
  } cases[] = {
      {"left", Qt::AlignLeft, 150},      {"justified", Qt::AlignJustify, 150}, {"justified narrow", Qt::AlignJustify, 61},
      {"centred", Qt::AlignHCenter, 120}, {"right", Qt::AlignRight, 97},       {"one line", Qt::AlignJustify, 2000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const PdfBlock paragraph = PdfBlock::paragraph(
        {PdfSpan{opening, PdfFace::regular, 12}, PdfSpan{italic, PdfFace::italic, 12}, PdfSpan{closing, PdfFace::regular, 12}},
        c.alignment);
    const std::vector<PdfSetLine> lines = setter.set(paragraph, c.widthPt);
    ASSERT_FALSE(lines.empty());
    QString read;
    int ligatureRuns = 0;
    for (const PdfSetLine& line : lines) {
      for (const PdfGlyphRun& run : line.runs) {
        ASSERT_EQ(run.glyphs.size(), run.positions.size());
        for (qsizetype g = 1; g < run.positions.size(); ++g) EXPECT_GE(run.positions[g].x(), run.positions[g - 1].x());
        read += run.text + u'|';
        const bool oneToOne = std::all_of(run.clusters.begin(), run.clusters.end(),
                                          [](const std::pair<int, int>& cluster) { return cluster == std::pair(1, 1); });
        if (oneToOne) continue;
        ++ligatureRuns;
        // A ligature run: one cluster per word or space, each holding the glyphs of that word alone.
        qsizetype character = 0;
        qsizetype glyph = 0;
        for (const auto& [characters, glyphCount] : run.clusters) {
          const QString word = run.text.mid(character, characters);
          EXPECT_TRUE(word.trimmed().isEmpty() || word.simplified().remove(u' ') == word) << word.toStdString();
          EXPECT_EQ(run.glyphs.mid(glyph, glyphCount), glyphsAlone(word, *run.font, run.sizePt)) << word.toStdString();
          character += characters;
          glyph += glyphCount;
        }
        EXPECT_EQ(character, run.text.size());
        EXPECT_EQ(glyph, run.glyphs.size());
      }
    }
    EXPECT_GT(ligatureRuns, 0);
    // Every word is read once, in order.
    EXPECT_EQ(read.replace(u'|', u' ').simplified(), (opening + italic + closing).simplified()) << read.toStdString();
  }
}

}  // namespace
}  // namespace qv::test
