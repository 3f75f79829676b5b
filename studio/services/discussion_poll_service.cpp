/*
 * Raises notifications by asking the server at intervals. start() keeps the Ref and, once somebody
 * is signed in, _begin() arms the repeating timer and queues the start-up checks; each tick runs
 * _poll(), which runs the four _runCheck() coroutines and moves a check's start time only when
 * that check succeeded. m_context is the shared sign of life: coroutines hold a QPointer to it and
 * test it after a wait before touching members again. _halt() replaces that object on sign-out,
 * while stop() leaves it in place and lets a running poll finish.
 */
#include "studio/services/discussion_poll_service.h"

#include "client/protocol/auth/sign_in_manager.h"
#include "client/protocol/client.h"
#include "client/protocol/definitions/app_notification.h"
#include "client/protocol/definitions/author_profile.h"
#include "client/protocol/definitions/bug_report.h"
#include "client/protocol/definitions/bug_report_comment.h"
#include "client/protocol/definitions/discussion_comment.h"
#include "client/protocol/definitions/discussion_post.h"
#include "client/protocol/definitions/discussion_status.h"
#include "client/protocol/definitions/event_component.h"
#include "client/protocol/definitions/support_ticket.h"
#include "client/protocol/definitions/support_ticket_comment.h"
#include "client/protocol/definitions/task.h"
#include "platform/async/clock.h"
#include "platform/state/ref.h"
#include "studio/events/app_event.h"
#include "studio/providers/app_session.h"
#include "studio/providers/collaboration_session.h"
#include "studio/providers/connectivity_provider.h"
#include "studio/providers/notification_provider.h"
#include "studio/providers/server_client_provider.h"

#include <QDateTime>
#include <QPointer>

