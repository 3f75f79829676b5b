/*
 * Typed coroutine calls through which the client reads and changes planning data: plot threads,
 * tasks, mind maps, notes, folders, plots, research boards, timelines and world nodes. Every class
 * passes the Client reference and a fixed endpoint name to the Endpoint base and adds no fields of
 * its own, so the objects hold no cached records. Results arrive by awaiting the returned task.
 * The result type tells the caller what to check: an optional may hold no record, and a bool has
 * to be read as well as awaited.
 */
#pragma once

// Endpoints of planning and world building.
// Each method is one authenticated remote call. Its arguments go out under the parameter names and in
// parameter order, an empty optional as null, with the constants a method fills in itself in their places.
// Records are only declared here: include their headers to call.

#include "client/protocol/endpoint.h"
#include "platform/async/task_fwd.h"
#include "platform/core/timestamp.h"
#include "platform/core/uuid.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace qv {

// Forward declarations are enough because the records appear here only as references and inside
// the return types of methods that are declared but not defined. An inline body that makes a call
// would need the full record type.
struct LinkMetadata;
struct MindMap;
struct NewPlotBookRequest;
struct NewPlotChapterRequest;
struct NewPlotPartRequest;
struct NewPlotRequest;
struct NewPlotSceneRequest;
struct Note;
struct PlanningFolder;
struct Plot;
struct PlotBook;
struct PlotChapter;
struct PlotPart;
struct PlotScene;
struct PlotThread;
struct PlotThreadCell;
struct ResearchBoard;
struct Scene;
struct Task;
struct Timeline;
struct TimelineEvent;
struct TimelineLane;
struct WorldNode;
struct WorldNodeMention;
struct WorldNodeTemplate;

// A cell has no id of its own in these calls. It is addressed by the pair of thread and scene, so
// a caller can lay the cells out as a grid with threads on one axis and scenes on the other.
class EndpointPlotThread : public Endpoint {
 public:
  // The literal is the endpoint's wire name, separate from the C++ class name. Renaming the class
  // changes nothing on the wire, while changing the literal sends the calls to another endpoint.
  explicit EndpointPlotThread(Client& caller) : Endpoint(caller, QStringLiteral("plotThread")) {}
  QCoro::Task<std::vector<PlotThread>> listThreads(Uuid projectId);
  // Sends bookId as null: threads belong to the whole project.
  QCoro::Task<PlotThread> createThread(Uuid projectId, QString name, QString color);
  QCoro::Task<PlotThread> updateThread(const PlotThread& thread);
  QCoro::Task<void> deleteThread(Uuid threadId);
  // Asks by project, so a single request covers the cells of many threads and the caller sorts
  // them by thread and scene.
  QCoro::Task<std::vector<PlotThreadCell>> getCells(Uuid projectId);
  // Takes the same pair whether or not the cell exists yet; there is no separate create or update
  // call. Check the optional before using the cell.
  QCoro::Task<std::optional<PlotThreadCell>> setCell(Uuid threadId, Uuid sceneId, QString note);
};

class EndpointTask : public Endpoint {
 public:
  explicit EndpointTask(Client& caller) : Endpoint(caller, QStringLiteral("task")) {}
  // Sends linkedEntityId as null: all of the author's tasks.
  QCoro::Task<std::vector<Task>> getTasks(Uuid authorProfileId);
  QCoro::Task<std::vector<Task>> getTeamTasks(Uuid teamId);
  // The author goes beside the record here, while updateTask sends the record alone.
  QCoro::Task<Task> createTask(const Task& task, Uuid authorProfileId);
  // Unlike createTask this can finish without a task, so test the result before dereferencing it.
  QCoro::Task<std::optional<Task>> updateTask(const Task& task);
};

