#pragma once

// Looks every 300 s for what has no live stream (new board posts, comments on the author's posts,
// answers to bug reports and support tickets) and once at start for tasks due today, and creates a
// notification for each finding. It follows the studio's sign-in: a sign-out stops the timer and
// ends the poll under way, and the next sign-in starts both afresh.

#include "platform/core/timestamp.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <array>
#include <chrono>
#include <memory>

namespace qv {

namespace state {
class Ref;
}
class Client;

struct AuthorProfile;
struct BugReport;
struct Task;
class Clock;
class TimerHandle;

class DiscussionPollService {
 public:
  static constexpr std::chrono::seconds kPeriod{300};
  enum Check { NewPosts, CommentsOnMyPosts, BugReportComments, SupportTicketComments };

  explicit DiscussionPollService(Clock& clock);
  ~DiscussionPollService();

  void start(state::Ref& ref);
  void stop();
  // Whether the timer runs: started, and somebody signed in.
  bool isPolling() const { return m_timer != nullptr; }

  // One poll now (the timer's work); returns when its checks have finished.
  QCoro::Task<void> _poll();
  bool isBusy() const { return m_busy; }
  // Where the next poll's look at one check begins.
  Timestamp periodStart(Check check) const { return m_lastPoll[check]; }

 private:
  QCoro::Task<void> _runStartupChecks();
  QCoro::Task<bool> _runCheck(Check check, Client* client, AuthorProfile author, Timestamp since);
  bool _online() const;
  bool _signedIn() const;
  // The timer and the start-up checks, from the current moment on.
  void _begin();
  // No timer; checks under way stop at their next answer.
  void _halt();
  void _onSignInChanged();

  Clock& m_clock;
  // Start-up checks run one event-loop turn after start; they die with the service.
  std::unique_ptr<QObject> m_context;
  // Holds the connection to the sign-in manager while started.
  std::unique_ptr<QObject> m_signInWatch;
  std::unique_ptr<TimerHandle> m_timer;
  std::shared_ptr<state::Ref> m_ref;
  // Each check moves its own start only after it succeeded, so a failed period is looked at again.
  std::array<Timestamp, 4> m_lastPoll;
  bool m_busy = false;
};

// The notification texts of the checks.
QString dueTodayTitle(const Task& task);
QString commentsOnPostTitle(int count, const QString& postTitle);
QString bugReportResponsesTitle(int count, const BugReport& report);
QString supportRepliesTitle(int count, const QString& subject);
// Whether a task is open and due on the local calendar day of `now`.
bool isDueToday(const Task& task, Timestamp now);

}  // namespace qv
