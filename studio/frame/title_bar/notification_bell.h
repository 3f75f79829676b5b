#pragma once

#include "studio/frame/title_bar/title_bar_services.h"

#include <QPointer>
#include <QToolButton>

class QLabel;

namespace qv {

namespace state {
class ProviderWatcher;
class Ref;
}  // namespace state

// The bell with its unread badge; a click shows or hides the notification panel.
class NotificationBell : public QToolButton {
  Q_OBJECT
 public:
  NotificationBell(state::Ref& ref, TitleBarServices services, QWidget* parent = nullptr);
  QString badgeText() const;
  bool isPanelShown() const { return m_panel != nullptr; }
  void _toggle();
  void _dismiss();

 private:
  void render();
  state::ProviderWatcher* m_watcher;
  TitleBarServices m_services;
  QLabel* m_badge = nullptr;  // made when something is first unread
  QPointer<QWidget> m_panel;
};

}  // namespace qv
