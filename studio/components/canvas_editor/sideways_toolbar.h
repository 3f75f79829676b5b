#pragma once

// The top bar of a visual book editor, scrolled sideways when the editor is narrower than its
// buttons, so that no button is squeezed below the size its label needs; its height grows by the
// scroll bar only while the scroll bar is shown.

#include <QScrollArea>

class QAbstractButton;

namespace qv {

class SidewaysToolbar : public QScrollArea {
 public:
  // Takes `bar`, a widget with a horizontal row of buttons, as its content.
  SidewaysToolbar(QWidget* bar, QWidget* parent);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

  // Keeps a text button at least as wide as its label needs while the row is short of room.
  static void keepWhole(QAbstractButton* button);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void fit();
};

}  // namespace qv
