/*
 * Draws a toolbar button that, when clicked, marks the studio's loaded providers as stale and
 * turns its icon until the profile and the project list have answered. A click goes through
 * _refresh(), which sets the busy flag, starts the spin and launches the static coroutine _run().
 * When that work ends, with or without an error, it calls finishTurn(), which lets the icon come
 * to rest before the flag is cleared. Painting depends on m_turn and m_busy, so the animations
 * only write m_turn and ask for a repaint.
 */
#include "studio/frame/title_bar/refresh_button.h"

#include "platform/async/user_action.h"
#include "studio/frame/title_bar/frame_sources.h"
#include "studio/providers/author_activity_log_provider.h"
#include "studio/providers/author_profile_provider.h"
#include "studio/providers/collaboration_hub_provider.h"
#include "studio/providers/collaborator_provider.h"
#include "studio/providers/discussion_provider.h"
#include "studio/providers/notification_provider.h"
#include "studio/providers/project_loaders.h"
#include "studio/providers/project_tree_lists.h"
#include "studio/providers/quest_provider.h"
#include "studio/providers/task_providers.h"
#include "studio/providers/team_provider.h"
#include "studio/providers/theme_provider.h"
#include "studio/theme/material_icons.h"
#include "studio/theme/theme.h"

#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
namespace qv {

RefreshButton::RefreshButton(state::Ref& ref, QWidget* parent)
    : QToolButton(parent), m_ref(ref.shared_from_this()) {
  const Theme& theme = themeOf(m_ref);
  setObjectName(QStringLiteral("refreshButton"));
  setToolTip(QStringLiteral("Reload all data"));
  setAutoRaise(true);
  setFixedSize(theme.scaled(32), theme.scaled(32));
  setCursor(Qt::PointingHandCursor);
  _spin = new QVariantAnimation(this);
  _spin->setStartValue(0.0);
  _spin->setEndValue(1.0);
  _spin->setDuration(kTurnMs);
  connect(_spin, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    m_turn = value.toDouble();
    update();
  });
  connect(this, &QToolButton::clicked, this, &RefreshButton::_refresh);
}

void RefreshButton::_refresh() {
  // The flag stays set until finishTurn() has brought the icon to rest, so a click during that
  // last part turn is ignored too and two reloads never overlap.
  if (m_busy) return;
  m_busy = true;
  setCursor(Qt::ArrowCursor);
  _spin->stop();
  _spin->setStartValue(0.0);
  _spin->setEndValue(1.0);
  _spin->setDuration(kTurnMs);
  // Loops without end because the length of a reload is not known beforehand; finishTurn() stops
  // it.
  _spin->setLoopCount(-1);
  _spin->start();
  update();
  startUserAction(this, QStringLiteral("reloading data"), _run(this, m_ref));
}

void RefreshButton::finishTurn() {
  // Let the icon finish the turn it is in, then rest upright and take clicks again.
  const double at = m_turn;
  _spin->stop();
  // The rest of the turn keeps the speed of the spin: stopped at 0.25, the icon has 0.75 * 700 =
  // 525 ms to go.
  const int remaining = int(std::lround((1.0 - at) * kTurnMs));
  auto rest = [this] {
    m_turn = 0.0;
    m_busy = false;
    setCursor(Qt::PointingHandCursor);
    update();
  };
  // Rounding can leave nothing to animate: at 0.9995 the remaining 0.35 ms become 0, and the
  // button rests at once.
  if (remaining <= 0) {
    rest();
    return;
  }
  auto* finish = new QVariantAnimation(this);
  finish->setStartValue(at);
  finish->setEndValue(1.0);
  finish->setDuration(remaining);
  connect(finish, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    m_turn = value.toDouble();
    update();
  });
  // The animation ends at 1.0, which looks the same as the 0.0 set by rest(), so the icon does not
  // jump.
  connect(finish, &QVariantAnimation::finished, this, rest);
  finish->start(QAbstractAnimation::DeleteWhenStopped);
}

void RefreshButton::paintEvent(QPaintEvent*) {
  const Theme& theme = themeOf(m_ref);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const double box = std::min(width(), height());
  const double iconSide = std::min(box, 20.0 * theme.scale);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  // With the origin in the middle of the button the icon turns about its own centre, and is then
  // drawn from minus half its side.
  p.translate(width() / 2.0, height() / 2.0);
  p.rotate(m_turn * 360.0);
  QColor ink = theme.mist;
  ink.setAlphaF(m_busy ? 1.0 : 0.7);
  const int side = int(std::lround(iconSide));
  p.drawPixmap(QPointF(-side / 2.0, -side / 2.0),
               materialIconPixmap(QStringLiteral("refresh"), ink, side, IconStyle::filled, devicePixelRatioF()));
}

// Static, with a guarded pointer and its own share of the ref, because the button may be destroyed
// while the coroutine is suspended; the reload then still runs to its end.
QCoro::Task<void> RefreshButton::_run(QPointer<RefreshButton> self, std::shared_ptr<state::Ref> ref) {
  std::exception_ptr failure;
  try {
    // Every loaded list and record the studio holds today, in the order of their subsystems.
    const FrameActions actions = ref->read(frameActionsProvider);
    actions.reloadProfile(*ref);
    ref->invalidate(authorActivityLogProvider);
    ref->invalidate(initialLoadProvider);
    ref->invalidate(projectListProvider);
    ref->invalidate(projectFullListProvider);
    ref->invalidate(pinnedProjectsProvider);
    ref->invalidate(projectWordCountProvider);
    ref->invalidate(authorDailyWordGoalProvider);
    ref->invalidate(projectBooksProvider);
    ref->invalidate(bookDraftsProvider);
    ref->invalidate(mySharedBooksProvider);
    ref->invalidate(sharedWithMeProvider);
    ref->invalidate(teamsIOwnProvider);
    ref->invalidate(myTeamMembershipsProvider);
    ref->invalidate(teamProjectsProvider);
    ref->invalidate(myOwnedProjectsProvider);
    ref->invalidate(teamSharedProjectsProvider);
    ref->invalidate(notificationsProvider);
    ref->invalidate(collaboratorsProvider);
    ref->invalidate(draftChaptersAndScenesProvider);
    ref->invalidate(teamMemberProfilesProvider);
    ref->invalidate(tasksProvider);
    ref->invalidate(teamTasksProvider);
    ref->invalidate(notesProvider);
    ref->invalidate(planningFoldersProvider);
    ref->invalidate(discussionFeedProvider);
    ref->invalidate(myVotesProvider);
    ref->invalidate(myPostsProvider);
    ref->invalidate(pendingPostsProvider);
    ref->invalidate(pendingCommentsProvider);
    QuestActions::refreshAll(*ref);
    // The open tabs without unsaved edits are built afresh, where a workspace can list them.
    if (actions.reloadCleanTabs) actions.reloadCleanTabs(*ref);
    // Both reloads are awaited; their failures show where the providers are watched.
    try {
      auto profile = ref->future(authorProfileProvider);
      co_await std::move(profile);
    } catch (...) {
    }
    // A try block of its own, so that a failed profile does not skip the wait for the projects.
    try {
      auto projects = ref->future(projectListProvider);
      co_await std::move(projects);
    } catch (...) {
    }
  } catch (...) {
    failure = std::current_exception();
  }
  // Must come before the rethrow, or a failed reload would leave the button busy for good.
  if (self) self->finishTurn();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace qv
