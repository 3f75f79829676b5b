/*
 * Builds and restyles the small widgets the backup views are drawn from. Both label makers turn
 * off markup and leave the colour to setBackupTextColor; the section label also shrinks its font
 * through scaleBackupFont. No state is kept between calls, so a view that renders again empties
 * its layout with clearBackupLayout and builds new widgets.
 */
#include "studio/settings_section/backup_card_style.h"

#include "studio/theme/theme.h"

#include <QFrame>
#include <QLabel>
#include <QLayout>

namespace qv {

QWidget* backupDivider() {
  auto* line = new QFrame;
  line->setFixedHeight(1);
  line->setStyleSheet(QStringLiteral("background:%1;").arg(backupLineColor().name()));
  return line;
}

void clearBackupLayout(QLayout* layout) {
  // takeAt moves the remaining items down, so index 0 is taken until it gives null. The item then
  // belongs to this loop, but deleting it does not delete its widget.
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      w->deleteLater();
    }
    delete item;
  }
}

void setBackupTextColor(QWidget* widget, const QColor& color) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::WindowText, color);
  palette.setColor(QPalette::Text, color);
  palette.setColor(QPalette::ButtonText, color);
  widget->setPalette(palette);
}

QLabel* backupSectionLabel(const Theme& theme, const QString& text, QWidget* parent) {
  auto* label = new QLabel(text.toUpper(), parent);
  label->setTextFormat(Qt::PlainText);
  scaleBackupFont(label, 0.8);
  // Read back after the scaling: a copy taken earlier would restore the old size.
  QFont font = label->font();
  font.setBold(true);
  font.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
  label->setFont(font);
  QColor ink = theme.softInk;
  ink.setAlphaF(0.6);
  setBackupTextColor(label, ink);
  return label;
}

QLabel* backupPlainLabel(const QString& text, const QColor& color, QWidget* parent, bool wrap) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(wrap);
  setBackupTextColor(label, color);
  return label;
}

void scaleBackupFont(QWidget* widget, double factor) {
  QFont font = widget->font();
  // A font sized in pixels has no point size (-1): scaling that would ask for a negative size.
  if (font.pixelSize() > 0) {
    // 13 px at 0.8 gives 10.4, rounded to 10; the floor of 1 keeps a small factor from rounding to
    // 0.
    font.setPixelSize(qMax(1, qRound(font.pixelSize() * factor)));
  } else if (font.pointSizeF() > 0) {
    font.setPointSizeF(font.pointSizeF() * factor);
  }
  widget->setFont(font);
}

}  // namespace qv
