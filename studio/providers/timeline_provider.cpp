/*
 * Loads a project's timelines through the cache, derives the events linked to a scene, and carries
 * out the writes to timelines, events and lanes. Each write checks once whether it is online.
 * Online, it calls the server and then invalidates the list, also after a failure. Offline, it
 * patches the cached list, queues an operation for replay and invalidates last, so a reload that
 * falls back on the cache finds the change. The loader and the two patch helpers share one cache
 * key per project and must agree on the JSON form stored under it.
 */
#include "studio/providers/timeline_provider.h"

#include "studio/providers/project_update_rules.h"
#include "studio/providers/store_updates.h"
#include "client/protocol/client.h"
#include "platform/core/errors.h"
#include "platform/json/json.h"
#include "studio/events/planning_events.h"
#include "studio/local/cache_store.h"
#include "studio/local/operation_entry.h"
#include "studio/local/timeline_event_operations.h"
#include "studio/providers/action_support.h"
#include "platform/async/clock.h"
#include "platform/state/clock_provider.h"
#include "studio/providers/connectivity_provider.h"
#include "studio/providers/fetch_with_cache.h"
#include "studio/providers/live_reload_notifier.h"
#include "studio/providers/project_loaders.h"
#include "studio/providers/server_client_provider.h"
#include "studio/providers/timeline_scale.h"
#include "studio/providers/write_queue_notifier.h"

