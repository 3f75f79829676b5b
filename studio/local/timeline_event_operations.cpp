/*
 * Packs a timeline event and its scene and world-node links into an offline queue entry, and later
 * turns such an entry back into a client call. The payload ties the two halves together:
 * timelineEventEntry writes the keys that replayTimelineEventOperation reads, with the event held
 * as JSON text and the links as lists of id strings. Creates and updates share this path and part
 * only at the final call, where a create drops the event's id first.
 */
#include "studio/local/timeline_event_operations.h"

#include "client/protocol/client.h"
#include "client/protocol/record_codec.h"
#include "platform/async/clock.h"
#include "platform/core/errors.h"
#include "platform/json/json.h"

namespace qv {
namespace {

bool isTimelineEventWrite(OpType type) {
  return type == OpType::createTimelineEvent || type == OpType::updateTimelineEvent;
}

Json idList(const std::vector<Uuid>& ids) {
  Json out = Json::array();
  for (const Uuid& id : ids) out.push_back(id.toStdString());
  return out;
}

// A missing or null list reads as empty: the server takes the event's links as two lists and an
// event without links sends two empty ones.
std::vector<Uuid> uuidList(const Json& payload, const char* key) {
  std::vector<Uuid> out;
  const auto it = payload.find(key);
  if (it == payload.end() || !it->is_array()) return out;
  for (const Json& item : *it) {
    if (!item.is_string()) throw TypeError(QStringLiteral("An id list holds a value that is not text"));
    out.push_back(Uuid::parse(jsonToQString(item.get<std::string>()).toLower()));
  }
  return out;
}

}  // namespace

OperationEntry timelineEventEntry(const Clock& clock, OpType type, const TimelineEvent& event,
                                  const std::vector<Uuid>& sceneIds, const std::vector<Uuid>& worldNodeIds,
                                  std::optional<QString> userId) {
  if (!isTimelineEventWrite(type)) throw ArgumentError(QStringLiteral("Must be a timeline event write"));
  Json payload = Json::object();
  // OperationEntry::payloadMatches looks at key order, so "tempId" goes in first and the other
  // keys follow in a fixed order. Replay does not read "tempId".
  if (type == OpType::createTimelineEvent) payload["tempId"] = event.id.toStdString();
  // The event is dumped to a string, not nested as an object; replay parses it a second time and
  // throws TypeError for anything but text.
  payload["eventJson"] = toJson(event).dump();
  payload["sceneIds"] = idList(sceneIds);
  payload["worldNodeIds"] = idList(worldNodeIds);
  return OperationEntry::make(clock, type, std::move(payload), std::move(userId));
}

std::vector<Uuid> timelineEventSceneIds(const TimelineEvent& event) {
  std::vector<Uuid> out;
  auto add = [&out](const Uuid& id) {
    if (std::find(out.begin(), out.end(), id) == out.end()) out.push_back(id);
  };
  // An event in scene A with links to B, A and B gives A, B.
  if (event.sceneId) add(*event.sceneId);
  if (event.sceneLinks) {
    for (const TimelineEventSceneLink& link : *event.sceneLinks) add(link.sceneId);
  }
  return out;
}

TimelineEvent eventWithFreshId(const TimelineEvent& event) {
  Json json = toJson(event);
  json.erase("id");
  return fromJson<TimelineEvent>(json);
}

// The entry is taken by value so that the coroutine keeps the payload alive while it waits. The
// client is a plain pointer and must outlive the task.
QCoro::Task<TimelineEvent> replayTimelineEventOperation(Client* client, OperationEntry entry) {
  if (!isTimelineEventWrite(entry.type)) throw ArgumentError(QStringLiteral("Must be a timeline event write"));
  const Json& payload = entry.payloadJson();
  const auto text = payload.find("eventJson");
  if (text == payload.end() || !text->is_string()) throw TypeError(QStringLiteral("\"eventJson\" must be text"));
  const TimelineEvent event = fromJson<TimelineEvent>(parseJson(QByteArray::fromStdString(text->get<std::string>())));
  const std::vector<Uuid> sceneIds = uuidList(payload, "sceneIds");
  const std::vector<Uuid> worldNodeIds = uuidList(payload, "worldNodeIds");
  if (entry.type == OpType::updateTimelineEvent) {
    co_return co_await client->timeline.updateTimelineEvent(event, sceneIds, worldNodeIds);
  }
  const TimelineEvent fresh = eventWithFreshId(event);
  co_return co_await client->timeline.createTimelineEvent(fresh, sceneIds, worldNodeIds);
}

}  // namespace qv
