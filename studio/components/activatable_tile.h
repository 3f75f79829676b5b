#pragma once

// A tile that acts when clicked or, with the keyboard focus on it, when Enter or Space is pressed, and
// repaints when the focus comes or goes so that its painting can show the focus. The tiles of lists
// drawn by hand (the spread rail, the illustration library) build on it.

#include <QWidget>

#include <functional>

namespace qv {

class ActivatableTile : public QWidget {
 public:
  explicit ActivatableTile(std::function<void()> activated, QWidget* parent = nullptr);

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  std::function<void()> m_activated;
};

}  // namespace qv
