#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>

class QWidget;

namespace qv {

struct Theme;

// The application theme built from the served theme's accent, roles and scale. Widgets
// take their look from the style sheet (by object name and the "textRole" / "actionKind" properties),
// so re-applying a theme restyles every live widget without rebuilding any of them.
struct QuorvantaTheme {
  QColor primary;
  QColor onPrimary = Qt::white;
  QColor secondary = QColor::fromRgba(0xFF6F8A7A);
  QColor error = QColor::fromRgba(0xFF9D4E45);
  QColor surface = QColor::fromRgba(0xFFF7F7FC);
  QColor onSurface;  // the ink slot when built
  QColor pageBackground = QColor::fromRgba(0xFFEDEEF8);
  QColor dialogBackground = QColor::fromRgba(0xFFEDEEF8);
  QColor outlineBorder = QColor::fromRgba(0xFFE4D9C8);
  QColor ink;
  QColor softInk;
  QColor railDivider;    // the deep slate role
  QColor interfaceBlue;  // behind the forced password change
  QColor mist;
  double scale = 1.0;

  static QuorvantaTheme lightEditorial(const Theme& theme);

  QPalette palette() const;
  // `base` at the body text size of the theme's scale: the application font.
  QFont bodyFont(QFont base) const;
  QString styleSheet() const;
};

// "rgba(r, g, b, a)" for style sheets, with the alpha multiplied by `opacity`.
QString cssColor(const QColor& color, double opacity = 1.0);

// The accent as small text on the theme's light page, its surfaces and the accent's own light tints
// (up to about a fifth of the accent over the page): darkened as far as that needs, else the accent.
QColor accentInk(const QColor& accent);

// Gives `container` (by its object name) the rules of the application's style sheet that only reach the
// widgets inside it, for as long as it lives, following every new application sheet; none while the
// application runs without the studio's sheet. Call it once the container has its object name.
void followScopedStyleSheet(QWidget* container);

// The heading typeface of the studio.
QString headingFontFamily();

}  // namespace qv
