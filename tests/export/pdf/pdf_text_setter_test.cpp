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
  // A face with fi, fl, ff and ffl ligatures, and one with Hebrew.
  const BookFont& garamond = FontLibrary::byKey(QStringLiteral("ebGaramond"));
  QV_REQUIRE_INSTALLED(QFile::exists(pdfFontsFolder() + u'/' + garamond.regularFile), "assets/fonts/EBGaramond-*.ttf");
  QV_REQUIRE_INSTALLED(missingPdfFonts().empty(), missingPdfFonts());
  const auto fontSet = [](const QString& regular, const QString& italic) {
    PdfFontSet fonts;
    fonts.regular = bookFont(regular);
    fonts.italic = bookFont(italic);
    fonts.bold = fonts.boldItalic = fonts.heading = fonts.regular;
    return fonts;
  };
  PdfTextSetter latin(fontSet(garamond.regularFile, garamond.italicFile));
  PdfTextSetter hebrew(fontSet(QStringLiteral("LiberationSerif-Regular.ttf"), QStringLiteral("LiberationSerif-Italic.ttf")));

  const QStringList ligatures = {QStringLiteral("The offshore fishing flotilla drifted off the cliffs, "),
                                 QStringLiteral("baffled"),
                                 QStringLiteral(" by fluffy waffles and the final efflux of the fjord  at   dawn. ")};
  // Right to left, with a character of two code units (which sends the line down the same path).
  const QStringList rightToLeft = {QStringLiteral("שלום עולם "), QStringLiteral("ים"),
                                   QStringLiteral(" גדול \U0001D11E אור  רחוק מאוד")};
  const struct {
    const char* name;
    PdfTextSetter& setter;
    const QStringList& spans;
    Qt::Alignment alignment;
    double widthPt;
  } cases[] = {
      {"left", latin, ligatures, Qt::AlignLeft, 150},
      {"justified", latin, ligatures, Qt::AlignJustify, 150},
      {"justified narrow", latin, ligatures, Qt::AlignJustify, 61},
      {"centred", latin, ligatures, Qt::AlignHCenter, 120},
      {"right", latin, ligatures, Qt::AlignRight, 97},
      {"one line", latin, ligatures, Qt::AlignJustify, 2000},
      {"right to left", hebrew, rightToLeft, Qt::AlignJustify, 80},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const PdfBlock paragraph = PdfBlock::paragraph({PdfSpan{c.spans[0], PdfFace::regular, 12},
                                                    PdfSpan{c.spans[1], PdfFace::italic, 12},
                                                    PdfSpan{c.spans[2], PdfFace::regular, 12}},
                                                   c.alignment);
    const std::vector<PdfSetLine> lines = c.setter.set(paragraph, c.widthPt);
    ASSERT_FALSE(lines.empty());
    QString read;
    int checked = 0;
    for (const PdfSetLine& line : lines) {
      for (const PdfGlyphRun& run : line.runs) {
        ASSERT_EQ(run.glyphs.size(), run.positions.size());
        // Left-to-right glyphs stand left to right.
        for (qsizetype g = 1; c.spans == ligatures && g < run.positions.size(); ++g)
          EXPECT_GE(run.positions[g].x(), run.positions[g - 1].x());
        read += run.text + u'|';
        const bool oneToOne = !run.clusters.empty() && std::all_of(run.clusters.begin(), run.clusters.end(), [](const auto& cluster) {
          return cluster == std::pair(1, 1);
        });
        if (oneToOne || run.text.isEmpty()) continue;
        ++checked;
        // One cluster per word or space (a run without clusters is one), each holding the glyphs of
        // that word alone.
        const std::vector<std::pair<int, int>> clusters =
            run.clusters.empty() ? std::vector{std::pair(int(run.text.size()), int(run.glyphs.size()))} : run.clusters;
        qsizetype character = 0;
        qsizetype glyph = 0;
        for (const auto& [characters, glyphCount] : clusters) {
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
    EXPECT_GT(checked, 0);
    // Every word is read once, in order.
    EXPECT_EQ(read.replace(u'|', u' ').simplified(), c.spans.join(QString()).simplified()) << read.toStdString();
  }
}

TEST(PdfTextSetterTest, ARaisedSpanStandsAboveTheLineAndALoweredOneBelowIt) {
  QV_REQUIRE_INSTALLED(missingPdfFonts().empty(), missingPdfFonts());
  PdfFontSet fonts;
  fonts.regular = bookFont(QStringLiteral("LiberationSerif-Regular.ttf"));
  fonts.italic = fonts.bold = fonts.boldItalic = fonts.heading = fonts.regular;
  PdfTextSetter setter(fonts);
  PdfSpan raised{QStringLiteral("2"), PdfFace::regular, 8.4};
  raised.risePt = 4;
  PdfSpan lowered{QStringLiteral("3"), PdfFace::regular, 8.4};
  lowered.risePt = -2;
  const std::vector<PdfSetLine> lines = setter.set(
      PdfBlock::paragraph({PdfSpan{QStringLiteral("x"), PdfFace::regular, 12}, raised,
                           PdfSpan{QStringLiteral("y"), PdfFace::regular, 12}, lowered},
                          Qt::AlignLeft),
      300);
  ASSERT_EQ(lines.size(), 1u);
  QHash<QString, double> baseline;
  for (const PdfGlyphRun& run : lines[0].runs)
    for (qsizetype g = 0; g < run.positions.size(); ++g) baseline[run.text.mid(g, 1)] = run.positions[g].y();
  ASSERT_EQ(baseline.size(), 4);
  EXPECT_DOUBLE_EQ(baseline.value(QStringLiteral("x")), baseline.value(QStringLiteral("y")));
  EXPECT_DOUBLE_EQ(baseline.value(QStringLiteral("2")), baseline.value(QStringLiteral("x")) - 4);
  EXPECT_DOUBLE_EQ(baseline.value(QStringLiteral("3")), baseline.value(QStringLiteral("x")) + 2);
}

}  // namespace
}  // namespace qv::test
