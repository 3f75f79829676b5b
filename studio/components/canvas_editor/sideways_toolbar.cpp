/*
 * Holds a button bar in a scroll area and fixes the area's height again at each resize, with room
 * for the scroll bar when the buttons don't fit.
 */
#include "studio/components/canvas_editor/sideways_toolbar.h"

#include <QAbstractButton>
#include <QScrollBar>

namespace qv {

SidewaysToolbar::SidewaysToolbar(QWidget* bar, QWidget* parent) : QScrollArea(parent) {
  setFrameShape(QFrame::NoFrame);
  setWidgetResizable(true);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setWidget(bar);
  // Comes after setWidget(), since fit() measures the bar.
  fit();
}

QSize SidewaysToolbar::sizeHint() const { return {widget()->sizeHint().width(), height()}; }

// A minimum width of zero lets the layout make the area narrower than its bar.
QSize SidewaysToolbar::minimumSizeHint() const { return {0, height()}; }

void SidewaysToolbar::keepWhole(QAbstractButton* button) {
  // A styled push button reports a minimum below its padded label: the row would cut the label.
  QSizePolicy policy = button->sizePolicy();
  policy.setHorizontalPolicy(QSizePolicy::Minimum);
  button->setSizePolicy(policy);
}

void SidewaysToolbar::resizeEvent(QResizeEvent* event) {
  QScrollArea::resizeEvent(event);
  fit();
}

void SidewaysToolbar::fit() {
  // A bar that needs 600 pixels in an area of 500, with a height of 40 and a scroll bar of 14,
  // gives 54; from 600 pixels on it gives 40.
  const bool narrow = widget()->minimumSizeHint().width() > width();
  setFixedHeight(widget()->sizeHint().height() + (narrow ? horizontalScrollBar()->sizeHint().height() : 0));
}

}  // namespace qv
