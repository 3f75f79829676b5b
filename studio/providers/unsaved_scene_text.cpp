/*
 * Keeps the text of a scene in the disk cache until a save holds it, and turns what is left over
 * into queued saves. Each scene has one cache entry, a JSON object with the content, its counts
 * and perhaps the author. A finished save clears the entry through forgetUnsavedSceneText;
 * otherwise queueUnsavedSceneText rebuilds a save operation from it. Since each wait lets a newer
 * text arrive, entries are compared before they are removed.
 */
#include "studio/providers/unsaved_scene_text.h"

#include "platform/async/clock.h"
#include "platform/json/json.h"

#include <QStringList>
#include <QtGlobal>

#include <qcoro/qcorotask.h>

namespace qv {

// Walks from the back of the list, so the last matching entry decides: saves "a" then "b" of one
// scene give "b". If that entry's content is not a string the result is an empty text, not an
// older save.
std::optional<QString> queuedSceneText(const std::vector<OperationEntry>& entries, const Uuid& sceneId) {
  const QString wanted = sceneId.toString().toLower();
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    if (it->type != OpType::saveSceneContent) continue;
    const Json& payload = it->payloadJson();
    const Json& id = payload.value("sceneId", Json());
    if (!id.is_string() || jsonToQString(id.get<std::string>()).toLower() != wanted) continue;
    const Json& content = payload.value("content", Json());
    return content.is_string() ? std::optional<QString>(jsonToQString(content.get<std::string>())) : QString();
  }
  return std::nullopt;
}

namespace {
const QString kUnsavedScenePrefix = QStringLiteral("unsaved_scene_");
QString unsavedSceneKey(const Uuid& sceneId) { return kUnsavedScenePrefix + sceneId.toString(); }
}  // namespace

QCoro::Task<void> keepUnsavedSceneText(CacheStore cache, Uuid sceneId, UnsavedSceneText text) {
  Json kept = Json::object();
  kept["content"] = text.content.toStdString();
  kept["wordCount"] = text.wordCount;
  kept["wordCountDiff"] = text.wordCountDiff;
  kept["characterCount"] = text.characterCount;
  // Left out when unknown, so the rebuilt operation has no user either.
  if (text.userId) kept["userId"] = text.userId->toStdString();
  auto put = cache.put(unsavedSceneKey(sceneId), QString::fromUtf8(dumpJson(kept)));
  co_await std::move(put);
}

QCoro::Task<void> forgetUnsavedSceneText(CacheStore cache, Uuid sceneId, QString saved) {
  auto read = cache.get(unsavedSceneKey(sceneId));
  const std::optional<QString> stored = co_await std::move(read);
  if (!stored) co_return;
  try {
    const Json kept = parseJson(stored->toUtf8());
    const Json& content = kept.value("content", Json());
    // A different text was written after the save began, so it has to stay.
    if (!content.is_string() || jsonToQString(content.get<std::string>()) != saved) co_return;
  } catch (...) {
    // Unreadable: nothing worth keeping.
  }
  auto remove = cache.remove(unsavedSceneKey(sceneId));
  co_await std::move(remove);
}

namespace {

// The kept text as a queued save of the scene; none when it cannot be read.
std::optional<OperationEntry> unsavedSceneEntry(const QString& stored, const Clock& clock, const Uuid& sceneId) {
  try {
    const Json kept = parseJson(stored.toUtf8());
    const Json& content = kept.value("content", Json());
    if (!content.is_string()) return std::nullopt;
    Json payload = Json::object();
    payload["sceneId"] = sceneId.toString().toStdString();
    payload["content"] = content;
    // A count that is missing or not an integer becomes 0, so a damaged count does not cost the
    // text.
    for (const char* count : {"wordCount", "wordCountDiff", "characterCount"}) {
      const Json& value = kept.value(count, Json());
      payload[count] = value.is_number_integer() ? value.get<std::int64_t>() : 0;
    }
    const Json& user = kept.value("userId", Json());
    std::optional<QString> userId;
    if (user.is_string()) userId = jsonToQString(user.get<std::string>());
    return OperationEntry::make(clock, OpType::saveSceneContent, std::move(payload), std::move(userId));
  } catch (...) {
    return std::nullopt;
  }
}

}  // namespace

// `clock` must be valid for as long as the task runs: it is used after the first wait.
QCoro::Task<bool> queueUnsavedSceneText(CacheStore cache, const Clock* clock, Uuid sceneId, QueueEntry enqueue) {
  auto read = cache.get(unsavedSceneKey(sceneId));
  const std::optional<QString> stored = co_await std::move(read);
  if (!stored) co_return false;
  std::optional<OperationEntry> entry = unsavedSceneEntry(*stored, *clock, sceneId);
  // Queued before it is removed, so a stop in between can repeat the save but not lose the text.
  // An unreadable entry skips the queue and goes straight to the removal.
  if (entry) {
    auto queued = enqueue(std::move(*entry));
    co_await std::move(queued);
  }
  // Removed only when nothing newer was kept meanwhile.
  auto again = cache.get(unsavedSceneKey(sceneId));
  // Compares the whole stored string, so a change in the counts alone also keeps the entry.
  if (co_await std::move(again) == stored) {
    auto remove = cache.remove(unsavedSceneKey(sceneId));
    co_await std::move(remove);
  }
  // Also false when an entry existed but could not be read.
  co_return entry.has_value();
}

QCoro::Task<int> queueAllUnsavedSceneTexts(CacheStore cache, const Clock* clock, QueueEntry enqueue) {
  auto list = cache.keysStartingWith(kUnsavedScenePrefix);
  const QStringList keys = co_await std::move(list);
  int queued = 0;
  for (const QString& key : keys) {
    // The key's file name holds the id with "_" for "-".
    QString idText = key.mid(kUnsavedScenePrefix.size());
    idText.replace(u'_', u'-');
    Uuid sceneId;
    // A key whose remainder is not an id is passed over and left in the cache.
    if (!Uuid::tryParse(idText, sceneId)) continue;
    try {
      auto one = queueUnsavedSceneText(cache, clock, sceneId, enqueue);
      // Entries are handled one after another; a failure is logged and not counted.
      if (co_await std::move(one)) ++queued;
    } catch (const Error& e) {
      qWarning("Unsaved text of scene %s could not be queued: %s", qPrintable(sceneId.toString()), qPrintable(e.message()));
    } catch (...) {
      qWarning("Unsaved text of scene %s could not be queued", qPrintable(sceneId.toString()));
    }
  }
  co_return queued;
}

}  // namespace qv
