#include "studio/frame/navigation/team_chat_buttons.h"

#include "studio/frame/navigation/above_tooltip.h"
#include "studio/providers/theme_provider.h"
#include "studio/theme/theme.h"

#include "platform/state/provider_watcher.h"
#include "studio/collaboration_panels/team_chat_panel.h"
#include "studio/collaboration_panels/team_members_panel.h"
#include "studio/frame/navigation/navigation_items.h"
#include "studio/frame/title_bar/title_bar_texts.h"
#include "studio/providers/chat_provider.h"
#include "studio/providers/team_provider.h"
#include "studio/theme/material_icons.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

namespace qv {

namespace {
const QColor kTeamChatSage = QColor::fromRgb(0x7E, 0xB8, 0xA4);
}  // namespace

TeamChatNavButton::TeamChatNavButton(state::Ref& ref, Team team, bool collapsed, QWidget* parent)
    : QToolButton(parent), m_ref(ref.shared_from_this()), m_team(std::move(team)), m_collapsed(collapsed) {
  setObjectName(QStringLiteral("teamChatButton"));
  setCursor(Qt::PointingHandCursor);
  setFixedHeight(40);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  const QString initial = nameInitial(m_team.name);
  setText(collapsed ? initial : initial + QStringLiteral("  ") + m_team.name);
  if (collapsed) setToolTip(m_team.name + QStringLiteral(" — Chat"));
  AboveToolTip::attach(this, 300);
  m_badge = new QLabel(this);
  m_badge->setTextFormat(Qt::PlainText);
  m_badge->setStyleSheet(QStringLiteral("background:#E05252;color:white;font-weight:bold;font-size:9px;"
                                        "border-radius:7px;padding:0 3px;"));
  m_watcher = new state::ProviderWatcher(ref, this, [this] { render(); });
  connect(this, &QToolButton::clicked, this, &TeamChatNavButton::_open);
  render();
}

QString TeamChatNavButton::badgeText() const { return m_badge->isHidden() ? QString() : m_badge->text(); }

void TeamChatNavButton::render() {
  const auto count =
      m_watcher->select(chatProvider(m_team.id), [](const ChatState& state) { return state.unreadCount; });
  const QString text = unreadBadgeText(count);
  m_badge->setText(text);
  m_badge->setVisible(!text.isEmpty());
  m_badge->adjustSize();
  // On the avatar's upper right.
  const int radius = m_collapsed ? 13 : 11;
  const int avatarLeft = m_collapsed ? (width() - 2 * radius) / 2 : 8;
  m_badge->move(std::max(0, avatarLeft + 2 * radius - m_badge->width() + 4), 2);
}

void TeamChatNavButton::paintEvent(QPaintEvent*) {
  const Theme& theme = themeOf(m_ref);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  if (underMouse()) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 10));
    p.drawRoundedRect(QRectF(rect()), 8, 8);
  }
  // A sage-tinted avatar with the team's initial, then (expanded) the name and a chat bubble.
  const int radius = m_collapsed ? 13 : 11;
  const double left = m_collapsed ? (width() - 2.0 * radius) / 2.0 : 8.0;
  const QRectF avatar(left, (height() - 2.0 * radius) / 2.0, 2.0 * radius, 2.0 * radius);
  QColor tint = kTeamChatSage;
  tint.setAlphaF(0.2);
  p.setPen(Qt::NoPen);
  p.setBrush(tint);
  p.drawEllipse(avatar);
  QFont font = this->font();
  font.setPixelSize(m_collapsed ? 11 : 9);
  font.setBold(true);
  p.setFont(font);
  p.setPen(kTeamChatSage);
  p.drawText(avatar, Qt::AlignCenter, nameInitial(m_team.name));
  if (m_collapsed) return;
  const int bubble = 14;
  const double bubbleLeft = width() - 8.0 - bubble;
  p.drawPixmap(QPointF(bubbleLeft, (height() - bubble) / 2.0),
               materialIconPixmap(QStringLiteral("chat_bubble_outline"), kTeamChatSage, bubble, IconStyle::filled,
                                  devicePixelRatioF()));
  QFont nameFont = this->font();
  nameFont.setPixelSize(13);
  p.setFont(nameFont);
  p.setPen(theme.mist);
  const QRectF textBox(avatar.right() + 10, 0, std::max(0.0, bubbleLeft - avatar.right() - 16), height());
  p.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft,
             QFontMetrics(nameFont).elidedText(m_team.name, Qt::ElideRight, int(textBox.width())));
}