class EndpointWorldNodeMention : public Endpoint {
 public:
  explicit EndpointWorldNodeMention(Client& caller) : Endpoint(caller, QStringLiteral("worldNodeMention")) {}
  // The scene is named apart from the list, so an empty list still says which scene it is for.
  QCoro::Task<void> syncMentions(Uuid sceneId, const std::vector<WorldNodeMention>& mentions);
  // This and getMentionedScenes follow the same link in opposite directions, scene to nodes and
  // node to scenes. Both return the linked records themselves, not the mentions.
  QCoro::Task<std::vector<WorldNode>> getMentionedWorldNodes(Uuid sceneId);
  QCoro::Task<std::vector<Scene>> getMentionedScenes(Uuid worldNodeId);
};

class EndpointMindMap : public Endpoint {
 public:
  explicit EndpointMindMap(Client& caller) : Endpoint(caller, QStringLiteral("mindMap")) {}
  QCoro::Task<std::vector<MindMap>> getMindMapsForProject(Uuid projectId);
  QCoro::Task<MindMap> createMindMap(const MindMap& mindMap);
  QCoro::Task<MindMap> updateMindMap(const MindMap& mindMap);
  QCoro::Task<bool> deleteMindMap(Uuid mindMapId);
};

class EndpointNote : public Endpoint {
 public:
  explicit EndpointNote(Client& caller) : Endpoint(caller, QStringLiteral("note")) {}
  QCoro::Task<std::vector<Note>> getNotesForProject(Uuid projectId);
  QCoro::Task<Note> createNote(const Note& note);
  QCoro::Task<Note> updateNote(const Note& note);
  QCoro::Task<bool> deleteNote(Uuid noteId);
};

class EndpointPlanningFolder : public Endpoint {
 public:
  explicit EndpointPlanningFolder(Client& caller) : Endpoint(caller, QStringLiteral("planningFolder")) {}
  QCoro::Task<std::vector<PlanningFolder>> getFoldersForProject(Uuid projectId);
  QCoro::Task<PlanningFolder> createFolder(const PlanningFolder& folder);
  QCoro::Task<PlanningFolder> updateFolder(const PlanningFolder& folder);
  QCoro::Task<bool> deleteFolder(Uuid folderId);
};

// Covers the plot and the books, parts, chapters and scenes that structure it. Creation takes a
// separate request type, while updates take the full record, normally one that an earlier call
// returned.
class EndpointPlot : public Endpoint {
 public:
  explicit EndpointPlot(Client& caller) : Endpoint(caller, QStringLiteral("plot")) {}
  QCoro::Task<std::optional<Plot>> getPlot(Uuid plotId);
  // Archived plots are never asked for.
  QCoro::Task<std::vector<Plot>> getPlotsForProject(Uuid projectId);
  // Archived plots are never asked for.
  QCoro::Task<std::vector<Plot>> getPlotsForBook(Uuid bookId);
  QCoro::Task<Plot> createPlotFromRequest(const NewPlotRequest& request);
  QCoro::Task<Plot> updatePlot(const Plot& plot);
  // Returns the plot, where deletePlot returns only a bool. The two list methods above do not ask
  // for archived plots, so do not expect to find this one there after a reload.
  QCoro::Task<Plot> archivePlot(Uuid plotId);
  QCoro::Task<bool> deletePlot(Uuid plotId);
  QCoro::Task<PlotBook> createPlotBookFromRequest(const NewPlotBookRequest& request);
  QCoro::Task<PlotBook> updatePlotBook(const PlotBook& book);
  QCoro::Task<bool> deletePlotBook(Uuid bookId);
  QCoro::Task<PlotPart> createPlotPartFromRequest(const NewPlotPartRequest& request);
  QCoro::Task<PlotPart> updatePlotPart(const PlotPart& part);
  QCoro::Task<bool> deletePlotPart(Uuid partId);
  QCoro::Task<PlotChapter> createPlotChapterFromRequest(const NewPlotChapterRequest& request);
  QCoro::Task<PlotChapter> updatePlotChapter(const PlotChapter& chapter);
  QCoro::Task<bool> deletePlotChapter(Uuid chapterId);
  // An empty partId is a real input: it goes out as null and so names no part for the chapter.
  QCoro::Task<PlotChapter> assignChapterToPart(Uuid chapterId, std::optional<Uuid> partId);
  QCoro::Task<PlotScene> createPlotSceneFromRequest(const NewPlotSceneRequest& request);
  QCoro::Task<PlotScene> updatePlotScene(const PlotScene& scene);
  QCoro::Task<bool> deletePlotScene(Uuid sceneId);
};

