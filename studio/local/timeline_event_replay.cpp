/*
 * Sends one queued timeline-event write through the client and returns the event that the call
 * yields. The entry's kind is checked first, then the event text and the link ids are decoded, and
 * only then is the client called, so a malformed payload fails before a request is made. A
 * separate helper gathers the distinct scenes an event belongs to.
 */
#include "studio/local/timeline_event_replay.h"

#include "client/protocol/client.h"
#include "client/protocol/definitions/all_records.h"
#include "platform/core/errors.h"
#include "platform/json/json.h"

#include <algorithm>

namespace qv {

namespace {

// Anything but an array, null included, counts as no links, while an array with a non-text element
// throws instead of silently losing that link.
std::vector<Uuid> _uuidList(const Json& value) {
  std::vector<Uuid> ids;
  if (!value.is_array()) return ids;
  for (const Json& element : value) {
    if (!element.is_string()) throw TypeError(QStringLiteral("An id list holds a value that is not text"));
    ids.push_back(Uuid::parse(jsonToQString(element.get<std::string>()).toLower()));
  }
  return ids;
}

// Goes through JSON because the id can be left out there; the caller's event keeps its own id.
TimelineEvent _eventWithFreshId(const TimelineEvent& event) {
  Json json = toJson(event);
  json.erase("id");
  return fromJson<TimelineEvent>(json);
}

}  // namespace

std::vector<Uuid> timelineEventSceneIds(const TimelineEvent& event) {
  std::vector<Uuid> ids;
  auto add = [&](const Uuid& id) {
    if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
  };
  if (event.sceneId) add(*event.sceneId);
  for (const auto& link : event.sceneLinks.value_or(std::vector<TimelineEventSceneLink>{})) add(link.sceneId);
  return ids;
}

QCoro::Task<TimelineEvent> replayTimelineEventOperation(Client* client, OperationEntry entry) {
  if (entry.type != OpType::createTimelineEvent && entry.type != OpType::updateTimelineEvent)
    throw ArgumentError(QStringLiteral("entry.type: Must be a timeline event write"));
  const Json& payload = entry.payloadJson();
  const auto text = payload.find("eventJson");
  if (text == payload.end() || !text->is_string()) throw TypeError(QStringLiteral("\"eventJson\" must be text"));
  const TimelineEvent event = fromJson<TimelineEvent>(parseJson(text->get<std::string>()));
  // An absent key becomes a null value here, which _uuidList turns into an empty list.
  const std::vector<Uuid> sceneIds = _uuidList(payload.value("sceneIds", Json()));
  const std::vector<Uuid> worldNodeIds = _uuidList(payload.value("worldNodeIds", Json()));
  if (entry.type == OpType::updateTimelineEvent) {
    co_return co_await client->timeline.updateTimelineEvent(event, sceneIds, worldNodeIds);
  }
  const TimelineEvent fresh = _eventWithFreshId(event);
  co_return co_await client->timeline.createTimelineEvent(fresh, sceneIds, worldNodeIds);
}

}  // namespace qv
