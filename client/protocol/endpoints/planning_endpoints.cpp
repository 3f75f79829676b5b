/*
 * Turns typed planning calls into named remote calls. Each method fills a CallArguments chain,
 * passes it with the endpoint name and a method name to the caller's call template, and returns
 * the resulting task directly without awaiting it. The template argument is the type expected back
 * and must agree with the declared result. Method names and argument keys are plain strings, so
 * the compiler cannot catch a misspelt one, and renaming a C++ parameter does not change what is
 * sent. No method here keeps state between calls.
 */
#include "client/protocol/endpoints/planning_endpoints.h"

#include "client/protocol/client_call.h"
#include "client/protocol/definitions/link_metadata.h"
#include "client/protocol/definitions/mind_map.h"
#include "client/protocol/definitions/new_plot_book_request.h"
#include "client/protocol/definitions/new_plot_chapter_request.h"
#include "client/protocol/definitions/new_plot_part_request.h"
#include "client/protocol/definitions/new_plot_request.h"
#include "client/protocol/definitions/new_plot_scene_request.h"
#include "client/protocol/definitions/note.h"
#include "client/protocol/definitions/planning_folder.h"
#include "client/protocol/definitions/plot.h"
#include "client/protocol/definitions/plot_book.h"
#include "client/protocol/definitions/plot_chapter.h"
#include "client/protocol/definitions/plot_part.h"
#include "client/protocol/definitions/plot_scene.h"
#include "client/protocol/definitions/plot_thread.h"
#include "client/protocol/definitions/plot_thread_cell.h"
#include "client/protocol/definitions/research_board.h"
#include "client/protocol/definitions/scene.h"
#include "client/protocol/definitions/task.h"
#include "client/protocol/definitions/timeline.h"
#include "client/protocol/definitions/timeline_event.h"
#include "client/protocol/definitions/timeline_lane.h"
#include "client/protocol/definitions/world_node.h"
#include "client/protocol/definitions/world_node_mention.h"
#include "client/protocol/definitions/world_node_template.h"

