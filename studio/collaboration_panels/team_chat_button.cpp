#include "studio/collaboration_panels/team_chat_button.h"

#include "platform/state/provider_watcher.h"
#include "studio/providers/chat_provider.h"
#include "studio/providers/theme_provider.h"
#include "studio/theme/material_icons.h"

#include <QLabel>

namespace qv {

TeamChatButton::TeamChatButton(state::Ref& ref, Uuid teamId, QString teamName, QWidget* parent)
    : QToolButton(parent),
      m_watcher(new state::ProviderWatcher(ref, this, [this] { render(); })),
      m_teamId(std::move(teamId)),
      m_badge(new QLabel(this)) {
  const CollaborationColors colors = CollaborationColors::of(themeOf(ref));
  setAutoRaise(true);
  setIcon(materialIcon(QStringLiteral("groups"), colors.softInk, 18, IconStyle::outlined));
  setToolTip(teamName);
  m_badge->setObjectName(QStringLiteral("unreadBadge"));
  m_badge->setTextFormat(Qt::PlainText);
  m_badge->setAlignment(Qt::AlignCenter);
  m_badge->setAutoFillBackground(true);
  QPalette palette = m_badge->palette();
  palette.setColor(QPalette::Window, colors.info);
  palette.setColor(QPalette::WindowText, Qt::white);
  m_badge->setPalette(palette);
  QFont font = m_badge->font();
  font.setPixelSize(9);
  font.setBold(true);
  m_badge->setFont(font);
  connect(this, &QToolButton::clicked, this, [this] {
    m_watcher->ref().notifier(chatProvider(m_teamId)).markRead();
    emit openRequested(m_teamId);
  });
  render();
}

TeamChatButton::~TeamChatButton() = default;

void TeamChatButton::render() {
  const std::int64_t unread = m_watcher->watch(chatProvider(m_teamId)).unreadCount;
  m_badge->setVisible(unread > 0);
  m_badge->setText(QString::number(unread));
  placeBadge();
}

void TeamChatButton::resizeEvent(QResizeEvent* event) {
  QToolButton::resizeEvent(event);
  placeBadge();
}

void TeamChatButton::placeBadge() {
  const int height = 14;
  const int width = qMax(height, m_badge->fontMetrics().horizontalAdvance(m_badge->text()) + 6);
  m_badge->setGeometry(this->width() - width, 0, width, height);
}

}  // namespace qv