class EndpointResearchBoard : public Endpoint {
 public:
  explicit EndpointResearchBoard(Client& caller) : Endpoint(caller, QStringLiteral("researchBoard")) {}
  QCoro::Task<std::vector<ResearchBoard>> getResearchBoardsForProject(Uuid projectId);
  QCoro::Task<ResearchBoard> createResearchBoard(const ResearchBoard& researchBoard);
  QCoro::Task<ResearchBoard> updateResearchBoard(const ResearchBoard& researchBoard);
  QCoro::Task<bool> deleteResearchBoard(Uuid researchBoardId);
  // Works from a URL alone and is not tied to a board. An empty result is a normal outcome that
  // callers must handle.
  QCoro::Task<std::optional<LinkMetadata>> scrapeMetadata(QString url);
};

class EndpointTimeline : public Endpoint {
 public:
  explicit EndpointTimeline(Client& caller) : Endpoint(caller, QStringLiteral("timeline")) {}
  QCoro::Task<std::vector<Timeline>> getTimelinesForProject(Uuid projectId);
  QCoro::Task<Timeline> createTimeline(const Timeline& timeline);
  QCoro::Task<Timeline> updateTimeline(const Timeline& timeline);
  QCoro::Task<bool> deleteTimeline(Uuid timelineId);
  QCoro::Task<TimelineLane> createTimelineLane(const TimelineLane& lane);
  QCoro::Task<TimelineLane> updateTimelineLane(const TimelineLane& lane);
  QCoro::Task<bool> deleteTimelineLane(Uuid laneId);
  // The linked scenes and world nodes travel as two id lists beside the event. Pass empty vectors
  // when there are no links.
  QCoro::Task<TimelineEvent> createTimelineEvent(const TimelineEvent& event, const std::vector<Uuid>& sceneIds,
                                                 const std::vector<Uuid>& worldNodeIds);
  // Needs both id lists again even when only the event's own fields changed, so the caller must
  // have the current links at hand.
  QCoro::Task<TimelineEvent> updateTimelineEvent(const TimelineEvent& event, const std::vector<Uuid>& sceneIds,
                                                 const std::vector<Uuid>& worldNodeIds);
  QCoro::Task<bool> deleteTimelineEvent(Uuid eventId);
};

class EndpointWorld : public Endpoint {
 public:
  explicit EndpointWorld(Client& caller) : Endpoint(caller, QStringLiteral("world")) {}
  QCoro::Task<std::vector<WorldNode>> getAllNodes(Uuid projectId);
  QCoro::Task<WorldNode> createNode(const WorldNode& node);
  QCoro::Task<WorldNode> updateNode(const WorldNode& node);
  // Parent and position go out in one call, so a move and a reorder are a single request. An empty
  // newParentId is sent as null, naming no parent.
  QCoro::Task<bool> moveNode(Uuid nodeId, std::optional<Uuid> newParentId, std::int64_t newSortOrder);
  QCoro::Task<bool> deleteNode(Uuid nodeId);
  QCoro::Task<std::vector<WorldNodeTemplate>> getTemplates(Uuid projectId);
  // The wire key is "template".
  QCoro::Task<WorldNodeTemplate> saveTemplate(const WorldNodeTemplate& nodeTemplate);
  QCoro::Task<bool> deleteTemplate(Uuid templateId);
};

}  // namespace qv
