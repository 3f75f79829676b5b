/*
 * Makes a plain widget work like a button: a left click or Return, Enter or Space runs the
 * callback, if there is one. Strong focus lets the keys reach it, and gaining or losing focus
 * repaints it.
 */
#include "studio/components/activatable_tile.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace qv {

ActivatableTile::ActivatableTile(std::function<void()> activated, QWidget* parent)
    : QWidget(parent), m_activated(std::move(activated)) {
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
}

void ActivatableTile::mouseReleaseEvent(QMouseEvent* event) {
  // Releasing outside the tile cancels the click.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_activated) m_activated();
}

void ActivatableTile::keyPressEvent(QKeyEvent* event) {
  const bool activates = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space;
  if (activates && m_activated)
    m_activated();
  else
    QWidget::keyPressEvent(event);
}

void ActivatableTile::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  update();
}

void ActivatableTile::focusOutEvent(QFocusEvent* event) {
  QWidget::focusOutEvent(event);
  update();
}

}  // namespace qv
