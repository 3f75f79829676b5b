#include "studio/settings_section/backup_card_style.h"

#include "studio/theme/quorvanta_colors.h"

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

QLabel* backupSectionLabel(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text.toUpper(), parent);
  label->setTextFormat(Qt::PlainText);
  QFont font = label->font();
  font.setBold(true);
  font.setPointSizeF(font.pointSizeF() * 0.8);
  font.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
  label->setFont(font);
  QColor ink = QuorvantaColors::softInk;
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

}  // namespace qv
