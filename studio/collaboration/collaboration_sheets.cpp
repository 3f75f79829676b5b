/*
 * Builds the overlay sheets and dialogs in which an author works on a team: a sheet for the owner,
 * a sheet for a member, and one form that creates a team, edits it or invites to it. TeamSheet
 * makes the card and its scrolling body first, and the two sheets then fill that body's column.
 * Buttons start coroutines through startUserAction; these call TeamActions, asking first where
 * something is removed or left, and hold widgets by QPointer because a widget can go away during
 * an await. Changed data comes back through watched providers, which rebuild the owner's sheet and
 * the project lists on a later turn of the event loop.
 */
#include "studio/collaboration/collaboration_sheets.h"

#include "client/protocol/definitions/project.h"
#include "client/protocol/definitions/team.h"
#include "client/protocol/definitions/team_member.h"
#include "client/protocol/definitions/team_member_role.h"
#include "client/protocol/definitions/team_project.h"
#include "client/protocol/record_codec.h"
#include "platform/async/user_action.h"
#include "platform/state/provider_watcher.h"
#include "studio/collaboration/collaboration_texts.h"
#include "studio/collaboration_panels/shown_text.h"
#include "studio/components/busy_ring.h"
#include "studio/components/dialogs/confirm_delete_dialog.h"
#include "studio/components/snack_bar_host.h"
#include "studio/providers/team_provider.h"
#include "studio/providers/theme_provider.h"
#include "studio/theme/quorvanta_theme.h"
#include "studio/theme/readable_color.h"
#include "studio/theme/theme.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

