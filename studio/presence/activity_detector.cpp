#include "studio/presence/activity_detector.h"

#include "platform/state/ref.h"
#include "studio/providers/presence_provider.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace qv {

ActivityDetector::ActivityDetector(state::Ref& ref, QWidget* child, QWidget* parent)
    : ActivityDetector(
          [keep = std::weak_ptr<state::Ref>(ref.shared_from_this())] {
            if (auto ref = keep.lock()) ref->notifier(presenceProvider).reportActivity();
          },
          child, parent) {}

ActivityDetector::ActivityDetector(std::function<void()> onActivity, QWidget* child, QWidget* parent)
    : QWidget(parent), m_onActivity(std::move(onActivity)), m_child(child) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  if (m_child) layout->addWidget(m_child);
  // Application-wide, because keys count wherever the focus is; removed with the detector.
  qApp->installEventFilter(this);
}

ActivityDetector::~ActivityDetector() { qApp->removeEventFilter(this); }

bool ActivityDetector::insideChild(QObject* watched) const {
  auto* widget = qobject_cast<QWidget*>(watched);
  return widget && m_child && (widget == m_child || m_child->isAncestorOf(widget));
}

bool ActivityDetector::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress:
      // A key event is offered to the window and then to each widget it propagates through; only
      // widgets are counted. A repeat is a press too; releases are not activity.
      if (watched->isWidgetType()) m_onActivity();
      break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
      if (insideChild(watched)) m_onActivity();
      break;
    case QEvent::MouseMove:
      // Hovering is not activity; moving with a button held (dragging) is.
      if (static_cast<QMouseEvent*>(event)->buttons() != Qt::NoButton && insideChild(watched)) m_onActivity();
      break;
    default:
      break;
  }
  return false;
}

}  // namespace qv
