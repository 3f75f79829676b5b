/*
 * Writes texts, colours and style sheets onto blog widgets that the caller has already made.
 * Nothing is kept between calls, so a new status, label or theme shows only once the function is
 * called again.
 */
#include "studio/blog/blog_looks.h"

#include <QColor>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include "studio/theme/quorvanta_theme.h"
#include "studio/theme/theme.h"

namespace qv {

void styleBlogStatusChip(QLabel* chip, bool published) {
  chip->setTextFormat(Qt::PlainText);
  chip->setText(published ? QStringLiteral("Published") : QStringLiteral("Draft"));
  // A light tint of the status colour under a darker ink of it, readable on the page and on cards.
  const QColor color = QColor::fromRgba(published ? 0xFF5C8A64 : 0xFFC77700);
  const QColor ink = QColor::fromRgba(published ? 0xFF3F6B48 : 0xFF8A5200);
  // A published post has the colour 0x5C8A64, so the background becomes rgba(92,138,100,0.14) and
  // the text #3f6b48.
  chip->setStyleSheet(QStringLiteral("background: rgba(%1,%2,%3,0.14); color: %4; border-radius: 9px; padding: 2px 8px;"
                                     " font-size: 11px; font-weight: 600;")
                          .arg(color.red())
                          .arg(color.green())
                          .arg(color.blue())
                          .arg(ink.name()));
}

void showButtonBusy(QPushButton* button, QWidget* ring, const QString& label, bool busy) {
  // The label is emptied while busy, since the ring is drawn over the same spot. The ring is
  // placed from the sizes at the time of this call: a button 96 wide and a ring 14 wide give x =
  // (96 - 14) / 2 = 41.
  button->setText(busy ? QString() : label);
  ring->setVisible(busy);
  if (busy) ring->move((button->width() - ring->width()) / 2, (button->height() - ring->height()) / 2);
}

void styleOutlinedButton(const Theme& theme, QPushButton* button) {
  const QColor primary = accentInk(theme.accent);
  // One ink serves at three strengths: full for text and border, 8% behind the label on hover, 40%
  // when disabled.
  button->setStyleSheet(QStringLiteral("QPushButton { background: transparent; color: %1; border: 1px solid %1;"
                                       " border-radius: 8px; padding: 5px 14px; font-weight: 600; }"
                                       " QPushButton:hover { background: %2; }"
                                       " QPushButton:disabled { color: %3; border-color: %3; }")
                            .arg(primary.name(), cssColor(primary, 0.08), cssColor(primary, 0.4)));
}

void styleTextArea(const Theme& theme, QPlainTextEdit* area) {
  area->setStyleSheet(QStringLiteral("QPlainTextEdit { background: #F7F7FC; border: 1px solid rgba(0,0,0,0.12);"
                                     " border-radius: 8px; padding: 4px 8px; }"
                                     " QPlainTextEdit:focus { border-color: %1; }")
                          .arg(theme.accent.name()));
}

}  // namespace qv
