#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace qv {

// The kinds of queued offline writes. Stored entries name them by name, so names never change;
// the declaration order is fixed as well.
enum class OpType {
  saveSceneContent, renameScene, renameChapter, renameDraft, renameBook, deleteScene, deleteChapter,
  deleteDraft, deleteBook, createScene, createChapter, createDraft, createBook, reorderScene, createPart,
  renamePart, deletePart, assignChapterToPart, reorderParts, createWorldNode, updateWorldNode,
  deleteWorldNode, moveWorldNode, createMindMap, updateMindMap, deleteMindMap, createResearchBoard,
  updateResearchBoard, deleteResearchBoard, createPlot, updatePlot, archivePlot, deletePlot,
  createPlotBook, updatePlotBook, deletePlotBook, createPlotChapter, updatePlotChapter,
  deletePlotChapter, createPlotScene, updatePlotScene, deletePlotScene, createPlotPart, updatePlotPart,
  deletePlotPart, assignPlotChapterToPart, createTimeline, updateTimeline, deleteTimeline,
  createTimelineEvent, updateTimelineEvent, deleteTimelineEvent, createTimelineLane,
  updateTimelineLane, deleteTimelineLane, createNote, updateNote, deleteNote, createPlanningFolder,
  updatePlanningFolder, deletePlanningFolder, createTask, updateTask, saveScreenplayBlocks,
};

inline constexpr int opTypeCount = 64;

QString opTypeName(OpType type);
// Throws ArgumentError when the text names no kind.
OpType opTypeFromName(const QString& name);
// Kinds where only the last queued entry per record matters.
bool isLastWriterWins(OpType type);
// The payload keys in their order; a trailing "?" marks a key that may be left out.
QStringList opPayloadKeys(OpType type);

// How an entry's id ends: a fixed text, or the value of one payload key (the written entity's id).
// Nothing for the kinds the studio never queues (they are still replayed when found).
struct OpIdSuffix {
  QString fixed;
  QString payloadKey;
};
std::optional<OpIdSuffix> opIdSuffix(OpType type);

}  // namespace qv