namespace qv {

namespace {

// The arguments are taken by value because the coroutine may still be suspended after the caller's
// temporaries, such as the built title, are gone. A failure is swallowed here, so the caller goes
// on to its next finding and its check can still succeed.
QCoro::Task<void> notify(std::shared_ptr<state::Ref> ref, Client* client, AuthorProfile author, QString title,
                         EventComponent component, Timestamp now) {
  try {
    AppNotification notification{.authorId = author.id,
                                  .author = author,
                                  .component = component,
                                  .title = title,
                                  .body = std::nullopt,
                                  .isRead = false,
                                  .createdAt = now};
    QCoro::Task<AppNotification> created = client->notifications.createNotification(notification);
    co_await std::move(created);
    // Reached only when the server accepted the notification, so that the provider's next read
    // includes it.
    ref->invalidate(notificationsProvider);
  } catch (...) {
  }
}

// An item without a time never counts as new, and the comparison is strict: one stamped exactly at
// `since` is left out.
bool after(const std::optional<Timestamp>& at, Timestamp since) { return at && *at > since; }

}  // namespace

QString dueTodayTitle(const Task& task) { return QStringLiteral("Task due today: ") + quoted(task.title); }

// The callers skip a count of 0, so only the singular and the plural need a wording.
QString commentsOnPostTitle(int count, const QString& postTitle) {
  if (count == 1) return QStringLiteral("New comment on your post ") + quoted(postTitle);
  return QString::number(count) + QStringLiteral(" new comments on your post ") + quoted(postTitle);
}

QString bugReportResponsesTitle(int count, const BugReport& report) {
  // Any type other than "feature_request" is worded as a bug report. For a feature request with 3
  // answers the title begins "3 new responses on your feature request ".
  const QString kind = report.type == u"feature_request" ? QStringLiteral("feature request") : QStringLiteral("bug report");
  if (count == 1) return QStringLiteral("New response on your ") + kind + QLatin1Char(' ') + quoted(report.title);
  return QString::number(count) + QStringLiteral(" new responses on your ") + kind + QLatin1Char(' ') +
         quoted(report.title);
}

QString supportRepliesTitle(int count, const QString& subject) {
  if (count == 1) return QStringLiteral("Support replied to your ticket ") + quoted(subject);
  return QStringLiteral("Support posted ") + QString::number(count) + QStringLiteral(" replies on ") + quoted(subject);
}

// Both times are converted to local time before the days are compared. At UTC+2 a task due on 4
// May at 23:30 UTC falls on 5 May, so it matches a `now` of 5 May 08:00 UTC although the UTC dates
// differ. Completed tasks and tasks without a due date never match.
bool isDueToday(const Task& task, Timestamp now) {
  if (task.status == u"completed" || !task.dueDate) return false;
  return task.dueDate->toDateTime().toLocalTime().date() == now.toDateTime().toLocalTime().date();
}

DiscussionPollService::DiscussionPollService(Clock& clock) : m_clock(clock), m_context(std::make_unique<QObject>()) {
  // Gives periodStart() a defined value before the first start(); _begin() sets the times again.
  m_lastPoll.fill(m_clock.now());
}

// Defined here because the header only forward-declares TimerHandle, and unique_ptr needs the
// complete type to delete it.
DiscussionPollService::~DiscussionPollService() = default;

void DiscussionPollService::start(state::Ref& ref) {
  m_ref = ref.shared_from_this();
  // Replacing the watch object also drops the connection of an earlier start(), so a second call
  // does not leave two handlers behind.
  m_signInWatch = std::make_unique<QObject>();
  if (const auto& session = ref.read(appSessionProvider); session && session->signIn) {
    // The watch is the connection's context object: deleting it disconnects the lambda, which
    // therefore cannot run with a dangling `this`.
    QObject::connect(session->signIn.get(), &SignInManager::signInChanged, m_signInWatch.get(),
                     [this] { _onSignInChanged(); });
  }
  if (_signedIn()) _begin();
}

void DiscussionPollService::stop() {
  // A poll already under way finishes; only a sign-out ends it early.
  m_timer.reset();
  m_signInWatch.reset();
  // Without m_ref, _signedIn() is false, so start-up checks that are still queued return at once.
  // Coroutines already under way hold their own copy of the Ref.
  m_ref.reset();
}

void DiscussionPollService::_begin() {
  // The periods begin now, so whatever was posted while nobody was signed in is not announced
  // afterwards.
  m_lastPoll.fill(m_clock.now());
  m_timer = m_clock.repeating(kPeriod, [this] { _poll(); });
  // m_context is the receiver of the queued call, so replacing or deleting it before the event
  // loop gets there drops the call.
  QMetaObject::invokeMethod(m_context.get(), [this] { _runStartupChecks(); }, Qt::QueuedConnection);
}

void DiscussionPollService::_halt() {
  m_timer.reset();
  // A new context: every check under way finds its own gone at its next answer and asks nothing more.
  m_context = std::make_unique<QObject>();
  // The interrupted poll finds its context gone and leaves m_busy alone. If it were not cleared
  // here, each poll after the next sign-in would return at once.
  m_busy = false;
}

void DiscussionPollService::_onSignInChanged() {
  if (!m_ref) return;
  if (!_signedIn()) {
    // A change signal that arrives while the timer already runs does nothing: calling _begin()
    // again would move the start times forward and skip part of the current period.
    _halt();
  } else if (!m_timer) {
    _begin();
  }
}

bool DiscussionPollService::_signedIn() const { return m_ref && !nobodySignedIn(*m_ref); }

// The test for an author is what allows _poll() and _runStartupChecks() to dereference
// appContextAuthor() right after this returned true.
bool DiscussionPollService::_online() const {
  return _signedIn() && isOnlineNow(*m_ref) && appContextAuthor(*m_ref).has_value();
}

QCoro::Task<void> DiscussionPollService::_runStartupChecks() {
  if (!_online()) co_return;
  // The service goes with the title bar while an answer may still be on its way.
  const QPointer<QObject> alive(m_context.get());
  // A local copy keeps the Ref alive across the waits, since stop() may reset m_ref in the
  // meantime.
  auto ref = m_ref;
  const AuthorProfile author = *appContextAuthor(*ref);
  Client* client = ref->read(serverClientProvider);
  try {
    QCoro::Task<std::vector<Task>> loading = client->task.getTasks(author.id);
    const std::vector<Task> tasks = co_await std::move(loading);
    if (!alive) co_return;
    // Read once, directly after the sign-of-life test: the loop below then works on locals only,
    // and every task is judged against the same day.
    const Timestamp now = m_clock.now();
    for (const Task& task : tasks) {
      if (!isDueToday(task, now)) continue;
      QCoro::Task<void> notifying = notify(ref, client, author, dueTodayTitle(task), EventComponent::task, now);
      co_await std::move(notifying);
    }
  } catch (...) {
  }
}

QCoro::Task<void> DiscussionPollService::_poll() {
  // A tick that meets a running poll is skipped without losing its period. If the poll begun at
  // 300 s is still running at 600 s, that tick does nothing, and the one at 900 s looks back to
  // 300 s.
  if (m_busy || !_online()) co_return;
  m_busy = true;
  auto ref = m_ref;
  const AuthorProfile author = *appContextAuthor(*ref);
  Client* client = ref->read(serverClientProvider);
  // Taken before the requests go out, so that something posted after this moment still lies within
  // the next period.
  const Timestamp pollTime = m_clock.now();
  // A QCoro task starts running when it is created, so the four checks proceed side by side and
  // the loop below merely collects their results. The order must match the Check enum, because the
  // same index is used for `running` and m_lastPoll.
  std::array<QCoro::Task<bool>, 4> running{
      _runCheck(NewPosts, client, author, m_lastPoll[NewPosts]),
      _runCheck(CommentsOnMyPosts, client, author, m_lastPoll[CommentsOnMyPosts]),
      _runCheck(BugReportComments, client, author, m_lastPoll[BugReportComments]),
      _runCheck(SupportTicketComments, client, author, m_lastPoll[SupportTicketComments])};
  const QPointer<QObject> alive(m_context.get());
  for (int check = 0; check < 4; ++check) {
    const bool succeeded = co_await std::move(running[check]);
    // A stop and start meanwhile set a new start that must stay.
    if (alive && succeeded && m_lastPoll[check] < pollTime) m_lastPoll[check] = pollTime;
  }
  // With the context gone, the service may be destroyed, or _halt() has already cleared the flag
  // for a new poll to use.
  if (alive) m_busy = false;
}

// Returns true only if every query of the check was answered and the context outlived it; any
// exception or early end gives false, and _poll() then keeps the old start time. After each wait
// `alive` is tested before m_clock is used again.
QCoro::Task<bool> DiscussionPollService::_runCheck(Check check, Client* client, AuthorProfile author,
                                                   Timestamp since) {
  const QPointer<QObject> alive(m_context.get());
  auto ref = m_ref;
  try {
    switch (check) {
      case NewPosts: {
        QCoro::Task<std::vector<DiscussionPost>> loading = client->discussion.getPosts(std::nullopt, std::nullopt);
        const auto posts = co_await std::move(loading);
        if (!alive) co_return false;
        for (const DiscussionPost& post : posts) {
          // The server's list is not limited to the period, so approval, authorship and age are
          // filtered here. Each remaining post gets a notification of its own.
          if (post.status != DiscussionStatus::approved || post.authorId == author.id || !after(post.createdAt, since))
            continue;
          QCoro::Task<void> notifying = notify(ref, client, author, QStringLiteral("New discussion post: ") + quoted(post.title),
                          EventComponent::collaboration, m_clock.now());
          co_await std::move(notifying);
          if (!alive) co_return false;
        }
        break;
      }
      case CommentsOnMyPosts: {
        QCoro::Task<std::vector<DiscussionPost>> loading = client->discussion.getMyPosts(author.id);
        const auto posts = co_await std::move(loading);
        if (!alive) co_return false;
        for (const DiscussionPost& post : posts) {
          if (post.status != DiscussionStatus::approved) continue;
          QCoro::Task<std::vector<DiscussionComment>> loadingComments = client->discussion.getComments(post.id);
          const auto comments = co_await std::move(loadingComments);
          if (!alive) co_return false;
          // Comments are gathered per post into one notification with a count, instead of one
          // notification for each comment.
          int count = 0;
          for (const DiscussionComment& comment : comments) {
            if (comment.status == DiscussionStatus::approved && comment.authorId != author.id &&
                after(comment.createdAt, since))
              ++count;
          }
          if (count > 0) {
            QCoro::Task<void> notifying = notify(ref, client, author, commentsOnPostTitle(count, post.title), EventComponent::collaboration,
                            m_clock.now());
            co_await std::move(notifying);
            if (!alive) co_return false;
          }
        }
        break;
      }
      case BugReportComments: {
        QCoro::Task<std::vector<BugReport>> loading = client->bugReport.listMyReports();
        const auto reports = co_await std::move(loading);
        if (!alive) co_return false;
        for (const BugReport& report : reports) {
          // Skipping resolved reports also saves the listComments() request for them.
          if (report.status == u"resolved") continue;
          QCoro::Task<std::vector<BugReportComment>> loadingComments = client->bugReport.listComments(report.id);
          const auto comments = co_await std::move(loadingComments);
          if (!alive) co_return false;
          int count = 0;
          for (const BugReportComment& comment : comments) {
            if (comment.createdAt > since) ++count;
          }
          if (count > 0) {
            QCoro::Task<void> notifying = notify(ref, client, author, bugReportResponsesTitle(count, report), EventComponent::task,
                            m_clock.now());
            co_await std::move(notifying);
            if (!alive) co_return false;
          }
        }
        break;
      }
      case SupportTicketComments: {
        QCoro::Task<std::vector<SupportTicket>> loading = client->supportTicket.listMyTickets();
        const auto tickets = co_await std::move(loading);
        if (!alive) co_return false;
        for (const SupportTicket& ticket : tickets) {
          if (ticket.status == u"closed") continue;
          QCoro::Task<std::vector<SupportTicketComment>> loadingComments = client->supportTicket.listComments(ticket.id);
          const auto comments = co_await std::move(loadingComments);
          if (!alive) co_return false;
          int count = 0;
          for (const SupportTicketComment& comment : comments) {
            // Only staff replies count, so the author's own messages on a ticket raise nothing.
            // With 3 new comments, 2 of them from staff, the title begins "Support posted 2
            // replies on ".
            if (comment.isStaffReply && comment.createdAt > since) ++count;
          }
          if (count > 0) {
            QCoro::Task<void> notifying = notify(ref, client, author, supportRepliesTitle(count, ticket.subject), EventComponent::task,
                            m_clock.now());
            co_await std::move(notifying);
            if (!alive) co_return false;
          }
        }
        break;
      }
    }
    co_return true;
  } catch (...) {
    co_return false;
  }
}

}  // namespace qv
