/*
 * Starts the studio inside one widget, whose stack shows the splash, the error screen or the root
 * view. run() awaits _bootstrap(), which builds a fresh session and starts the sign-in as a
 * coroutine of its own. That coroutine races a clock limit; both sides report through a shared
 * SessionStart, and the first to finish wakes the waiting bootstrap. A failure travels as an
 * exception to run(), whose error screen can start another run.
 */
#include "studio/app/app_bootstrap.h"

#include "client/protocol/auth/secure_store.h"
#include "client/protocol/auth/sign_in_manager.h"
#include "client/protocol/client.h"
#include "platform/async/clock.h"
#include "platform/async/user_action.h"
#include "platform/core/errors.h"
#include "platform/richtext/rich_text_editor.h"
#include "studio/providers/app_session.h"
#include "studio/events/activity_logger.h"
#include "studio/manuscript/html_paste.h"
#include "studio/providers/author_activity_log_provider.h"
#include "studio/app/my_app.h"
#include "studio/screens/startup_screens.h"

#include <QPointer>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace qv {

namespace {

struct SessionStart {
  bool done = false;
  bool timedOut = false;
  std::exception_ptr error;
  std::coroutine_handle<> waiting;
  void wake() {
    // The handle is cleared before resuming, so a second wake() does nothing.
    if (auto h = std::exchange(waiting, {})) h.resume();
  }
};

// Holds a plain pointer: g++ 12 destroys some temporaries of a co_await expression twice.
struct SessionStartAwaiter {
  SessionStart* start;
  bool await_ready() const noexcept { return start->done || start->timedOut; }
  void await_suspend(std::coroutine_handle<> h) { start->waiting = h; }
  void await_resume() const noexcept {}
};

// Shares ownership of both objects, so a sign-in that outlasts the time limit still has them after
// _bootstrap() has given up.
struct SessionStartJob {
  std::shared_ptr<AppSession> session;
  std::shared_ptr<SessionStart> start;
};

// Restores the stored sign-in and lets the server confirm it. Nobody awaits it (the time limit races
// it), and g++ 12 destroys the parameters of such a coroutine twice: it takes a plain pointer and owns
// the job in its body.
QCoro::Task<void> startSession(SessionStartJob* rawJob) {
  std::unique_ptr<SessionStartJob> job(rawJob);
  const std::shared_ptr<AppSession> session = job->session;
  const std::shared_ptr<SessionStart> start = job->start;
  try {
    co_await session->signIn->restore();
    co_await session->signIn->checkAtStartup();
  } catch (...) {
    // Kept for _bootstrap() to rethrow, since no caller awaits this coroutine.
    start->error = std::current_exception();
  }
  // Set before waking, because the resumed bootstrap reads it at once. After a timeout nobody is
  // waiting, and the late result is dropped.
  start->done = true;
  if (!start->timedOut) start->wake();
}

void spawnSessionStart(std::shared_ptr<AppSession> session, std::shared_ptr<SessionStart> start) {
  // The task starts at once and runs on after the returned object is dropped; it may even finish
  // before this call returns.
  startSession(new SessionStartJob{std::move(session), std::move(start)});
}

}  // namespace

