#pragma once

// The timeline store: the timelines of a project (network first, the disk cache behind it), the
// timeline events linked to one scene, and every write of timelines, lanes and events. Online a
// write calls the server; offline it patches the cached list and queues the write for replay. Either
// way the project's list reloads afterwards, also after a failed call. `timelinesProvider` itself is
// declared with the project tree's lists, which show it.

#include "client/protocol/definitions/timeline.h"
#include "client/protocol/definitions/timeline_event.h"
#include "client/protocol/definitions/timeline_lane.h"
#include "platform/state/family.h"
#include "platform/state/provider.h"
#include "platform/state/ref.h"
#include "platform/state/shared_ref.h"
#include "studio/providers/project_tree_lists.h"

#include <qcoro/qcorotask.h>

#include <optional>
#include <utility>
#include <variant>
#include <vector>

namespace qv {

// (event, timeline) pairs in timeline order, then event order. Records have no equality, so every
// recomputation is passed on.
struct SceneTimelineEventList {
  std::vector<std::pair<TimelineEvent, Timeline>> pairs;
};

// Keyed by the scene id; empty for no scene, while the project or its timelines load, and after a
// failed load.
extern const state::Family<state::Provider<SceneTimelineEventList>, std::optional<Uuid>> sceneTimelineEventsProvider;

// The project's cached timeline list as stored ("timelines_<project id>"), read back normalised.
QString timelineListText(const std::vector<Timeline>& timelines);
std::vector<Timeline> timelineListFromText(const QString& text);

// The timeline's events with `event` in place of the first one of its id, or appended.
Timeline replaceTimelineEvent(const Timeline& timeline, const TimelineEvent& event);

class TimelineActions {
 public:
  static QCoro::Task<Timeline> addTimeline(state::SharedRef ref, Uuid projectId, Timeline timeline);
  static QCoro::Task<void> updateTimeline(state::SharedRef ref, Uuid projectId, Timeline timeline);
  static QCoro::Task<void> deleteTimeline(state::SharedRef ref, Uuid projectId, Uuid timelineId);
  static QCoro::Task<TimelineEvent> addEvent(state::SharedRef ref, Uuid projectId, Uuid timelineId, TimelineEvent event,
                                             std::vector<Uuid> sceneIds, std::vector<Uuid> worldNodeIds);
  static QCoro::Task<TimelineEvent> updateEvent(state::SharedRef ref, Uuid projectId, TimelineEvent event,
                                                std::vector<Uuid> sceneIds, std::vector<Uuid> worldNodeIds);
  static QCoro::Task<void> deleteEvent(state::SharedRef ref, Uuid projectId, Uuid timelineId, Uuid eventId);
  static QCoro::Task<TimelineLane> addLane(state::SharedRef ref, Uuid projectId, Uuid timelineId, TimelineLane lane);
  static QCoro::Task<void> updateLane(state::SharedRef ref, Uuid projectId, TimelineLane lane);
  static QCoro::Task<void> deleteLane(state::SharedRef ref, Uuid projectId, Uuid timelineId, Uuid laneId);

  // The copy an online addEvent sends: no id (a fresh one), no scene fields or links, this timeline.
  static TimelineEvent _eventWithFreshId(const TimelineEvent& event, Uuid timelineId);
  // The event with one new link per id (in order), stamped now; earlier links are dropped.
  static TimelineEvent _withRelationshipLinks(const TimelineEvent& event, const std::vector<Uuid>& sceneIds,
                                              const std::vector<Uuid>& worldNodeIds, Timestamp now);

  struct Add {
    Timeline timeline;
  };
  struct Update {
    Timeline timeline;
  };
  struct RemoveId {
    Uuid id;
  };
  // Rewrites the project's cached list (a missing entry counts as empty). Reads and writes the cache
  // with no other wait in between, so two offline writes never lose a patch.
  static QCoro::Task<void> _patchTimelineList(state::SharedRef ref, Uuid projectId, std::variant<Add, Update, RemoveId> change);

  struct AddEvent {
    TimelineEvent event;
  };
  struct UpdateEvent {
    TimelineEvent event;
  };
  struct RemoveEventId {
    Uuid id;
  };
  struct AddLane {
    TimelineLane lane;
  };
  struct UpdateLane {
    TimelineLane lane;
  };
  struct RemoveLaneId {
    Uuid id;
  };
  using ChildChange = std::variant<AddEvent, UpdateEvent, RemoveEventId, AddLane, UpdateLane, RemoveLaneId>;
  // Changes one cached timeline's lanes or events; nothing when the list or the timeline is not cached.
  static QCoro::Task<void> _patchTimelineChildren(state::SharedRef ref, Uuid projectId, Uuid timelineId, ChildChange change);
};

}  // namespace qv
