#pragma once

// Network-first loading with a disk-cache fallback. A template header with the full JSON library:
// include it only from the loaders' .cpp files.

#include "platform/async/clock.h"
#include "platform/core/errors.h"
#include "platform/json/json.h"
#include "studio/local/cache_store.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace qv {

namespace detail {
// Runs `attempt` up to three times, 300 ms after the first failure and 600 ms after the second.
// True when an attempt succeeded; after the third failure writes the debug line and returns false.
QCoro::Task<bool> retryNetworkFirst(Clock& clock, QString routine, QString label,
                                    std::function<QCoro::Task<void>()> attempt);

Json parseCachedJson(const QString& text);

template <class T>
QCoro::Task<void> fetchListAttempt(CacheStore cache, QString key,
                                   std::function<QCoro::Task<std::vector<T>>()> call,
                                   std::function<Json(const T&)> toJson,
                                   std::shared_ptr<std::optional<std::vector<T>>> out) {
  std::vector<T> items = co_await call();
  Json list = Json::array();
  for (const T& item : items) list.push_back(toJson(item));
  const QString text = QString::fromUtf8(dumpJson(list));
  co_await cache.mirror(key, text);
  out->emplace(std::move(items));
}

template <class T>
QCoro::Task<void> fetchOneAttempt(CacheStore cache, QString key,
                                  std::function<QCoro::Task<std::optional<T>>()> call,
                                  std::function<Json(const T&)> toJson,
                                  std::shared_ptr<std::optional<std::optional<T>>> out) {
  std::optional<T> item = co_await call();
  if (item) {
    const QString text = QString::fromUtf8(dumpJson(toJson(*item)));
    co_await cache.mirror(key, text);
  }
  out->emplace(std::move(item));
}

QCoro::Task<void> fetchStringAttempt(CacheStore cache, QString key,
                                     std::function<QCoro::Task<std::optional<QString>>()> call,
                                     std::shared_ptr<std::optional<std::optional<QString>>> out);
}  // namespace detail

// The list from the server (stored under `key`), or after three failed attempts the stored list
// (empty when none). Fails only when the stored text does not decode.
template <class T>
QCoro::Task<std::vector<T>> fetchListWithCache(Clock& clock, CacheStore cache, QString key,
                                               std::function<QCoro::Task<std::vector<T>>()> call,
                                               std::function<T(const Json&)> fromJson, QString label,
                                               std::function<Json(const T&)> toJson) {
  auto out = std::make_shared<std::optional<std::vector<T>>>();
  // Named arguments: g++ 12 destroys some temporaries passed to an awaited coroutine twice.
  const std::function<QCoro::Task<void>()> attempt = [=] {
    return detail::fetchListAttempt<T>(cache, key, call, toJson, out);
  };
  const QString routine = QStringLiteral("fetchListWithCache");
  const bool fetched = co_await detail::retryNetworkFirst(clock, routine, label, attempt);
  if (fetched) co_return std::move(**out);
  const auto stored = co_await cache.get(key);
  std::vector<T> items;
  if (!stored) co_return items;
  const Json list = detail::parseCachedJson(*stored);
  if (!list.is_array()) throw FormatError(QStringLiteral("Cached entry %1 is not a list").arg(key));
  for (const Json& element : list) items.push_back(fromJson(element));
  co_return items;
}

// One record: a result of nothing is returned as is and leaves the stored copy alone.
template <class T>
QCoro::Task<std::optional<T>> fetchWithCache(Clock& clock, CacheStore cache, QString key,
                                             std::function<QCoro::Task<std::optional<T>>()> call,
                                             std::function<T(const Json&)> fromJson,
                                             std::function<Json(const T&)> toJson) {
  auto out = std::make_shared<std::optional<std::optional<T>>>();
  const std::function<QCoro::Task<void>()> attempt = [=] {
    return detail::fetchOneAttempt<T>(cache, key, call, toJson, out);
  };
  const QString routine = QStringLiteral("fetchWithCache"), label = QStringLiteral("plot");
  const bool fetched = co_await detail::retryNetworkFirst(clock, routine, label, attempt);
  if (fetched) co_return std::move(**out);
  const auto stored = co_await cache.get(key);
  if (!stored) co_return std::nullopt;
  const Json json = detail::parseCachedJson(*stored);
  if (!json.is_object()) throw FormatError(QStringLiteral("Cached entry %1 is not an object").arg(key));
  co_return fromJson(json);
}

// Text stored exactly as the server returned it (scene contents). Nothing from the server is
// returned as nothing; when every attempt failed and nothing is stored it throws.
QCoro::Task<std::optional<QString>> fetchStringWithCache(
    Clock& clock, CacheStore cache, QString key, std::function<QCoro::Task<std::optional<QString>>()> call);

}  // namespace qv
