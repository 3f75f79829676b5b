#include "studio/providers/write_queue_notifier.h"

#include "client/protocol/client.h"
#include "client/protocol/definitions/all_records.h"
#include "platform/async/clock.h"
#include "platform/json/json.h"
#include "studio/local/timeline_event_replay.h"

#include <QDateTime>

namespace qv {

namespace {

// Reads payload values; a missing key or a value of the wrong JSON type fails the entry.
class PayloadReader {
 public:
  explicit PayloadReader(const Json& payload) : m_payload(payload) {}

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
  std::optional<QString> optionalText(const char* key) const {
    auto it = m_payload.find(key);
    if (it == m_payload.end() || it->is_null()) return std::nullopt;
    return text(key);
  }
  Uuid id(const char* key) const { return Uuid::parse(text(key).toLower()); }
  std::optional<Uuid> optionalId(const char* key) const {
    auto value = optionalText(key);
    if (!value) return std::nullopt;
    return Uuid::parse(value->toLower());
  }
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
  Json recordJson(const char* key) const { return parseJson(text(key).toUtf8()); }
  template <class T>
  T record(const char* key) const {
    return fromJson<T>(recordJson(key));
  }

 private:
  const Json& m_payload;
};

std::optional<QString> idOf(const Uuid& id) { return id.toString(); }

QCoro::Task<Project> projectForBook(CacheStore cache, Uuid profileId, Uuid projectId) {
  const std::string wanted = projectId.toString().toStdString();
  const QString currentKey = CK::currentProject(profileId);
  if (const auto current = co_await cache.get(currentKey)) {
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
  throw Error(QStringLiteral("No cached project for createBook"));
}

// The timeline, then its lanes under the new timeline, then its events on the new lanes.
QCoro::Task<ReplayResult> replayTimelineCreate(Client* client, Timeline timeline) {
  ReplayResult result;
  const std::vector<TimelineLane> lanes = timeline.lanes.value_or(std::vector<TimelineLane>{});
  const std::vector<TimelineEvent> events = timeline.events.value_or(std::vector<TimelineEvent>{});
  timeline.id = Uuid::mint();
  const Timeline created = co_await client->timeline.createTimeline(timeline);
  result.createdId = created.id.toString();
  std::vector<std::pair<Uuid, Uuid>> laneIds;
  for (TimelineLane lane : lanes) {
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
    for (const auto& link : event.worldNodeLinks.value_or(std::vector<TimelineEventWorldNodeLink>{}))
      worldNodeIds.push_back(link.worldNodeId);
    event.id = Uuid::mint();
    event.timelineId = created.id;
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

QCoro::Task<ReplayResult> _execute(ReplayContext context, OperationEntry entry) {
  Client* c = context.client;
  const Json payloadCopy = entry.payloadJson();
  const PayloadReader p(payloadCopy);
  ReplayResult result;
  switch (entry.type) {
    case OpType::saveSceneContent: {
      const Uuid sceneId = p.id("sceneId");
      if (const auto baseline = p.optionalText("baseline")) {
        const std::optional<QString> stamp = co_await c->projects.getSceneLastUpdated(sceneId);
        if (stamp && !sameSceneStamp(*baseline, *stamp)) throw _ConflictException(sceneId);
      }
      co_await c->projects.saveSceneContent(sceneId, p.text("content"), p.integer("wordCount"),
                                            p.integer("wordCountDiff"), p.integer("characterCount"));
      break;
    }
    case OpType::renameScene: co_await c->projects.renameScene(p.id("id"), p.text("name")); break;
    case OpType::renameChapter: co_await c->projects.renameChapter(p.id("id"), p.text("name")); break;
    case OpType::renameDraft: co_await c->projects.renameDraft(p.id("id"), p.text("name")); break;
    case OpType::renameBook: co_await c->projects.renameBook(p.id("id"), p.text("name")); break;
    case OpType::deleteScene: co_await c->projects.deleteScene(p.id("id")); break;
    case OpType::deleteChapter: co_await c->projects.deleteChapter(p.id("id")); break;
    case OpType::deleteDraft: co_await c->projects.deleteDraft(p.id("id")); break;
    case OpType::deleteBook: co_await c->projects.deleteBook(p.id("id")); break;
    case OpType::createScene: {
      NewSceneRequest request{p.id("chapterId"), p.text("name")};
      const std::optional<Scene> scene = co_await c->projects.createScene(request);
      if (scene) result.createdId = scene->id.toString();
      break;
    }
    case OpType::createChapter: {
      NewChapterRequest request{p.id("draftId"), p.text("title")};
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
      if (!context.profileId) throw Error(QStringLiteral("No profile for createBook"));
      const Project project = co_await projectForBook(context.cache, *context.profileId, p.id("projectId"));
      NewBookRequest request{Nested<Project>(project), p.text("title")};
      request.subtitle = p.optionalText("subtitle");
      request.genre = p.optionalText("genre");
      const Book book = co_await c->projects.createBook(request);
      result.createdId = book.id.toString();
      break;
    }
    case OpType::reorderScene: co_await c->projects.reorderScene(p.id("sceneId"), p.boolean("moveUp")); break;
    case OpType::createPart: {
      const BookPart part = co_await c->bookPart.createPart(p.id("draftId"), p.text("title"));
      result.createdId = part.id.toString();
      break;
    }
    case OpType::renamePart:
      co_await c->bookPart.renamePart(p.id("id"), p.text("title"), p.optionalText("subtitle"));
      break;
    case OpType::deletePart: co_await c->bookPart.deletePart(p.id("id")); break;
    case OpType::assignChapterToPart:
      co_await c->bookPart.assignChapterToPart(p.id("chapterId"), p.optionalId("partId"));
      break;
    case OpType::reorderParts: {
      const Json& list = p.at("orderedIds");
      if (!list.is_array()) throw TypeError(QStringLiteral("Queued \"orderedIds\" must be a list"));
      std::vector<Uuid> ids;
      for (const Json& id : list) {
        if (!id.is_string()) throw TypeError(QStringLiteral("Queued \"orderedIds\" must hold text"));
        ids.push_back(Uuid::parse(jsonToQString(id.get<std::string>()).toLower()));
      }
      co_await c->bookPart.reorderParts(ids);
      break;
    }
    case OpType::createWorldNode:
      result.createdId = idOf((co_await c->world.createNode(p.record<WorldNode>("nodeJson"))).id);
      break;
    case OpType::updateWorldNode: co_await c->world.updateNode(p.record<WorldNode>("nodeJson")); break;
    case OpType::deleteWorldNode: co_await c->world.deleteNode(p.id("id")); break;
    case OpType::moveWorldNode:
      co_await c->world.moveNode(p.id("id"), p.optionalId("newParentId"), p.integer("newSortOrder"));
      break;
    case OpType::createMindMap:
      result.createdId = idOf((co_await c->mindMap.createMindMap(p.record<MindMap>("mindMapJson"))).id);
      break;
    case OpType::updateMindMap: co_await c->mindMap.updateMindMap(p.record<MindMap>("mindMapJson")); break;
    case OpType::deleteMindMap: co_await c->mindMap.deleteMindMap(p.id("id")); break;
    case OpType::createResearchBoard:
      result.createdId =
          idOf((co_await c->researchBoard.createResearchBoard(p.record<ResearchBoard>("boardJson"))).id);
      break;
    case OpType::updateResearchBoard:
      co_await c->researchBoard.updateResearchBoard(p.record<ResearchBoard>("boardJson"));
      break;
    case OpType::deleteResearchBoard: co_await c->researchBoard.deleteResearchBoard(p.id("id")); break;
    case OpType::createPlot:
      result.createdId = idOf((co_await c->plot.createPlotFromRequest(p.record<NewPlotRequest>("requestJson"))).id);
      break;
    case OpType::updatePlot: co_await c->plot.updatePlot(p.record<Plot>("plotJson")); break;
    case OpType::archivePlot: co_await c->plot.archivePlot(p.id("id")); break;
    case OpType::deletePlot: co_await c->plot.deletePlot(p.id("id")); break;
    case OpType::createPlotBook:
      result.createdId =
          idOf((co_await c->plot.createPlotBookFromRequest(p.record<NewPlotBookRequest>("requestJson"))).id);
      break;
    case OpType::updatePlotBook: co_await c->plot.updatePlotBook(p.record<PlotBook>("bookJson")); break;
    case OpType::deletePlotBook: co_await c->plot.deletePlotBook(p.id("id")); break;
    case OpType::createPlotChapter:
      result.createdId =
          idOf((co_await c->plot.createPlotChapterFromRequest(p.record<NewPlotChapterRequest>("requestJson"))).id);
      break;
    case OpType::updatePlotChapter: co_await c->plot.updatePlotChapter(p.record<PlotChapter>("chapterJson")); break;
    case OpType::deletePlotChapter: co_await c->plot.deletePlotChapter(p.id("id")); break;
    case OpType::createPlotScene:
      result.createdId =
          idOf((co_await c->plot.createPlotSceneFromRequest(p.record<NewPlotSceneRequest>("requestJson"))).id);
      break;
    case OpType::updatePlotScene: co_await c->plot.updatePlotScene(p.record<PlotScene>("sceneJson")); break;
    case OpType::deletePlotScene: co_await c->plot.deletePlotScene(p.id("id")); break;
    case OpType::createPlotPart:
      result.createdId =
          idOf((co_await c->plot.createPlotPartFromRequest(p.record<NewPlotPartRequest>("requestJson"))).id);
      break;
    case OpType::updatePlotPart: co_await c->plot.updatePlotPart(p.record<PlotPart>("partJson")); break;
    case OpType::deletePlotPart: co_await c->plot.deletePlotPart(p.id("id")); break;
    case OpType::assignPlotChapterToPart:
      co_await c->plot.assignChapterToPart(p.id("chapterId"), p.optionalId("partId"));
      break;
    case OpType::createTimeline: {
      const Timeline timeline = p.record<Timeline>("timelineJson");
      result = co_await replayTimelineCreate(c, timeline);
      break;
    }
    case OpType::updateTimeline: co_await c->timeline.updateTimeline(p.record<Timeline>("timelineJson")); break;
    case OpType::deleteTimeline: co_await c->timeline.deleteTimeline(p.id("id")); break;
    case OpType::createTimelineEvent: {
      const TimelineEvent event = co_await replayTimelineEventOperation(c, entry);
      result.createdId = event.id.toString();
      break;
    }
    case OpType::updateTimelineEvent: co_await replayTimelineEventOperation(c, entry); break;
    case OpType::deleteTimelineEvent: co_await c->timeline.deleteTimelineEvent(p.id("id")); break;
    case OpType::createTimelineLane: {
      TimelineLane lane = p.record<TimelineLane>("laneJson");
      lane.id = Uuid::mint();
      co_await c->timeline.createTimelineLane(lane);
      break;
    }
    case OpType::updateTimelineLane:
      co_await c->timeline.updateTimelineLane(p.record<TimelineLane>("laneJson"));
      break;
    case OpType::deleteTimelineLane: co_await c->timeline.deleteTimelineLane(p.id("id")); break;
    case OpType::createNote: result.createdId = idOf((co_await c->note.createNote(p.record<Note>("noteJson"))).id); break;
    case OpType::updateNote: co_await c->note.updateNote(p.record<Note>("noteJson")); break;
    case OpType::deleteNote: co_await c->note.deleteNote(p.id("id")); break;
    case OpType::createPlanningFolder:
      result.createdId = idOf((co_await c->planningFolder.createFolder(p.record<PlanningFolder>("folderJson"))).id);
      break;
    case OpType::updatePlanningFolder:
      co_await c->planningFolder.updateFolder(p.record<PlanningFolder>("folderJson"));
      break;
    case OpType::deletePlanningFolder: co_await c->planningFolder.deleteFolder(p.id("id")); break;
    case OpType::createTask: {
      const Task task = p.record<Task>("taskJson");
      const Uuid profileId = p.id("profileId");
      result.createdId = idOf((co_await c->task.createTask(task, profileId)).id);
      break;
    }
    case OpType::updateTask: co_await c->task.updateTask(p.record<Task>("taskJson")); break;
    case OpType::saveScreenplayBlocks: {
      const Uuid documentId = p.id("documentId");
      const Json list = p.recordJson("blocksJson");
      if (!list.is_array()) throw TypeError(QStringLiteral("Queued \"blocksJson\" must hold a list"));
      std::vector<ScreenplayBlock> blocks;
      for (const Json& block : list) blocks.push_back(fromJson<ScreenplayBlock>(block));
      const auto nowText = p.optionalText("now");
      const Timestamp now = nowText ? Timestamp::parseIso(*nowText) : context.clock->now();
      // The token of the blocks this save was made over: the server refuses the save when the
      // document changed since, instead of overwriting newer edits.
      const std::optional<QString> token = p.optionalText("expectedRevisionToken");
      co_await c->screenplay.saveBlocks(documentId, blocks, now, token);
      if (context.screenplaySaved) context.screenplaySaved(documentId);
      break;
    }
  }
  co_return result;
}

OperationEntry _substituteIds(const OperationEntry& entry, const std::vector<std::pair<QString, QString>>& idMap) {
  if (idMap.empty()) return entry;
  std::string text = entry.payloadJson().dump();
  for (const auto& [from, to] : idMap) {
    const std::string f = from.toStdString(), t = to.toStdString();
    if (f.empty()) continue;
    for (std::size_t at = text.find(f); at != std::string::npos; at = text.find(f, at + t.size()))
      text.replace(at, f.size(), t);
  }
  OperationEntry out = entry;
  out.payload = std::make_shared<const Json>(Json::parse(text));
  return out;
}

bool sameSceneStamp(const QString& baseline, const QString& serverStamp) {
  if (baseline == serverStamp) return true;
  // Stamps without a zone are the server's UTC; a "T" or a space may separate date and time.
  auto asTime = [](QString text) -> std::optional<Timestamp> {
    text = text.trimmed();
    if (text.size() > 10 && text[10] == QLatin1Char(' ')) text[10] = QLatin1Char('T');
    const bool zoned = text.endsWith(QLatin1Char('Z')) || text.lastIndexOf(QLatin1Char('+')) > 10 ||
                       text.lastIndexOf(QLatin1Char('-')) > 10;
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
