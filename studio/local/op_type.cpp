/*
 * Describes each kind of queued write in one constant table and answers questions about a kind by
 * looking up its row. The enum value is the row index, so the table and the OpType declaration
 * must keep the same order and length. Names go both ways, from kind to stored text and back,
 * while the payload keys and id endings are kept as compact strings and parsed on request.
 * OperationEntry uses these answers to check payloads, to build ids and to read stored entries.
 */
#include "studio/local/op_type.h"

#include "platform/core/errors.h"

#include <QHash>

#include <array>

namespace qv {
namespace {

// suffix: "=key" takes the payload's value at key; "" marks a kind that is never queued.
struct Info {
  // The spelling used in stored entries. Both opTypeName and opTypeFromName read it from here, so
  // the two directions cannot drift apart.
  const char* name;
  const char* suffix;
  // Exactly one space goes between keys: the split keeps empty parts, so a doubled space would add
  // an empty key that no payload matches.
  const char* keys;
  bool lww;
};

// Rows are found by position alone. Two swapped rows would still compile and give each kind the
// other's name, keys and id ending. A row too many is a compile error, but a row too few leaves
// null pointers in the last one. When a kind is added, the enum, opTypeCount and this table have
// to change together.
constexpr Info kInfo[opTypeCount] = {
    {"saveSceneContent", "=sceneId", "sceneId content wordCount wordCountDiff characterCount baseline?", true},
    {"renameScene", "=id", "id name", false},
    {"renameChapter", "=id", "id name", false},
    {"renameDraft", "=id", "id name", false},
    {"renameBook", "=id", "id name", false},
    {"deleteScene", "=id", "id", false},
    {"deleteChapter", "=id", "id", false},
    {"deleteDraft", "=id", "id", false},
    {"deleteBook", "=id", "id", false},
    {"createScene", "create_scene", "tempId chapterId name", false},
    {"createChapter", "create_chapter", "tempId draftId title partId?", false},
    {"createDraft", "create_draft", "tempId bookId name sourceDraftId?", false},
    {"createBook", "create_book", "tempId projectId title subtitle genre", false},
    {"reorderScene", "", "sceneId moveUp", false},
    {"createPart", "create_part", "tempId draftId title", false},
    {"renamePart", "=id", "id title subtitle", false},
    {"deletePart", "=id", "id", false},
    {"assignChapterToPart", "=chapterId", "chapterId partId", false},
    {"reorderParts", "reorder_parts", "orderedIds", false},
    {"createWorldNode", "create_world_node", "tempId projectId nodeJson", false},
    {"updateWorldNode", "update_world_node", "id projectId nodeJson", true},
    {"deleteWorldNode", "delete_world_node", "id projectId", false},
    {"moveWorldNode", "", "id newParentId newSortOrder", false},
    {"createMindMap", "create_mind_map", "tempId projectId mindMapJson", false},
    {"updateMindMap", "update_mind_map", "id projectId mindMapJson", true},
    {"deleteMindMap", "delete_mind_map", "id projectId", false},
    {"createResearchBoard", "create_research_board", "tempId projectId boardJson", false},
    {"updateResearchBoard", "update_research_board", "id projectId boardJson", true},
    {"deleteResearchBoard", "delete_research_board", "id", false},
    {"createPlot", "create_plot", "tempId projectId requestJson", false},
    {"updatePlot", "update_plot", "id projectId plotJson", true},
    {"archivePlot", "", "id", false},
    {"deletePlot", "delete_plot", "id projectId", false},
    {"createPlotBook", "create_plot_book", "tempId plotId projectId requestJson", false},
    {"updatePlotBook", "update_plot_book", "id plotId projectId bookJson", false},
    {"deletePlotBook", "delete_plot_book", "id plotId projectId", false},
    {"createPlotChapter", "create_plot_chapter", "tempId plotId projectId requestJson", false},
    {"updatePlotChapter", "update_plot_chapter", "id plotId projectId chapterJson", true},
    {"deletePlotChapter", "delete_plot_chapter", "id plotId projectId", false},
    {"createPlotScene", "create_plot_scene", "tempId plotChapterId plotId projectId requestJson", false},
    {"updatePlotScene", "update_plot_scene", "id plotId projectId sceneJson", true},
    {"deletePlotScene", "delete_plot_scene", "id plotId projectId", false},
    {"createPlotPart", "create_plot_part", "tempId plotId projectId requestJson", false},
    {"updatePlotPart", "update_plot_part", "id plotId projectId partJson", true},
    {"deletePlotPart", "delete_plot_part", "id plotId projectId", false},
    {"assignPlotChapterToPart", "assign_plot_part", "chapterId partId plotId projectId", false},
    {"createTimeline", "create_timeline", "tempId projectId timelineJson", false},
    {"updateTimeline", "update_timeline", "id projectId timelineJson", true},
    {"deleteTimeline", "delete_timeline", "id projectId", false},
    {"createTimelineEvent", "createTimelineEvent", "tempId eventJson sceneIds worldNodeIds", false},
    {"updateTimelineEvent", "updateTimelineEvent", "eventJson sceneIds worldNodeIds", false},
    {"deleteTimelineEvent", "deleteTimelineEvent", "id", false},
    {"createTimelineLane", "createTimelineLane", "laneJson", false},
    {"updateTimelineLane", "updateTimelineLane", "laneJson", false},
    {"deleteTimelineLane", "deleteTimelineLane", "id", false},
    {"createNote", "create_note", "tempId projectId noteJson", false},
    {"updateNote", "update_note", "id projectId noteJson", true},
    {"deleteNote", "delete_note", "id", false},
    {"createPlanningFolder", "create_planning_folder", "tempId projectId folderJson", false},
    {"updatePlanningFolder", "update_planning_folder", "id projectId folderJson", true},
    {"deletePlanningFolder", "delete_planning_folder", "id", false},
    {"createTask", "create_task", "tempId profileId taskJson", false},
    {"updateTask", "update_task", "id profileId taskJson", true},
    {"saveScreenplayBlocks", "save_screenplay", "documentId blocksJson now expectedRevisionToken?", false},
};

// There is no range check, so the value must be a declared OpType. Values made from text are,
// because opTypeFromName throws on names it does not find.
const Info& info(OpType type) { return kInfo[static_cast<int>(type)]; }

}  // namespace

QString opTypeName(OpType type) {
  // Built once on first use; later calls return a shared copy of the finished QString instead of
  // converting the Latin-1 text again.
  static const std::array<QString, opTypeCount> names = [] {
    std::array<QString, opTypeCount> out;
    for (int i = 0; i < opTypeCount; ++i) out[i] = QString::fromLatin1(kInfo[i].name);
    return out;
  }();
  return names[static_cast<int>(type)];
}

OpType opTypeFromName(const QString& name) {
  // The reverse index is filled from the same rows, with the row number cast back to OpType. Names
  // must be unique, since a second insert under one name would replace the first. The lookup is
  // exact, including upper and lower case.
  static const QHash<QString, OpType> byName = [] {
    QHash<QString, OpType> map;
    for (int i = 0; i < opTypeCount; ++i) map.insert(QString::fromLatin1(kInfo[i].name), OpType(i));
    return map;
  }();
  const auto it = byName.constFind(name);
  if (it == byName.constEnd()) throw ArgumentError(QStringLiteral("Unknown operation type: %1").arg(name));
  return *it;
}

bool isLastWriterWins(OpType type) { return info(type).lww; }

QStringList opPayloadKeys(OpType type) {
  // createChapter gives "tempId", "draftId", "title" and "partId?", with the mark still attached.
  // OperationEntry::payloadMatches relies on both the order and the mark.
  return QString::fromLatin1(info(type).keys).split(QLatin1Char(' '));
}

std::optional<OpIdSuffix> opIdSuffix(OpType type) {
  const QString suffix = QString::fromLatin1(info(type).suffix);
  if (suffix.isEmpty()) return std::nullopt;
  // Exactly one field of the result is filled. "=sceneId" gives payloadKey "sceneId" and an empty
  // fixed text, while "create_scene" gives that fixed text and an empty payloadKey.
  // OperationEntry::make tells the two apart by whether payloadKey is empty.
  if (suffix.startsWith(QLatin1Char('='))) return OpIdSuffix{{}, suffix.mid(1)};
  return OpIdSuffix{suffix, {}};
}

}  // namespace qv
