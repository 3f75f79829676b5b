/*
 * Gives the planning events their component, their stored data and their wording. Each constructor
 * passes a fixed EventComponent to AppEvent and moves its argument into a const field, and each
 * text() is a set phrase followed by the quoted title or name from that field. The one decision
 * made here is completesTask(), which compares a task's status before and after an update. None of
 * these events adds a second line.
 */
#include "studio/events/planning_events.h"

#include "studio/events/event_texts.h"

namespace qv {

using namespace Qt::StringLiterals;

// The parameter and the field share a name: the initializer moves the parameter into the field, so
// a later constructor body should not read the parameter.
TaskCreatedEvent::TaskCreatedEvent(Task task) : AppEvent(EventComponent::task), task(std::move(task)) {}
QString TaskCreatedEvent::text() const { return u"Created task "_s + quoted(task.title); }

TaskUpdatedEvent::TaskUpdatedEvent(Task task, std::optional<QString> previousStatus)
    : AppEvent(EventComponent::task), task(std::move(task)), previousStatus(std::move(previousStatus)) {}
bool TaskUpdatedEvent::completesTask() const {
  // An empty optional compares unequal to a value, so an unknown previous status passes the second
  // test. From "open" to "completed" gives true, from "completed" to "completed" false, and a task
  // whose status is not "completed" gives false whatever came before.
  return task.status == u"completed" && previousStatus != u"completed"_s;
}
// Reads the same whether or not the task was completed; a receiver that cares has to ask
// completesTask().
QString TaskUpdatedEvent::text() const { return u"Updated task "_s + quoted(task.title); }

MindMapCreatedEvent::MindMapCreatedEvent(MindMap mindMap)
    : AppEvent(EventComponent::mindMap), mindMap(std::move(mindMap)) {}
QString MindMapCreatedEvent::text() const { return u"Created mind map "_s + quoted(mindMap.name); }

MindMapUpdatedEvent::MindMapUpdatedEvent(MindMap mindMap)
    : AppEvent(EventComponent::mindMap), mindMap(std::move(mindMap)) {}
// Updates of mind maps and research boards are worded "Saved", while those of the other records
// here say "Updated".
QString MindMapUpdatedEvent::text() const { return u"Saved mind map "_s + quoted(mindMap.name); }

ResearchBoardCreatedEvent::ResearchBoardCreatedEvent(ResearchBoard board)
    : AppEvent(EventComponent::researchBoard), board(std::move(board)) {}
QString ResearchBoardCreatedEvent::text() const { return u"Created research board "_s + quoted(board.name); }

ResearchBoardUpdatedEvent::ResearchBoardUpdatedEvent(ResearchBoard board)
    : AppEvent(EventComponent::researchBoard), board(std::move(board)) {}
QString ResearchBoardUpdatedEvent::text() const { return u"Saved research board "_s + quoted(board.name); }

// The node events and the template events further down share the worldNode component, so the
// component alone does not tell a node from a template.
WorldNodeCreatedEvent::WorldNodeCreatedEvent(WorldNode node)
    : AppEvent(EventComponent::worldNode), node(std::move(node)) {}
QString WorldNodeCreatedEvent::text() const { return u"Created world node "_s + quoted(node.name); }

WorldNodeUpdatedEvent::WorldNodeUpdatedEvent(WorldNode node)
    : AppEvent(EventComponent::worldNode), node(std::move(node)) {}
QString WorldNodeUpdatedEvent::text() const { return u"Updated world node "_s + quoted(node.name); }

// Works from the name alone, so the caller must take it from the node before letting go of the
// record.
WorldNodeDeletedEvent::WorldNodeDeletedEvent(QString nodeName)
    : AppEvent(EventComponent::worldNode), nodeName(std::move(nodeName)) {}
QString WorldNodeDeletedEvent::text() const { return u"Deleted world node "_s + quoted(nodeName); }

WorldNodeTemplateSavedEvent::WorldNodeTemplateSavedEvent(WorldNodeTemplate nodeTemplate)
    : AppEvent(EventComponent::worldNode), nodeTemplate(std::move(nodeTemplate)) {}
QString WorldNodeTemplateSavedEvent::text() const {
  // Says "Saved" for any template passed in; the event does not record whether it was new or
  // changed.
  return u"Saved world node template "_s + quoted(nodeTemplate.name);
}

WorldNodeTemplateDeletedEvent::WorldNodeTemplateDeletedEvent(QString templateName)
    : AppEvent(EventComponent::worldNode), templateName(std::move(templateName)) {}
QString WorldNodeTemplateDeletedEvent::text() const { return u"Deleted world node template "_s + quoted(templateName); }

MindMapDeletedEvent::MindMapDeletedEvent(QString mindMapName)
    : AppEvent(EventComponent::mindMap), mindMapName(std::move(mindMapName)) {}
QString MindMapDeletedEvent::text() const { return u"Deleted mind map "_s + quoted(mindMapName); }

// Uses the same component as the created and updated board events, so a board's whole life falls
// under one component.
ResearchBoardDeletedEvent::ResearchBoardDeletedEvent(QString boardName)
    : AppEvent(EventComponent::researchBoard), boardName(std::move(boardName)) {}
QString ResearchBoardDeletedEvent::text() const { return u"Deleted research board "_s + quoted(boardName); }

// The component for whole timelines is timelineEvent, and the update and deletion below have to
// match it to stay in the same group.
TimelineCreatedEvent::TimelineCreatedEvent(Timeline timeline)
    : AppEvent(EventComponent::timelineEvent), timeline(std::move(timeline)) {}
QString TimelineCreatedEvent::text() const { return u"Created timeline "_s + quoted(timeline.name); }

TimelineUpdatedEvent::TimelineUpdatedEvent(Timeline timeline)
    : AppEvent(EventComponent::timelineEvent), timeline(std::move(timeline)) {}
QString TimelineUpdatedEvent::text() const { return u"Updated timeline "_s + quoted(timeline.name); }

TimelineDeletedEvent::TimelineDeletedEvent(QString timelineName)
    : AppEvent(EventComponent::timelineEvent), timelineName(std::move(timelineName)) {}
QString TimelineDeletedEvent::text() const { return u"Deleted timeline "_s + quoted(timelineName); }

PlotCreatedEvent::PlotCreatedEvent(Plot plot) : AppEvent(EventComponent::plot), plot(std::move(plot)) {}
QString PlotCreatedEvent::text() const { return u"Created plot "_s + quoted(plot.name); }

PlotUpdatedEvent::PlotUpdatedEvent(Plot plot) : AppEvent(EventComponent::plot), plot(std::move(plot)) {}
QString PlotUpdatedEvent::text() const { return u"Updated plot "_s + quoted(plot.name); }

// Takes the plot's name and nothing of its chapters or scenes; this class announces no separate
// deletion for them.
PlotDeletedEvent::PlotDeletedEvent(QString plotName) : AppEvent(EventComponent::plot), plotName(std::move(plotName)) {}
QString PlotDeletedEvent::text() const { return u"Deleted plot "_s + quoted(plotName); }

// Filed under plot, not under chapter as the manuscript's chapters are. The words "plot chapter"
// in the text make the same distinction for the reader.
PlotChapterCreatedEvent::PlotChapterCreatedEvent(PlotChapter chapter)
    : AppEvent(EventComponent::plot), chapter(std::move(chapter)) {}
QString PlotChapterCreatedEvent::text() const { return u"Created plot chapter "_s + quoted(chapter.title); }

PlotChapterUpdatedEvent::PlotChapterUpdatedEvent(PlotChapter chapter)
    : AppEvent(EventComponent::plot), chapter(std::move(chapter)) {}
QString PlotChapterUpdatedEvent::text() const { return u"Updated plot chapter "_s + quoted(chapter.title); }

PlotChapterDeletedEvent::PlotChapterDeletedEvent(QString chapterTitle)
    : AppEvent(EventComponent::plot), chapterTitle(std::move(chapterTitle)) {}
QString PlotChapterDeletedEvent::text() const { return u"Deleted plot chapter "_s + quoted(chapterTitle); }

// Likewise filed under plot and not scene, so anything that picks out scene events by component
// will not see plot scenes.
PlotSceneCreatedEvent::PlotSceneCreatedEvent(PlotScene scene)
    : AppEvent(EventComponent::plot), scene(std::move(scene)) {}
QString PlotSceneCreatedEvent::text() const { return u"Created plot scene "_s + quoted(scene.title); }

PlotSceneUpdatedEvent::PlotSceneUpdatedEvent(PlotScene scene)
    : AppEvent(EventComponent::plot), scene(std::move(scene)) {}
QString PlotSceneUpdatedEvent::text() const { return u"Updated plot scene "_s + quoted(scene.title); }

// Has the same shape as the manuscript's SceneDeletedEvent, a single title, but differs in
// component and wording, so the two can't stand in for each other.
PlotSceneDeletedEvent::PlotSceneDeletedEvent(QString sceneTitle)
    : AppEvent(EventComponent::plot), sceneTitle(std::move(sceneTitle)) {}
QString PlotSceneDeletedEvent::text() const { return u"Deleted plot scene "_s + quoted(sceneTitle); }

}  // namespace qv
