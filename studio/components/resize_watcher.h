#pragma once

#include <QBoxLayout>
#include <QEvent>
#include <QObject>
#include <QWidget>

#include <functional>
#include <utility>

namespace qv {

// Runs `onResize` whenever `watched` changes size; it lives as long as the widget.
class ResizeWatcher : public QObject {
 public:
  ResizeWatcher(QWidget* watched, std::function<void()> onResize) : QObject(watched), m_onResize(std::move(onResize)) {
    watched->installEventFilter(this);
  }
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Resize) m_onResize();
    return false;
  }

 private:
  std::function<void()> m_onResize;
};

// Keeps `tail` at the end of `firstLine` while `fits` (told where the tail is now) says the line has
// the room for it, and moves it into `secondLine` otherwise; checked whenever `watched` changes size.
inline void wrapWhenNarrow(QWidget* watched, QBoxLayout* firstLine, QBoxLayout* secondLine, QWidget* tail,
                           std::function<bool(bool onFirstLine)> fits) {
  new ResizeWatcher(watched, [firstLine, secondLine, tail, fits = std::move(fits)] {
    const bool onFirstLine = firstLine->indexOf(tail) >= 0;
    const bool roomy = fits(onFirstLine);
    if (roomy == onFirstLine) return;
    (roomy ? secondLine : firstLine)->removeWidget(tail);
    (roomy ? firstLine : secondLine)->addWidget(tail);
  });
}

}  // namespace qv
