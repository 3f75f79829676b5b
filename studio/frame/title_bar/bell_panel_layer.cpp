#include "studio/frame/title_bar/bell_panel_layer.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace qv {

BellPanelLayer::BellPanelLayer(QWidget* window, std::function<void()> onTap)
    : QWidget(window), m_onTap(std::move(onTap)) {
  setObjectName(QStringLiteral("notificationPanelLayer"));
  setGeometry(window->rect());
  // Takes the keyboard while it shows, so Escape closes the panel like a tap outside it.
  setFocusPolicy(Qt::StrongFocus);
  window->installEventFilter(this);
}

void BellPanelLayer::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    event->accept();
    if (m_onTap) m_onTap();
    return;
  }
  QWidget::keyPressEvent(event);
}

bool BellPanelLayer::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
  return QWidget::eventFilter(watched, event);
}

void BellPanelLayer::mousePressEvent(QMouseEvent* event) {
  event->accept();
  // Presses inside the panel that its widgets left unhandled bubble up here too: only the
  // transparent area outside it dismisses.
  if (childAt(event->position().toPoint())) return;
  if (m_onTap) m_onTap();
}

}  // namespace qv