namespace qv {

using namespace collaboration;

namespace {

// Sizes are given unscaled here and in boldCss; theme.scaled turns them into the pixel size that
// is written, so callers must not scale them beforehand.
QString softCss(const Theme& theme, int size = 12) {
  return QStringLiteral("color: %1; font-size: %2px;").arg(cssColor(theme.softInk)).arg(theme.scaled(size));
}

QString boldCss(const Theme& theme, int size = 14) {
  return QStringLiteral("color: %1; font-size: %2px; font-weight: 700;").arg(cssColor(theme.ink)).arg(theme.scaled(size));
}

QLabel* fieldLabel(const Theme& theme, const QString& text, QWidget* parent) {
  return plainLabel(text, parent,
                    QStringLiteral("color: %1; font-size: %2px; font-weight: 600;").arg(cssColor(theme.ink)).arg(theme.scaled(12)));
}

// The role drop-down of the invite dialog and the member rows: "Admin", then "Member".
QComboBox* roleDropdown(const Theme& theme, TeamMemberRole role, QWidget* parent) {
  // Each entry carries its role as item data, which roleAt reads back. The order of the two
  // addItem calls matters as well: this function and changeRole both select a role by position, 0
  // for admin and 1 for anything else.
  auto* box = new QComboBox(parent);
  box->setObjectName(QStringLiteral("roleDropdown"));
  box->addItem(QStringLiteral("Admin"), int(TeamMemberRole::admin));
  box->addItem(QStringLiteral("Member"), int(TeamMemberRole::member));
  box->setCurrentIndex(role == TeamMemberRole::admin ? 0 : 1);
  box->setStyleSheet(QStringLiteral("QComboBox { background: white; border: 1px solid %1; border-radius: 6px; padding: 2px 8px; }"
                                    "QComboBox:focus { border: 2px solid %2; }")
                         .arg(cssColor(theme.ink, 0.12), cssColor(theme.accent)));
  return box;
}

// The index has to name an existing entry. For -1 the item data is invalid and toInt() gives 0,
// which would be cast to a role like any other number, so callers drop negative indexes first.
TeamMemberRole roleAt(const QComboBox* box, int index) { return TeamMemberRole(box->itemData(index).toInt()); }

QWidget* divider(QWidget* parent) {
  auto* line = new QFrame(parent);
  line->setFixedHeight(1);
  line->setStyleSheet(QStringLiteral("background: rgba(0,0,0,20);"));
  return line;
}

// The text is upper-cased here, so callers pass it in normal case: "Members" is shown as
// "MEMBERS".
QWidget* sheetLabel(const Theme& theme, const QString& icon, const QString& text, QWidget* parent) {
  auto* row = new QWidget(parent);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 6, 0, 2);
  layout->setSpacing(6);
  layout->addWidget(iconLabel(icon, theme.softInk, 14, row, IconStyle::outlined));
  auto* label = plainLabel(text.toUpper(), row,
                           QStringLiteral("color: %1; font-size: %2px; font-weight: 700; letter-spacing: 1px;")
                               .arg(cssColor(theme.softInk))
                               .arg(theme.scaled(11)));
  label->setObjectName(QStringLiteral("sheetLabel"));
  layout->addWidget(label);
  layout->addStretch(1);
  return row;
}

// Takes the first value that is set: pen name, then the invited address, then "Unknown". Only
// presence is tested, so a pen name that is set but empty is returned as it is; memberTile allows
// for that when it picks the initial.
QString memberDisplayName(const TeamMember& member) {
  if (member.profile && member.profile->penName) return *member.profile->penName;
  if (member.inviteEmail) return *member.inviteEmail;
  return QStringLiteral("Unknown");
}

// The arguments are taken by value because the coroutine goes on after the click handler has
// returned. On success the selector is left alone, since it already shows the picked role; only a
// failure has to put `stored` back.
QCoro::Task<void> changeRole(QPointer<QComboBox> box, state::SharedRef ref, Uuid memberId, TeamMemberRole stored,
                             TeamMemberRole picked, QString memberName, QString teamName) {
  try {
    co_await TeamActions::updateMemberRole(ref, memberId, picked, memberName, teamName);
  } catch (...) {
    // The server kept the old role, so the selector shows it again.
    if (box) {
      // Putting the old entry back is not a choice by the user, so the box stays silent while its
      // index changes.
      const QSignalBlocker quiet(box.data());
      box->setCurrentIndex(stored == TeamMemberRole::admin ? 0 : 1);
    }
  }
}

// Removes a member once the question is answered with yes. The member is a copy, so the request
// still has its data if the tile is rebuilt while the question is open. The anchor is needed only
// to show the question and is not used afterwards, so a confirmed removal goes ahead even when the
// tile is gone.
QCoro::Task<void> removeMember(QPointer<QWidget> anchor, state::SharedRef ref, TeamMember member, QString teamName) {
  // Unlike the tile, the question does not fall back to the invited address: a member without a
  // pen name is called "this member".
  const QString name = member.profile && member.profile->penName ? *member.profile->penName : QStringLiteral("this member");
  if (!anchor) co_return;
  const bool yes = co_await ConfirmDeleteDialog::run(themeOf(ref), anchor, QStringLiteral("Remove member"),
                                                     QStringLiteral("Remove \"%1\" from %2?").arg(name, teamName),
                                                     QStringLiteral("Remove"));
  if (!yes) co_return;
  try {
    co_await TeamActions::removeMember(ref, member.id, name, teamName);
  } catch (...) {
    // The row stays until the next reload.
  }
}

// One member: avatar initial, name, invitation state, then the role (a selector when it may change)
// and a remove button where removing is offered.
QWidget* memberTile(const state::SharedRef& ref, const TeamMember& member, const Team& team, bool manage, bool removable,
                    QWidget* parent) {
  // `manage` and `removable` are independent: the first chooses between a role selector and a
  // plain badge, the second adds the remove button. The handlers below copy what they need,
  // because `member` and `team` are references that may no longer be valid when a click arrives.
  const Theme& theme = themeOf(ref);
  auto* tile = new QWidget(parent);
  tile->setObjectName(QStringLiteral("memberTile"));
  auto* row = new QHBoxLayout(tile);
  row->setContentsMargins(0, 4, 0, 4);
  row->setSpacing(10);
  const QString name = memberDisplayName(member);
  // The accent at 12 % over the white sheet, and the initial dark enough to read on it.
  const QColor accent = theme.accent;
  // Mixes each channel with white as 1 - 0.12 * (1 - c): a channel of 0 becomes 0.88, 0.5 becomes
  // 0.94 and 1 stays 1. The result is an opaque colour, so readableOn gets the background that is
  // really seen behind the initial.
  const QColor tint = QColor::fromRgbF(float(1 - 0.12 * (1 - accent.redF())), float(1 - 0.12 * (1 - accent.greenF())),
                                       float(1 - 0.12 * (1 - accent.blueF())));
  // An empty name has no first letter, so the avatar shows "?" instead of staying blank.
  auto* avatar = plainLabel(name.isEmpty() ? QStringLiteral("?") : name.left(1).toUpper(), tile,
                            QStringLiteral("background: %1; color: %2; border-radius: 16px; font-weight: 700;")
                                .arg(cssColor(tint), cssColor(readableOn(accent, tint))));
  avatar->setObjectName(QStringLiteral("memberInitial"));
  avatar->setFixedSize(32, 32);
  avatar->setAlignment(Qt::AlignCenter);
  row->addWidget(avatar);
  auto* text = new QVBoxLayout;
  text->setSpacing(1);
  auto* nameLabel = elidedLabel(name, tile, boldCss(theme, 13));
  nameLabel->setObjectName(QStringLiteral("memberName"));
  text->addWidget(nameLabel);
  auto* state = plainLabel(teamMemberStateLine(member), tile, softCss(theme, 11));
  state->setObjectName(QStringLiteral("memberState"));
  text->addWidget(state);
  row->addLayout(text, 1);
  if (manage) {
    QComboBox* box = roleDropdown(theme, member.role, tile);
    row->addWidget(box);
    const Uuid id = member.id;
    const TeamMemberRole stored = member.role;
    const QString teamName = team.name;
    // `activated` is sent for choices made by the user and not for setCurrentIndex, so the reset
    // in changeRole cannot start another request. The box is also the context object, which ends
    // the connection together with it.
    QObject::connect(box, &QComboBox::activated, box, [box, ref, id, stored, name, teamName](int index) {
      if (index < 0) return;
      const TeamMemberRole picked = roleAt(box, index);
      // The signal also comes when the user picks the entry that is already selected, so an
      // unchanged role is dropped here before any request is made.
      if (picked == stored) return;
      startUserAction(box, QStringLiteral("changing the role"), changeRole(box, ref, id, stored, picked, name, teamName));
    });
  } else {
    row->addWidget(roleBadge(theme, member.role, tile));
  }
  if (removable) {
    auto* remove = new QToolButton(tile);
    remove->setObjectName(QStringLiteral("removeMember"));
    remove->setIcon(materialIcon(QStringLiteral("close"), theme.softInk, 14));
    remove->setToolTip(QStringLiteral("Remove"));
    remove->setAutoRaise(true);
    row->addWidget(remove);
    QObject::connect(remove, &QToolButton::clicked, tile, [tile, ref, member, teamName = team.name] {
      startUserAction(tile, QStringLiteral("removing the member"), removeMember(tile, ref, member, teamName));
    });
  }
  return tile;
}

// Works like removeMember: the anchor is needed for the question only, and the ids and names are
// copies that outlive the tile. `projectName` can be empty, because the tile may have been built
// before the name was known.
QCoro::Task<void> removeProject(QPointer<QWidget> anchor, state::SharedRef ref, Uuid linkId, Uuid teamId, QString projectName,
                                QString teamName) {
  if (!anchor) co_return;
  const bool yes = co_await ConfirmDeleteDialog::run(themeOf(ref), anchor, QStringLiteral("Remove project from team?"),
                                                     QStringLiteral("Team members will no longer have access to this project."),
                                                     QStringLiteral("Remove"));
  if (!yes) co_return;
  try {
    co_await TeamActions::removeProjectFromTeam(ref, linkId, teamId, projectName, teamName);
  } catch (...) {
    // The tile stays until the next reload.
  }
}

// The drop-down of the author's projects not yet linked and the "Share" button.
class AddProjectRow : public QWidget {
 public:
  AddProjectRow(state::SharedRef ref, Uuid teamId, QString teamName, QWidget* parent)
      : QWidget(parent), m_ref(std::move(ref)), m_teamId(teamId), m_teamName(std::move(teamName)) {
    const Theme& theme = themeOf(m_ref);
    setObjectName(QStringLiteral("addProjectRow"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 6, 0, 0);
    m_choice = new QComboBox(this);
    m_choice->setObjectName(QStringLiteral("projectChoice"));
    row->addWidget(m_choice, 1);
    m_share = filledButton(theme, QStringLiteral("Share"), this, {});
    m_share->setObjectName(QStringLiteral("shareProject"));
    row->addWidget(m_share);
    connect(m_share, &QPushButton::clicked, this, [this] { share(); });
  }

  // A new list keeps the chosen project while it is still listed, else takes the first.
  void setProjects(const std::vector<Project>& projects) {
    // The choice has to be read before clear() drops it. With B chosen, a new list A, X, B gives
    // keep = 2 and B stays chosen; a new list A, C has no match, so keep stays 0 and A is taken.
    const QString chosen = m_choice->currentData().toString();
    // Clearing and filling a combo box moves its current index by itself. Blocking its signals
    // hides these passing states, and updateButton is called once at the end instead.
    const QSignalBlocker quiet(m_choice);
    m_choice->clear();
    int keep = 0;
    for (std::size_t i = 0; i < projects.size(); ++i) {
      m_choice->addItem(projects[i].name, projects[i].id.toString());
      if (projects[i].id.toString() == chosen) keep = int(i);
    }
    // An empty list sets the index to -1, which is what updateButton and share() test to know that
    // there is nothing to share.
    m_choice->setCurrentIndex(projects.empty() ? -1 : keep);
    updateButton();
  }

 private:
  // Brings the button in line with m_busy and the current index, and has to be called after either
  // changes. It can be called repeatedly: the ring is made only when there is none and removed
  // only when there is one.
  void updateButton() {
    m_share->setEnabled(!m_busy && m_choice->currentIndex() >= 0);
    m_share->setText(m_busy ? QString() : QStringLiteral("Share"));
    if (m_busy && !m_ring) {
      m_ring = new BusyRing(QColor(Qt::white), 14, 2, m_share);
      // Centres the 14 pixel ring by hand, as the button has no layout for it: on a button 80 wide
      // and 34 high it goes to (33, 10).
      m_ring->move((m_share->width() - 14) / 2, (m_share->height() - 14) / 2);
      m_ring->show();
    } else if (!m_busy && m_ring) {
      // The pointer is cleared at once although the ring is deleted later, so a new share can make
      // a fresh ring without waiting for the old one to go.
      m_ring->deleteLater();
      m_ring = nullptr;
    }
  }

  void share() {
    // m_busy allows one request at a time for this row. It is set before the coroutine starts and
    // cleared only at the end of run().
    if (m_busy || m_choice->currentIndex() < 0) return;
    m_busy = true;
    updateButton();
    // The id and the name are read from the box now and passed as values. setProjects may refill
    // the box while the request runs, and that must not change which project is shared or named.
    startUserAction(this, QStringLiteral("sharing the project"),
                    run(this, m_ref, m_teamId, Uuid::parse(m_choice->currentData().toString()), m_choice->currentText(), m_teamName));
  }

  // A static function with a guarded pointer instead of a member function, so that nothing reaches
  // into the row through `this` if it is destroyed during the request. In that case the result is
  // dropped without a message.
  static QCoro::Task<void> run(QPointer<AddProjectRow> self, state::SharedRef ref, Uuid teamId, Uuid projectId,
                               QString projectName, QString teamName) {
    // Stays empty on success. The exception is turned into text inside the handler, the only place
    // where current_exception() still refers to it, and both outcomes then share the code that
    // shows a message and ends the busy state.
    std::optional<QString> failure;
    try {
      co_await TeamActions::addProjectToTeam(ref, teamId, projectId, projectName, teamName);
    } catch (...) {
      failure = withoutCodeNames(describeException(std::current_exception()));
    }
    if (!self) co_return;
    // The confirmation is a narrow strip of its own; a failure takes the usual width for its longer text.
    if (failure) SnackBarHost::showMessage(self, *failure);
    else SnackBarHost::showMessage(self, QStringLiteral("Project shared with team"), SnackBarHost::kDefaultDuration, {}, 280);
    self->m_busy = false;
    self->updateButton();
  }

  state::SharedRef m_ref;
  Uuid m_teamId;
  QString m_teamName;
  QComboBox* m_choice;
  QPushButton* m_share;
  QWidget* m_ring = nullptr;
  bool m_busy = false;
};

// The projects shared with a team; the owner also removes them and shares more.
class TeamProjectsList : public QWidget {
 public:
  TeamProjectsList(state::SharedRef ref, Team team, bool manage, QWidget* parent)
      : QWidget(parent), m_ref(std::move(ref)), m_team(std::move(team)), m_manage(manage) {
    setObjectName(QStringLiteral("teamProjectsList"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    m_tiles = new QVBoxLayout;
    m_tiles->setSpacing(2);
    column->addLayout(m_tiles);
    // m_add exists only for the owner; without it render() leaves out everything about sharing
    // more projects. It starts hidden and is shown once there is something to offer.
    if (m_manage) {
      m_add = new AddProjectRow(m_ref, m_team.id, m_team.name, this);
      m_add->hide();
      column->addWidget(m_add);
    }
    // One action can change several providers in a row. The first notice sets m_scheduled and
    // queues a render for the next turn of the event loop; further notices before that turn return
    // at once, so three changes cost one rebuild. The watcher has to exist before the first
    // render(), which reads through it.
    m_watcher = new state::ProviderWatcher(*m_ref, this, [this] {
      if (m_scheduled) return;
      m_scheduled = true;
      QTimer::singleShot(0, this, [this] { render(); });
    });
    render();
  }

 private:
  // Rebuilds all tiles from three providers. Only the links decide between the loading, error and
  // list views; the two project lists just supply names and the projects that can still be added.
  // While the links load or have failed, the early returns leave the add row hidden.
  void render() {
    const Theme& theme = themeOf(m_ref);
    // Cleared before the providers are read, so a change that is reported from here on queues
    // another render instead of being lost.
    m_scheduled = false;
    clearLayout(m_tiles);
    // All three are watched ahead of the early returns, so that a project list arriving while the
    // links are still loading is followed too.
    const auto& links = m_watcher->watch(teamProjectsProvider(m_team.id));
    const auto& own = m_watcher->watch(myOwnedProjectsProvider);
    const auto& shared = m_watcher->watch(teamSharedProjectsProvider);
    // Names by project id. The shared list is applied second, so its name wins for a project that
    // is in both lists.
    std::map<Uuid, QString> names;
    if (own.hasData())
      for (const Project& p : *own.value) names[p.id] = p.name;
    if (shared.hasData())
      for (const Project& p : *shared.value) names[p.id] = p.name;
    if (m_add) m_add->hide();
    if (links.isLoading()) {
      m_tiles->addWidget(loadingState(theme, this));
      return;
    }
    if (links.hasError()) {
      m_tiles->addWidget(errorState(theme, QStringLiteral("Error: "), links.error, this));
      return;
    }
    // There is no return here: the loop below has nothing to do, and the owner must still get the
    // add row under the note.
    if (links.value->empty()) {
      auto* none = plainLabel(QStringLiteral("No projects shared yet."), this, softCss(theme, 13));
      none->setObjectName(QStringLiteral("noProjects"));
      m_tiles->addWidget(none);
    }
    std::set<Uuid> linked;
    for (const TeamProject& link : *links.value) {
      linked.insert(link.projectId);
      const auto found = names.find(link.projectId);
      // The link holds only the project's id, so the tile shows an ellipsis until one of the
      // project lists supplies the name; their arrival renders the tiles again.
      const QString name = found != names.end() ? found->second : QStringLiteral("…");
      auto* tile = new QWidget(this);
      tile->setObjectName(QStringLiteral("teamProjectTile"));
      auto* row = new QHBoxLayout(tile);
      row->setContentsMargins(0, 2, 0, 2);
      row->addWidget(iconLabel(QStringLiteral("folder"), theme.softInk, 16, tile, IconStyle::outlined));
      auto* label = elidedLabel(name, tile, QStringLiteral("color: %1;").arg(cssColor(theme.ink)));
      label->setObjectName(QStringLiteral("projectName"));
      row->addWidget(label, 1);
      if (m_manage) {
        auto* remove = new QToolButton(tile);
        remove->setObjectName(QStringLiteral("removeProject"));
        remove->setIcon(materialIcon(QStringLiteral("close"), theme.softInk, 14));
        remove->setToolTip(QStringLiteral("Remove from team"));
        remove->setAutoRaise(true);
        row->addWidget(remove);
        const state::SharedRef ref = m_ref;
        // An unknown name is passed on as an empty string, so the ellipsis, which is only for
        // display, does not reach the action as if it were the project's name.
        connect(remove, &QToolButton::clicked, tile,
                [tile, ref, linkId = link.id, teamId = m_team.id, name = found != names.end() ? name : QString(),
                 teamName = m_team.name] {
                  startUserAction(tile, QStringLiteral("removing the project"), removeProject(tile, ref, linkId, teamId, name, teamName));
                });
      }
      m_tiles->addWidget(tile);
    }
    // Offers the author's own projects that have no link to this team: with A, B and C owned and B
    // linked, the choice is A and C. It needs the author's list to have data; when every project
    // is linked already, the row stays hidden.
    if (m_add && own.hasData()) {
      std::vector<Project> addable;
      for (const Project& p : *own.value)
        if (!linked.contains(p.id)) addable.push_back(p);
      if (!addable.empty()) {
        m_add->setProjects(addable);
        m_add->show();
      }
    }
  }

  state::SharedRef m_ref;
  Team m_team;
  bool m_manage;
  QVBoxLayout* m_tiles;
  AddProjectRow* m_add = nullptr;
  state::ProviderWatcher* m_watcher;
  bool m_scheduled = false;
};

// Ends the author's tie to the team in one of two ways: the owner deletes it, a member leaves it.
// The sheet is checked again after each await because it can be closed in the meantime; if it is
// gone when the question is answered, nothing is sent.
QCoro::Task<void> endTeam(QPointer<TeamSheet> sheet, state::SharedRef ref, Team team, bool owner) {
  if (!sheet) co_return;
  const QString quoted = QStringLiteral("\"%1\"").arg(team.name);
  // The question is made first and awaited on its own: an await in each branch of one conditional is a
  // shape the compiler has destroyed results twice in.
  QCoro::Task<bool> asking =
      owner ? ConfirmDeleteDialog::run(themeOf(ref), sheet, QStringLiteral("Delete Team"),
                                       QStringLiteral("Permanently delete %1? All members will lose access to shared projects.").arg(quoted),
                                       QStringLiteral("Delete"))
            : ConfirmDeleteDialog::run(themeOf(ref), sheet, QStringLiteral("Leave Team"),
                                       QStringLiteral("Leave %1? You will lose access to shared projects.").arg(quoted),
                                       QStringLiteral("Leave"));
  const bool yes = co_await std::move(asking);
  if (!yes || !sheet) co_return;
  try {
    if (owner) {
      co_await TeamActions::deleteTeam(ref, team.id, team.name);
    } else {
      co_await TeamActions::leaveTeam(ref, team.id, team.name);
    }
  } catch (...) {
    // The sheet stays open; the server kept the team.
    co_return;
  }
  // Reached only when the request succeeded, as the handler above returns. The sheet would
  // otherwise go on showing a team the author no longer has.
  if (sheet) sheet->closeWithoutResult();
}

// `extra` is an optional widget placed between the name and the close button, and adding it to the
// layout makes it a child of the row. The member's sheet passes null, the owner's sheet its edit
// button.
QWidget* sheetTitleRow(const Theme& theme, TeamSheet* sheet, const Team& team, QWidget* extra) {
  auto* row = new QWidget(sheet->body());
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* text = new QVBoxLayout;
  auto* name = elidedLabel(team.name, row, boldCss(theme, 18));
  name->setObjectName(QStringLiteral("sheetTeamName"));
  text->addWidget(name);
  layout->addLayout(text, 1);
  if (extra) layout->addWidget(extra);
  auto* close = new QToolButton(row);
  close->setObjectName(QStringLiteral("closeSheet"));
  close->setIcon(materialIcon(QStringLiteral("close"), theme.ink, 18));
  close->setToolTip(QStringLiteral("Close"));
  close->setAutoRaise(true);
  layout->addWidget(close);
  QObject::connect(close, &QToolButton::clicked, sheet, [sheet] { sheet->closeWithoutResult(); });
  return row;
}

}  // namespace

// --- sheets of a team ---

TeamViewSheet::TeamViewSheet(state::SharedRef ref, const Team& team, QWidget* parent) : TeamSheet(0.65, 0.35, 0.90, parent) {
    // Shows the team as it was when the sheet was opened: name, owner, description and members are
    // built once here and not followed. Only the project list inside it renews itself, through its
    // own watcher.
    const Theme& theme = themeOf(ref);
    setObjectName(QStringLiteral("teamViewSheet"));
    // The cast relies on the TeamSheet constructor, which has already run and given the body a
    // QVBoxLayout.
    auto* column = static_cast<QVBoxLayout*>(m_body->layout());
    auto* title = sheetTitleRow(theme, this, team, nullptr);
    column->addWidget(title);
    const QString owner = team.owner && team.owner->penName ? *team.owner->penName : QStringLiteral("Unknown");
    auto* ownedBy = plainLabel(QStringLiteral("Owned by ") + shownLine(owner), m_body, softCss(theme, 12));
    ownedBy->setObjectName(QStringLiteral("ownedBy"));
    column->addWidget(ownedBy);
    if (team.description && !team.description->isEmpty()) {
      auto* description = plainLabel(shownText(*team.description), m_body, softCss(theme, 13));
      description->setWordWrap(true);
      column->addWidget(description);
    }
    column->addWidget(divider(m_body));
    column->addWidget(sheetLabel(theme, QStringLiteral("group"), QStringLiteral("Members"), m_body));
    // The member list is optional; when it is absent only the heading is shown. Both flags are
    // false, so each member gets a role badge and no remove button.
    if (team.members)
      for (const TeamMember& m : *team.members) column->addWidget(memberTile(ref, m, team, false, false, m_body));
    column->addWidget(sheetLabel(theme, QStringLiteral("folder_shared"), QStringLiteral("Shared Projects"), m_body));
    column->addWidget(new TeamProjectsList(ref, team, false, m_body));
    column->addWidget(divider(m_body));
    auto* leave = outlinedButton(theme, QStringLiteral("Leave Team"), QStringLiteral("logout"), m_body, {});
    leave->setObjectName(QStringLiteral("leaveTeam"));
    column->addWidget(leave, 0, Qt::AlignLeft);
    column->addStretch(1);
    // `team` is copied into the handler because the constructor's reference need not be valid when
    // the button is clicked.
    connect(leave, &QPushButton::clicked, this, [this, ref, team] {
      startUserAction(this, QStringLiteral("leaving the team"), endTeam(this, ref, team, false));
    });
}

TeamManageSheet::TeamManageSheet(state::SharedRef ref, const Team& team, QWidget* parent)
    : TeamSheet(0.75, 0.40, 0.95, parent), m_ref(std::move(ref)), m_team(std::make_unique<Team>(team)) {
    // The sheet keeps its own copy of the team in m_team, which follow() replaces when the watched
    // list of owned teams brings new values. Everything on the sheet is built in render(), so the
    // first display and later ones take the same path.
    setObjectName(QStringLiteral("teamManageSheet"));
    m_watcher = new state::ProviderWatcher(*m_ref, this, [this] { follow(); });
    m_watcher->watch(teamsIOwnProvider);
    render();
}

// Defined here, where Team is a complete type: the unique_ptr in m_team needs that to delete its
// object.
TeamManageSheet::~TeamManageSheet() = default;

const Team& TeamManageSheet::team() const { return *m_team; }

