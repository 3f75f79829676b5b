/*
 * Declares the events for planning work, from tasks to plots. Created and updated events hold the
 * full record, and deleted ones hold just a name or title, so no record is needed by then. The
 * data is set once in the constructor and stays readable through public const fields, from which
 * text() forms its line. TaskUpdatedEvent is the one class that also looks at the state before the
 * change. The included definitions are needed because the records are stored by value.
 */
#pragma once

// Tasks, mind maps, research boards, world building, timelines and plots.

#include "studio/events/app_event.h"
#include "client/protocol/definitions/mind_map.h"
#include "client/protocol/definitions/plot.h"
#include "client/protocol/definitions/plot_chapter.h"
#include "client/protocol/definitions/plot_scene.h"
#include "client/protocol/definitions/research_board.h"
#include "client/protocol/definitions/task.h"
#include "client/protocol/definitions/timeline.h"
#include "client/protocol/definitions/world_node.h"
#include "client/protocol/definitions/world_node_template.h"

namespace qv {

class TaskCreatedEvent final : public AppEvent {
 public:
  explicit TaskCreatedEvent(Task task);
  const Task task;
  QString text() const override;
};

// The only event here with a question to answer besides its text: receivers that count finished
// tasks can call completesTask() instead of comparing the status themselves.
class TaskUpdatedEvent final : public AppEvent {
 public:
  // `previousStatus`: the task's status before the update, when the writer knew it.
  explicit TaskUpdatedEvent(Task task, std::optional<QString> previousStatus = std::nullopt);
  // The task after the update; completesTask() takes its new status from here.
  const Task task;
  // Empty means unknown, not "had no status". A writer that knows the old status should pass it,
  // or each save of a completed task will count as completing it.
  const std::optional<QString> previousStatus;
  // Whether this update moved the task into "completed": a save of a task that already was completed
  // does not complete it again. Without a known previous status any completed task counts.
  bool completesTask() const;
  QString text() const override;
};

class MindMapCreatedEvent final : public AppEvent {
 public:
  explicit MindMapCreatedEvent(MindMap mindMap);
  const MindMap mindMap;
  QString text() const override;
};

// Carries the map as saved, with no copy of its earlier state, so a receiver can't tell from the
// event what changed.
class MindMapUpdatedEvent final : public AppEvent {
 public:
  explicit MindMapUpdatedEvent(MindMap mindMap);
  const MindMap mindMap;
  QString text() const override;
};

class ResearchBoardCreatedEvent final : public AppEvent {
 public:
  explicit ResearchBoardCreatedEvent(ResearchBoard board);
  const ResearchBoard board;
  QString text() const override;
};

class ResearchBoardUpdatedEvent final : public AppEvent {
 public:
  explicit ResearchBoardUpdatedEvent(ResearchBoard board);
  const ResearchBoard board;
  QString text() const override;
};

class WorldNodeCreatedEvent final : public AppEvent {
 public:
  // Explicit, as are the other constructors here that take one argument, so passing a record where
  // an event is expected needs the event class to be named.
  explicit WorldNodeCreatedEvent(WorldNode node);
  const WorldNode node;
  QString text() const override;
};

class WorldNodeUpdatedEvent final : public AppEvent {
 public:
  explicit WorldNodeUpdatedEvent(WorldNode node);
  const WorldNode node;
  QString text() const override;
};

class WorldNodeDeletedEvent final : public AppEvent {
 public:
  explicit WorldNodeDeletedEvent(QString nodeName);
  const QString nodeName;
  QString text() const override;
};

// Stores a WorldNodeTemplate, a different type from the WorldNode in the events above, so the two
// kinds can't be mixed up at construction.
class WorldNodeTemplateSavedEvent final : public AppEvent {
 public:
  explicit WorldNodeTemplateSavedEvent(WorldNodeTemplate nodeTemplate);
  const WorldNodeTemplate nodeTemplate;
  QString text() const override;
};

class WorldNodeTemplateDeletedEvent final : public AppEvent {
 public:
  explicit WorldNodeTemplateDeletedEvent(QString templateName);
  const QString templateName;
  QString text() const override;
};

// Keeps the name by value, so the event remains usable after the map itself is gone.
class MindMapDeletedEvent final : public AppEvent {
 public:
  explicit MindMapDeletedEvent(QString mindMapName);
  const QString mindMapName;
  QString text() const override;
};

class ResearchBoardDeletedEvent final : public AppEvent {
 public:
  explicit ResearchBoardDeletedEvent(QString boardName);
  const QString boardName;
  QString text() const override;
};

class TimelineCreatedEvent final : public AppEvent {
 public:
  explicit TimelineCreatedEvent(Timeline timeline);
  const Timeline timeline;
  QString text() const override;
};

// Has the same field as the created event; the class is what tells a receiver which of the two
// happened.
class TimelineUpdatedEvent final : public AppEvent {
 public:
  explicit TimelineUpdatedEvent(Timeline timeline);
  const Timeline timeline;
  QString text() const override;
};

class TimelineDeletedEvent final : public AppEvent {
 public:
  explicit TimelineDeletedEvent(QString timelineName);
  const QString timelineName;
  QString text() const override;
};

class PlotCreatedEvent final : public AppEvent {
 public:
  explicit PlotCreatedEvent(Plot plot);
  const Plot plot;
  QString text() const override;
};

// Holds the Plot only. Changes to a plot's chapters and scenes have their own events below.
class PlotUpdatedEvent final : public AppEvent {
 public:
  explicit PlotUpdatedEvent(Plot plot);
  const Plot plot;
  QString text() const override;
};

class PlotDeletedEvent final : public AppEvent {
 public:
  explicit PlotDeletedEvent(QString plotName);
  const QString plotName;
  QString text() const override;
};

// The field is a PlotChapter, not the Chapter that the manuscript events use, though both are
// called chapter.
class PlotChapterCreatedEvent final : public AppEvent {
 public:
  explicit PlotChapterCreatedEvent(PlotChapter chapter);
  const PlotChapter chapter;
  QString text() const override;
};

class PlotChapterUpdatedEvent final : public AppEvent {
 public:
  explicit PlotChapterUpdatedEvent(PlotChapter chapter);
  const PlotChapter chapter;
  QString text() const override;
};

class PlotChapterDeletedEvent final : public AppEvent {
 public:
  explicit PlotChapterDeletedEvent(QString chapterTitle);
  const QString chapterTitle;
  QString text() const override;
};

// The field is a PlotScene, again distinct from the manuscript's Scene.
class PlotSceneCreatedEvent final : public AppEvent {
 public:
  explicit PlotSceneCreatedEvent(PlotScene scene);
  const PlotScene scene;
  QString text() const override;
};

class PlotSceneUpdatedEvent final : public AppEvent {
 public:
  explicit PlotSceneUpdatedEvent(PlotScene scene);
  const PlotScene scene;
  QString text() const override;
};

// A plain title is all that is kept: neither the plot nor the chapter the scene belonged to can be
// read from the event.
class PlotSceneDeletedEvent final : public AppEvent {
 public:
  explicit PlotSceneDeletedEvent(QString sceneTitle);
  const QString sceneTitle;
  QString text() const override;
};

}  // namespace qv