void TeamChatNavButton::_open() {
  const Theme& theme = themeOf(m_ref);
  m_ref->notifier(chatProvider(m_team.id)).markRead();
  QWidget* top = window();
  const QRect box(mapTo(top, QPoint(0, 0)), size());
  const ChatPopupPlacement placement = chatPopupPlacement(box, top->size());
  auto* popup = new QDialog(top, Qt::Popup | Qt::FramelessWindowHint);
  popup->setObjectName(QStringLiteral("teamChatPopup"));
  popup->setAttribute(Qt::WA_DeleteOnClose);
  popup->setAccessibleName(QStringLiteral("Close chat"));
  auto* row = new QHBoxLayout(popup);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  if (placement.bottomSheet) {
    row->addWidget(new TeamChatPanel(*m_ref, m_team.id, false, [](bool) {}, popup));
    popup->setGeometry(QRect(top->mapToGlobal(QPoint(0, top->height() - placement.height)),
                             QSize(top->width(), placement.height)));
  } else {
    auto* left = new QWidget(popup);
    auto* column = new QVBoxLayout(left);
    column->setContentsMargins(0, 0, 0, 0);
    auto* header = new QHBoxLayout();
    auto* bubble = new QLabel(left);
    bubble->setPixmap(materialIconPixmap(QStringLiteral("chat_bubble_outline"), kTeamChatSage, 16, IconStyle::filled,
                                         bubble->devicePixelRatioF()));
    auto* name = new QLabel(m_team.name, left);
    name->setTextFormat(Qt::PlainText);
    QFont nameFont = name->font();
    nameFont.setPixelSize(13);
    nameFont.setBold(true);
    name->setFont(nameFont);
    auto* close = new QToolButton(left);
    close->setObjectName(QStringLiteral("closeTeamChat"));
    close->setAutoRaise(true);
    close->setToolTip(QStringLiteral("Close"));
    close->setIcon(materialIcon(QStringLiteral("close"), theme.mist, 16));
    header->addWidget(bubble);
    header->addWidget(name, 1);
    header->addWidget(close);
    column->addLayout(header);
    auto* members = new TeamMembersPanel(*m_ref, m_team.id, popup);
    members->setFixedWidth(130);
    members->hide();
    QPointer<QWidget> membersGuard(members);
    QPointer<QDialog> popupGuard(popup);
    auto chatHolder = std::make_shared<QPointer<TeamChatPanel>>();
    // The member column widens the pop-up from 320 to 450 px.
    auto showMembers = [membersGuard, popupGuard, chatHolder](bool shown) {
      if (!membersGuard || !popupGuard) return;
      membersGuard->setVisible(shown);
      popupGuard->setFixedWidth(shown ? 450 : 320);
      if (*chatHolder) (*chatHolder)->setShowMembers(shown);
    };
    auto* chat = new TeamChatPanel(*m_ref, m_team.id, false, showMembers, left);
    *chatHolder = chat;
    column->addWidget(chat, 1);
    row->addWidget(left, 1);
    row->addWidget(members);
    connect(close, &QToolButton::clicked, popup, &QDialog::close);
    const int y = top->height() - placement.bottom - placement.height;
    popup->setGeometry(QRect(top->mapToGlobal(QPoint(placement.left, y)), QSize(320, placement.height)));
  }
  popup->show();
}

TeamChatButtons::TeamChatButtons(state::Ref& ref, QWidget* parent)
    : QWidget(parent), m_ref(ref.shared_from_this()) {
  m_column = new QVBoxLayout(this);
  m_column->setContentsMargins(0, 0, 0, 8);
  m_column->setSpacing(4);
  m_watcher = new state::ProviderWatcher(ref, this, [this] { render(); });
  render();
}

void TeamChatButtons::setCollapsed(bool collapsed) {
  if (collapsed == m_collapsed) return;
  m_collapsed = collapsed;
  render();
}

QList<TeamChatNavButton*> TeamChatButtons::buttons() const {
  QList<TeamChatNavButton*> out;
  for (int i = 0; i < m_column->count(); ++i)
    if (auto* b = qobject_cast<TeamChatNavButton*>(m_column->itemAt(i)->widget())) out << b;
  return out;
}

void TeamChatButtons::render() {
  const auto& owned = m_watcher->watch(teamsIOwnProvider);
  const auto& memberships = m_watcher->watch(myTeamMembershipsProvider);
  const auto teams = teamsForChatButtons(owned.hasData() ? owned.valueOrNull() : nullptr,
                                         memberships.hasData() ? memberships.valueOrNull() : nullptr);
  while (QLayoutItem* item = m_column->takeAt(0)) {
    if (QWidget* w = item->widget()) w->deleteLater();
    delete item;
  }
  setVisible(!teams.empty());
  if (teams.empty()) return;
  auto* divider = new QFrame(this);
  divider->setFrameShape(QFrame::HLine);
  m_column->addWidget(divider);
  for (const Team& team : teams) m_column->addWidget(new TeamChatNavButton(*m_ref, team, m_collapsed, this));
}

}  // namespace qv
