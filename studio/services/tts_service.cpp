#include "studio/services/tts_service.h"

#include "platform/async/clock.h"
#include "platform/text/number_text.h"
#include "studio/services/speech_process.h"

#include <QCoreApplication>
#include <QPointer>
#include <QStringList>

#include <algorithm>
#include <coroutine>

#include <signal.h>

namespace qv {

namespace tts_service {
namespace {

// Resumes when the program exits or when the limit on the clock passes, whichever comes first; the
// exit is seen through a queued call so the awaiting code never runs inside the process's signal.
class ExitAwaiter {
 public:
  ExitAwaiter(std::shared_ptr<SpeechProcess> process, Clock& clock, std::chrono::milliseconds limit)
      : m_process(std::move(process)), m_clock(clock), m_limit(limit), m_shared(std::make_shared<Shared>()) {}

  bool await_ready() const { return !m_process->isRunning(); }
  void await_suspend(std::coroutine_handle<> waiting) {
    m_shared->waiting = waiting;
    auto shared = m_shared;
    m_shared->exitConnection = QObject::connect(
        m_process.get(), &SpeechProcess::exited, QCoreApplication::instance(), [shared] { finish(shared, true); },
        Qt::QueuedConnection);
    m_shared->timer = m_clock.singleShot(m_limit, [shared] { finish(shared, false); });
  }
  bool await_resume() const { return m_shared->exited || !m_process->isRunning(); }

 private:
  struct Shared {
    std::coroutine_handle<> waiting;
    bool resumed = false;
    bool exited = false;
    QMetaObject::Connection exitConnection;
    std::unique_ptr<TimerHandle> timer;
  };
  static void finish(const std::shared_ptr<Shared>& shared, bool exited) {
    if (shared->resumed) return;
    shared->resumed = true;
    shared->exited = exited;
    QObject::disconnect(shared->exitConnection);
    const auto timer = std::move(shared->timer);
    shared->waiting.resume();
  }

  std::shared_ptr<SpeechProcess> m_process;
  Clock& m_clock;
  std::chrono::milliseconds m_limit;
  std::shared_ptr<Shared> m_shared;
};

}  // namespace
}  // namespace tts_service

TtsService::TtsService(std::shared_ptr<SpeechProcessRunner> runner, Clock& clock, QObject* parent)
    : QObject(parent), m_runner(std::move(runner)), m_clock(clock) {}

// The process handle kills a program still speaking when it goes away.
TtsService::~TtsService() = default;

void TtsService::setRate(double rate) { m_rate = std::clamp(rate, 0.1, 1.0); }

int TtsService::speedFor(double rate) {
  return int(std::clamp<std::int64_t>(roundHalfAwayFromZero(rate * 350), 80, 350));
}

void TtsService::_setState(TtsState state) {
  if (state == m_state) return;
  m_state = state;
  emit stateChanged(state);
}

QCoro::Task<void> TtsService::play(QString text) {
  if (text.trimmed().isEmpty()) co_return;
  // The service may go away (the studio closing) while this waits; the runner is kept alive here.
  QPointer<TtsService> self(this);
  const auto runner = m_runner;
  const std::uint64_t generation = ++m_generation;
  // Every awaited task is named first: g++ 12 destroys temporaries of a co_await expression twice.
  if (auto previous = std::exchange(m_process, nullptr)) {
    auto ending = _terminate(std::move(previous));
    co_await std::move(ending);
  }
  if (!self || generation != m_generation) co_return;
  _setState(TtsState::idle);
  const QStringList arguments{QStringLiteral("-s"), QString::number(speedFor(m_rate)), QStringLiteral("--stdin")};
  auto starting = runner->start(QStringLiteral("espeak-ng"), arguments, text.toUtf8());
  std::shared_ptr<SpeechProcess> process = co_await std::move(starting);
  if (!self) co_return;  // the process handle kills the program
  if (generation != m_generation) {
    // A later play or stop came in while this program started: it must not speak.
    if (process) {
      auto ending = _terminate(std::move(process));
      co_await std::move(ending);
    }
    co_return;
  }
  if (!process) {
    m_lastError = QStringLiteral("the speech program (espeak-ng) could not be started; is it installed?");
    _setState(TtsState::idle);
    emit stateChanged(m_state);
    co_return;
  }
  m_lastError.clear();
  m_process = process;
  _watch(process);
  _setState(TtsState::playing);
  if (!process->isRunning()) _onExited(process.get());
}

void TtsService::_watch(const std::shared_ptr<SpeechProcess>& process) {
  SpeechProcess* raw = process.get();
  connect(raw, &SpeechProcess::exited, this, [this, raw] { _onExited(raw); }, Qt::QueuedConnection);
}

void TtsService::_onExited(SpeechProcess* process) {
  if (!m_process || m_process.get() != process) return;
  m_process.reset();
  if (m_state == TtsState::playing) _setState(TtsState::idle);
}

void TtsService::pause() {
  if (m_process) m_process->sendSignal(SIGSTOP);
  _setState(TtsState::paused);
}

QCoro::Task<void> TtsService::stop() {
  QPointer<TtsService> self(this);
  const std::uint64_t generation = ++m_generation;
  if (auto process = std::exchange(m_process, nullptr)) {
    auto ending = _terminate(std::move(process));
    co_await std::move(ending);
  }
  if (self && generation == m_generation) _setState(TtsState::idle);
}

QCoro::Task<void> TtsService::_terminate(std::shared_ptr<SpeechProcess> process) {
  disconnect(process.get(), nullptr, this, nullptr);
  // A frozen program acts on the termination only once it runs again.
  process->sendSignal(SIGCONT);
  process->sendSignal(SIGTERM);
  // Only the process and the clock are used from here on: the service may be gone.
  Clock& clock = m_clock;
  auto waiting = _waitForExit(process, clock, kExitGrace);
  if (co_await std::move(waiting)) co_return;
  process->sendSignal(SIGKILL);
  auto waitingAfterKill = _waitForExit(process, clock, kExitGrace);
  co_await std::move(waitingAfterKill);
}

QCoro::Task<bool> TtsService::_waitForExit(std::shared_ptr<SpeechProcess> process, Clock& clock,
                                           std::chrono::milliseconds limit) {
  tts_service::ExitAwaiter awaiter(std::move(process), clock, limit);
  co_return co_await awaiter;
}

}  // namespace qv
