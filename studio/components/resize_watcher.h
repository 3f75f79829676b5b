#pragma once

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

}  // namespace qv
