// Cover PDFs read back by independent tools: qpdf finds no fault and the exact page size, pdfinfo the
// title and author, pdffonts only embedded subsets of the element's own face, pdftotext the texts, and
// pages rendered by pdftoppm show the surfaces, crops, turns and opacity where the composition puts them.

#include "export/cover/cover_composition_pdf_generator.h"

#include "export/format/font_library.h"
#include "tests/export/cover/cover_pdf_test_support.h"

#include <gtest/gtest.h>

namespace qv::test {
namespace {

// The front trim box of the Moonfall wrap, left to right.
constexpr double kFrontX = 9 + 432 + 32.4288;
// The front starts right of the 9 pt bleed, the 432 pt back and the 32.4288 pt spine, at 473.4288.
// Vertically there is just the bleed above it.
constexpr double kFrontY = 9;

// A crop is given in fractions of the image and has to become whole pixels that lie inside it and
// are never empty, however thin the crop or close to the edge.
TEST(CoverPixelCropTest, RoundsHalvesAwayFromZeroAndKeepsAtLeastOnePixel) {
  struct Case {
    const char* name;
    PrintCoverCrop crop;
    QSize image;
    QRect pixels;
  };
  // Start and size are rounded separately, then fitted to the image. In the 4 x 2 case 0.5 becomes
  // 1 and 1.5 becomes 2. In the 5 x 5 case the start 1.5 becomes 2 and the width 3.5 becomes 4, of
  // which 3 remain. A start of 99.6 in 100 columns rounds to 100 and is pulled back to 99.
  const Case cases[] = {
      {"whole image", {0, 0, 1, 1}, {100, 50}, {0, 0, 100, 50}},
      {"a sliver is one pixel wide", {0.5, 0, 0.0001, 1}, {100, 50}, {50, 0, 1, 50}},
      {"x rounding to the last column", {0.996, 0, 0.004, 1}, {100, 50}, {99, 0, 1, 50}},
      {"x rounding past the image stays on the last column", {0.9999, 0.9999, 0.0001, 0.0001}, {100, 50}, {99, 49, 1, 1}},
      {"halves go up", {0.125, 0.25, 0.375, 0.25}, {4, 2}, {1, 1, 2, 1}},
      {"the width is cut at the right edge", {0.3, 0, 0.7, 1}, {5, 5}, {2, 0, 3, 5}},
      {"quarter of an odd image", {0.5, 0.5, 0.5, 0.5}, {41, 41}, {21, 21, 20, 20}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.crop.pixelRect(c.image), c.pixels);
  }
}

TEST(CoverQuarterTurnTest, OnlyRightAnglesOffTheUprightWithinAMillionthCount) {
  // Whole turns do not matter: 450 and -270 both come to 90. Half turns do not count, as they
  // leave width and height where they are. An error of 0.0000005 is accepted, one of 0.01 is not.
  const std::pair<double, bool> cases[] = {{90, true},     {270, true},     {-90, true},   {450, true},
                                           {-270, true},   {90.0000005, true}, {89.9999995, true},
                                           {90.01, false}, {0, false},      {180, false},  {-180, false},
                                           {360, false},   {30, false},     {89.99, false}};
  for (const auto& [degrees, quarter] : cases) {
    EXPECT_EQ(isCoverQuarterTurn(degrees), quarter) << degrees;
  }
}

TEST(CoverFontFacesTest, EachKeyOnceInListOrderWithTheStyleFile) {
  CoverComposition c;
  // The number serves as both the element's id and its stacking order, so each call needs a
  // different one.
  auto text = [](int n, const char* font, bool bold, bool italic) {
    CoverTextElement e = textElement(elementId(n), CoverSurface::front, n);
    e.fontKey = QString::fromUtf8(font);
    e.bold = bold;
    e.italic = italic;
    return e;
  };
  // The image has no face and adds nothing, and the second bold lora repeats a known key. The
  // plain lora comes last although lora was seen first: faces follow their first use and are not
  // grouped by family.
  c.elements = {text(0, "lora", true, false), imageElement(elementId(1), CoverSurface::front, 1, kFrontArt),
                text(2, "lora", true, false), text(3, "lora", true, true), text(4, "liberationSerif", false, true),
                text(5, "cardo", true, true), text(6, "benne", false, false), text(7, "lora", false, false)};
  // The key joins the font's name with the bold and italic flags, so one family can appear several
  // times, each time with the file for that style.
  const std::vector<CoverFontFace> expected = {
      {"lora:true:false", "Lora-Bold.ttf"},
      {"lora:true:true", "Lora-BoldItalic.ttf"},
      {"liberationSerif:false:true", "LiberationSerif-Italic.ttf"},
      {"cardo:true:true", FontLibrary::byKey(QStringLiteral("cardo")).boldItalicFile},
      {"benne:false:false", "Benne-Regular.ttf"},
      {"lora:false:false", "Lora-Regular.ttf"},
  };
  EXPECT_EQ(coverFontFaces(c), expected);
  // This pins down the library entry that the expected list above merely looks up, so a change of
  // that entry shows here.
  EXPECT_EQ(FontLibrary::byKey(QStringLiteral("cardo")).boldItalicFile, "Cardo-Italic.ttf")
      << "cardo repeats its italic file for bold italic; the writer takes that file and adds no weight";
}

TEST(CoverPdfTest, PagesHaveTheExactSizeTitleAuthorAndEmbeddedSubsets) {
  QV_REQUIRE_PDF_TOOLS();
  CoverRenderDocument d = moonfallDocument();
  // The two texts use different faces and lie on different surfaces. Each single-surface file
  // should therefore hold one font, the wrap both and the spine none.
  CoverTextElement title = textElement(elementId(1), CoverSurface::front, 0, QStringLiteral("Moonfall"));
  title.bold = true;
  CoverTextElement blurb = textElement(elementId(2), CoverSurface::back, 0, QStringLiteral("A lantern lit twice"));
  blurb.fontKey = QStringLiteral("lora");
  blurb.fontSizePt = 14;
  d.composition.elements = {title, blurb};
  struct Case {
    const char* name;
    std::optional<CoverSurface> surface;  // none: the wrap
    std::optional<QString> creator;
    QSizeF page;
    QString title;
    QStringList texts;
  };
  // The wrap is two 9 pt bleeds, two 432 pt covers and the 32.4288 pt spine wide, 914.4288 in all,
  // and 648 + 18 = 666 high. A single surface is written at its trim size, without bleed, and its
  // name is added to the title.
  const Case cases[] = {
      {"wrap", std::nullopt, QStringLiteral("Ilsa Marrow"), {914.4288, 666}, "Moonfall", {"Moonfall", "A lantern lit twice"}},
      {"front", CoverSurface::front, QStringLiteral("Ilsa Marrow"), {432, 648}, "Moonfall front cover", {"Moonfall"}},
      {"back", CoverSurface::back, std::nullopt, {432, 648}, "Moonfall back cover", {"A lantern lit twice"}},
      {"spine", CoverSurface::spine, QStringLiteral("Ilsa Marrow"), {32.4288, 648}, "Moonfall spine cover", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CoverRenderDocument doc = d;
    doc.creator = c.creator;
    const PdfFile file(c.surface ? surfacePdf(doc, *c.surface) : wrapPdf(doc));

    // qpdf leaves with a code other than 0 for warnings as well as errors, so this also rules out
    // files it could merely repair.
    const ProcessResult check = file.run("qpdf", {"--check", file.path()});
    EXPECT_EQ(check.exitCode, 0) << check.output.toStdString();
    const std::vector<QRectF> boxes = mediaBoxes(file);
    ASSERT_EQ(boxes.size(), 1u);
    // The tolerance is tight on purpose: a width rounded to 914.43 would be off by 0.0012 and
    // fail.
    EXPECT_NEAR(boxes[0].width(), c.page.width(), 1e-4);
    EXPECT_NEAR(boxes[0].height(), c.page.height(), 1e-4);

    const QStringList info = file.run("pdfinfo", {file.path()}).output.split(u'\n');
    // The list is searched for a whole line equal to this one, with the padding pdfinfo puts after
    // its labels. A title with anything before or after it does not match.
    EXPECT_TRUE(info.contains("Title:           " + c.title)) << info.join('\n').toStdString();
    if (c.creator) {
      EXPECT_TRUE(info.contains("Author:          " + *c.creator)) << info.join('\n').toStdString();
    } else {
      EXPECT_FALSE(info.join('\n').contains("Author:          I"));
    }

    // The first two lines pdffonts prints are the column heads and the rule below them. What is
    // left is one row per font.
    const QStringList fonts = file.run("pdffonts", {file.path()}).output.split(u'\n', Qt::SkipEmptyParts).mid(2);
    EXPECT_EQ(fonts.size(), c.texts.size());
    for (const QString& row : fonts) {
      // The columns are counted from the end, because a font type such as "CID TrueType" holds a
      // space and shifts those before it. The last five are embedded, subset, unicode and the two
      // numbers of the object id.
      const QStringList fields = row.split(u' ', Qt::SkipEmptyParts);
      ASSERT_GE(fields.size(), 6) << row.toStdString();
      EXPECT_EQ(fields.at(fields.size() - 5), "yes") << "embedded: " << row.toStdString();
      EXPECT_EQ(fields.at(fields.size() - 4), "yes") << "subset: " << row.toStdString();
    }
    // Line breaks and runs of spaces become single spaces, so a text that was wrapped on the page
    // is still found.
    const QString text = file.text().simplified();
    for (const QString& expected : c.texts) EXPECT_TRUE(text.contains(expected)) << text.toStdString();
  }
}

TEST(CoverPdfTest, TheWrapsTrimBoxLiesInsideTheBleedAndItsBleedBoxIsThePage) {
  QV_REQUIRE_PDF_TOOLS();
  struct Case {
    const char* name;
    double bleed;
    QString trim, bleedBox;
  };
  // With bleed the trim box runs from 9 to 914.4288 - 9 = 905.4288 across and to 657 down, printed
  // with two decimals. Without bleed the page shrinks to 896.4288 x 648 and both boxes equal it.
  const Case cases[] = {
      {"a 9 pt bleed", 9, "9.00 9.00 905.43 657.00", "0.00 0.00 914.43 666.00"},
      {"no bleed", 0, "0.00 0.00 896.43 648.00", "0.00 0.00 896.43 648.00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CoverRenderDocument d = moonfallDocument();
    d.composition.bleedPt = c.bleed;
    const PdfFile file(wrapPdf(d));
    const QString info = file.run("pdfinfo", {"-box", file.path()}).output;
    QString trim, bleed;
    for (const QString& line : info.split(u'\n')) {
      // Everything after the first colon is taken, and the padding between the four numbers is
      // reduced to single spaces so that it compares with the table.
      const QString rest = line.section(u':', 1).simplified();
      if (line.startsWith("TrimBox:")) trim = rest;
      if (line.startsWith("BleedBox:")) bleed = rest;
    }
    EXPECT_EQ(trim, c.trim) << info.toStdString();
    EXPECT_EQ(bleed, c.bleedBox) << info.toStdString();
  }
}

TEST(CoverPdfTest, SurfaceColoursFillTheirBoxesWithTheBleedOnTheOuterSide) {
  QV_REQUIRE_PDF_TOOLS();
  const QColor back(kBackRed), spine(kSpineGreen), front(kFrontBlue);
  struct Case {
    const char* name;
    PrintCoverReadingDirection direction;
    double bleed;
    // Points (x, y) on the page and the colour each must show.
    std::vector<std::pair<QPointF, QColor>> samples;
  };
  // With bleed the spine covers 441 to 473.43, so 440, 457 and 475 fall on three surfaces. Points
  // at 1, 664 and 913 lie in the bleed and must show the colour of the surface next to them.
  // Without bleed the spine begins at 432 and the front at 464.43, hence 431, 448 and 465.
  const Case cases[] = {
      {"left to right",
       PrintCoverReadingDirection::leftToRight,
       9,
       {{{1, 1}, back}, {{1, 664}, back}, {{225, 1}, back}, {{440, 333}, back},
        {{457, 1}, spine}, {{457, 664}, spine}, {{913, 1}, front}, {{913, 664}, front}, {{475, 333}, front}}},
      {"right to left",
       PrintCoverReadingDirection::rightToLeft,
       9,
       {{{1, 1}, front}, {{440, 664}, front}, {{457, 333}, spine}, {{913, 1}, back}, {{475, 664}, back}}},
      {"no bleed",
       PrintCoverReadingDirection::leftToRight,
       0,
       {{{1, 1}, back}, {{431, 647}, back}, {{448, 1}, spine}, {{895, 647}, front}, {{465, 1}, front}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CoverRenderDocument d = moonfallDocument();
    d.readingDirection = c.direction;
    d.composition.bleedPt = c.bleed;
    const PdfFile file(wrapPdf(d));
    // At 72 dpi a pixel is a point, so the sample positions can be used as pixel indexes without
    // scaling.
    const QImage page = renderedPage(file, 1, 72);
    ASSERT_FALSE(page.isNull());
    for (const auto& [at, color] : c.samples) {
      const QRgb pixel = page.pixel(int(at.x()), int(at.y()));
      EXPECT_TRUE(near(pixel, color)) << "at " << at.x() << "," << at.y() << ": " << QColor(pixel).name().toStdString()
                                      << " instead of " << color.name().toStdString();
    }
  }
}

TEST(CoverPdfTest, PositiveAnglesTurnClockwiseAsPrintedLikeTheDesigner) {
  QV_REQUIRE_PDF_TOOLS();
  // A square frame in the middle of the front holding a picture red on top and blue below.
  QImage picture(40, 40, QImage::Format_RGB32);
  picture.fill(Qt::blue);
  // The painter is a temporary that ends with this statement, so the drawing is finished before
  // the picture is encoded below.
  QPainter(&picture).fillRect(0, 0, 40, 20, Qt::red);
  struct Case {
    double degrees;
    QColor top, right, bottom, left;
  };
  // A colour left invalid marks a side that is not sampled, since the border between red and blue
  // runs through it. At 90 degrees the red top comes to the right, at -90 to the left.
  const Case cases[] = {
      {0, Qt::red, QColor(), Qt::blue, QColor()},
      {90, QColor(), Qt::red, QColor(), Qt::blue},
      {-90, QColor(), Qt::blue, QColor(), Qt::red},
      {180, Qt::blue, QColor(), Qt::red, QColor()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.degrees);
    CoverRenderDocument d = moonfallDocument();
    d.assets = {{kFrontArt, QStringLiteral("A lantern"), encoded(picture)}};
    CoverImageElement e = imageElement(elementId(1), CoverSurface::front, 0, kFrontArt);
    e.x = 0.25;
    e.y = 0.25;
    e.width = 0.5;                  // 216 pt
    // Sizes are fractions of the surface, which is higher than it is wide. The height is scaled by
    // 432 / 648 to give a square, so a quarter turn cannot change the frame's outline and just the
    // picture's direction is tested.
    e.height = 0.5 * 432.0 / 648;  // 216 pt
    e.rotationDegrees = c.degrees;
    d.composition.elements = {e};
    const PdfFile file(wrapPdf(d));
    const QImage page = renderedPage(file, 1, 72);
    ASSERT_FALSE(page.isNull());
    // The frame begins a quarter of the way down, 162 pt, and half its side is 108 pt. Across, 108
    // + 108 gives the 216. The samples lie 60 pt from here, well inside each half.
    const QPointF centre(kFrontX + 216, kFrontY + 162 + 108);
    const auto at = [&](double dx, double dy) { return page.pixel(int(centre.x() + dx), int(centre.y() + dy)); };
    const std::tuple<double, double, QColor> samples[] = {
        {0, -60, c.top}, {0, 60, c.bottom}, {60, 0, c.right}, {-60, 0, c.left}};
    for (const auto& [dx, dy, color] : samples) {
      if (!color.isValid()) continue;
      EXPECT_TRUE(near(at(dx, dy), color)) << dx << "," << dy << ": " << QColor(at(dx, dy)).name().toStdString();
    }
  }
}

TEST(CoverPdfTest, AQuarterTurnFillsTheFrameAndOtherAnglesTurnTheFrame) {
  QV_REQUIRE_PDF_TOOLS();
  // A wide frame, 216 x 64.8 pt, filled with a black picture (cover fit fills whatever box it gets).
  struct Case {
    double degrees;
    QSizeF ink;  // in points, at 72 dpi one pixel each
  };
  const double w = 216, h = 64.8;
  const double s30 = 0.5, c30 = std::sqrt(3.0) / 2;
  // At a quarter turn the frame stays as laid out and the picture is turned within it, so the ink
  // remains 216 x 64.8. At 90.01 the frame itself turns and the sides swap. At 30 degrees the box
  // around the turned frame is 216 x 0.866 + 64.8 x 0.5 = 219.5 wide and 108 + 56.1 = 164.1 high.
  const Case cases[] = {
      {90, {w, h}},
      {-270, {w, h}},
      {90.0000005, {w, h}},
      {90.01, {h, w}},
      {180, {w, h}},
      {30, {w * c30 + h * s30, w * s30 + h * c30}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.degrees);
    CoverRenderDocument d = moonfallDocument();
    // The front is made white so that the dark pixels found are those of the picture.
    d.composition.front.background = QStringLiteral("#FFFFFF");
    d.assets = {{kFrontArt, QStringLiteral("Night"), encoded(filledPicture({60, 20}, Qt::black))}};
    CoverImageElement e = imageElement(elementId(1), CoverSurface::front, 0, kFrontArt);
    e.x = 0.25;
    e.y = 0.4;
    e.width = w / 432;
    e.height = h / 648;
    e.rotationDegrees = c.degrees;
    d.composition.elements = {e};
    const PdfFile file(wrapPdf(d));
    const QImage page = renderedPage(file, 1, 72);
    ASSERT_FALSE(page.isNull());
    const QRect ink = inkBounds(page, isDark);
    // Slanted or fractional edges are smoothed over neighbouring pixels, so the measured box may
    // differ by a pixel or two.
    EXPECT_NEAR(ink.width(), c.ink.width(), 2.5);
    EXPECT_NEAR(ink.height(), c.ink.height(), 2.5);
    // Both ways of turning go round the middle of the frame, so the centre is the same for each
    // angle.
    const QPointF centre(kFrontX + 0.25 * 432 + w / 2, kFrontY + 0.4 * 648 + h / 2);
    EXPECT_NEAR(QRectF(ink).center().x(), centre.x(), 1.5);
    EXPECT_NEAR(QRectF(ink).center().y(), centre.y(), 1.5);
    if (c.degrees == 30) {
      // Turned clockwise as printed, as the designer's canvas turns it: the right end of the frame goes
      // down, not up.
      const QPointF along(0.4 * w * c30, 0.4 * w * s30);
      // The two points lie 86.4 pt from the centre along the turned frame, at 74.8 across and 43.2
      // down and the opposite. The mirrored point, 43.2 up, would be covered if the turn went
      // anticlockwise, so it has to be light.
      EXPECT_TRUE(isDark(page.pixel((centre + along).toPoint())));
      EXPECT_TRUE(isDark(page.pixel((centre - along).toPoint())));
      EXPECT_FALSE(isDark(page.pixel((centre + QPointF(along.x(), -along.y())).toPoint())));
    }
  }
}

TEST(CoverPdfTest, RotatedSpineTextStaysInsideTheSpine) {
  QV_REQUIRE_PDF_TOOLS();
  CoverRenderDocument d = moonfallDocument();
  // All three surfaces are white, so any dark pixel belongs to the text and a line that left the
  // spine would be noticed.
  d.composition.spine.background = QStringLiteral("#FFFFFF");
  d.composition.back.background = QStringLiteral("#FFFFFF");
  d.composition.front.background = QStringLiteral("#FFFFFF");
  CoverTextElement spine = textElement(elementId(1), CoverSurface::spine, 0, QStringLiteral("MOONFALL  ILSA MARROW"));
  spine.x = 0.05;
  spine.y = 0.1;
  // The frame is about 29.2 pt wide and 518.4 pt high. Turned by 90 degrees, the line is set along
  // the long side, where an 18 pt text of this length has room.
  spine.width = 0.9;
  spine.height = 0.8;
  spine.fontSizePt = 18;
  spine.color = QStringLiteral("#000000");
  spine.rotationDegrees = 90;
  d.composition.elements = {spine};
  const PdfFile file(wrapPdf(d));
  // Twice 72 dpi gives two pixels to the point, hence the factor 2 in the bounds below. The spine
  // is narrow and needs the finer measure.
  const QImage page = renderedPage(file, 1, 144);
  ASSERT_FALSE(page.isNull());
  const QRect ink = inkBounds(page, isDark);
  ASSERT_FALSE(ink.isEmpty());
  // The spine starts after 9 pt of bleed and the 432 pt back, at 441. Upwards and downwards the
  // ink is held to the frame, from a tenth to nine tenths of the height.
  EXPECT_GE(ink.left(), 441 * 2);
  EXPECT_LE(ink.right(), int((441 + 32.4288) * 2));
  EXPECT_GT(ink.height(), 4 * ink.width()) << "the line runs along the spine";
  EXPECT_GE(ink.top(), int((9 + 0.1 * 648) * 2));
  EXPECT_LE(ink.bottom(), int((9 + 0.9 * 648) * 2));
}

TEST(CoverPdfTest, CropsOpacityAndStackingOrderShowOnThePage) {
  QV_REQUIRE_PDF_TOOLS();
  CoverRenderDocument d = moonfallDocument();
  d.composition.front.background = QStringLiteral("#FFFFFF");
  // The back's artwork is the green quarter of the picture, a JPEG; the front holds a black square at
  // half opacity above (by order, though listed first) a yellow crop of the same picture.
  d.composition.back.assetId = kBackArt;
  // Half the width from the middle and half the height from the top is the upper right quarter,
  // the green one.
  d.composition.back.crop = {0.5, 0, 0.5, 0.5};
  d.assets = {{kFrontArt, QStringLiteral("Quarters"), encoded(quarteredPicture({400, 400}))},
              {kBackArt, QStringLiteral("Quarters"), encoded(quarteredPicture({400, 400}), "JPG")},
              {QStringLiteral("c0c0c0c0-0000-4000-8000-000000000001"), QStringLiteral("Ink"),
               encoded(filledPicture({10, 10}, Qt::black))}};
  // The veil is listed first but has the higher order, so the two must be sorted by order before
  // drawing. Drawn in list order, the yellow would cover it.
  CoverImageElement veil = imageElement(elementId(1), CoverSurface::front, 1, QStringLiteral("c0c0c0c0-0000-4000-8000-000000000001"));
  veil.x = 0.1;
  veil.y = 0.1;
  veil.width = 0.2;
  veil.height = 0.2;
  veil.opacity = 0.5;
  CoverImageElement yellow = imageElement(elementId(2), CoverSurface::front, 0, kFrontArt);
  yellow.x = 0.1;
  yellow.y = 0.1;
  yellow.width = 0.4;
  yellow.height = 0.4;
  // This takes the lower right quarter of the picture, a square of 200 x 200 pixels.
  yellow.crop = {0.5, 0.5, 0.5, 0.5};
  yellow.fit = CoverImageFit::contain;
  d.composition.elements = {veil, yellow};
  const PdfFile file(wrapPdf(d));
  const QImage page = renderedPage(file, 1, 72);
  ASSERT_FALSE(page.isNull());
  const auto at = [&](double x, double y) { return page.pixel(int(x), int(y)); };
  // The point lies in the bleed, so the artwork has to reach the page edge just as a background
  // colour does. The wide tolerance allows for JPEG's loss.
  EXPECT_TRUE(near(at(5, 5), QColor(0, 255, 0), 40)) << QColor(at(5, 5)).name().toStdString();
  EXPECT_TRUE(near(at(300, 400), QColor(0, 255, 0), 40));
  // Yellow under the half-transparent black: dark yellow; yellow alone beside it.
  const double left = kFrontX + 0.1 * 432, top = kFrontY + 0.1 * 648;
  // The veil covers 86.4 x 129.6 pt from the frame's corner and the yellow begins 43.2 below it,
  // so 60 down lies in both. Half black over yellow halves 255 to about 128 in red and green.
  EXPECT_TRUE(near(at(left + 20, top + 60), QColor(128, 128, 0), 14)) << QColor(at(left + 20, top + 60)).name().toStdString();
  EXPECT_TRUE(near(at(left + 20, top + 20), QColor(128, 128, 128), 14)) << "the veil alone over the white front";
  // contain: the square crop sits centred in the 172.8 x 259.2 frame, from 43.2 below its top.
  EXPECT_TRUE(near(at(left + 150, top + 150), QColor(255, 255, 0), 4)) << QColor(at(left + 150, top + 150)).name().toStdString();
  // This point is 20 below the frame's top, above the square crop, and 150 across, right of the
  // veil. Nothing is drawn there and the white front shows.
  EXPECT_TRUE(near(at(left + 150, top + 20), Qt::white, 4)) << "contain leaves the frame's rest uncovered";
}

TEST(CoverPdfTest, TextIsSetInTheElementsFaceOnly) {
  QV_REQUIRE_PDF_TOOLS();
  CoverRenderDocument d = moonfallDocument();
  // The star and the ideograph are there to tempt the writer into a second font if the face has no
  // glyph for them. The check on the rows below allows none.
  CoverTextElement e = textElement(elementId(1), CoverSurface::front, 0, QStringLiteral("Moon \u2605 \u96EA fall"));
  e.bold = true;
  e.italic = true;
  e.letterSpacingPt = 2;
  e.alignment = CoverTextAlignment::right;
  d.composition.elements = {e};
  const PdfFile file(surfacePdf(d, CoverSurface::front));
  const QStringList fonts = file.run("pdffonts", {file.path()}).output.split(u'\n', Qt::SkipEmptyParts).mid(2);
  // cairo may write one file as a simple and a composite subset; both must be that file.
  ASSERT_FALSE(fonts.isEmpty());
  // The first column is the font's name, where a subset has a tag and a plus sign in front.
  // Matching from the plus sign on demands a subset and the right style together.
  for (const QString& row : fonts) {
    EXPECT_TRUE(row.section(u' ', 0, 0).endsWith("+LiberationSerif-BoldItalic")) << fonts.join('\n').toStdString();
  }
}

TEST(CoverPdfTest, LinesWrapInTheFrameAndTheBlockIsCentred) {
  QV_REQUIRE_PDF_TOOLS();
  // Wide capitals: the real line is wider than preflight's estimate, so the first line wraps in a frame
  // preflight lets through.
  for (CoverTextAlignment alignment : {CoverTextAlignment::left, CoverTextAlignment::center, CoverTextAlignment::right}) {
    SCOPED_TRACE(int(alignment));
    CoverRenderDocument d = moonfallDocument();
    d.composition.front.background = QStringLiteral("#FFFFFF");
    // The first line is too wide for 259.2 pt at 30 pt and breaks at its space. With the line
    // after the newline that makes three, of which "MW" is clearly the shortest.
    CoverTextElement e = textElement(elementId(1), CoverSurface::front, 0,
                                     QStringLiteral("MMMMMM WWWWWWW\nMW"));
    e.x = 0.1;
    e.y = 0.3;
    e.width = 0.6;  // 259.2 pt
    e.height = 0.4;
    e.fontSizePt = 30;
    e.lineHeight = 1.5;
    e.color = QStringLiteral("#000000");
    e.alignment = alignment;
    d.composition.elements = {e};
    const PdfFile file(surfacePdf(d, CoverSurface::front));
    const QImage page = renderedPage(file, 1, 72);
    ASSERT_FALSE(page.isNull());
    const QRect ink = inkBounds(page, isDark);
    ASSERT_FALSE(ink.isEmpty());
    // The surface is written alone, so the frame is measured from the page corner with no bleed or
    // spine added: 43.2 across, 194.4 down and 259.2 on each side.
    const QRectF frame(0.1 * 432, 0.3 * 648, 0.6 * 432, 0.4 * 648);
    EXPECT_TRUE(frame.contains(QRectF(ink))) << "wrapped inside the frame";
    // A line is 30 x 1.5 = 45 pt high. Three lines have two steps of 45 between them plus the
    // height of the capitals, so the ink exceeds 90. Two lines would stay well below.
    EXPECT_GT(ink.height(), 2 * 45) << "at least three lines of 45 pt";
    EXPECT_NEAR(QRectF(ink).center().y(), frame.center().y(), 12) << "the block is centred vertically";
    // The last line is the shortest: where it sits tells the alignment within the block.
    const QRect lastLine = inkBounds(page.copy(0, ink.bottom() - 25, page.width(), 26), isDark);
    // The strip holding the last line is 26 pixels high, less than one 45 pt step, so the line
    // above stays out of it. It was cut from x = 0, so its positions compare directly with those
    // of the block.
    const double blockLeft = ink.left(), blockRight = ink.right();
    const double expected = alignment == CoverTextAlignment::left     ? blockLeft
                            : alignment == CoverTextAlignment::right  ? blockRight
                                                                      : (blockLeft + blockRight) / 2;
    const double actual = alignment == CoverTextAlignment::left     ? lastLine.left()
                          : alignment == CoverTextAlignment::right  ? lastLine.right()
                                                                    : QRectF(lastLine).center().x();
    EXPECT_NEAR(actual, expected, 3);
    // The alignment moves lines within the block but not the block itself, which is centred in the
    // frame in all three cases.
    EXPECT_NEAR((blockLeft + blockRight) / 2, frame.center().x(), 6) << "the block is centred across";
  }
}

TEST(CoverPdfTest, PreflightErrorsBlockTheWrapAndOnlyTheirOwnSurface) {
  const QString blocked = QStringLiteral("Cover export has blocking preflight issues.");
  const QString surfaceBlocked = QStringLiteral("Cover surface has blocking preflight issues.");
  struct Case {
    const char* name;
    std::function<void(CoverRenderDocument&)> change;
    QString wrap, front, back, spine;  // "" for success
  };
  // Four hundred letters without a space give no place to break, and the text overflows the back's
  // frame. That is an error and not a warning.
  const auto overflowingBack = [](CoverRenderDocument& d) {
    CoverTextElement e = textElement(elementId(1), CoverSurface::back, 0, QString(400, u'w'));
    d.composition.elements.push_back(e);
  };
  // An error on one surface stops the wrap and that surface, while the others are still written. A
  // page count of 0 belongs to the whole cover and stops all four. Warnings stop none, even three
  // at once.
  const Case cases[] = {
      {"only warnings (small, no alt text, low resolution)",
       [](CoverRenderDocument& d) {
         d.pageCount = 12;
         d.assets = {{kFrontArt, std::nullopt, encoded(filledPicture({20, 20}, Qt::gray))}};
         d.composition.front.assetId = kFrontArt;
       },
       "", "", "", ""},
      {"an error on the back", overflowingBack, blocked, "", surfaceBlocked, ""},
      {"missing artwork on the front",
       [](CoverRenderDocument& d) { d.composition.front.assetId = kFrontArt; },
       blocked, surfaceBlocked, "", ""},
      {"an error of the whole cover", [](CoverRenderDocument& d) { d.pageCount = 0; }, blocked, surfaceBlocked,
       surfaceBlocked, surfaceBlocked},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a fresh document, so a change made for one does not carry over to the
    // next.
    CoverRenderDocument d = moonfallDocument();
    c.change(d);
    EXPECT_EQ(failureOf([&] { wrapPdf(d); }), c.wrap);
    EXPECT_EQ(failureOf([&] { surfacePdf(d, CoverSurface::front); }), c.front);
    EXPECT_EQ(failureOf([&] { surfacePdf(d, CoverSurface::back); }), c.back);
    EXPECT_EQ(failureOf([&] { surfacePdf(d, CoverSurface::spine); }), c.spine);
  }
}

TEST(CoverPdfTest, InvalidCompositionsCorruptArtworkAndFontFailuresPassThrough) {
  // Two elements with one id: the composition's own error, before anything is drawn.
  CoverRenderDocument duplicate = moonfallDocument();
  // The two elements lie on different surfaces, yet ids have to be unique in the whole
  // composition.
  duplicate.composition.elements = {textElement(elementId(1), CoverSurface::front, 0),
                                    textElement(elementId(1), CoverSurface::back, 0)};
  try {
    wrapPdf(duplicate);
    ADD_FAILURE() << "an invalid composition was written";
  } catch (const ArgumentError& error) {
    EXPECT_EQ(error.field(), "element.id");
  }
  // The front alone holds the id just once and still fails: validity is checked for the
  // composition as a whole, unlike preflight errors, which count per surface.
  EXPECT_THROW(surfacePdf(duplicate, CoverSurface::front), ArgumentError);

  // Preflight reads the first asset of an id, the writer the last: bytes that do not decode still fail.
  CoverRenderDocument corrupt = moonfallDocument();
  corrupt.composition.front.assetId = kFrontArt;
  // The first asset is a readable picture large enough for preflight to let it through. The second
  // has the same id and starts like a PNG but cannot be decoded. Its length is given, so the array
  // is built from exactly those 15 bytes.
  corrupt.assets = {{kFrontArt, QStringLiteral("Moon"), encoded(filledPicture({2400, 3600}, Qt::gray))},
                    {kFrontArt, QStringLiteral("Moon"), QByteArray("\x89PNG not really", 15)}};
  // The message is the one about corrupt artwork and not the one about blocking issues, which
  // shows that preflight had passed and the failure came while writing.
  EXPECT_EQ(failureOf([&] { wrapPdf(corrupt); }), "Cover artwork is corrupt.");
  EXPECT_EQ(failureOf([&] { surfacePdf(corrupt, CoverSurface::front); }), "Cover artwork is corrupt.");
  EXPECT_EQ(failureOf([&] { surfacePdf(corrupt, CoverSurface::back); }), "") << "the back does not use it";

  // A loader that cannot give the face: its error reaches the caller (a face no other test loads).
  struct FailingLoader : FontBytesLoader {
    QCoro::Task<QByteArray> load(QString fileName) override {
      // The co_return below is never reached, but it makes this function a coroutine. The error is
      // therefore kept in the task and thrown where the task is awaited, as with a loader that
      // fails while reading.
      throw Error(QStringLiteral("The font file \"%1\" could not be read.").arg(fileName));
      co_return {};
    }
  };
  CoverRenderDocument text = moonfallDocument();
  CoverTextElement e = textElement(elementId(1), CoverSurface::front, 0);
  e.fontKey = QStringLiteral("openDyslexic");
  e.bold = true;
  e.italic = true;
  text.composition.elements = {e};
  // The expected file name is looked up in the library, so the test follows the entry if the
  // face's bold italic file is renamed.
  const QString file = FontLibrary::byKey(QStringLiteral("openDyslexic")).boldItalicFile;
  // The generator is called directly here so that the failing loader can be passed in. The
  // loader's own message has to arrive unchanged, not wrapped in another error.
  EXPECT_EQ(failureOf([&] {
              qvtest::await(CoverCompositionPdfGenerator::generateWrap(text, std::make_shared<FailingLoader>()));
            }),
            QStringLiteral("The font file \"%1\" could not be read.").arg(file));
}

}  // namespace
}  // namespace qv::test
