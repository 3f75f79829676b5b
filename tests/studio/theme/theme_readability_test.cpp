#include "studio/theme/placeholder_ink.h"
#include "studio/theme/theme.h"
#include "studio/theme/quorvanta_theme.h"
#include "studio/theme/readable_color.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>

namespace qv {
namespace {

QColor over(const QColor& ground, const QColor& tint, float share) {
  return QColor::fromRgbF(ground.redF() + (tint.redF() - ground.redF()) * share,
                          ground.greenF() + (tint.greenF() - ground.greenF()) * share,
                          ground.blueF() + (tint.blueF() - ground.blueF()) * share);
}

// Small accent text reads on the page, the card surface and the accent's own selected tints, for the
// studio's accent and for accents an author may pick (a pale one, a dark one that is kept as it is).
TEST(ThemeReadability, AccentInkReadsOnThePageAndTheAccentsLightTints) {
  const QuorvantaTheme theme;
  for (const QColor accent : {QColor(0x63, 0x66, 0xF1), QColor(0xB8, 0x8A, 0x3B), QColor(0x7D, 0xD3, 0xFC),
                              QColor(0x1F, 0x2A, 0x44)}) {
    SCOPED_TRACE(accent.name().toStdString());
    const QColor ink = accentInk(accent);
    for (const QColor ground : {theme.pageBackground, theme.surface, over(theme.pageBackground, accent, 0.12f),
                                over(theme.pageBackground, accent, 0.18f)}) {
      EXPECT_GE(contrastRatio(ink, ground), 4.5) << ground.name().toStdString();
    }
    if (contrastRatio(accent, over(theme.pageBackground, accent, 0.2f)) >= 4.5) {
      EXPECT_EQ(ink, accent);
    }
  }
}

// A style sheet that colours a field's text would leave its hint at half strength, too faint on the
// light page; the studio's hint ink keeps it readable on the page and on the dark surfaces.
TEST(ThemeReadability, StyledFieldsKeepAReadableHint) {
  const QColor darkSurface = Theme::classic().surface1;
  QObject owner;
  new PlaceholderInk(darkSurface, &owner);
  struct Case {
    const char* sheet;
    QColor ground;
  };
  for (const Case& c : {Case{"QLineEdit { color: #262A3C; background: #F7F7FC; }", QuorvantaTheme{}.pageBackground},
                        Case{"QLineEdit { color: #F2EBDD; background: #13141F; }", darkSurface}}) {
    SCOPED_TRACE(c.sheet);
    QLineEdit field;
    field.setPlaceholderText(QStringLiteral("Search the harbour notes"));
    field.setStyleSheet(QString::fromLatin1(c.sheet));
    field.ensurePolished();
    EXPECT_GE(contrastRatio(field.palette().color(QPalette::PlaceholderText), c.ground), 4.5);
    EXPECT_NE(field.palette().color(QPalette::PlaceholderText), field.palette().color(QPalette::Text))
        << "a hint stays set apart from typed text";
  }
}

// The body size comes from the application font, so a widget's own font (a small caption, a large
// heading) is the one it shows.
TEST(ThemeReadability, BodyFontFollowsTheScaleAndTheSheetSetsNoSizeForEveryWidget) {
  QuorvantaTheme theme;
  EXPECT_EQ(theme.bodyFont(QFont()).pixelSize(), 14);
  theme.scale = 1.15;
  EXPECT_EQ(theme.bodyFont(QFont()).pixelSize(), 16);
  EXPECT_FALSE(theme.styleSheet().contains(QStringLiteral("QWidget { font-size")));
}

}  // namespace
}  // namespace qv
