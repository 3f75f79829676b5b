/*
 * Shows chat buttons for the teams picked from two watched lists, those the user owns and those
 * the user is a member of. TeamChatButtons rebuilds its column when the watcher calls or the
 * collapsed flag changes, and each button watches the unread count of its own team's chat. A click
 * marks that chat as read and opens a pop-up around a chat panel: a sheet across the bottom of the
 * window, or a narrow box with a member column that can be shown.
 */
#include "studio/components/navigation/team_chat_buttons.h"

#include "platform/state/provider_watcher.h"
#include "studio/collaboration/team_chat_panel.h"
#include "studio/collaboration/team_members_panel.h"
#include "studio/components/navigation/navigation_items.h"
#include "studio/components/title_bar/title_bar_texts.h"
#include "studio/providers/chat_provider.h"
#include "studio/providers/team_provider.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

namespace qv {

TeamChatNavButton::TeamChatNavButton(state::Ref& ref, Team team, bool collapsed, QWidget* parent)
    : QToolButton(parent), m_ref(ref.shared_from_this()), m_team(std::move(team)), m_collapsed(collapsed) {
  setObjectName(QStringLiteral("teamChatButton"));
  setCursor(Qt::PointingHandCursor);
  setFixedHeight(40);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  const QString initial = nameInitial(m_team.name);
  setText(collapsed ? initial : initial + QStringLiteral("  ") + m_team.name);
  if (collapsed) setToolTip(m_team.name + QStringLiteral(" — Chat"));
  m_badge = new QLabel(this);
  m_badge->setTextFormat(Qt::PlainText);
  m_badge->setStyleSheet(QStringLiteral("background:#E05252;color:white;font-weight:bold;font-size:9px;"
                                        "border-radius:7px;padding:0 3px;"));
  // Has to exist before render(), which reads the unread count through it.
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
  // No layout manages the badge, so it must be fitted to its text here: going from 9 to 10 needs
  // more width.
  m_badge->adjustSize();
  m_badge->move(2, 2);
}

void TeamChatNavButton::_open() {
  m_ref->notifier(chatProvider(m_team.id)).markRead();
  QWidget* top = window();
  // The placement is worked out inside the top window, so the button's box is first mapped to that
  // window's coordinates.
  const QRect box(mapTo(top, QPoint(0, 0)), size());
  const ChatPopupPlacement placement = chatPopupPlacement(box, top->size());
  auto* popup = new QDialog(top, Qt::Popup | Qt::FramelessWindowHint);
  popup->setObjectName(QStringLiteral("teamChatPopup"));
  // Each click builds a new pop-up, and closing it deletes it along with the panels inside.
  popup->setAttribute(Qt::WA_DeleteOnClose);
  popup->setAccessibleName(QStringLiteral("Close chat"));
  auto* row = new QHBoxLayout(popup);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  if (placement.bottomSheet) {
    // The sheet has no member column, so the callback has nothing to do.
    row->addWidget(new TeamChatPanel(*m_ref, m_team.id, false, [](bool) {}, popup));
    // A pop-up is a window of its own and needs global coordinates. In a window 800 px high, a 400
    // px sheet starts at y = 400.
    popup->setGeometry(QRect(top->mapToGlobal(QPoint(0, top->height() - placement.height)),
                             QSize(top->width(), placement.height)));
  } else {
    auto* left = new QWidget(popup);
    auto* column = new QVBoxLayout(left);
    column->setContentsMargins(0, 0, 0, 0);
    auto* header = new QHBoxLayout();
    auto* name = new QLabel(m_team.name, left);
    name->setTextFormat(Qt::PlainText);
    auto* close = new QToolButton(left);
    close->setText(QStringLiteral("×"));
    header->addWidget(name, 1);
    header->addWidget(close);
    column->addLayout(header);
    auto* members = new TeamMembersPanel(*m_ref, m_team.id, popup);
    // Equals 450 - 320, so the chat keeps its 320 px when the members appear.
    members->setFixedWidth(130);
    members->hide();
    // These pointers become null when their widgets are destroyed, so a late call of showMembers
    // returns without touching them.
    QPointer<QWidget> membersGuard(members);
    QPointer<QDialog> popupGuard(popup);
    // The panel needs showMembers to be built, and showMembers needs the panel. The shared holder
    // breaks that circle: it is filled after construction, and a call made before then skips the
    // panel.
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
    // placement.bottom counts upwards from the window's lower edge: height 800, bottom 20 and a
    // 400 px pop-up give y = 380.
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

// Reads the layout instead of the child widgets, because replaced buttons remain children until
// their deletion. The cast leaves out the divider.
QList<TeamChatNavButton*> TeamChatButtons::buttons() const {
  QList<TeamChatNavButton*> out;
  for (int i = 0; i < m_column->count(); ++i)
    if (auto* b = qobject_cast<TeamChatNavButton*>(m_column->itemAt(i)->widget())) out << b;
  return out;
}

void TeamChatButtons::render() {
  const auto& owned = m_watcher->watch(teamsIOwnProvider);
  const auto& memberships = m_watcher->watch(myTeamMembershipsProvider);
  // A list without data goes in as nullptr, which keeps it apart from a list that is loaded but
  // empty.
  const auto teams = teamsForChatButtons(owned.hasData() ? owned.valueOrNull() : nullptr,
                                         memberships.hasData() ? memberships.valueOrNull() : nullptr);
  while (QLayoutItem* item = m_column->takeAt(0)) {
    // Deferred, so a rebuild set off from a button's own handler does not destroy that button in
    // mid-call.
    if (QWidget* w = item->widget()) w->deleteLater();
    delete item;
  }
  // Hiding the whole widget also frees its 8 px bottom margin in the rail.
  setVisible(!teams.empty());
  if (teams.empty()) return;
  auto* divider = new QFrame(this);
  divider->setFrameShape(QFrame::HLine);
  m_column->addWidget(divider);
  for (const Team& team : teams) m_column->addWidget(new TeamChatNavButton(*m_ref, team, m_collapsed, this));
}

}  // namespace qv
