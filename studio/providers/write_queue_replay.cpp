/*
 * Sends one queued offline write to the server and reports the ids the server gave in return. The
 * dispatcher reads the entry's payload through a strict reader, picks the server call by the
 * entry's type and returns a ReplayResult; a failure leaves as an exception, and a scene or script
 * that changed meanwhile leaves as a _ConflictException. Ids from earlier results are written into
 * later entries by _substituteIds, which has to happen before such an entry is executed. Nothing
 * is remembered here between calls: what a replay needs comes in with the context and the entry.
 */
#include <QDateTime>

#include "client/protocol/client.h"
#include "client/protocol/definitions/book.h"
#include "client/protocol/definitions/book_part.h"
#include "client/protocol/definitions/chapter.h"
#include "client/protocol/definitions/draft.h"
#include "client/protocol/definitions/mind_map.h"
#include "client/protocol/definitions/new_book_request.h"
#include "client/protocol/definitions/new_chapter_request.h"
#include "client/protocol/definitions/new_draft_request.h"
#include "client/protocol/definitions/new_plot_book_request.h"
#include "client/protocol/definitions/new_plot_chapter_request.h"
#include "client/protocol/definitions/new_plot_part_request.h"
#include "client/protocol/definitions/new_plot_request.h"
#include "client/protocol/definitions/new_plot_scene_request.h"
#include "client/protocol/definitions/new_scene_request.h"
#include "client/protocol/definitions/note.h"
#include "client/protocol/definitions/planning_folder.h"
#include "client/protocol/definitions/plot.h"
#include "client/protocol/definitions/plot_book.h"
#include "client/protocol/definitions/plot_chapter.h"
#include "client/protocol/definitions/plot_part.h"
#include "client/protocol/definitions/plot_scene.h"
#include "client/protocol/definitions/project.h"
#include "client/protocol/definitions/research_board.h"
#include "client/protocol/definitions/scene.h"
#include "client/protocol/definitions/screenplay_block.h"
#include "client/protocol/definitions/screenplay_document.h"
#include "client/protocol/definitions/task.h"
#include "client/protocol/definitions/timeline.h"
#include "client/protocol/definitions/timeline_event.h"
#include "client/protocol/definitions/timeline_event_world_node_link.h"
#include "client/protocol/definitions/timeline_lane.h"
#include "client/protocol/definitions/world_node.h"
#include "client/protocol/remote_call_exception.h"
#include "client/protocol/screenplay_revision_token.h"
#include "platform/async/clock.h"
#include "platform/json/json.h"
#include "studio/local/timeline_event_operations.h"
#include "studio/providers/write_queue_notifier.h"

namespace qv {

namespace {

// Reads payload values; a missing key or a value of the wrong JSON type fails the entry.
class PayloadReader {
 public:
  // The reader keeps a reference and no copy, so the Json passed in must outlive it. Passing a
  // temporary would leave it dangling.
  explicit PayloadReader(const Json& payload) : m_payload(payload) {}

  // A payload that is not a JSON object ends here too, because find gives end() for it. The
  // returned reference points into the payload and lives as long as that does.
  const Json& at(const char* key) const {
    auto it = m_payload.find(key);
    if (it == m_payload.end()) throw TypeError(QStringLiteral("Queued write without \"%1\"").arg(key));
    return *it;
  }
  QString text(const char* key) const {
    const Json& v = at(key);
    if (!v.is_string()) throw TypeError(QStringLiteral("Queued \"%1\" must be text").arg(key));
    return jsonToQString(v.get<std::string>());
  }
  // A missing key and an explicit null both mean "no value", while an empty string is returned as
  // a value. A number or a list is not taken as absent: it goes on to text() and throws there.
  std::optional<QString> optionalText(const char* key) const {
    auto it = m_payload.find(key);
    if (it == m_payload.end() || it->is_null()) return std::nullopt;
    return text(key);
  }
  // The text is put in lower case before parsing, so an id queued in capitals gives the same Uuid
  // as its lower-case form.
  Uuid id(const char* key) const { return Uuid::parse(text(key).toLower()); }
  std::optional<Uuid> optionalId(const char* key) const {
    auto value = optionalText(key);
    if (!value) return std::nullopt;
    return Uuid::parse(value->toLower());
  }
  // A number stored with a fraction part fails, even a whole one: 3 is accepted and 3.0 throws,
  // since JSON parsing keeps it as a floating-point value.
  std::int64_t integer(const char* key) const {
    const Json& v = at(key);
    if (!v.is_number_integer()) throw TypeError(QStringLiteral("Queued \"%1\" must be an integer").arg(key));
    return v.get<std::int64_t>();
  }
  bool boolean(const char* key) const {
    const Json& v = at(key);
    if (!v.is_boolean()) throw TypeError(QStringLiteral("Queued \"%1\" must be true or false").arg(key));
    return v.get<bool>();
  }
  // Records are stored as JSON text inside the JSON payload, so they are parsed a second time
  // here. A key such as "nodeJson" must therefore hold a string; a nested object under it fails in
  // text().
  Json recordJson(const char* key) const { return parseJson(text(key).toUtf8()); }
  template <class T>
  T record(const char* key) const {
    return fromJson<T>(recordJson(key));
  }

