#include "studio/app/fallback_secure_store.h"

#include "platform/async/clock.h"
#include "platform/async/user_action.h"
#include "platform/core/errors.h"

#include <qcoro/qcorotask.h>

#include <memory>

namespace qv {

namespace {

// The outcome of one keyring call raced against the limit; shared so whichever side finishes last
// still has it.
template <class T>
struct Race {
  bool done = false;
  bool timedOut = false;
  std::optional<T> value;
  std::exception_ptr error;
  std::coroutine_handle<> waiting;
  void wake() {
    if (auto h = std::exchange(waiting, {})) h.resume();
  }
};

// Holds a plain pointer: g++ 12 destroys some temporaries of a co_await expression twice.
template <class T>
struct RaceAwaiter {
  Race<T>* race;
  bool await_ready() const noexcept { return race->done || race->timedOut; }
  void await_suspend(std::coroutine_handle<> h) { race->waiting = h; }
  void await_resume() const noexcept {}
};

template <class T>
struct RaceJob {
  QCoro::Task<T> task;
  std::shared_ptr<Race<T>> race;
};

// Nobody awaits it, and g++ 12 destroys the parameters of such a coroutine twice: it takes a plain
// pointer and owns the job in its body.
template <class T>
QCoro::Task<void> runInto(RaceJob<T>* rawJob) {
  std::unique_ptr<RaceJob<T>> job(rawJob);
  QCoro::Task<T> task = std::move(job->task);
  const std::shared_ptr<Race<T>> race = job->race;
  try {
    if constexpr (std::is_void_v<T>) {
      co_await std::move(task);
    } else {
      race->value.emplace(co_await std::move(task));
    }
  } catch (...) {
    race->error = std::current_exception();
  }
  race->done = true;
  if (!race->timedOut) race->wake();
}

template <class T>
void spawnInto(QCoro::Task<T>* task, const std::shared_ptr<Race<T>>& race) {
  runInto<T>(new RaceJob<T>{std::move(*task), race});
}

struct Nothing {};
QCoro::Task<Nothing> asNothing(QCoro::Task<> task) {
  co_await std::move(task);
  co_return Nothing{};
}

// The task's result, or an Error when it has not finished within `limit`.
template <class T>
QCoro::Task<T> limited(Clock& clock, std::chrono::milliseconds limit, QCoro::Task<T> task) {
  auto race = std::make_shared<Race<T>>();
  spawnInto<T>(&task, race);
  if (!race->done) {
    auto timer = clock.singleShot(limit, [race] {
      if (race->done) return;
      race->timedOut = true;
      race->wake();
    });
    co_await RaceAwaiter<T>{race.get()};
  }
  if (!race->done) throw Error(QStringLiteral("the keyring did not answer in time"));
  if (race->error) std::rethrow_exception(race->error);
  co_return std::move(*race->value);
}

}  // namespace

FallbackSecureStore::FallbackSecureStore(std::unique_ptr<SecureStore> keyring, Clock& clock,
                                         std::function<void(QString)> onFallback)
    : m_keyring(std::move(keyring)), m_clock(clock), m_onFallback(std::move(onFallback)) {}

FallbackSecureStore::~FallbackSecureStore() = default;

QString FallbackSecureStore::fallbackMessage() {
  return QStringLiteral("Your sign-in cannot be remembered on this computer because no system keyring is "
                        "available. You will stay signed in until Quorvanta Studio closes.");
}

void FallbackSecureStore::fallBack(const QString& reason) {
  if (m_memoryOnly) return;
  m_memoryOnly = true;
  // The keyring's own words are for the log; the author reads what it means for them.
  // Expected on a machine without a keyring: the author is told in the window, so this is no warning.
  qInfo("Secure storage falls back to memory: %s", qPrintable(reason));
  if (m_onFallback) m_onFallback(fallbackMessage());
}

QCoro::Task<std::optional<QString>> FallbackSecureStore::read(QString key) {
  if (!m_memoryOnly) {
    try {
      // Named tasks: g++ 12 destroys a task passed as a temporary to an awaited coroutine twice.
      QCoro::Task<std::optional<QString>> reading = m_keyring->read(key);
      QCoro::Task<std::optional<QString>> limitedRead = limited(m_clock, kKeyringLimit, std::move(reading));
      co_return co_await std::move(limitedRead);
    } catch (...) {
      fallBack(describeException(std::current_exception()));
    }
  }
  if (!m_memory.contains(key)) co_return std::nullopt;
  co_return m_memory.value(key);
}

QCoro::Task<> FallbackSecureStore::write(QString key, QString value) {
  if (!m_memoryOnly) {
    try {
      QCoro::Task<Nothing> writing = asNothing(m_keyring->write(key, value));
      QCoro::Task<Nothing> limitedWrite = limited(m_clock, kKeyringLimit, std::move(writing));
      co_await std::move(limitedWrite);
      co_return;
    } catch (...) {
      fallBack(describeException(std::current_exception()));
    }
  }
  m_memory.insert(key, value);
}

QCoro::Task<> FallbackSecureStore::remove(QString key) {
  m_memory.remove(key);
  if (!m_memoryOnly) {
    try {
      QCoro::Task<Nothing> removing = asNothing(m_keyring->remove(key));
      QCoro::Task<Nothing> limitedRemove = limited(m_clock, kKeyringLimit, std::move(removing));
      co_await std::move(limitedRemove);
    } catch (...) {
      fallBack(describeException(std::current_exception()));
    }
  }
}

}  // namespace qv
