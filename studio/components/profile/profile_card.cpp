/*
 * Draws the author's card and runs the menu behind it: a left click opens the menu, and the chosen
 * entry opens the profile dialog, opens the impersonation dialog or logs out. render() redraws the
 * card from the current author, the own presence status and the collapsed flag. The saving and
 * logging-out coroutines hold the Ref by shared pointer and not the card, so they can finish
 * without it.
 */
#include "studio/components/profile/profile_card.h"

#include "client/protocol/client.h"
#include "platform/async/user_action.h"
#include "platform/state/provider_watcher.h"
#include "studio/collaboration/team_chat_format.h"
#include "studio/components/dialogs/overlay_dialog.h"
#include "studio/components/impersonation/impersonation.h"
#include "studio/components/navigation/navigation_items.h"
#include "studio/components/profile/edit_profile_dialog.h"
#include "studio/components/title_bar/frame_sources.h"
#include "studio/providers/app_info_providers.h"
#include "studio/providers/collaboration_session.h"
#include "studio/providers/server_client_provider.h"
#include "studio/providers/presence_provider.h"
#include "studio/theme/quorvanta_colors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace qv {

namespace {

QCoro::Task<void> storeProfile(std::shared_ptr<state::Ref> ref, Uuid authorId, QString penName,
                               std::optional<QString> avatarUrl, QString bio, QString websiteUrl, bool isPublic) {
  Client& client = *ref->read(serverClientProvider);
  // Both optionals always hold a value, so a field the author cleared is sent as an empty string
  // and not as an absent one.
  const std::optional<QString> bioText = bio;
  const std::optional<QString> website = websiteUrl;
  co_await client.author.updateProfile(authorId, penName, avatarUrl, bioText, website, isPublic);
  // Reached only when the update did not throw; the profile is then loaded again so the studio
  // shows what was saved.
  ref->read(frameActionsProvider).reloadProfile(*ref);
}

QCoro::Task<void> runLogOut(std::shared_ptr<state::Ref> ref) {
  // The function is copied into the coroutine's frame, so it lives until its task has finished,
  // whatever happens to the provider's value meanwhile.
  auto logOut = ref->read(frameActionsProvider).logOut;
  QCoro::Task<void> call = logOut(*ref);
  co_await std::move(call);
}

}  // namespace

ProfileCard::ProfileCard(state::Ref& ref, QWidget* parent) : QWidget(parent), m_ref(ref.shared_from_this()) {
  setObjectName(QStringLiteral("profileCard"));
  setCursor(Qt::PointingHandCursor);
  auto* row = new QHBoxLayout(this);
  m_avatar = new QLabel(this);
  m_avatar->setFixedSize(40, 40);
  m_avatar->setAlignment(Qt::AlignCenter);
  row->addWidget(m_avatar);
  auto* texts = new QVBoxLayout();
  m_name = new QLabel(this);
  m_name->setTextFormat(Qt::PlainText);
  m_role = new QLabel(QStringLiteral("Author"), this);
  texts->addWidget(m_name);
  texts->addWidget(m_role);
  row->addLayout(texts, 1);
  m_watcher = new state::ProviderWatcher(ref, this, [this] { render(); });
  render();
}

void ProfileCard::setCollapsed(bool collapsed) {
  m_collapsed = collapsed;
  render();
}

QString ProfileCard::nameText() const { return m_name->text(); }

void ProfileCard::render() {
  const std::optional<AuthorProfile> profile = appContextAuthor(*m_ref);
  const QString name = profileCardName(profile ? profile->penName : std::nullopt, profile.has_value());
  m_name->setText(name);
  m_name->setVisible(!m_collapsed);
  m_role->setVisible(!m_collapsed);
  // Collapsed, the card hides both labels, and the tooltip takes over the name.
  setToolTip(m_collapsed ? name : QString());
  const QString status = m_watcher->select(presenceProvider, [](const PresenceState& s) { return s.ownStatus; });
  const QColor dot = presenceDotColor(status, QuorvantaColors::softInk);
  m_avatar->setText(QStringLiteral("●"));
  m_avatar->setStyleSheet(QStringLiteral("color:%1;").arg(dot.name()));
}

void ProfileCard::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) _openMenu();
}

QMenu* ProfileCard::_buildMenu() {
  const auto& admin = m_ref->read(isAdminProvider);
  auto* menu = new QMenu(this);
  // Until the admin flag has loaded, and also when it is false, the menu is built as for a
  // non-admin.
  for (const ProfileMenuEntry& entry : profileMenuEntries(admin.hasData() && *admin.value)) {
    QAction* action = menu->addAction(entry.label);
    action->setData(int(entry.action));
  }
  return menu;
}

void ProfileCard::_openMenu() {
  if (!isVisible()) return;
  m_menuOpen = true;
  QPointer<ProfileCard> self(this);
  QMenu* menu = _buildMenu();
  menu->adjustSize();
  QWidget* top = window();
  // profileMenuTop() is given the card's top, the menu's height and the window's height, so the
  // position is worked out in window coordinates and turned into global ones only for exec().
  const QPoint cardTop = mapTo(top, QPoint(0, 0));
  const int y = profileMenuTop(cardTop.y(), menu->sizeHint().height(), top->height());
  QAction* chosen = menu->exec(top->mapToGlobal(QPoint(cardTop.x(), y)));
  const std::optional<int> choice = chosen ? std::optional<int>(chosen->data().toInt()) : std::nullopt;
  menu->deleteLater();
  if (!self) return;
  if (!choice) {
    m_menuOpen = false;
    return;
  }
  switch (ProfileMenuAction(*choice)) {
    case ProfileMenuAction::editProfile: _showEditProfileDialog(); break;
    case ProfileMenuAction::impersonateAuthor:
      emit impersonateRequested();
      startBackground(QStringLiteral("showing the impersonation dialog"),
                      showOverlayDialog(this, new ImpersonateAuthorDialog(*m_ref)));
      break;
    case ProfileMenuAction::logOut:
      startUserAction(this, QStringLiteral("logging out"), runLogOut(m_ref));
      break;
  }
  // The entries above only start their dialog or task, so the flag is cleared without waiting for
  // them to end.
  m_menuOpen = false;
}

void ProfileCard::_showEditProfileDialog() {
  const std::optional<AuthorProfile> profile = appContextAuthor(*m_ref);
  if (!profile) return;
  std::shared_ptr<state::Ref> ref = m_ref;
  const Uuid authorId = profile->id;
  // Captures the Ref and the author's id by value, because the dialog calls this after this method
  // has returned. The id stays that of the author whose profile was opened.
  ProfileSaveCallback save = [ref, authorId](QString pen, std::optional<QString> avatar, QString bio, QString web,
                                             bool isPublic) {
    return storeProfile(ref, authorId, pen, avatar, bio, web, isPublic);
  };
  showEditProfileDialog(this, *m_ref, *profile, std::move(save));
}

}  // namespace qv