  // A reloaded list that holds this team with other values replaces the team shown.
void TeamManageSheet::follow() {
    const auto& owned = m_ref->read(teamsIOwnProvider);
    // While the list has no data the last known team stays on the sheet. The same happens when the
    // list no longer holds this team: the loop finds no match and nothing changes.
    if (!owned.hasData()) return;
    for (const Team& t : *owned.value) {
      if (t.id != m_team->id) continue;
      // Comparing the encoded forms covers the fields toJson writes without naming them here. An
      // equal team must not cause a rebuild, which would throw away the widgets the author is
      // using, such as an open role selector.
      if (toJson(t) == toJson(*m_team)) return;
      // A copy is needed because the list that `t` belongs to may be replaced before the timer
      // fires. The change waits for the event loop, so the widgets are not torn down in the middle
      // of the provider's notification, and `this` as context cancels it if the sheet is destroyed
      // first.
      Team next = t;
      QTimer::singleShot(0, this, [this, next] {
        *m_team = next;
        render();
      });
      return;
    }
}

void TeamManageSheet::render() {
  // Empties the column and builds the whole sheet again from m_team, including a new project list,
  // which starts with its own first render. State kept only in these widgets does not survive, so
  // anything lasting belongs in m_team or the providers.
  const Theme& theme = themeOf(m_ref);
    auto* column = static_cast<QVBoxLayout*>(m_body->layout());
    clearLayout(column);
    auto* edit = new QToolButton(m_body);
    edit->setObjectName(QStringLiteral("editTeam"));
    edit->setIcon(materialIcon(QStringLiteral("edit"), theme.ink, 18));
    edit->setToolTip(QStringLiteral("Edit team"));
    edit->setAutoRaise(true);
    const state::SharedRef ref = m_ref;
    // m_team is read at the click, so the form opens with the values of the latest reload.
    // TeamFormDialog copies the id, name and description in its constructor and keeps no pointer
    // to the team, so a later change of m_team does not touch an open form.
    connect(edit, &QToolButton::clicked, this, [this, ref] {
      auto* dialog = new TeamFormDialog(ref, TeamFormDialog::Kind::edit, m_team.get());
      startUserAction(this, QStringLiteral("editing the team"), showOverlayDialog(this, dialog));
    });
    column->addWidget(sheetTitleRow(theme, this, *m_team, edit));
    if (m_team->description && !m_team->description->isEmpty()) {
      auto* description = plainLabel(shownText(*m_team->description), m_body, softCss(theme, 13));
      description->setObjectName(QStringLiteral("sheetDescription"));
      description->setWordWrap(true);
      column->addWidget(description);
    }
    column->addWidget(divider(m_body));
    column->addWidget(sheetLabel(theme, QStringLiteral("group"), QStringLiteral("Members"), m_body));
    // An absent member list is treated like an empty one, and both lead to the note below.
    const std::vector<TeamMember> members = m_team->members.value_or(std::vector<TeamMember>{});
    if (members.empty()) {
      auto* none = plainLabel(QStringLiteral("No members yet. Invite someone below."), m_body, softCss(theme, 13));
      none->setObjectName(QStringLiteral("noMembers"));
      column->addWidget(none);
    }
    for (const TeamMember& m : members) {
      const bool removable = m.acceptedAt || !(m.profileId && *m.profileId == m_team->ownerId);
      column->addWidget(memberTile(m_ref, m, *m_team, true, removable, m_body));
    }
    column->addWidget(sheetLabel(theme, QStringLiteral("person_add"), QStringLiteral("Invite Member"), m_body));
    auto* invite = outlinedButton(theme, QStringLiteral("Invite Member"), QStringLiteral("person_add"), m_body, {});
    invite->setObjectName(QStringLiteral("inviteMember"));
    column->addWidget(invite, 0, Qt::AlignLeft);
    connect(invite, &QPushButton::clicked, this, [this, ref] {
      auto* dialog = new TeamFormDialog(ref, TeamFormDialog::Kind::invite, m_team.get());
      startUserAction(this, QStringLiteral("inviting a member"), showOverlayDialog(this, dialog));
    });
    column->addWidget(sheetLabel(theme, QStringLiteral("folder_shared"), QStringLiteral("Shared Projects"), m_body));
    // The list gets a copy of the team and uses its id and name. It is made anew with each render,
    // so after a renaming its questions and messages carry the new name.
    column->addWidget(new TeamProjectsList(m_ref, *m_team, true, m_body));
    column->addWidget(divider(m_body));
    auto* remove = outlinedButton(theme, QStringLiteral("Delete Team"), QStringLiteral("delete"), m_body, QColor::fromRgba(0xFF8A4A4Au));
    remove->setObjectName(QStringLiteral("deleteTeam"));
    column->addWidget(remove, 0, Qt::AlignLeft);
    column->addStretch(1);
    // endTeam takes the team by value, so dereferencing m_team at the click hands over a copy that
    // stays unchanged if follow() replaces the team while the question is open.
    connect(remove, &QPushButton::clicked, this, [this, ref] {
      startUserAction(this, QStringLiteral("deleting the team"), endTeam(this, ref, *m_team, true));
    });
}

// --- dialogs ---

TeamFormDialog::TeamFormDialog(state::SharedRef ref, Kind kind, const Team* team, QWidget* parent)
    : QuorvantaDialog(*ref, kind == Kind::create ? QStringLiteral("Create Team")
                      : kind == Kind::edit ? QStringLiteral("Edit Team")
                                           : QStringLiteral("Invite Member"),
                      new QWidget, std::vector<QWidget*>{}, 450, parent),
      m_ref(std::move(ref)),
      m_kind(kind) {
  // One class serves three forms. An invitation has m_identifier and m_role, the other two kinds
  // have m_name and m_description; the fields of the other group stay null, and setBusy(),
  // submit() and the focus timer test for that.
  const Theme& theme = themeOf(m_ref);
  setObjectName(kind == Kind::create ? QStringLiteral("createTeamDialog")
                : kind == Kind::edit ? QStringLiteral("editTeamDialog")
                                     : QStringLiteral("inviteMemberDialog"));
  // Only creating a team comes without one. send() reads the id and name just for the other two
  // kinds, so they can stay unset here.
  if (team) {
    m_teamId = team->id.toString();
    m_teamName = team->name;
  }
  auto* column = new QVBoxLayout(content());
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);
  // Made before the fields because both branches place it directly under their required field. It
  // stays hidden until submit() finds that field blank.
  m_error = plainLabel(QString(), content(), QStringLiteral("color: #C62828; font-size: %1px;").arg(theme.scaled(12)));
  m_error->setObjectName(QStringLiteral("fieldError"));
  m_error->hide();
  const QColor iconColor = theme.softInk;
  if (kind == Kind::invite) {
    m_identifier = new QLineEdit(content());
    m_identifier->setObjectName(QStringLiteral("identifierField"));
    inputDecoration(*m_ref, m_identifier, QStringLiteral("Email or pen name"), QStringLiteral("Their email address or exact pen name"),
                    materialIcon(QStringLiteral("person_add"), iconColor, 18));
    column->addWidget(fieldLabel(theme, QStringLiteral("Email or pen name"), content()));
    column->addWidget(m_identifier);
    column->addWidget(m_error);
    auto* note = plainLabel(QStringLiteral("Not on Quorvanta yet? Invite them by email and they'll join this team automatically "
                                           "when they sign up."),
                            content(), softCss(theme, 12));
    note->setWordWrap(true);
    column->addWidget(note);
    auto* roleRow = new QHBoxLayout;
    roleRow->addWidget(iconLabel(QStringLiteral("badge"), iconColor, 18, content(), IconStyle::outlined));
    roleRow->addWidget(plainLabel(QStringLiteral("Role"), content()));
    // An invitation starts out with the role of member, so giving admin rights takes a deliberate
    // choice.
    m_role = roleDropdown(theme, TeamMemberRole::member, content());
    m_role->setAccessibleName(QStringLiteral("Role"));
    roleRow->addWidget(m_role, 1);
    column->addLayout(roleRow);
    connect(m_identifier, &QLineEdit::returnPressed, this, [this] { submit(); });
  } else {
    const bool create = kind == Kind::create;
    m_name = new QLineEdit(content());
    m_name->setObjectName(QStringLiteral("nameField"));
    inputDecoration(*m_ref, m_name, QStringLiteral("Team Name"), create ? QStringLiteral("e.g. The Fantasy Writers Guild") : QString(),
                    materialIcon(QStringLiteral("groups"), iconColor, 18));
    column->addWidget(fieldLabel(theme, QStringLiteral("Team Name"), content()));
    column->addWidget(m_name);
    column->addWidget(m_error);
    m_description = new QLineEdit(content());
    m_description->setObjectName(QStringLiteral("descriptionField"));
    inputDecoration(*m_ref, m_description, QStringLiteral("Description (optional)"), create ? QStringLiteral("What is this team for?") : QString(),
                    materialIcon(QStringLiteral("notes"), iconColor, 18));
    column->addWidget(fieldLabel(theme, QStringLiteral("Description (optional)"), content()));
    column->addWidget(m_description);
    // Editing starts from the stored values; an absent description gives an empty field, which
    // submit() turns back into an absent one.
    if (team && !create) {
      m_name->setText(team->name);
      m_description->setText(team->description.value_or(QString()));
    }
    connect(m_name, &QLineEdit::returnPressed, this, [this] { submit(); });
    connect(m_description, &QLineEdit::returnPressed, this, [this] { submit(); });
  }
  // The action row: "Cancel", then the dialog's own button.
  m_cancel = actionButton(QStringLiteral("Cancel"), [this] { closeWithoutResult(); }, false);
  m_cancel->setObjectName(QStringLiteral("cancelButton"));
  m_primary = actionButton(kind == Kind::create ? QStringLiteral("Create Team")
                           : kind == Kind::edit ? QStringLiteral("Save Changes")
                                                : QStringLiteral("Send Invite"),
                           [this] { submit(); });
  m_primary->setObjectName(QStringLiteral("primaryButton"));
  QWidget* actions = nullptr;
  // The base dialog was given no buttons, so its action row is found by shape: a direct child of
  // the card, other than the content, whose horizontal layout holds exactly one item. If several
  // match, the last is used; if none does, the buttons are added to no row. A change to the base
  // dialog's card has to keep this shape recognisable.
  for (QWidget* w : card()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (w != content() && w->layout() && qobject_cast<QHBoxLayout*>(w->layout()) && w->layout()->count() == 1) actions = w;
  if (actions) {
    actions->layout()->addWidget(m_cancel);
    actions->layout()->addWidget(m_primary);
  }
  // The dialog is not on screen yet while its constructor runs, so setting the focus waits for the
  // event loop. Just one of the two fields exists, depending on the kind.
  QTimer::singleShot(0, this, [this] {
    if (m_name) m_name->setFocus();
    if (m_identifier) m_identifier->setFocus();
  });
}

// Locks the form while a request runs and opens it again after a failure. m_ring records whether
// the button currently shows the ring, so calling this twice with the same value neither adds a
// second ring nor sets the text again.
void TeamFormDialog::setBusy(bool busy) {
  m_busy = busy;
  // The list is spelled out as QWidget* because the four members have different widget types;
  // those that this kind of form lacks are null and skipped.
  for (QWidget* field : std::initializer_list<QWidget*>{m_name, m_description, m_identifier, m_role})
    if (field) field->setEnabled(!busy);
  m_cancel->setEnabled(!busy);
  m_primary->setEnabled(!busy);
  if (busy && !m_ring) {
    // The size is fixed before the text is removed, because a button without text asks for less
    // room and would shrink around the ring.
    m_primary->setMinimumSize(m_primary->sizeHint());
    m_primary->setText(QString());
    auto* ring = new BusyRing(QColor(Qt::white), 18, 2, m_primary);
    // Centres the 18 pixel ring in the button: at a width of 140 and a height of 36 it is placed
    // at (61, 9).
    ring->move((m_primary->width() - 18) / 2, (m_primary->height() - 18) / 2);
    ring->show();
    m_ring = ring;
  } else if (!busy && m_ring) {
    m_ring->deleteLater();
    m_ring = nullptr;
    // These captions repeat the ones given to the button in the constructor and have to be changed
    // together with them.
    m_primary->setText(m_kind == Kind::create ? QStringLiteral("Create Team")
                       : m_kind == Kind::edit ? QStringLiteral("Save Changes")
                                              : QStringLiteral("Send Invite"));
  }
}

// Reached by the main button and by Return in a text field. Return does not go through the
// disabled button, so m_busy is tested here as well to keep a second request from starting.
void TeamFormDialog::submit() {
  if (m_busy) return;
  const QString first = m_kind == Kind::invite ? m_identifier->text() : m_name->text();
  // Only the first field is required, and blanks alone do not count: "   " shows the error and
  // sends nothing.
  if (first.trimmed().isEmpty()) {
    m_error->setText(m_kind == Kind::invite ? QStringLiteral("Enter an email or pen name") : QStringLiteral("Please enter a name"));
    m_error->show();
    return;
  }
  m_error->hide();
  std::optional<QString> second;
  // A blank description is sent as absent, not as an empty text; any other is sent just as it was
  // typed.
  if (m_description && !m_description->text().trimmed().isEmpty()) second = m_description->text();
  // Without a role box the value is 0 and has no meaning; send() uses it only for invitations,
  // where the box exists.
  const int role = m_role ? m_role->currentData().toInt() : 0;
  setBusy(true);
  // An identifier loses the spaces around it, since it has to match exactly: " Ann " is sent as
  // "Ann". A team name is passed on as typed.
  startUserAction(this, QStringLiteral("saving the team"),
                  send(this, m_ref, m_kind, m_teamId, m_teamName, m_kind == Kind::invite ? first.trimmed() : first, second, role));
}

// Static and guarded like AddProjectRow::run, with all input passed as values. Success closes the
// dialog; a failure shows its text and unlocks the form with everything the author typed still in
// it, ready for another try.
QCoro::Task<void> TeamFormDialog::send(QPointer<TeamFormDialog> self, state::SharedRef ref, Kind kind, QString teamId,
                                       QString teamName, QString first, std::optional<QString> second, int role) {
  try {
    if (kind == Kind::create) {
      co_await TeamActions::createTeam(ref, first, second);
    } else if (kind == Kind::edit) {
      co_await TeamActions::updateTeam(ref, Uuid::parse(teamId), first, second);
    } else {
      co_await TeamActions::inviteMember(ref, Uuid::parse(teamId), first, TeamMemberRole(role), teamName);
    }
  } catch (...) {
    QString text = withoutCodeNames(describeException(std::current_exception()));
    // Only invitation errors also lose their exception prefix; for the other two kinds the text
    // keeps it.
    if (kind == Kind::invite) text = withoutExceptionPrefix(text);
    // The dialog can be closed while the request runs and may still exist for a moment after that,
    // so both its existence and isFinished() are tested before it is touched. The success path
    // below does the same.
    if (!self || self->isFinished()) co_return;
    SnackBarHost::showMessage(self, text);
    self->setBusy(false);
    co_return;
  }
  if (self && !self->isFinished()) self->closeWithoutResult();
}

// --- sheets ---

TeamSheet::TeamSheet(double initial, double smallest, double largest, QWidget* parent)
    : OverlayDialog(parent), m_share(initial), m_smallest(smallest), m_largest(largest) {
  // Builds the empty sheet: a white card with a drag handle above a scroll area. m_body and its
  // column have to exist when this returns, because derived constructors fill them straight away.
  // The card gets its position only in place(), once the window's size is known.
  m_card = new QWidget(this);
  m_card->setObjectName(QStringLiteral("sheetCard"));
  m_card->setAttribute(Qt::WA_StyledBackground, true);
  m_card->setStyleSheet(QStringLiteral("#sheetCard { background: white; border-top-left-radius: 20px; border-top-right-radius: 20px; }"));
  auto* column = new QVBoxLayout(m_card);
  column->setContentsMargins(0, 8, 0, 0);
  column->setSpacing(4);
  m_handle = new QWidget(m_card);
  m_handle->setObjectName(QStringLiteral("dragHandle"));
  m_handle->setFixedHeight(20);
  m_handle->setCursor(Qt::SizeVerCursor);
  auto* handleRow = new QHBoxLayout(m_handle);
  auto* bar = new QFrame(m_handle);
  bar->setFixedSize(40, 4);
  bar->setStyleSheet(QStringLiteral("background: rgba(0,0,0,40); border-radius: 2px;"));
  handleRow->addWidget(bar, 0, Qt::AlignCenter);
  // The handle is a plain widget without mouse handling of its own, so its events are taken in
  // this class's eventFilter.
  m_handle->installEventFilter(this);
  column->addWidget(m_handle);
  m_scroll = new QScrollArea(m_card);
  m_scroll->setFrameShape(QFrame::NoFrame);
  // Lets the body follow the width of the card, so that long texts wrap or elide; with the
  // horizontal bar switched off there would be no way to scroll to anything wider.
  m_scroll->setWidgetResizable(true);
  m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
  m_body = new QWidget;
  m_body->setObjectName(QStringLiteral("sheetBody"));
  auto* body = new QVBoxLayout(m_body);
  body->setContentsMargins(24, 4, 24, 24);
  body->setSpacing(8);
  m_scroll->setWidget(m_body);
  column->addWidget(m_scroll, 1);
}

// The share is the part of the window's height that the card takes, held between the limits given
// to the constructor: on the member's sheet, with 0.35 to 0.90, a request for 0.95 ends at 0.90.
void TeamSheet::setHeightShare(double share) {
  m_share = std::clamp(share, m_smallest, m_largest);
  place();
}

// The overlay itself covers the whole window and only the card inside it is partial. The share is
// kept when the window changes size, so the card grows and shrinks in proportion.
void TeamSheet::fitTo(const QSize& window) {
  resize(window);
  place();
}

// Puts the card at the bottom edge, centred and at most 720 wide. In a window of 1000 by 800 with
// a share of 0.75 the card is 720 by 600 and starts at (140, 200); in a window 600 wide it fills
// the full width.
void TeamSheet::place() {
  const int h = int(height() * m_share);
  const int w = std::min(width(), 720);
  m_card->setGeometry((width() - w) / 2, height() - h, w, h);
}

void TeamSheet::mousePressEvent(QMouseEvent* event) {
  // A press above the sheet is a press on the scrim.
  if (!m_card->geometry().contains(event->position().toPoint()) && isDismissible()) {
    // This also covers the strips to the left and right of the card in windows wider than 720. A
    // press on the card, or on a sheet that is not dismissible, goes to the base class instead.
    closeWithoutResult();
    return;
  }
  OverlayDialog::mousePressEvent(event);
}

// Turns a drag on the handle into a new height share. A press stores the pointer's position and
// the current share, moves are measured against these, and the release sets m_dragFrom to -1,
// which means that no drag is going on. The height is tested first because the share is found by
// dividing by it.
bool TeamSheet::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_handle && height() > 0) {
    if (event->type() == QEvent::MouseButtonPress) {
      m_dragFrom = int(static_cast<QMouseEvent*>(event)->globalPosition().y());
      m_shareFrom = m_share;
      return true;
    }
    if (event->type() == QEvent::MouseMove && m_dragFrom >= 0) {
      // Global positions are used because the handle moves along with the card, which would
      // distort local ones. Up is negative: at a height of 800 and a starting share of 0.65,
      // moving up by 80 gives 0.65 + 0.1 = 0.75. Measuring from the start also keeps card and
      // pointer together when the drag passes a limit and comes back.
      const int moved = int(static_cast<QMouseEvent*>(event)->globalPosition().y()) - m_dragFrom;
      setHeightShare(m_shareFrom - double(moved) / height());
      return true;
    }
    if (event->type() == QEvent::MouseButtonRelease) {
      m_dragFrom = -1;
      return true;
    }
  }
  return OverlayDialog::eventFilter(watched, event);
}

// Passes no team, which TeamFormDialog accepts for the create kind; the other two kinds are opened
// from the owner's sheet with its current team.
void showCreateTeamDialog(QWidget* anchor, const state::SharedRef& ref) {
  auto* dialog = new TeamFormDialog(ref, TeamFormDialog::Kind::create, nullptr);
  startUserAction(anchor, QStringLiteral("creating a team"), showOverlayDialog(anchor, dialog));
}

// Here and in showTeamViewSheet the reference to the team has to last only for the call, as both
// sheets copy what they need while they are constructed.
void showTeamManageSheet(QWidget* anchor, const state::SharedRef& ref, const Team& team) {
  startUserAction(anchor, QStringLiteral("opening the team"), showOverlayDialog(anchor, new TeamManageSheet(ref, team)));
}

void showTeamViewSheet(QWidget* anchor, const state::SharedRef& ref, const Team& team) {
  startUserAction(anchor, QStringLiteral("opening the team"), showOverlayDialog(anchor, new TeamViewSheet(ref, team)));
}

}  // namespace qv
