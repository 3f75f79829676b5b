#include "studio/theme/placeholder_ink.h"

#include "studio/theme/quorvanta_theme.h"
#include "studio/theme/readable_color.h"

#include <QApplication>
#include <QEvent>
#include <QLineEdit>

namespace qv {

PlaceholderInk::PlaceholderInk(const QColor& darkSurface, QObject* parent)
    : QObject(parent), m_darkSurface(darkSurface) {
  qApp->installEventFilter(this);
}

PlaceholderInk::~PlaceholderInk() { qApp->removeEventFilter(this); }

bool PlaceholderInk::eventFilter(QObject* watched, QEvent* event) {
  // After a style sheet is applied it sets the field's palette; the hint follows each such change.
  if (event->type() != QEvent::Polish && event->type() != QEvent::PaletteChange) return false;
  // Line fields only: the editors' own pages set their text colours and hints themselves.
  auto* field = qobject_cast<QLineEdit*>(watched);
  if (!field) return false;
  const QColor text = field->palette().color(QPalette::Active, QPalette::Text);
  const bool darkText = text.lightnessF() < 0.5;
  const QColor ground = darkText ? QuorvantaTheme{}.pageBackground : m_darkSurface;
  // Half way to the ground reads as a hint; readableOn pulls it back as far as the ground needs.
  const QColor soft = QColor::fromRgbF(text.redF() + (ground.redF() - text.redF()) * 0.45f,
                                       text.greenF() + (ground.greenF() - text.greenF()) * 0.45f,
                                       text.blueF() + (ground.blueF() - text.blueF()) * 0.45f);
  const QColor hint = readableOn(soft, ground);
  QPalette palette = field->palette();
  if (palette.color(QPalette::PlaceholderText) != hint) {
    palette.setColor(QPalette::PlaceholderText, hint);
    field->setPalette(palette);
  }
  return false;
}

}  // namespace qv