AppBootstrap::AppBootstrap(state::Ref& ref, BootstrapServices services, QWidget* parent)
    : QWidget(parent), m_ref(ref.shared_from_this()), m_services(std::move(services)) {
  setObjectName(QStringLiteral("appBootstrap"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  m_stack = new QStackedWidget(this);
  layout->addWidget(m_stack);
  m_splash = new SplashScreen;
  m_stack->addWidget(m_splash);
  // Every editable rich-text field pastes formatted text from the clipboard.
  RichTextEditor::setDefaultPasteHandler(&pasteHTMLInto);
  // Comes last because run() uses the stack and the splash straight away. Its first phaseChanged
  // goes out before a caller can connect, so callers read phase() for the starting state.
  startBackground(QStringLiteral("starting the studio"), run());
}

AppBootstrap::~AppBootstrap() = default;

void AppBootstrap::show(QWidget* page) {
  if (m_stack->indexOf(page) < 0) m_stack->addWidget(page);
  m_stack->setCurrentWidget(page);
}

void AppBootstrap::_retry() {
  // Ignores a second click while a retry is already running.
  if (m_phase != Phase::failed) return;
  startBackground(QStringLiteral("starting the studio"), run());
}

QCoro::Task<void> AppBootstrap::run() {
  QPointer<AppBootstrap> self(this);
  const int thisRun = ++m_run;
  m_phase = Phase::running;
  show(m_splash);
  if (m_error) {
    // Deleted later because Retry gets here from a callback that this very screen holds.
    m_error->deleteLater();
    m_error = nullptr;
  }
  emit phaseChanged(m_phase);
  std::shared_ptr<AppSession> session;
  QString failure;
  bool failed = false;
  try {
    session = co_await _bootstrap();
  } catch (...) {
    failed = true;
    failure = describeException(std::current_exception());
  }
  // The widget may be gone after the await, so self is tested before any member is read.
  if (!self || thisRun != m_run) co_return;
  if (failed) {
    m_phase = Phase::failed;
    m_error = new StartupErrorScreen([this] { _retry(); }, failure);
    show(m_error);
    emit phaseChanged(m_phase);
    co_return;
  }
  // Only a bootstrap that got this far subscribes them, so a retried one never does it twice.
  if (!m_activityLogger) {
    // Weak, so the logger's callbacks do not keep the state alive; each handles the case that it
    // is gone.
    std::weak_ptr<state::Ref> weakRef = m_ref;
    m_activityLogger = std::make_unique<ActivityLogger>(
        appEventBus(),
        ActivityLogger::Dependencies{
            .profileInUse = [weakRef]() -> std::optional<AuthorProfile> {
              auto ref = weakRef.lock();
              return ref ? currentProfile(*ref) : std::nullopt;
            },
            .logActivity = [weakRef](ActivityLog log) -> QCoro::Task<void> {
              auto ref = weakRef.lock();
              if (!ref) throw Error(QStringLiteral("The studio has closed"));
              return clientOf(*ref).activityLog.logActivity(log);
            },
            .onLogged =
                [weakRef] {
                  if (auto ref = weakRef.lock()) ref->invalidate(authorActivityLogProvider);
                },
        });
    m_activityLogger->listen();
  }
  if (m_services.questTracker) m_services.questTracker->listen();
  // Built in the stack it is shown in, so that it is styled once, when it is shown.
  m_root = new MyApp(*m_ref, m_services.home, m_stack);
  show(m_root);
  // Set after the root view exists, so a listener told of done finds rootView() filled.
  m_phase = Phase::done;
  emit phaseChanged(m_phase);
}

QCoro::Task<std::shared_ptr<AppSession>> AppBootstrap::_bootstrap() {
  auto session = std::make_shared<AppSession>();
  session->config = m_services.config;
  // The store is made before the sign-in manager, which is given a reference to it.
  session->secureStore = m_services.makeSecureStore();
  session->signIn = std::make_unique<SignInManager>(*session->secureStore, *m_services.clock);
  session->client = std::make_unique<Client>(m_services.config.apiUrl, m_services.clock);
  session->signIn->attach(*session->client);
  m_ref->notifier(appSessionProvider).set(session);

  auto start = std::make_shared<SessionStart>();
  spawnSessionStart(session, start);
  // Skips the timer when the sign-in finished without suspending.
  if (!start->done) {
    auto limit = m_services.clock->singleShot(kSessionStartLimit, [start] {
      if (start->done) return;
      start->timedOut = true;
      start->wake();
    });
    co_await SessionStartAwaiter{start.get()};
  }
  // With the limit of 10 seconds, a sign-in needing 12 fails here at 10, when only timedOut is
  // set.
  if (!start->done) {
    throw Error(QStringLiteral("Signing in did not finish within %1 seconds").arg(kSessionStartLimit.count()));
  }
  if (start->error) std::rethrow_exception(start->error);
  co_return session;
}

}  // namespace qv
