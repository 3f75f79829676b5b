#pragma once

// Wraps the home page's content and tells presence about the user's activity: pointer presses and
// drags inside the content, and key presses (and repeats) anywhere in the application. It only
// watches; every event still reaches its target.

#include <QWidget>

#include <functional>

namespace qv {

namespace state {
class Ref;
}

class ActivityDetector : public QWidget {
  Q_OBJECT

 public:
  // Reports to the presence notifier held by the container behind `ref`.
  ActivityDetector(state::Ref& ref, QWidget* child, QWidget* parent = nullptr);
  // Reports to `onActivity` instead.
  ActivityDetector(std::function<void()> onActivity, QWidget* child, QWidget* parent = nullptr);
  ~ActivityDetector() override;

  QWidget* child() const { return m_child; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool insideChild(QObject* watched) const;

  std::function<void()> m_onActivity;
  QWidget* m_child;
};

}  // namespace qv
