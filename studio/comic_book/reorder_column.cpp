/*
 * Stacks rows vertically and turns presses on them into clicks or moves. A press records the row
 * and where it was grabbed, movement past the drag distance starts a drag, and the release works
 * out the slot and emits one signal. The column never reorders its own rows: the receiver of
 * rowMoved has to pass the new order to setRows.
 */
#include "studio/comic_book/reorder_column.h"

#include <QApplication>
#include <QMouseEvent>

#include <algorithm>

namespace qv {

ReorderColumn::ReorderColumn(int spacing, QWidget* parent) : QWidget(parent), m_spacing(spacing) {}

void ReorderColumn::setRows(std::vector<QWidget*> rows) {
  for (QWidget* old : m_rows) delete old;
  m_rows = std::move(rows);
  // The old index could point past the new rows, so a running drag is dropped.
  m_pressed = -1;
  m_dragging = false;
  for (QWidget* row : m_rows) {
    row->setParent(this);
    // The column takes every press: a row is dragged from anywhere on it.
    row->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->show();
  }
  layoutRows();
  updateGeometry();
}

QWidget* ReorderColumn::row(int index) const {
  return index >= 0 && index < rowCount() ? m_rows[std::size_t(index)] : nullptr;
}

QSize ReorderColumn::sizeHint() const {
  int height = 0;
  int width = 0;
  for (QWidget* row : m_rows) {
    height += row->sizeHint().height() + m_spacing;
    width = std::max(width, row->sizeHint().width());
  }
  return {width, std::max(0, height - m_spacing)};
}

void ReorderColumn::resizeEvent(QResizeEvent*) { layoutRows(); }

void ReorderColumn::layoutRows() {
  int y = 0;
  for (int i = 0; i < rowCount(); ++i) {
    QWidget* row = m_rows[std::size_t(i)];
    const int h = row->sizeHint().height();
    if (m_dragging && i == m_pressed) {
      row->setGeometry(0, m_dragY - m_grabOffset, width(), h);
      row->raise();
    } else {
      row->setGeometry(0, y, width(), h);
    }
    // The dragged row's slot is counted too, so the others stay put and a gap marks its origin.
    y += h + m_spacing;
  }
  setMinimumHeight(sizeHint().height());
}

// A press in the spacing between rows gives -1 and starts nothing.
int ReorderColumn::rowAt(const QPoint& point) const {
  int y = 0;
  for (int i = 0; i < rowCount(); ++i) {
    const int h = m_rows[std::size_t(i)]->sizeHint().height();
    if (point.y() >= y && point.y() < y + h) return i;
    y += h + m_spacing;
  }
  return -1;
}

// The slot the dragged row's middle is over.
int ReorderColumn::dropIndex() const {
  // With 40-high rows and spacing 8, a row grabbed 10 down with the pointer at 60 has its middle
  // at 60 - 10 + 20 = 70. The slots end at 44 and 92, so the result is 1.
  const int middle = m_dragY - m_grabOffset + m_rows[std::size_t(m_pressed)]->sizeHint().height() / 2;
  int y = 0;
  for (int i = 0; i < rowCount(); ++i) {
    const int h = m_rows[std::size_t(i)]->sizeHint().height();
    if (middle < y + h + m_spacing / 2) return i;
    y += h + m_spacing;
  }
  return rowCount() - 1;
}

void ReorderColumn::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  m_pressed = rowAt(event->position().toPoint());
  m_pressPoint = event->position().toPoint();
  if (m_pressed >= 0) m_grabOffset = m_pressPoint.y() - m_rows[std::size_t(m_pressed)]->y();
}

void ReorderColumn::mouseMoveEvent(QMouseEvent* event) {
  if (m_pressed < 0 || !(event->buttons() & Qt::LeftButton)) return;
  const QPoint at = event->position().toPoint();
  // Once started, a drag continues even back near the press point.
  if (!m_dragging && (at - m_pressPoint).manhattanLength() < QApplication::startDragDistance()) return;
  m_dragging = true;
  m_dragY = at.y();
  layoutRows();
}

void ReorderColumn::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || m_pressed < 0) return;
  const int from = m_pressed;
  const bool dragged = m_dragging;
  if (dragged) m_dragY = event->position().toPoint().y();
  const int to = dragged ? dropIndex() : from;
  // Cleared before the signal, so the row snaps back and a receiver may call setRows.
  m_pressed = -1;
  m_dragging = false;
  layoutRows();
  if (dragged)
    emit rowMoved(from, to);
  else
    emit rowClicked(from);
}

}  // namespace qv