namespace qv {

namespace timeline_provider {
namespace {

using actions::fireEvent;
using actions::logFailure;
using actions::RefPtr;

// The decoder for cached elements and for the offline copy in addTimeline. Normalising here gives
// both the same shape as the lists that fetchNormalised brings from the server.
Timeline timelineOf(const Json& json) { return normalizeTimelineForStudio(fromJson<Timeline>(json)); }
Json timelineJson(const Timeline& timeline) { return toJson(timeline); }
Json idJson(const Uuid& id) { return id.toString().toStdString(); }

// Lets loadTimelines, which is not a coroutine itself, hand back a finished empty result in the
// same task type as a real load.
QCoro::Task<std::vector<Timeline>> noTimelines() { co_return {}; }

// The client is a plain pointer that is not owned here, so it has to outlive the task. The id
// comes by value because the coroutine can still be suspended after the caller's arguments are
// gone.
QCoro::Task<std::vector<Timeline>> fetchNormalised(Client* client, Uuid projectId) {
  auto call = client->timeline.getTimelinesForProject(projectId);
  std::vector<Timeline> timelines = co_await std::move(call);
  for (Timeline& timeline : timelines) timeline = normalizeTimelineForStudio(timeline);
  co_return timelines;
}

// The reads from ref happen at once, when the provider is built, and not when the task is awaited.
// Without a project id neither the client nor the cache is touched.
QCoro::Task<std::vector<Timeline>> loadTimelines(state::SharedRef ref, ListOwnerId projectId) {
  if (!projectId) return noTimelines();
  Client* client = ref->read(serverClientProvider);
  const Uuid id = *projectId;
  // The captures are copies, since the function can run after this frame has returned. It does not
  // capture ref.
  const std::function<QCoro::Task<std::vector<Timeline>>()> call = [client, id] { return fetchNormalised(client, id); };
  return fetchListWithCache<Timeline>(*ref->read(clockProvider), ref->read(cacheStoreProvider), CK::timelines(id), call,
                                      timelineOf, QStringLiteral("timelines"), timelineJson);
}

// Watches the loaded project and then that project's list, so a change in either recomputes the
// pairs. A null scene, a project that is not loaded and a list that is not ready all give the same
// empty result. Pairs follow timeline order, then event order within each timeline.
SceneTimelineEventList sceneEvents(state::Ref& ref, const std::optional<Uuid>& sceneId) {
  SceneTimelineEventList out;
  if (!sceneId) return out;
  const auto& project = ref.watch(initialLoadProvider);
  // Two checks, because a load can succeed and still hold no project; only after both may the id
  // be read.
  if (!project.hasValue() || !*project.value) return out;
  const auto& timelines = ref.watch(timelinesProvider(ListOwnerId((*project.value)->id)));
  // A list that carries an error counts as empty even when it still holds a value.
  if (!timelines.hasValue() || timelines.hasError()) return out;
  for (const Timeline& timeline : *timelines.value) {
    if (!timeline.events) continue;
    for (const TimelineEvent& event : *timeline.events) {
      if (!event.sceneLinks) continue;
      // any_of yields one pair per event however often it is linked: with event A linked twice to
      // the scene and event B not linked, the timeline adds A once and B not at all.
      const bool linked = std::any_of(event.sceneLinks->begin(), event.sceneLinks->end(),
                                      [&](const TimelineEventSceneLink& link) { return link.sceneId == *sceneId; });
      if (linked) out.pairs.emplace_back(event, timeline);
    }
  }
  return out;
}

void invalidateList(state::Ref& ref, const Uuid& projectId) { ref.invalidate(timelinesProvider(ListOwnerId(projectId))); }

// Takes the timeline's id even when an event or a lane is written; those callers pass the id of
// the timeline that holds the record.
void markSelfSaved(state::Ref& ref, const Uuid& timelineId) { ref.notifier(liveReloadProvider).markSelfSaved(timelineId); }

// Separate from _enqueue because event writes arrive with an entry that timelineEventEntry has
// already built, while the other writes supply only a type and a payload.
QCoro::Task<void> _enqueueEntry(RefPtr ref, OperationEntry entry) {
  co_await ref->notifier(writeQueueProvider).enqueue(std::move(entry));
}

QCoro::Task<void> _enqueue(RefPtr ref, OpType type, Json payload) {
  // The clock comes from the container and not from the system directly, so replacing
  // clockProvider also governs queued entries.
  OperationEntry entry = OperationEntry::make(*ref->read(clockProvider), type, std::move(payload));
  co_await _enqueueEntry(ref, std::move(entry));
}

// Keeps the order and any duplicates of the links; an event without a link list gives an empty
// vector.
std::vector<Uuid> worldNodeIdsOf(const TimelineEvent& event) {
  std::vector<Uuid> out;
  if (event.worldNodeLinks)
    for (const TimelineEventWorldNodeLink& link : *event.worldNodeLinks) out.push_back(link.worldNodeId);
  return out;
}

// A fresh lower-case id for a record made offline; the replay swaps in the server's.
Uuid temporaryId() { return Uuid::parse(Uuid::mint().toString().toLower()); }

}  // namespace
}  // namespace timeline_provider

// The key may be null: a view without a project can watch the family and gets an empty list.
const state::Family<state::FutureProvider<std::vector<Timeline>>, ListOwnerId> timelinesProvider(
    [](state::Ref& ref, ListOwnerId projectId) { return timeline_provider::loadTimelines(ref, projectId); },
    {.name = QStringLiteral("timelinesProvider"), .accountData = true});

const state::Family<state::Provider<SceneTimelineEventList>, std::optional<Uuid>> sceneTimelineEventsProvider(
    [](state::Ref& ref, std::optional<Uuid> sceneId) { return timeline_provider::sceneEvents(ref, sceneId); },
    {.name = QStringLiteral("sceneTimelineEventsProvider"), .accountData = true});

// The counterpart of timelineListFromText. The patch helpers store this text under the key
// loadTimelines reads, so each element must stay readable by timelineOf.
QString timelineListText(const std::vector<Timeline>& timelines) {
  Json list = Json::array();
  for (const Timeline& timeline : timelines) list.push_back(toJson(timeline));
  return QString::fromUtf8(dumpJson(list));
}

// Throws when the text is not a JSON array or when an element cannot be decoded. One bad element
// fails the whole list, so the patch helpers cannot write back a shortened one.
std::vector<Timeline> timelineListFromText(const QString& text) {
  const Json list = parseJson(text.toUtf8());
  if (!list.is_array()) throw FormatError(QStringLiteral("The cached timeline list is not a list"));
  std::vector<Timeline> out;
  out.reserve(list.size());
  for (const Json& element : list) out.push_back(timeline_provider::timelineOf(element));
  return out;
}

// Returns a changed copy and leaves the input alone. A known id is replaced in its place and an
// unknown one is appended: events [a, b] with a newer b give [a, newer b], and with c give [a, b,
// c]. An absent event list counts as empty.
Timeline replaceTimelineEvent(const Timeline& timeline, const TimelineEvent& event) {
  std::vector<TimelineEvent> events = timeline.events.value_or(std::vector<TimelineEvent>{});
  const auto it = std::find_if(events.begin(), events.end(), [&](const TimelineEvent& e) { return e.id == event.id; });
  if (it == events.end()) {
    events.push_back(event);
  } else {
    *it = event;
  }
  Timeline out = timeline;
  out.events = std::move(events);
  return out;
}

// Goes through JSON so that whole keys can be dropped and fromJson settles what their absence
// means. The links go too, because addEvent sends them beside the event as separate id lists; the
// timeline id is then set to the one given.
TimelineEvent TimelineActions::_eventWithFreshId(const TimelineEvent& event, Uuid timelineId) {
  Json json = toJson(event);
  for (const char* key : {"id", "sceneId", "scene", "sceneLinks", "worldNodeLinks"}) json.erase(key);
  json["timelineId"] = timeline_provider::idJson(timelineId);
  return fromJson<TimelineEvent>(json);
}

// Replaces both link lists as a whole and does not merge, so the ids must be the full sets. Two
// scene ids and no node ids give two scene links and a present but empty node list. Each link
// copies event.id, so the event needs its final id before this call. All links share the one
// timestamp.
TimelineEvent TimelineActions::_withRelationshipLinks(const TimelineEvent& event, const std::vector<Uuid>& sceneIds,
                                                      const std::vector<Uuid>& worldNodeIds, Timestamp now) {
  TimelineEvent out = event;
  std::vector<TimelineEventSceneLink> scenes;
  for (const Uuid& id : sceneIds) {
    TimelineEventSceneLink link{};
    link.eventId = event.id;
    link.sceneId = id;
    link.createdAt = now;
    scenes.push_back(std::move(link));
  }
  std::vector<TimelineEventWorldNodeLink> nodes;
  for (const Uuid& id : worldNodeIds) {
    TimelineEventWorldNodeLink link{};
    link.eventId = event.id;
    link.worldNodeId = id;
    link.createdAt = now;
    nodes.push_back(std::move(link));
  }
  out.sceneLinks = std::move(scenes);
  out.worldNodeLinks = std::move(nodes);
  return out;
}

// Online, the timeline is created first, then its lanes and events one at a time, because each
// needs the id the server gave. Offline, the whole timeline is stored and queued as one operation
// under a temporary id.
QCoro::Task<Timeline> TimelineActions::addTimeline(state::SharedRef r, Uuid projectId, Timeline timeline) {
  using namespace timeline_provider;
  // Held in the coroutine frame, so the Ref stays alive through every await below.
  const RefPtr ref = r->shared_from_this();
  const Timeline normalised = normalizeTimelineForStudio(timeline);
  if (isOnlineNow(*ref)) {
    std::optional<Timeline> created;
    std::exception_ptr failure;
    try {
      auto call = actions::clientOf(*ref).timeline.createTimeline(normalised);
      created = normalizeTimelineForStudio(co_await std::move(call));
      for (TimelineLane lane : normalised.lanes.value_or(std::vector<TimelineLane>{})) {
        // The loop variable is a copy, so normalised keeps its own ids while the sent lane points
        // at the server's timeline.
        lane.timelineId = created->id;
        auto send = actions::clientOf(*ref).timeline.createTimelineLane(lane);
        co_await std::move(send);
      }
      for (TimelineEvent event : normalised.events.value_or(std::vector<TimelineEvent>{})) {
        // The server call takes the links as separate id lists, so they are read from the event
        // first.
        const std::vector<Uuid> sceneIds = timelineEventSceneIds(event);
        const std::vector<Uuid> nodeIds = worldNodeIdsOf(event);
        event.timelineId = created->id;
        auto send = actions::clientOf(*ref).timeline.createTimelineEvent(event, sceneIds, nodeIds);
        co_await std::move(send);
      }
    } catch (...) {
      failure = std::current_exception();
    }
    if (failure) {
      logFailure(QStringLiteral("Error adding timeline: "), failure);
      // A failure can come after the timeline or some of its lanes already reached the server, so
      // the list is reloaded before the error goes on.
      invalidateList(*ref, projectId);
      std::rethrow_exception(failure);
    }
    // The event and the return value carry the reply to the first call, which was given before the
    // lanes and events were sent separately; the invalidation lets the reload bring those in.
    fireEvent<TimelineCreatedEvent>(*ref, *created);
    invalidateList(*ref, projectId);
    co_return *created;
  }
  const Uuid tempId = Uuid::mint();
  Json json = toJson(normalised);
  // Overrides the id the caller's timeline came with. The same temporary id then stands in the
  // cached copy, in the payload's tempId and inside timelineJson, and the three must stay equal
  // for the replay to match them.
  json["id"] = idJson(tempId);
  const Timeline stored = timelineOf(json);
  auto patched = _patchTimelineList(*ref, projectId, Add{stored});
  co_await std::move(patched);
  Json payload = Json::object();
  payload["tempId"] = idJson(tempId);
  payload["projectId"] = idJson(projectId);
  payload["timelineJson"] = dumpJson(json).toStdString();
  auto queued = _enqueue(ref, OpType::createTimeline, std::move(payload));
  co_await std::move(queued);
  invalidateList(*ref, projectId);
  co_return stored;
}

// The normalised form is what gets marked, sent, cached and announced. Its id selects the
// timeline, so the caller must pass one that already exists.
QCoro::Task<void> TimelineActions::updateTimeline(state::SharedRef r, Uuid projectId, Timeline timeline) {
  using namespace timeline_provider;
  const RefPtr ref = r->shared_from_this();
  const Timeline normalised = normalizeTimelineForStudio(timeline);
  markSelfSaved(*ref, normalised.id);
  if (isOnlineNow(*ref)) {
    std::exception_ptr failure;
    try {
      auto call = actions::clientOf(*ref).timeline.updateTimeline(normalised);
      co_await std::move(call);
    } catch (...) {
      failure = std::current_exception();
    }
    if (failure) {
      logFailure(QStringLiteral("Error updating timeline: "), failure);
      invalidateList(*ref, projectId);
      std::rethrow_exception(failure);
    }
    // Reached only after the server call succeeded; the offline path below fires no event.
    fireEvent<TimelineUpdatedEvent>(*ref, normalised);
    invalidateList(*ref, projectId);
    co_return;
  }
  // Changes nothing when the timeline is not in the cached list; the operation is queued all the
  // same.
  auto patched = _patchTimelineList(*ref, projectId, Update{normalised});
  co_await std::move(patched);
  Json payload = Json::object();
  payload["id"] = idJson(normalised.id);
  payload["projectId"] = idJson(projectId);
  payload["timelineJson"] = dumpJson(toJson(normalised)).toStdString();
  auto queued = _enqueue(ref, OpType::updateTimeline, std::move(payload));
  co_await std::move(queued);
  invalidateList(*ref, projectId);
}

// Online, the id alone goes to the server; the project id serves to look up the name and to
// invalidate the list.
QCoro::Task<void> TimelineActions::deleteTimeline(state::SharedRef r, Uuid projectId, Uuid timelineId) {
  using namespace timeline_provider;
  const RefPtr ref = r->shared_from_this();
  if (isOnlineNow(*ref)) {
    QString name;
    // The name is looked up before the call, since a later reload no longer holds the timeline. It
    // stays empty when the list is not loaded or lacks the id. The reference into the container is
    // not used after the first await.
    const auto& held = ref->read(timelinesProvider(ListOwnerId(projectId)));
    if (held.hasValue()) {
      for (const Timeline& t : *held.value) {
        if (t.id == timelineId) {
          name = t.name;
          break;
        }
      }
    }
    std::exception_ptr failure;
    try {
      auto call = actions::clientOf(*ref).timeline.deleteTimeline(timelineId);
      co_await std::move(call);
    } catch (...) {
      failure = std::current_exception();
    }
    if (failure) {
      logFailure(QStringLiteral("Error deleting timeline: "), failure);
      invalidateList(*ref, projectId);
      std::rethrow_exception(failure);
    }
    fireEvent<TimelineDeletedEvent>(*ref, name);
    invalidateList(*ref, projectId);
    co_return;
  }
  auto patched = _patchTimelineList(*ref, projectId, RemoveId{timelineId});
  co_await std::move(patched);
  Json payload = Json::object();
  payload["id"] = idJson(timelineId);
  payload["projectId"] = idJson(projectId);
  auto queued = _enqueue(ref, OpType::deleteTimeline, std::move(payload));
  co_await std::move(queued);
  invalidateList(*ref, projectId);
}

// The event and lane writes share one shape online: the call, then the reload whether or not it
// worked; a failure goes on to the caller unlogged.
#define QV_TIMELINE_ONLINE_CALL(resultDecl, callExpr)    \
  std::exception_ptr failure;                            \
  resultDecl;                                            \
  try {                                                  \
    auto call = callExpr;                                \
    result = co_await std::move(call);                   \
  } catch (...) {                                        \
    failure = std::current_exception();                  \
  }                                                      \
  timeline_provider::invalidateList(*ref, projectId);    \
  if (failure) std::rethrow_exception(failure);

// Online, the caller's id and links are stripped and the server's record comes back. Offline, the
// returned event has a temporary id, so a caller should not keep that id beyond the replay.
QCoro::Task<TimelineEvent> TimelineActions::addEvent(state::SharedRef r, Uuid projectId, Uuid timelineId, TimelineEvent event,
                                                     std::vector<Uuid> sceneIds, std::vector<Uuid> worldNodeIds) {
  using namespace timeline_provider;
  const RefPtr ref = r->shared_from_this();
  markSelfSaved(*ref, timelineId);
  if (isOnlineNow(*ref)) {
    const TimelineEvent fresh = _eventWithFreshId(event, timelineId);
    // The macro rethrows on failure, so result holds a value once control passes it. It also
    // expects ref and projectId under exactly these names, and looks up the client inside its try.
    QV_TIMELINE_ONLINE_CALL(std::optional<TimelineEvent> result,
                            actions::clientOf(*ref).timeline.createTimelineEvent(fresh, sceneIds, worldNodeIds))
    co_return *result;
  }
  TimelineEvent copy = event;
  // Set before the links are built, because each link copies this id as its eventId.
  copy.id = temporaryId();
  copy.timelineId = timelineId;
  const TimelineEvent stored = _withRelationshipLinks(copy, sceneIds, worldNodeIds, ref->read(clockProvider)->now());
  auto patched = _patchTimelineChildren(*ref, projectId, timelineId, AddEvent{stored});
  co_await std::move(patched);
  OperationEntry entry =
      timelineEventEntry(*ref->read(clockProvider), OpType::createTimelineEvent, stored, sceneIds, worldNodeIds);
  auto queued = _enqueueEntry(ref, std::move(entry));
  co_await std::move(queued);
  invalidateList(*ref, projectId);
  co_return stored;
}

// The event's own timelineId decides which timeline is marked and patched, so it must be filled
// in. Both id lists are the complete new links: leaving out a scene id drops that link from the
// cached copy.
QCoro::Task<TimelineEvent> TimelineActions::updateEvent(state::SharedRef r, Uuid projectId, TimelineEvent event,
                                                        std::vector<Uuid> sceneIds, std::vector<Uuid> worldNodeIds) {
  using namespace timeline_provider;
  const RefPtr ref = r->shared_from_this();
  markSelfSaved(*ref, event.timelineId);
  if (isOnlineNow(*ref)) {
    QV_TIMELINE_ONLINE_CALL(std::optional<TimelineEvent> result,
                            actions::clientOf(*ref).timeline.updateTimelineEvent(event, sceneIds, worldNodeIds))
    co_return *result;
  }
  const TimelineEvent stored = _withRelationshipLinks(event, sceneIds, worldNodeIds, ref->read(clockProvider)->now());
  // An event that the cached timeline does not hold is appended, as replaceTimelineEvent does for
  // unknown ids.
  auto patched = _patchTimelineChildren(*ref, projectId, stored.timelineId, UpdateEvent{stored});
  co_await std::move(patched);
  OperationEntry entry =
      timelineEventEntry(*ref->read(clockProvider), OpType::updateTimelineEvent, stored, sceneIds, worldNodeIds);
  auto queued = _enqueueEntry(ref, std::move(entry));
  co_await std::move(queued);
  invalidateList(*ref, projectId);
  co_return stored;
}

// The timeline id is needed only for the self-saved mark and for finding the cached timeline; the
// server call and the queued payload go by the event id.
QCoro::Task<void> TimelineActions::deleteEvent(state::SharedRef r, Uuid projectId, Uuid timelineId, Uuid eventId) {
  using namespace timeline_provider;
  const RefPtr ref = r->shared_from_this();
  markSelfSaved(*ref, timelineId);
  if (isOnlineNow(*ref)) {
    // The macro assigns the reply, so a delete needs a result variable as well. It is not read:
    // only an exception counts as failure.
    QV_TIMELINE_ONLINE_CALL(std::optional<bool> result, actions::clientOf(*ref).timeline.deleteTimelineEvent(eventId))
    co_return;
  }
  auto patched = _patchTimelineChildren(*ref, projectId, timelineId, RemoveEventId{eventId});
  co_await std::move(patched);
  Json payload = Json::object();
  payload["id"] = idJson(eventId);
  auto queued = _enqueue(ref, OpType::deleteTimelineEvent, std::move(payload));
  co_await std::move(queued);
  invalidateList(*ref, projectId);
}

// The timelineId argument wins over the one in the lane on both paths. Online the lane keeps the
// id it came with; offline it gets a temporary one, which the cached copy, the payload and the
// return value share.
QCoro::Task<TimelineLane> TimelineActions::addLane(state::SharedRef r, Uuid projectId, Uuid timelineId, TimelineLane lane) {
  using namespace timeline_provider;
  const RefPtr ref = r->shared_from_this();
  markSelfSaved(*ref, timelineId);
  if (isOnlineNow(*ref)) {
    TimelineLane sent = lane;
    sent.timelineId = timelineId;
    QV_TIMELINE_ONLINE_CALL(std::optional<TimelineLane> result, actions::clientOf(*ref).timeline.createTimelineLane(sent))
    co_return *result;
  }
  TimelineLane stored = lane;
  stored.id = temporaryId();
  stored.timelineId = timelineId;
  auto patched = _patchTimelineChildren(*ref, projectId, timelineId, AddLane{stored});
  co_await std::move(patched);
  Json payload = Json::object();
  payload["laneJson"] = dumpJson(toJson(stored)).toStdString();
  auto queued = _enqueue(ref, OpType::createTimelineLane, std::move(payload));
  co_await std::move(queued);
  invalidateList(*ref, projectId);
  co_return stored;
}

// There is no separate timeline argument, so lane.timelineId must name the timeline that holds the
// lane.
QCoro::Task<void> TimelineActions::updateLane(state::SharedRef r, Uuid projectId, TimelineLane lane) {
  using namespace timeline_provider;
  const RefPtr ref = r->shared_from_this();
  markSelfSaved(*ref, lane.timelineId);
  if (isOnlineNow(*ref)) {
    QV_TIMELINE_ONLINE_CALL(std::optional<TimelineLane> result, actions::clientOf(*ref).timeline.updateTimelineLane(lane))
    co_return;
  }
  auto patched = _patchTimelineChildren(*ref, projectId, lane.timelineId, UpdateLane{lane});
  co_await std::move(patched);
  Json payload = Json::object();
  payload["laneJson"] = dumpJson(toJson(lane)).toStdString();
  auto queued = _enqueue(ref, OpType::updateTimelineLane, std::move(payload));
  co_await std::move(queued);
  invalidateList(*ref, projectId);
}

// Offline, only the cached lane list changes; the timeline's cached events are left as they are.
QCoro::Task<void> TimelineActions::deleteLane(state::SharedRef r, Uuid projectId, Uuid timelineId, Uuid laneId) {
  using namespace timeline_provider;
  const RefPtr ref = r->shared_from_this();
  markSelfSaved(*ref, timelineId);
  if (isOnlineNow(*ref)) {
    QV_TIMELINE_ONLINE_CALL(std::optional<bool> result, actions::clientOf(*ref).timeline.deleteTimelineLane(laneId))
    co_return;
  }
  auto patched = _patchTimelineChildren(*ref, projectId, timelineId, RemoveLaneId{laneId});
  co_await std::move(patched);
  Json payload = Json::object();
  payload["id"] = idJson(laneId);
  auto queued = _enqueue(ref, OpType::deleteTimelineLane, std::move(payload));
  co_await std::move(queued);
  invalidateList(*ref, projectId);
}

#undef QV_TIMELINE_ONLINE_CALL

// Reads the stored text, changes the list and writes all of it back. With nothing cached the list
// starts empty: Add then stores a list of one, RemoveId stores an empty list, and Update stores
// nothing.
QCoro::Task<void> TimelineActions::_patchTimelineList(state::SharedRef r, Uuid projectId,
                                                      std::variant<Add, Update, RemoveId> change) {
  const timeline_provider::RefPtr ref = r->shared_from_this();
  // A copy in the frame, so no reference into the container is held across the awaits.
  const CacheStore cache = ref->read(cacheStoreProvider);
  const QString key = CK::timelines(projectId);
  const auto stored = co_await cache.get(key);
  QString next;
  try {
    std::vector<Timeline> list = stored ? timelineListFromText(*stored) : std::vector<Timeline>{};
    if (const auto* add = std::get_if<Add>(&change)) {
      list.push_back(add->timeline);
    } else if (const auto* update = std::get_if<Update>(&change)) {
      const auto it = std::find_if(list.begin(), list.end(), [&](const Timeline& t) { return t.id == update->timeline.id; });
      if (it == list.end()) co_return;  // not cached: the queued write still reaches the server
      *it = update->timeline;
    } else {
      // An id that is not in the list removes nothing, and the list is written back with the same
      // timelines.
      const Uuid id = std::get<RemoveId>(change).id;
      std::erase_if(list, [&](const Timeline& t) { return t.id == id; });
    }
    next = timelineListText(list);
  } catch (const std::exception&) {
    // An unreadable entry is kept as it is, never replaced; the queued write still goes out.
    co_return;
  }
  // Outside the try, so a storage error reaches the calling write, which then stops before it
  // queues its operation.
  co_await cache.put(key, next);
}

// Patches one timeline inside the cached list. Unlike _patchTimelineList it does not create an
// entry: with only T1 cached, a new event for T1 is appended and stored, while one for T2 leaves
// the text untouched.
QCoro::Task<void> TimelineActions::_patchTimelineChildren(state::SharedRef r, Uuid projectId, Uuid timelineId,
                                                          ChildChange change) {
  const timeline_provider::RefPtr ref = r->shared_from_this();
  const CacheStore cache = ref->read(cacheStoreProvider);
  const QString key = CK::timelines(projectId);
  const auto stored = co_await cache.get(key);
  if (!stored) co_return;
  QString next;
  try {
    std::vector<Timeline> list = timelineListFromText(*stored);
    const auto it = std::find_if(list.begin(), list.end(), [&](const Timeline& t) { return t.id == timelineId; });
    if (it == list.end()) co_return;
    // A reference into list, so the edits below are part of what gets serialised. Nothing may be
    // added to or removed from list while it is in use.
    Timeline& timeline = *it;
    if (const auto* a = std::get_if<AddEvent>(&change)) {
      auto events = timeline.events.value_or(std::vector<TimelineEvent>{});
      events.push_back(a->event);
      timeline.events = std::move(events);
    } else if (const auto* u = std::get_if<UpdateEvent>(&change)) {
      timeline = replaceTimelineEvent(timeline, u->event);
    } else if (const auto* re = std::get_if<RemoveEventId>(&change)) {
      auto events = timeline.events.value_or(std::vector<TimelineEvent>{});
      std::erase_if(events, [&](const TimelineEvent& e) { return e.id == re->id; });
      timeline.events = std::move(events);
    } else {
      // The remaining alternatives all concern lanes and share this copy and the write-back; an
      // absent lane list becomes a present one, even if empty.
      auto lanes = timeline.lanes.value_or(std::vector<TimelineLane>{});
      if (const auto* al = std::get_if<AddLane>(&change)) {
        lanes.push_back(al->lane);
      } else if (const auto* ul = std::get_if<UpdateLane>(&change)) {
        const auto lane = std::find_if(lanes.begin(), lanes.end(), [&](const TimelineLane& l) { return l.id == ul->lane.id; });
        // An unknown lane is ignored, whereas an unknown event is appended above.
        if (lane != lanes.end()) *lane = ul->lane;
      } else {
        // The last alternative is taken for granted. A new kind of ChildChange needs its own
        // branch before this, or std::get throws and the handler below drops the patch without a
        // word.
        const Uuid id = std::get<RemoveLaneId>(change).id;
        std::erase_if(lanes, [&](const TimelineLane& l) { return l.id == id; });
      }
      timeline.lanes = std::move(lanes);
    }
    next = timelineListText(list);
  } catch (const std::exception&) {
    // Same rule as in _patchTimelineList: the stored text stays as it was and the caller goes on
    // to queue the operation.
    co_return;
  }
  co_await cache.put(key, next);
}

// Both registrations must name the same UpdateTarget: the rule ties "timeline" project updates to
// that target, and the first line ties the target to a refresh of timelinesProvider.
void registerTimelineUpdates() {
  installUpdateTargetRefresh(UpdateTarget::timelines, refreshOf(timelinesProvider));
  registerProjectUpdateRule(QStringLiteral("timeline"), projectListRule(UpdateTarget::timelines, QStringLiteral("Timeline")));
}

}  // namespace qv
