#include "studio/providers/fetch_with_cache.h"

#include "platform/async/user_action.h"

#include <QDebug>

#include <qcoro/qcorotask.h>

namespace qv {
namespace detail {

QCoro::Task<bool> retryNetworkFirst(Clock& clock, QString routine, QString label,
                                    std::function<QCoro::Task<void>()> attempt) {
  constexpr int attempts = 3;
  std::exception_ptr lastError;
  for (int k = 0; k < attempts; ++k) {
    try {
      co_await attempt();
      co_return true;
    } catch (...) {
      lastError = std::current_exception();
    }
    if (k < attempts - 1) co_await clock.delay(std::chrono::milliseconds(300 << k));
  }
  // C++ exceptions carry no stack of their throw site; the line keeps its shape for log readers.
  qDebug().noquote() << QStringLiteral("%1[%2] failed after %3 attempts, serving cache: %4\n%5")
                            .arg(routine, label, QString::number(attempts), describeException(lastError),
                                 QStringLiteral("<no stack>"));
  co_return false;
}

Json parseCachedJson(const QString& text) { return parseJson(text.toUtf8()); }

QCoro::Task<void> fetchStringAttempt(CacheStore cache, QString key,
                                     std::function<QCoro::Task<std::optional<QString>>()> call,
                                     std::shared_ptr<std::optional<std::optional<QString>>> out) {
  std::optional<QString> text = co_await call();
  if (text) co_await cache.mirror(key, *text);
  out->emplace(std::move(text));
}

}  // namespace detail

QCoro::Task<std::optional<QString>> fetchStringWithCache(
    Clock& clock, CacheStore cache, QString key, std::function<QCoro::Task<std::optional<QString>>()> call) {
  auto out = std::make_shared<std::optional<std::optional<QString>>>();
  const std::function<QCoro::Task<void>()> attempt = [=] { return detail::fetchStringAttempt(cache, key, call, out); };
  const QString routine = QStringLiteral("fetchStringWithCache"), label = QStringLiteral("sceneContent");
  const bool fetched = co_await detail::retryNetworkFirst(clock, routine, label, attempt);
  if (fetched) co_return std::move(**out);
  std::optional<QString> stored = co_await cache.get(key);
  // Nothing from the server and nothing stored is a failed load, not a scene without text: an editor
  // that took it for an empty scene would save the empty text over the real one.
  if (!stored) throw Error(QStringLiteral("The text could not be loaded from the server or the cache"));
  co_return stored;
}

}  // namespace qv
