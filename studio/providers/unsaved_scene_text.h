#pragma once

// The scene texts not yet on the server: the latest save of a scene waiting in the offline queue, and
// the text written since the last save, kept on disk until a save holds it.

#include "platform/async/task_fwd.h"
#include "platform/core/uuid.h"
#include "studio/local/cache_store.h"
#include "studio/local/operation_entry.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace qv {

class Clock;

// The text of the latest save of the scene still waiting in the queue, if any: newer than anything
// the server or the cache holds for that scene.
std::optional<QString> queuedSceneText(const std::vector<OperationEntry>& entries, const Uuid& sceneId);

// A scene's text written since its last save, kept on disk a moment after each change so that a crash
// (or a kill) of the studio loses none of it: replaced by every later change, dropped once a save
// holds that text. The kept texts go into the offline queue when the queue first loads (the next
// start) and when their scene loads.
struct UnsavedSceneText {
  QString content;
  std::int64_t wordCount = 0;
  std::int64_t wordCountDiff = 0;
  std::int64_t characterCount = 0;
  std::optional<QString> userId{};  // the author who wrote it, so that only that author sends it
};
QCoro::Task<void> keepUnsavedSceneText(CacheStore cache, Uuid sceneId, UnsavedSceneText text);
// Drops the kept text when it is the one just saved (a later change keeps its own).
QCoro::Task<void> forgetUnsavedSceneText(CacheStore cache, Uuid sceneId, QString saved);
using QueueEntry = std::function<QCoro::Task<void>(OperationEntry)>;
// Hands the scene's kept text to `enqueue` as a queued save and removes it once that returned: an
// enqueue that throws (a full disk) leaves it kept for the next try and the exception goes on. A kept
// text that cannot be read is removed. False when nothing was kept.
QCoro::Task<bool> queueUnsavedSceneText(CacheStore cache, const Clock* clock, Uuid sceneId, QueueEntry enqueue);
// The same for every kept text in the cache; one that cannot be queued stays kept while the others
// go on. The number queued.
QCoro::Task<int> queueAllUnsavedSceneTexts(CacheStore cache, const Clock* clock, QueueEntry enqueue);

}  // namespace qv
