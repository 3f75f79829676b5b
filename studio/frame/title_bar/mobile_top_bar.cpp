/*
 * Builds the narrow layout's bar once, from left to right, and carries out what is picked in its
 * overflow menu. The drawer button only emits a signal and leaves the drawer to whoever listens.
 * The three help entries go to callbacks supplied with the services, while Refresh acts on the
 * shared state through the `Ref` the bar holds for as long as it lives.
 */
#include "studio/frame/title_bar/mobile_top_bar.h"

#include "studio/providers/theme_provider.h"
#include "studio/theme/material_icons.h"
#include "studio/theme/quorvanta_theme.h"
#include "studio/theme/theme.h"

#include "studio/components/window_frame.h"
#include "studio/frame/title_bar/frame_sources.h"
#include "studio/frame/title_bar/notification_bell.h"
#include "studio/providers/project_loaders.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolButton>

namespace qv {

MobileTopBar::MobileTopBar(state::Ref& ref, TitleBarServices services, QWidget* parent)
    : QWidget(parent), m_ref(ref.shared_from_this()), m_services(std::move(services)) {
  const Theme& theme = themeOf(m_ref);
  setObjectName(QStringLiteral("mobileTopBar"));
  setFixedHeight(52);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(4, 0, 0, 0);
  auto* menuButton = new QToolButton(this);
  menuButton->setIcon(materialIcon(QStringLiteral("menu"), theme.mist, 24));
  menuButton->setIconSize(QSize(24, 24));
  menuButton->setAutoRaise(true);
  menuButton->setToolTip(QStringLiteral("Navigation"));
  connect(menuButton, &QToolButton::clicked, this, &MobileTopBar::navigationRequested);
  row->addWidget(menuButton);
  auto* name = new QLabel(QStringLiteral("Quorvanta"), this);
  QFont font(headingFontFamily());
  font.setPixelSize(18);
  font.setBold(true);
  name->setFont(font);
  // Starts from the label's own palette so that only the text colour changes.
  QPalette cream = name->palette();
  cream.setColor(QPalette::WindowText, QColor::fromRgba(0xFFF2EBDD));
  name->setPalette(cream);
  row->addWidget(name);
  // Takes up the spare width, which pushes everything added after it to the right end.
  row->addStretch(1);
  // Passes the member, since the `services` parameter was already moved from in the initializer
  // list.
  row->addWidget(new NotificationBell(ref, m_services, this));
  auto* more = new QToolButton(this);
  more->setIcon(materialIcon(QStringLiteral("more_vert"), theme.mist, 24));
  more->setIconSize(QSize(24, 24));
  more->setAutoRaise(true);
  auto* menu = new QMenu(more);
  menu->setObjectName(QStringLiteral("mobileMenu"));
  const std::pair<const char*, MobileMenuAction> entries[] = {{"Documentation", MobileMenuAction::documentation},
                                                              {"Support", MobileMenuAction::support},
                                                              {"Feedback", MobileMenuAction::feedback},
                                                              {"Refresh", MobileMenuAction::refresh}};
  for (const auto& [label, action] : entries) {
    // A plain copy, because a lambda cannot portably capture a structured binding before C++20.
    const MobileMenuAction chosen = action;
    menu->addAction(QString::fromLatin1(label), this, [this, chosen] { _choose(chosen); });
  }
  connect(more, &QToolButton::clicked, menu, [more, menu] {
    // Aligns the right edges of menu and button, with the menu just below: for a button 32 wide
    // and a menu 140 wide, x is 32 - 140 = -108, so the menu starts 108 px left of the button. The
    // size hint is used because the menu has no laid-out width before it first shows.
    menu->popup(more->mapToGlobal(QPoint(more->width() - menu->sizeHint().width(), more->height())));
  });
  row->addWidget(more);
  // The window has no system frame: without its own buttons a narrow window could not be closed by
  // mouse, so the bar ends with them as the wide bar does.
  if (m_services.windowButtons) row->addWidget(m_services.windowButtons(this));
  new WindowDragArea(this);
}

// Each service callback is optional and tested first, as calling an empty `std::function` throws;
// an entry without one does nothing when picked.
void MobileTopBar::_choose(MobileMenuAction action) {
  switch (action) {
    case MobileMenuAction::documentation:
      if (m_services.showDocumentation) m_services.showDocumentation(this);
      break;
    case MobileMenuAction::support:
      if (m_services.showSupport) m_services.showSupport(this);
      break;
    case MobileMenuAction::feedback:
      if (m_services.showFeedback) m_services.showFeedback(this);
      break;
    case MobileMenuAction::refresh:
      // Returns at once: no spinner, no waiting, open tabs left alone.
      m_ref->read(frameActionsProvider).reloadProfile(*m_ref);
      // The profile is reloaded through the frame actions, so an override of that provider also
      // changes this step; these two are invalidated directly.
      m_ref->invalidate(initialLoadProvider);
      m_ref->invalidate(projectListProvider);
      break;
  }
}

}  // namespace qv
