#include "studio/frame/title_bar/notification_bell.h"

#include "platform/state/provider_watcher.h"
#include "studio/frame/title_bar/bell_panel_layer.h"
#include "studio/frame/title_bar/title_bar_texts.h"
#include "studio/providers/navigation_providers.h"
#include "studio/providers/notification_provider.h"
#include "studio/providers/theme_provider.h"
#include "studio/theme/material_icons.h"
#include "studio/theme/theme.h"

#include <QLabel>

#include <algorithm>

namespace qv {

NotificationBell::NotificationBell(state::Ref& ref, TitleBarServices services, QWidget* parent)
    : QToolButton(parent), m_services(std::move(services)) {
  setObjectName(QStringLiteral("notificationBell"));
  setToolTip(QStringLiteral("Notifications"));
  setAutoRaise(true);
  setCursor(Qt::PointingHandCursor);
  m_watcher = new state::ProviderWatcher(ref, this, [this] { render(); });
  // A notification that opens the page it is about (or anything else that switches the section) takes
  // the author away from the panel: it closes, whether the switch was asked for or done.
  m_watcher->listen(requestedSectionProvider, [this](const auto*, const auto&) { _dismiss(); });
  connect(this, &QToolButton::clicked, this, &NotificationBell::_toggle);
  render();
}

QString NotificationBell::badgeText() const { return !m_badge || m_badge->isHidden() ? QString() : m_badge->text(); }

void NotificationBell::render() {
  const Theme& theme = themeOf(m_watcher->ref());
  const auto& list = m_watcher->watch(notificationsProvider);
  const auto count = unreadNotificationCount(list.hasData() ? list.valueOrNull() : nullptr);
  const QString text = unreadBadgeText(count);
  // Dimmed while nothing is unread, full brightness otherwise.
  QColor ink = theme.mist;
  ink.setAlphaF(count > 0 ? 1.0 : 0.7);
  const int side = theme.scaled(20);
  // An outlined bell while nothing is unread, a filled one otherwise.
  setIcon(count > 0 ? materialIcon(QStringLiteral("notifications"), ink, side)
                    : materialIcon(QStringLiteral("notifications_none"), ink, side, IconStyle::outlined));
  setIconSize(QSize(side, side));
  // The badge is made when something is first unread, and measured only while it shows.
  if (text.isEmpty()) {
    if (m_badge) m_badge->hide();
    return;
  }
  if (!m_badge) {
    m_badge = new QLabel(this);
    m_badge->setObjectName(QStringLiteral("unreadBadge"));
    m_badge->setAlignment(Qt::AlignCenter);
    m_badge->setMinimumSize(16, 16);
    m_badge->setStyleSheet(QStringLiteral("background:#E05252;color:white;font-weight:bold;font-size:9px;"
                                          "border-radius:8px;padding:0 3px;"));
  }
  m_badge->setText(text);
  m_badge->show();
  m_badge->adjustSize();
  m_badge->move(width() - m_badge->width(), 0);
}

void NotificationBell::_toggle() {
  if (m_panel) {
    _dismiss();
    return;
  }
  if (!m_services.notificationPanel) return;
  QWidget* top = window();
  QPointer<NotificationBell> self(this);
  // A transparent layer over the whole window: a tap on it, outside the panel, hides the panel.
  auto* layer = new BellPanelLayer(top, [self] {
    if (self) self->_dismiss();
  });
  QWidget* panel = m_services.notificationPanel(layer, [self] {
    if (self) self->_dismiss();
  });
  if (!panel) {
    delete layer;
    return;
  }
  panel->setParent(layer);
  m_panel = layer;
  // Right edges aligned, 6 px under the bell.
  const QPoint bellBottomRight = mapTo(top, QPoint(width(), height()));
  panel->adjustSize();
  panel->move(std::max(0, bellBottomRight.x() - panel->width()), bellBottomRight.y() + 6);
  panel->show();
  layer->show();
  layer->raise();
  layer->setFocus(Qt::PopupFocusReason);
}

void NotificationBell::_dismiss() {
  if (!m_panel) return;
  m_panel->hide();
  m_panel->deleteLater();
  m_panel = nullptr;
}

}  // namespace qv