 private:
  // Points at the caller's Json; in _execute that is payloadCopy, declared before the reader for
  // this reason.
  const Json& m_payload;
};

std::optional<QString> idOf(const Uuid& id) { return id.toString(); }

// Finds the whole project record for a book that is to be created, from the cache alone and
// without a server call. The author's current project is tried first, then the cached project
// list.
QCoro::Task<Project> projectForBook(CacheStore cache, Uuid profileId, Uuid projectId) {
  const std::string wanted = projectId.toString().toStdString();
  const QString currentKey = CK::currentProject(profileId);
  if (const auto current = co_await cache.get(currentKey)) {
    // The current project may have changed since the book was queued, so its id is compared before
    // it is used. An object without an "id" yields null, which never equals the wanted text, and
    // the search goes on.
    const Json json = parseJson(current->toUtf8());
    if (json.is_object() && json.value("id", Json()) == wanted) co_return fromJson<Project>(json);
  }
  const QString listKey = CK::projectList(profileId);
  if (const auto list = co_await cache.get(listKey)) {
    const Json json = parseJson(list->toUtf8());
    if (json.is_array()) {
      for (const Json& element : json) {
        if (element.is_object() && element.value("id", Json()) == wanted) co_return fromJson<Project>(element);
      }
    }
  }
  // Reached when neither cache entry exists as well as when both exist without the wanted id. The
  // create then fails before any request for the book is made.
  throw Error(QStringLiteral("No cached project for createBook"));
}

// The timeline, then its lanes under the new timeline, then its events on the new lanes.
QCoro::Task<ReplayResult> replayTimelineCreate(Client* client, Timeline timeline) {
  // The order of the three steps matters: lanes need the id of the created timeline, and events
  // need that id and the ids of the created lanes. The timeline's own id is reported as createdId,
  // those of lanes and events as extraMappings.
  ReplayResult result;
  // A timeline without a lane or event list is handled as one with empty lists, so the loops below
  // simply do nothing.
  const std::vector<TimelineLane> lanes = timeline.lanes.value_or(std::vector<TimelineLane>{});
  const std::vector<TimelineEvent> events = timeline.events.value_or(std::vector<TimelineEvent>{});
  timeline.id = Uuid::mint();
  const Timeline created = co_await client->timeline.createTimeline(timeline);
  result.createdId = created.id.toString();
  std::vector<std::pair<Uuid, Uuid>> laneIds;
  for (TimelineLane lane : lanes) {
    // The queued id is kept before a fresh one replaces it. Later queue entries still name the old
    // id, and the mapping must lead from that one to the id in the server's answer, not from the
    // freshly minted one.
    const Uuid old = lane.id;
    lane.id = Uuid::mint();
    lane.timelineId = created.id;
    const TimelineLane made = co_await client->timeline.createTimelineLane(lane);
    laneIds.emplace_back(old, made.id);
    result.extraMappings.emplace_back(old.toString(), made.id.toString());
  }
  for (TimelineEvent event : events) {
    const Uuid old = event.id;
    const std::vector<Uuid> sceneIds = timelineEventSceneIds(event);
    std::vector<Uuid> worldNodeIds;
    // value_or returns a temporary vector, which the range-based for keeps alive until the loop
    // ends, so the references to its links stay valid.
    for (const auto& link : event.worldNodeLinks.value_or(std::vector<TimelineEventWorldNodeLink>{}))
      worldNodeIds.push_back(link.worldNodeId);
    event.id = Uuid::mint();
    event.timelineId = created.id;
    // Moves the event to the lane that was just created. With lane A created as X, an event on A
    // is sent with lane X. An event without a lane stays without one, and a lane id that is not
    // among the timeline's lanes is sent unchanged.
    if (event.laneId) {
      for (const auto& [from, to] : laneIds) {
        if (*event.laneId == from) event.laneId = to;
      }
    }
    const TimelineEvent made = co_await client->timeline.createTimelineEvent(event, sceneIds, worldNodeIds);
    result.extraMappings.emplace_back(old.toString(), made.id.toString());
  }
  co_return result;
}

}  // namespace

// The context and the entry are taken by value so that they live in the coroutine frame across
// each wait. The client and the clock are plain pointers, so their owner must keep them alive
// until the task ends.
QCoro::Task<ReplayResult> _execute(ReplayContext context, OperationEntry entry) {
  Client* c = context.client;
  // The reader below refers to this object, and both stay in the coroutine frame while the calls
  // are awaited.
  const Json payloadCopy = entry.payloadJson();
  const PayloadReader p(payloadCopy);
  ReplayResult result;
  // There is no default case: a type without a case would come back with an empty result and no
  // server call, as if it had been replayed. A new OpType therefore needs its own case here.
  switch (entry.type) {
    case OpType::saveSceneContent: {
      const Uuid sceneId = p.id("sceneId");
      // The baseline is the server stamp the queued text was written over. An entry without one
      // skips the comparison and is sent as it is, and so is one for which the server gives no
      // stamp.
      if (const auto baseline = p.optionalText("baseline")) {
        const std::optional<QString> stamp = co_await c->projects.getSceneLastUpdated(sceneId);
        // Thrown before the save is sent, so the scene's text on the server is still untouched
        // when the author is asked which version to keep.
        if (stamp && !sameSceneStamp(*baseline, *stamp)) throw _ConflictException(sceneId);
      }
      auto save = c->projects.saveSceneContent(sceneId, p.text("content"), p.integer("wordCount"),
                                               p.integer("wordCountDiff"), p.integer("characterCount"));
      co_await std::move(save);
      break;
    }
    // In this case and the similar ones below, the payload values are read as arguments of the
    // call. A missing or mistyped value therefore throws before the request is made.
    case OpType::renameScene: {
      auto call = c->projects.renameScene(p.id("id"), p.text("name"));
      co_await std::move(call);
      break;
    }
    case OpType::renameChapter: {
      auto call = c->projects.renameChapter(p.id("id"), p.text("name"));
      co_await std::move(call);
      break;
    }
    case OpType::renameDraft: {
      auto call = c->projects.renameDraft(p.id("id"), p.text("name"));
      co_await std::move(call);
      break;
    }
    case OpType::renameBook: {
      auto call = c->projects.renameBook(p.id("id"), p.text("name"));
      co_await std::move(call);
      break;
    }
    case OpType::deleteScene: {
      auto call = c->projects.deleteScene(p.id("id"));
      co_await std::move(call);
      break;
    }
    case OpType::deleteChapter: {
      auto call = c->projects.deleteChapter(p.id("id"));
      co_await std::move(call);
      break;
    }
    case OpType::deleteDraft: {
      auto call = c->projects.deleteDraft(p.id("id"));
      co_await std::move(call);
      break;
    }
    case OpType::deleteBook: {
      auto call = c->projects.deleteBook(p.id("id"));
      co_await std::move(call);
      break;
    }
    case OpType::createScene: {
      NewSceneRequest request{p.id("chapterId"), p.text("name")};
      const std::optional<Scene> scene = co_await c->projects.createScene(request);
      // The server may answer without a scene. createdId then stays empty, and the caller has no
      // server id to put in place of the temporary one.
      if (scene) result.createdId = scene->id.toString();
      break;
    }
    case OpType::createChapter: {
      NewChapterRequest request{p.id("draftId"), p.text("title")};
      // A missing or null "partId" leaves the chapter outside any part.
      request.partId = p.optionalId("partId");
      const Chapter chapter = co_await c->projects.createChapter(request);
      result.createdId = chapter.id.toString();
      break;
    }
    case OpType::createDraft: {
      NewDraftRequest request{p.text("name"), p.id("bookId")};
      request.sourceDraftId = p.optionalId("sourceDraftId");
      const Draft draft = co_await c->projects.createDraft(request);
      result.createdId = draft.id.toString();
      break;
    }
    case OpType::createBook: {
      // The request carries the whole project, while the entry holds just its id. The project is
      // looked up in the cache of the author in use, so without a profile there is no cache key to
      // look under.
      if (!context.profileId) throw Error(QStringLiteral("No profile for createBook"));
      auto projectCall = projectForBook(context.cache, *context.profileId, p.id("projectId"));
      const Project project = co_await std::move(projectCall);
      NewBookRequest request{Nested<Project>(project), p.text("title")};
      request.subtitle = p.optionalText("subtitle");
      request.genre = p.optionalText("genre");
      const Book book = co_await c->projects.createBook(request);
      result.createdId = book.id.toString();
      break;
    }
    case OpType::reorderScene: {
      auto call = c->projects.reorderScene(p.id("sceneId"), p.boolean("moveUp"));
      co_await std::move(call);
      break;
    }
    case OpType::createPart: {
      auto partCall = c->bookPart.createPart(p.id("draftId"), p.text("title"));
      const BookPart part = co_await std::move(partCall);
      result.createdId = part.id.toString();
      break;
    }
    case OpType::renamePart: {
      auto call = c->bookPart.renamePart(p.id("id"), p.text("title"), p.optionalText("subtitle"));
      co_await std::move(call);
    } break;
    case OpType::deletePart: {
      auto call = c->bookPart.deletePart(p.id("id"));
      co_await std::move(call);
      break;
    }
    case OpType::assignChapterToPart: {
      // No "partId" is passed on as an empty value instead of failing, unlike the chapter's id,
      // which must be present.
      auto call = c->bookPart.assignChapterToPart(p.id("chapterId"), p.optionalId("partId"));
      co_await std::move(call);
    } break;
    case OpType::reorderParts: {
      const Json& list = p.at("orderedIds");
      if (!list.is_array()) throw TypeError(QStringLiteral("Queued \"orderedIds\" must be a list"));
      std::vector<Uuid> ids;
      // The ids keep the order of the stored list, since that order is the change itself. The
      // whole list is read before the call, so one bad element fails the entry without a partial
      // order being sent.
      for (const Json& id : list) {
        if (!id.is_string()) throw TypeError(QStringLiteral("Queued \"orderedIds\" must hold text"));
        ids.push_back(Uuid::parse(jsonToQString(id.get<std::string>()).toLower()));
      }
      co_await c->bookPart.reorderParts(ids);
      break;
    }
    case OpType::createWorldNode: {
      auto call = c->world.createNode(p.record<WorldNode>("nodeJson"));
      // createdId comes from the record in the server's answer, not from the one that was sent, so
      // it is right even where the server chose an id of its own. The other create cases that use
      // idOf do the same.
      result.createdId = idOf((co_await std::move(call)).id);
    } break;
    case OpType::updateWorldNode: {
      auto call = c->world.updateNode(p.record<WorldNode>("nodeJson"));
      co_await std::move(call);
      break;
    }
    case OpType::deleteWorldNode: {
      auto call = c->world.deleteNode(p.id("id"));
      co_await std::move(call);
      break;
    }
    case OpType::moveWorldNode: {
      // The sort order is required, while a missing or null "newParentId" is passed on as no
      // parent.
      auto call = c->world.moveNode(p.id("id"), p.optionalId("newParentId"), p.integer("newSortOrder"));
      co_await std::move(call);
    } break;
    case OpType::createMindMap: {
      auto call = c->mindMap.createMindMap(p.record<MindMap>("mindMapJson"));
      result.createdId = idOf((co_await std::move(call)).id);
    } break;
    case OpType::updateMindMap: {
      auto call = c->mindMap.updateMindMap(p.record<MindMap>("mindMapJson"));
      co_await std::move(call);
      break;
    }
    case OpType::deleteMindMap: {
      auto call = c->mindMap.deleteMindMap(p.id("id"));
      co_await std::move(call);
      break;
    }
    case OpType::createResearchBoard: {
      auto call = c->researchBoard.createResearchBoard(p.record<ResearchBoard>("boardJson"));
      result.createdId = idOf((co_await std::move(call)).id);
    } break;
    case OpType::updateResearchBoard: {
      auto call = c->researchBoard.updateResearchBoard(p.record<ResearchBoard>("boardJson"));
      co_await std::move(call);
    } break;
    case OpType::deleteResearchBoard: {
      auto call = c->researchBoard.deleteResearchBoard(p.id("id"));
      co_await std::move(call);
      break;
    }
    case OpType::createPlot: {
      auto call = c->plot.createPlotFromRequest(p.record<NewPlotRequest>("requestJson"));
      result.createdId = idOf((co_await std::move(call)).id);
    } break;
    case OpType::updatePlot: {
      auto call = c->plot.updatePlot(p.record<Plot>("plotJson"));
      co_await std::move(call);
      break;
    }
    case OpType::archivePlot: {
      auto call = c->plot.archivePlot(p.id("id"));
      co_await std::move(call);
      break;
    }
    case OpType::deletePlot: {
      auto call = c->plot.deletePlot(p.id("id"));
      co_await std::move(call);
      break;
    }
    case OpType::createPlotBook: {
      auto call = c->plot.createPlotBookFromRequest(p.record<NewPlotBookRequest>("requestJson"));
      result.createdId = idOf((co_await std::move(call)).id);
    } break;
    case OpType::updatePlotBook: {
      auto call = c->plot.updatePlotBook(p.record<PlotBook>("bookJson"));
      co_await std::move(call);
      break;
    }
    case OpType::deletePlotBook: {
      auto call = c->plot.deletePlotBook(p.id("id"));
      co_await std::move(call);
      break;
    }
    case OpType::createPlotChapter: {
      auto call = c->plot.createPlotChapterFromRequest(p.record<NewPlotChapterRequest>("requestJson"));
      result.createdId = idOf((co_await std::move(call)).id);
    } break;
    case OpType::updatePlotChapter: {
      auto call = c->plot.updatePlotChapter(p.record<PlotChapter>("chapterJson"));
      co_await std::move(call);
      break;
    }
    case OpType::deletePlotChapter: {
      auto call = c->plot.deletePlotChapter(p.id("id"));
      co_await std::move(call);
      break;
    }
    case OpType::createPlotScene: {
      auto call = c->plot.createPlotSceneFromRequest(p.record<NewPlotSceneRequest>("requestJson"));
      result.createdId = idOf((co_await std::move(call)).id);
    } break;
    case OpType::updatePlotScene: {
      auto call = c->plot.updatePlotScene(p.record<PlotScene>("sceneJson"));
      co_await std::move(call);
      break;
    }
    case OpType::deletePlotScene: {
      auto call = c->plot.deletePlotScene(p.id("id"));
      co_await std::move(call);
      break;
    }
    case OpType::createPlotPart: {
      auto call = c->plot.createPlotPartFromRequest(p.record<NewPlotPartRequest>("requestJson"));
      result.createdId = idOf((co_await std::move(call)).id);
    } break;
    case OpType::updatePlotPart: {
      auto call = c->plot.updatePlotPart(p.record<PlotPart>("partJson"));
      co_await std::move(call);
      break;
    }
    case OpType::deletePlotPart: {
      auto call = c->plot.deletePlotPart(p.id("id"));
      co_await std::move(call);
      break;
    }
    case OpType::assignPlotChapterToPart: {
      auto call = c->plot.assignChapterToPart(p.id("chapterId"), p.optionalId("partId"));
      co_await std::move(call);
    } break;
    case OpType::createTimeline: {
      const Timeline timeline = p.record<Timeline>("timelineJson");
      // Replaces the whole result, because this kind brings mappings for lanes and events besides
      // the created id.
      result = co_await replayTimelineCreate(c, timeline);
      break;
    }
    case OpType::updateTimeline: {
      auto call = c->timeline.updateTimeline(p.record<Timeline>("timelineJson"));
      co_await std::move(call);
      break;
    }
    case OpType::deleteTimeline: {
      auto call = c->timeline.deleteTimeline(p.id("id"));
      co_await std::move(call);
      break;
    }
    case OpType::createTimelineEvent: {
      // Gets the whole entry instead of single payload values, as the update case below does; the
      // reading of the payload is left to the shared timeline event code. Here the returned event
      // supplies the created id, while the update drops it.
      const TimelineEvent event = co_await replayTimelineEventOperation(c, entry);
      result.createdId = event.id.toString();
      break;
    }
    case OpType::updateTimelineEvent: co_await replayTimelineEventOperation(c, entry); break;
    case OpType::deleteTimelineEvent: {
      auto call = c->timeline.deleteTimelineEvent(p.id("id"));
      co_await std::move(call);
      break;
    }
    case OpType::createTimelineLane: {
      TimelineLane lane = p.record<TimelineLane>("laneJson");
      lane.id = Uuid::mint();
      co_await c->timeline.createTimelineLane(lane);
      break;
    }
    case OpType::updateTimelineLane: {
      auto call = c->timeline.updateTimelineLane(p.record<TimelineLane>("laneJson"));
      co_await std::move(call);
    } break;
    case OpType::deleteTimelineLane: {
      auto call = c->timeline.deleteTimelineLane(p.id("id"));
      co_await std::move(call);
      break;
    }
    case OpType::createNote: {
      auto call = c->note.createNote(p.record<Note>("noteJson"));
      result.createdId = idOf((co_await std::move(call)).id);
      break;
    }
    case OpType::updateNote: {
      auto call = c->note.updateNote(p.record<Note>("noteJson"));
      co_await std::move(call);
      break;
    }
    case OpType::deleteNote: {
      auto call = c->note.deleteNote(p.id("id"));
      co_await std::move(call);
      break;
    }
    case OpType::createPlanningFolder: {
      auto call = c->planningFolder.createFolder(p.record<PlanningFolder>("folderJson"));
      result.createdId = idOf((co_await std::move(call)).id);
    } break;
    case OpType::updatePlanningFolder: {
      auto call = c->planningFolder.updateFolder(p.record<PlanningFolder>("folderJson"));
      co_await std::move(call);
    } break;
    case OpType::deletePlanningFolder: {
      auto call = c->planningFolder.deleteFolder(p.id("id"));
      co_await std::move(call);
      break;
    }
    case OpType::createTask: {
      const Task task = p.record<Task>("taskJson");
      // The author is read from the entry itself and not from context.profileId, so the task goes
      // out under the profile stored with it even if another one is in use during the replay.
      const Uuid profileId = p.id("profileId");
      result.createdId = idOf((co_await c->task.createTask(task, profileId)).id);
      break;
    }
    case OpType::updateTask: {
      auto call = c->task.updateTask(p.record<Task>("taskJson"));
      co_await std::move(call);
      break;
    }
    case OpType::saveScreenplayBlocks: {
      const Uuid documentId = p.id("documentId");
      // The blocks are a JSON list stored as text. They are all converted before the save, so one
      // unreadable block fails the entry with nothing sent.
      const Json list = p.recordJson("blocksJson");
      if (!list.is_array()) throw TypeError(QStringLiteral("Queued \"blocksJson\" must hold a list"));
      std::vector<ScreenplayBlock> blocks;
      for (const Json& block : list) blocks.push_back(fromJson<ScreenplayBlock>(block));
      const auto nowText = p.optionalText("now");
      // The time stored with the entry wins, so a late replay keeps the time of the edit. The
      // clock is touched just when "now" is missing, and must not be null then.
      const Timestamp now = nowText ? Timestamp::parseIso(*nowText) : context.clock->now();
      // The token of the blocks this save was made over: the server refuses the save when the
      // document changed since, instead of overwriting newer edits.
      const std::optional<QString> token = p.optionalText("expectedRevisionToken");
      // Holds the refusal beyond the handler, because C++ does not allow co_await inside a catch
      // block and the next step has to ask the server for the document.
      std::exception_ptr refused;
      try {
        co_await c->screenplay.saveBlocks(documentId, blocks, now, token);
      } catch (...) {
        // A save without a token cannot be told apart as a conflict, and a failure that is not the
        // server's answer says nothing about the script, so both go straight to the caller. Past
        // this line the token is known to hold a value.
        if (!token || !isAnsweredByServer(std::current_exception())) throw;
        refused = std::current_exception();
      }
      if (refused) {
        // A refusal because the script moved on since this save was made is a conflict the author
        // settles; any other refusal stays a failure.
        std::optional<ScreenplayDocument> current;
        // A failed load is swallowed on purpose: it leaves current empty, and the caller then gets
        // the original refusal instead of this second error.
        try {
          current = co_await c->screenplay.getDocument(documentId);
        } catch (...) {
        }
        // The token is worked out again from the server's present blocks, with a missing list
        // counted as an empty script. If it differs from the queued token, the script moved on and
        // the author must decide; if it is equal, the save was refused for another reason.
        if (current && screenplayRevisionToken(current->blocks.value_or(std::vector<ScreenplayBlock>{})) != *token)
          throw _ConflictException(documentId, current->title);
        // Rethrows the stored exception with its original type, so the caller can still judge
        // whether the refusal is a lasting one.
        std::rethrow_exception(refused);
      }
      // Runs after a successful save alone, since each failure above has already left by an
      // exception. The callback is optional, and calling an empty std::function would throw.
      if (context.screenplaySaved) context.screenplaySaved(documentId);
      break;
    }
  }
  co_return result;
}

// Works on the serialized payload as plain text, which is how it reaches ids inside the "*Json"
// strings without parsing them. The pairs run one after another on the same text: with A to B
// followed by B to C, an A ends up as C. Matching is exact, capitals included, and the
// replacements must not contain quotes or backslashes, or the text would no longer parse as the
// same JSON.
OperationEntry _substituteIds(const OperationEntry& entry, const std::vector<std::pair<QString, QString>>& idMap) {
  if (idMap.empty()) return entry;
  std::string text = entry.payloadJson().dump();
  for (const auto& [from, to] : idMap) {
    const std::string f = from.toStdString(), t = to.toStdString();
    // An empty search text matches at every position, so the loop below would go on inserting
    // without end.
    if (f.empty()) continue;
    // The search resumes behind the inserted text. If it resumed at the start of it, replacing
    // "a1" by "a12" would find "a1" again in its own result and never finish.
    for (std::size_t at = text.find(f); at != std::string::npos; at = text.find(f, at + t.size()))
      text.replace(at, f.size(), t);
  }
  OperationEntry out = entry;
  // The changed payload gets a new Json object. The copied entry shares its payload pointer with
  // the original until this line, and the original keeps its old content.
  out.payload = std::make_shared<const Json>(Json::parse(text));
  return out;
}

// Identical text is accepted at once, even when it does not read as a time. Otherwise both stamps
// must parse and name the same moment; if either fails to parse they count as different, which
// makes a scene save a conflict instead of an overwrite.
bool sameSceneStamp(const QString& baseline, const QString& serverStamp) {
  if (baseline == serverStamp) return true;
  // Stamps without a zone are the server's UTC; a "T" or a space may separate date and time.
  auto asTime = [](QString text) -> std::optional<Timestamp> {
    text = text.trimmed();
    // Position 10 is the character right after a date of the form yyyy-mm-dd. The size is checked
    // first, as a shorter text has no such character.
    if (text.size() > 10 && text[10] == QLatin1Char(' ')) text[10] = QLatin1Char('T');
    // A plus or minus sign counts as a zone offset when it stands after position 10. The dashes of
    // the date are at 4 and 7 and are thus not mistaken for one, while the sign of "-05:00" after
    // a time with seconds is at 19.
    const bool zoned = text.endsWith(QLatin1Char('Z')) || text.lastIndexOf(QLatin1Char('+')) > 10 ||
                       text.lastIndexOf(QLatin1Char('-')) > 10;
    // With this, a stamp ending in " 10:00:00" and one ending in "T10:00:00Z" on the same day
    // compare as equal.
    if (!zoned) text += QLatin1Char('Z');
    try {
      return Timestamp::parseIso(text);
    } catch (const std::exception&) {
      return std::nullopt;
    }
  };
  const auto a = asTime(baseline), b = asTime(serverStamp);
  if (a && b) return *a == *b;
  return false;
}

}  // namespace qv