namespace qv {

// Contains no co_await, so this is an ordinary function that builds the request and passes on the
// task from call. The same holds for the rest of the methods here.
QCoro::Task<std::vector<PlotThread>> EndpointPlotThread::listThreads(Uuid projectId) {
  return caller().call<std::vector<PlotThread>>(Endpoint::name(), QStringLiteral("listThreads"),
                                                CallArguments().add("projectId", projectId));
}

// The server method also has a bookId between projectId and name. It is filled with null here, so
// the arguments go out as projectId, null, name, color. Dropping addNull would remove that
// argument and change the order of the list.
QCoro::Task<PlotThread> EndpointPlotThread::createThread(Uuid projectId, QString name, QString color) {
  return caller().call<PlotThread>(
      Endpoint::name(), QStringLiteral("createThread"),
      CallArguments().add("projectId", projectId).addNull("bookId").add("name", name).add("color", color));
}

// The whole record goes out under the single key "thread". No separate id is sent, so the record
// must carry the identity of the thread to change.
QCoro::Task<PlotThread> EndpointPlotThread::updateThread(const PlotThread& thread) {
  return caller().call<PlotThread>(Endpoint::name(), QStringLiteral("updateThread"),
                                   CallArguments().add("thread", thread));
}

// Task<> is the void form of the task and matches call<void>. There is no bool to test, unlike the
// deletes of mind maps, notes or folders further down.
QCoro::Task<> EndpointPlotThread::deleteThread(Uuid threadId) {
  return caller().call<void>(Endpoint::name(), QStringLiteral("deleteThread"),
                             CallArguments().add("threadId", threadId));
}

// Fetches cells for the whole project in one call, not per thread, so a caller that shows one
// thread has to pick out its cells.
QCoro::Task<std::vector<PlotThreadCell>> EndpointPlotThread::getCells(Uuid projectId) {
  return caller().call<std::vector<PlotThreadCell>>(Endpoint::name(), QStringLiteral("getCells"),
                                                    CallArguments().add("projectId", projectId));
}

// A cell is addressed by its thread and scene together, not by an id of its own. The note is
// always sent, even when it is an empty string, and the answer may hold no cell, so test it before
// use.
QCoro::Task<std::optional<PlotThreadCell>> EndpointPlotThread::setCell(Uuid threadId, Uuid sceneId, QString note) {
  return caller().call<std::optional<PlotThreadCell>>(
      Endpoint::name(), QStringLiteral("setCell"),
      CallArguments().add("threadId", threadId).add("sceneId", sceneId).add("note", note));
}

// Filters by author only: linkedEntityId goes out as null in first place, ahead of the author id.
// A search by linked entity would need its own parameter in that spot.
QCoro::Task<std::vector<Task>> EndpointTask::getTasks(Uuid authorProfileId) {
  return caller().call<std::vector<Task>>(
      Endpoint::name(), QStringLiteral("getTasks"),
      CallArguments().addNull("linkedEntityId").add("authorProfileId", authorProfileId));
}

// Selects by team alone and sends no author id, so its result is separate from that of getTasks.
QCoro::Task<std::vector<Task>> EndpointTask::getTeamTasks(Uuid teamId) {
  return caller().call<std::vector<Task>>(Endpoint::name(), QStringLiteral("getTeamTasks"),
                                          CallArguments().add("teamId", teamId));
}

// The author id travels beside the task as a second argument, so it has to be passed even if the
// record names an author too.
QCoro::Task<Task> EndpointTask::createTask(const Task& task, Uuid authorProfileId) {
  return caller().call<Task>(Endpoint::name(), QStringLiteral("createTask"),
                             CallArguments().add("task", task).add("authorProfileId", authorProfileId));
}

// Sends no author id, unlike createTask, and may answer with no task; check the optional before
// replacing a task held locally.
QCoro::Task<std::optional<Task>> EndpointTask::updateTask(const Task& task) {
  return caller().call<std::optional<Task>>(Endpoint::name(), QStringLiteral("updateTask"),
                                            CallArguments().add("task", task));
}

// Sends the list as it stands and works out no differences against earlier mentions. An empty
// vector still goes out under "mentions" as an empty list, so the call is made even for a scene
// without mentions.
QCoro::Task<> EndpointWorldNodeMention::syncMentions(Uuid sceneId, const std::vector<WorldNodeMention>& mentions) {
  return caller().call<void>(Endpoint::name(), QStringLiteral("syncMentions"),
                             CallArguments().add("sceneId", sceneId).add("mentions", mentions));
}

// Looks from a scene to its world nodes; getMentionedScenes looks the other way, from a world node
// to its scenes.
QCoro::Task<std::vector<WorldNode>> EndpointWorldNodeMention::getMentionedWorldNodes(Uuid sceneId) {
  return caller().call<std::vector<WorldNode>>(Endpoint::name(), QStringLiteral("getMentionedWorldNodes"),
                                               CallArguments().add("sceneId", sceneId));
}

QCoro::Task<std::vector<Scene>> EndpointWorldNodeMention::getMentionedScenes(Uuid worldNodeId) {
  return caller().call<std::vector<Scene>>(Endpoint::name(), QStringLiteral("getMentionedScenes"),
                                           CallArguments().add("worldNodeId", worldNodeId));
}

// Answers with a list, so a project without mind maps needs no optional: the vector is just empty.
QCoro::Task<std::vector<MindMap>> EndpointMindMap::getMindMapsForProject(Uuid projectId) {
  return caller().call<std::vector<MindMap>>(Endpoint::name(), QStringLiteral("getMindMapsForProject"),
                                             CallArguments().add("projectId", projectId));
}

QCoro::Task<MindMap> EndpointMindMap::createMindMap(const MindMap& mindMap) {
  return caller().call<MindMap>(Endpoint::name(), QStringLiteral("createMindMap"),
                                CallArguments().add("mindMap", mindMap));
}

// Has the same shape as createMindMap, with one record under "mindMap"; only the method name tells
// the server whether to add or to change.
QCoro::Task<MindMap> EndpointMindMap::updateMindMap(const MindMap& mindMap) {
  return caller().call<MindMap>(Endpoint::name(), QStringLiteral("updateMindMap"),
                                CallArguments().add("mindMap", mindMap));
}

// The bool is the server's answer and is handed on as it is, so a caller should look at it before
// dropping the map from view.
QCoro::Task<bool> EndpointMindMap::deleteMindMap(Uuid mindMapId) {
  return caller().call<bool>(Endpoint::name(), QStringLiteral("deleteMindMap"),
                             CallArguments().add("mindMapId", mindMapId));
}

QCoro::Task<std::vector<Note>> EndpointNote::getNotesForProject(Uuid projectId) {
  return caller().call<std::vector<Note>>(Endpoint::name(), QStringLiteral("getNotesForProject"),
                                          CallArguments().add("projectId", projectId));
}

// Returns the note as the server answers it. Use that result from then on instead of the argument,
// since nothing here writes back into the record passed in.
QCoro::Task<Note> EndpointNote::createNote(const Note& note) {
  return caller().call<Note>(Endpoint::name(), QStringLiteral("createNote"), CallArguments().add("note", note));
}

QCoro::Task<Note> EndpointNote::updateNote(const Note& note) {
  return caller().call<Note>(Endpoint::name(), QStringLiteral("updateNote"), CallArguments().add("note", note));
}

// Only the id goes out, so the caller needs no loaded note to delete one.
QCoro::Task<bool> EndpointNote::deleteNote(Uuid noteId) {
  return caller().call<bool>(Endpoint::name(), QStringLiteral("deleteNote"), CallArguments().add("noteId", noteId));
}

// Yields one flat vector for the project; any nesting of folders has to be read from the records
// themselves.
QCoro::Task<std::vector<PlanningFolder>> EndpointPlanningFolder::getFoldersForProject(Uuid projectId) {
  return caller().call<std::vector<PlanningFolder>>(Endpoint::name(), QStringLiteral("getFoldersForProject"),
                                                    CallArguments().add("projectId", projectId));
}

QCoro::Task<PlanningFolder> EndpointPlanningFolder::createFolder(const PlanningFolder& folder) {
  return caller().call<PlanningFolder>(Endpoint::name(), QStringLiteral("createFolder"),
                                       CallArguments().add("folder", folder));
}

// Both folder writes use the key "folder", which must stay as it is even if the C++ parameter is
// renamed.
QCoro::Task<PlanningFolder> EndpointPlanningFolder::updateFolder(const PlanningFolder& folder) {
  return caller().call<PlanningFolder>(Endpoint::name(), QStringLiteral("updateFolder"),
                                       CallArguments().add("folder", folder));
}

QCoro::Task<bool> EndpointPlanningFolder::deleteFolder(Uuid folderId) {
  return caller().call<bool>(Endpoint::name(), QStringLiteral("deleteFolder"),
                             CallArguments().add("folderId", folderId));
}

// An empty optional is a possible answer, so a caller holding an old plot id must handle a plot
// that does not come back.
QCoro::Task<std::optional<Plot>> EndpointPlot::getPlot(Uuid plotId) {
  return caller().call<std::optional<Plot>>(Endpoint::name(), QStringLiteral("getPlot"),
                                            CallArguments().add("plotId", plotId));
}

// The constant false asks for plots that are not archived, and no caller can override it. Showing
// archived plots would take a new parameter here.
QCoro::Task<std::vector<Plot>> EndpointPlot::getPlotsForProject(Uuid projectId) {
  return caller().call<std::vector<Plot>>(Endpoint::name(), QStringLiteral("getPlotsForProject"),
                                          CallArguments().add("projectId", projectId).add("includeArchived", false));
}

// Narrows by book instead of project, with the same fixed includeArchived value, so both lists
// treat archived plots alike.
QCoro::Task<std::vector<Plot>> EndpointPlot::getPlotsForBook(Uuid bookId) {
  return caller().call<std::vector<Plot>>(Endpoint::name(), QStringLiteral("getPlotsForBook"),
                                          CallArguments().add("bookId", bookId).add("includeArchived", false));
}

// Creation takes a request type of its own, while updatePlot takes the full Plot. The book, part,
// chapter and scene methods below follow the same split.
QCoro::Task<Plot> EndpointPlot::createPlotFromRequest(const NewPlotRequest& request) {
  return caller().call<Plot>(Endpoint::name(), QStringLiteral("createPlotFromRequest"),
                             CallArguments().add("request", request));
}

QCoro::Task<Plot> EndpointPlot::updatePlot(const Plot& plot) {
  return caller().call<Plot>(Endpoint::name(), QStringLiteral("updatePlot"), CallArguments().add("plot", plot));
}

// Answers with the plot, not a bool, so the caller gets a record to keep. Both plot lists above
// ask for archived plots to be left out, so do not count on finding it there afterwards.
QCoro::Task<Plot> EndpointPlot::archivePlot(Uuid plotId) {
  return caller().call<Plot>(Endpoint::name(), QStringLiteral("archivePlot"), CallArguments().add("plotId", plotId));
}

QCoro::Task<bool> EndpointPlot::deletePlot(Uuid plotId) {
  return caller().call<bool>(Endpoint::name(), QStringLiteral("deletePlot"), CallArguments().add("plotId", plotId));
}

// All the create methods of this class use the key "request"; the method name and the request type
// tell them apart.
QCoro::Task<PlotBook> EndpointPlot::createPlotBookFromRequest(const NewPlotBookRequest& request) {
  return caller().call<PlotBook>(Endpoint::name(), QStringLiteral("createPlotBookFromRequest"),
                                 CallArguments().add("request", request));
}

// The key is "book", not "plotBook". The part, chapter and scene updates shorten their keys in the
// same way.
QCoro::Task<PlotBook> EndpointPlot::updatePlotBook(const PlotBook& book) {
  return caller().call<PlotBook>(Endpoint::name(), QStringLiteral("updatePlotBook"), CallArguments().add("book", book));
}

// The id goes out as "bookId", though the record concerned is a PlotBook, so take the id from a
// PlotBook and not from a Book.
QCoro::Task<bool> EndpointPlot::deletePlotBook(Uuid bookId) {
  return caller().call<bool>(Endpoint::name(), QStringLiteral("deletePlotBook"), CallArguments().add("bookId", bookId));
}

QCoro::Task<PlotPart> EndpointPlot::createPlotPartFromRequest(const NewPlotPartRequest& request) {
  return caller().call<PlotPart>(Endpoint::name(), QStringLiteral("createPlotPartFromRequest"),
                                 CallArguments().add("request", request));
}

// Sends the complete part, so start from a current copy: the call has no way to mark which fields
// were changed.
QCoro::Task<PlotPart> EndpointPlot::updatePlotPart(const PlotPart& part) {
  return caller().call<PlotPart>(Endpoint::name(), QStringLiteral("updatePlotPart"), CallArguments().add("part", part));
}

QCoro::Task<bool> EndpointPlot::deletePlotPart(Uuid partId) {
  return caller().call<bool>(Endpoint::name(), QStringLiteral("deletePlotPart"), CallArguments().add("partId", partId));
}

// Returns a PlotChapter, a type distinct from the Chapter of the manuscript, and the two are not
// interchangeable.
QCoro::Task<PlotChapter> EndpointPlot::createPlotChapterFromRequest(const NewPlotChapterRequest& request) {
  return caller().call<PlotChapter>(Endpoint::name(), QStringLiteral("createPlotChapterFromRequest"),
                                    CallArguments().add("request", request));
}

QCoro::Task<PlotChapter> EndpointPlot::updatePlotChapter(const PlotChapter& chapter) {
  return caller().call<PlotChapter>(Endpoint::name(), QStringLiteral("updatePlotChapter"),
                                    CallArguments().add("chapter", chapter));
}

// Answers with a bool only, so anything the caller holds about this chapter has to be cleared by
// the caller.
QCoro::Task<bool> EndpointPlot::deletePlotChapter(Uuid chapterId) {
  return caller().call<bool>(Endpoint::name(), QStringLiteral("deletePlotChapter"),
                             CallArguments().add("chapterId", chapterId));
}

// An empty partId stays in the list as null: a chapter id with no part sends chapterId, null.
// EndpointBookPart has a method of the same name for manuscript chapters, and the endpoint name
// keeps the two apart.
QCoro::Task<PlotChapter> EndpointPlot::assignChapterToPart(Uuid chapterId, std::optional<Uuid> partId) {
  return caller().call<PlotChapter>(Endpoint::name(), QStringLiteral("assignChapterToPart"),
                                    CallArguments().add("chapterId", chapterId).add("partId", partId));
}

QCoro::Task<PlotScene> EndpointPlot::createPlotSceneFromRequest(const NewPlotSceneRequest& request) {
  return caller().call<PlotScene>(Endpoint::name(), QStringLiteral("createPlotSceneFromRequest"),
                                  CallArguments().add("request", request));
}

// Carries the whole PlotScene under "scene"; a manuscript Scene is another type and does not fit
// here.
QCoro::Task<PlotScene> EndpointPlot::updatePlotScene(const PlotScene& scene) {
  return caller().call<PlotScene>(Endpoint::name(), QStringLiteral("updatePlotScene"),
                                  CallArguments().add("scene", scene));
}

// The Uuid type does not show which kind of scene it names, so passing a manuscript scene's id
// would compile. Use the id of a PlotScene.
QCoro::Task<bool> EndpointPlot::deletePlotScene(Uuid sceneId) {
  return caller().call<bool>(Endpoint::name(), QStringLiteral("deletePlotScene"),
                             CallArguments().add("sceneId", sceneId));
}

// The boards come back as full ResearchBoard records in one answer, with no paging argument to
// split a long list.
QCoro::Task<std::vector<ResearchBoard>> EndpointResearchBoard::getResearchBoardsForProject(Uuid projectId) {
  return caller().call<std::vector<ResearchBoard>>(Endpoint::name(), QStringLiteral("getResearchBoardsForProject"),
                                                   CallArguments().add("projectId", projectId));
}

QCoro::Task<ResearchBoard> EndpointResearchBoard::createResearchBoard(const ResearchBoard& researchBoard) {
  return caller().call<ResearchBoard>(Endpoint::name(), QStringLiteral("createResearchBoard"),
                                      CallArguments().add("researchBoard", researchBoard));
}

// Replaces nothing in the argument, which is const; the server's version is the returned board.
QCoro::Task<ResearchBoard> EndpointResearchBoard::updateResearchBoard(const ResearchBoard& researchBoard) {
  return caller().call<ResearchBoard>(Endpoint::name(), QStringLiteral("updateResearchBoard"),
                                      CallArguments().add("researchBoard", researchBoard));
}

QCoro::Task<bool> EndpointResearchBoard::deleteResearchBoard(Uuid researchBoardId) {
  return caller().call<bool>(Endpoint::name(), QStringLiteral("deleteResearchBoard"),
                             CallArguments().add("researchBoardId", researchBoardId));
}

// Only sends the address and hands on the answer; no page is fetched in this method. The result
// may be empty, so a link has to be displayable without metadata.
QCoro::Task<std::optional<LinkMetadata>> EndpointResearchBoard::scrapeMetadata(QString url) {
  return caller().call<std::optional<LinkMetadata>>(Endpoint::name(), QStringLiteral("scrapeMetadata"),
                                                    CallArguments().add("url", url));
}

// Gives the timelines of one project. Lanes and events have no listing method in this group of
// calls, only create, update and delete.
QCoro::Task<std::vector<Timeline>> EndpointTimeline::getTimelinesForProject(Uuid projectId) {
  return caller().call<std::vector<Timeline>>(Endpoint::name(), QStringLiteral("getTimelinesForProject"),
                                              CallArguments().add("projectId", projectId));
}

QCoro::Task<Timeline> EndpointTimeline::createTimeline(const Timeline& timeline) {
  return caller().call<Timeline>(Endpoint::name(), QStringLiteral("createTimeline"),
                                 CallArguments().add("timeline", timeline));
}

// Concerns the timeline record; lanes and events have their own update methods below.
QCoro::Task<Timeline> EndpointTimeline::updateTimeline(const Timeline& timeline) {
  return caller().call<Timeline>(Endpoint::name(), QStringLiteral("updateTimeline"),
                                 CallArguments().add("timeline", timeline));
}

QCoro::Task<bool> EndpointTimeline::deleteTimeline(Uuid timelineId) {
  return caller().call<bool>(Endpoint::name(), QStringLiteral("deleteTimeline"),
                             CallArguments().add("timelineId", timelineId));
}

// No timeline id is passed beside the lane, so the lane record must already say which timeline it
// belongs to.
QCoro::Task<TimelineLane> EndpointTimeline::createTimelineLane(const TimelineLane& lane) {
  return caller().call<TimelineLane>(Endpoint::name(), QStringLiteral("createTimelineLane"),
                                     CallArguments().add("lane", lane));
}

QCoro::Task<TimelineLane> EndpointTimeline::updateTimelineLane(const TimelineLane& lane) {
  return caller().call<TimelineLane>(Endpoint::name(), QStringLiteral("updateTimelineLane"),
                                     CallArguments().add("lane", lane));
}

// Takes a lane id, which has the same C++ type as timeline and event ids; a mix-up would show only
// at run time.
QCoro::Task<bool> EndpointTimeline::deleteTimelineLane(Uuid laneId) {
  return caller().call<bool>(Endpoint::name(), QStringLiteral("deleteTimelineLane"),
                             CallArguments().add("laneId", laneId));
}

// Scene and world node links travel beside the event as two separate lists. Both have the same
// type, so keep scenes first. An event with two scenes and no world nodes still sends three
// arguments, the last one an empty list.
QCoro::Task<TimelineEvent> EndpointTimeline::createTimelineEvent(const TimelineEvent& event,
                                                                 const std::vector<Uuid>& sceneIds,
                                                                 const std::vector<Uuid>& worldNodeIds) {
  return caller().call<TimelineEvent>(
      Endpoint::name(), QStringLiteral("createTimelineEvent"),
      CallArguments().add("event", event).add("sceneIds", sceneIds).add("worldNodeIds", worldNodeIds));
}

// Both link lists are sent again on an update, even if only the event's own fields changed. The
// call cannot mark a link as added or removed, so pass the lists as they should stand and not just
// the differences.
QCoro::Task<TimelineEvent> EndpointTimeline::updateTimelineEvent(const TimelineEvent& event,
                                                                 const std::vector<Uuid>& sceneIds,
                                                                 const std::vector<Uuid>& worldNodeIds) {
  return caller().call<TimelineEvent>(
      Endpoint::name(), QStringLiteral("updateTimelineEvent"),
      CallArguments().add("event", event).add("sceneIds", sceneIds).add("worldNodeIds", worldNodeIds));
}

QCoro::Task<bool> EndpointTimeline::deleteTimelineEvent(Uuid eventId) {
  return caller().call<bool>(Endpoint::name(), QStringLiteral("deleteTimelineEvent"),
                             CallArguments().add("eventId", eventId));
}

// Returns the project's nodes as one vector, not a tree, so callers have to arrange parents and
// children themselves.
QCoro::Task<std::vector<WorldNode>> EndpointWorld::getAllNodes(Uuid projectId) {
  return caller().call<std::vector<WorldNode>>(Endpoint::name(), QStringLiteral("getAllNodes"),
                                               CallArguments().add("projectId", projectId));
}

QCoro::Task<WorldNode> EndpointWorld::createNode(const WorldNode& node) {
  return caller().call<WorldNode>(Endpoint::name(), QStringLiteral("createNode"), CallArguments().add("node", node));
}

// Sends the full node. For a change of parent or position alone, moveNode gets by with ids and a
// number.
QCoro::Task<WorldNode> EndpointWorld::updateNode(const WorldNode& node) {
  return caller().call<WorldNode>(Endpoint::name(), QStringLiteral("updateNode"), CallArguments().add("node", node));
}

// Without a new parent, null is sent in its place: moving a node with no parent to order 3 sends
// nodeId, null, 3. The answer is a bool and not the node, so a caller must update its own copy or
// load the nodes again.
QCoro::Task<bool> EndpointWorld::moveNode(Uuid nodeId, std::optional<Uuid> newParentId, std::int64_t newSortOrder) {
  return caller().call<bool>(
      Endpoint::name(), QStringLiteral("moveNode"),
      CallArguments().add("nodeId", nodeId).add("newParentId", newParentId).add("newSortOrder", newSortOrder));
}

// Mentions only the node itself; the call has no argument that says what becomes of its children.
QCoro::Task<bool> EndpointWorld::deleteNode(Uuid nodeId) {
  return caller().call<bool>(Endpoint::name(), QStringLiteral("deleteNode"), CallArguments().add("nodeId", nodeId));
}

QCoro::Task<std::vector<WorldNodeTemplate>> EndpointWorld::getTemplates(Uuid projectId) {
  return caller().call<std::vector<WorldNodeTemplate>>(Endpoint::name(), QStringLiteral("getTemplates"),
                                                       CallArguments().add("projectId", projectId));
}

// One method covers saving, with no separate create and update as nodes have. The key is
// "template", a reserved word in C++, which is why the parameter needs another name and the two
// must differ.
QCoro::Task<WorldNodeTemplate> EndpointWorld::saveTemplate(const WorldNodeTemplate& nodeTemplate) {
  return caller().call<WorldNodeTemplate>(Endpoint::name(), QStringLiteral("saveTemplate"),
                                          CallArguments().add("template", nodeTemplate));
}

// Takes the template's id and not a node's; both are Uuid values, so the compiler accepts either.
QCoro::Task<bool> EndpointWorld::deleteTemplate(Uuid templateId) {
  return caller().call<bool>(Endpoint::name(), QStringLiteral("deleteTemplate"),
                             CallArguments().add("templateId", templateId));
}

}  // namespace qv
