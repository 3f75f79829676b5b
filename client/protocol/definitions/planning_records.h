/*
 * Gathers the headers of the planning and world building types and names those types in one type
 * list, PlanningRecords. planningRegistryRows in the matching source file hands that list to the
 * codec to get the area's registry rows. A new type needs its include and its list entry here,
 * plus an instantiation line in planning_records.cpp.
 */
#pragma once

// Records of planning and world building. Every record and enumeration of this area is listed here once;
// planning_records.cpp instantiates their record form and registry rows from this list.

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
#include "client/protocol/definitions/task.h"
#include "client/protocol/definitions/timeline.h"
#include "client/protocol/definitions/timeline_event.h"
#include "client/protocol/definitions/timeline_event_scene_link.h"
#include "client/protocol/definitions/timeline_event_world_node_link.h"
#include "client/protocol/definitions/timeline_lane.h"
#include "client/protocol/definitions/world_node.h"
#include "client/protocol/definitions/world_node_mention.h"
#include "client/protocol/definitions/world_node_scene_link.h"
#include "client/protocol/definitions/world_node_template.h"
#include "client/protocol/definitions/world_node_template_field.h"
#include "client/protocol/definitions/world_node_type.h"
#include "client/protocol/protocol.h"

namespace qv {

// Declared here as well, so the list reads the same whichever record header was included first.
struct Plot;
// Plot holds a vector of PlotBook and PlotBook nests its Plot, so neither can be fully defined
// before the other; names declared ahead break that circle.
struct PlotBook;
struct PlotPart;
struct PlotChapter;
struct PlotScene;
struct PlotThread;
struct PlotThreadCell;
// The plot requests name their parents by Uuid and nest no records, so their headers need no other
// record header.
struct NewPlotRequest;
struct NewPlotBookRequest;
struct NewPlotPartRequest;
struct NewPlotChapterRequest;
struct NewPlotSceneRequest;
struct MindMap;
struct ResearchBoard;
struct Note;
struct PlanningFolder;
// Defined in planning_folder.h beside PlanningFolder, which is why no include above bears its
// name. It sets no underlying type there, so it agrees with this declaration.
enum class PlanningCategory;
// Has no id, project or timestamps, unlike Plot and Note: it describes a web page, not an item of
// a project.
struct LinkMetadata;
struct Task;
struct Timeline;
struct TimelineLane;
struct TimelineEvent;
struct TimelineEventSceneLink;
struct TimelineEventWorldNodeLink;
enum class TimelineCoordinateMode;
struct WorldNode;
enum class WorldNodeType;
struct WorldNodeTemplate;
struct WorldNodeTemplateField;
struct WorldNodeSceneLink;
struct WorldNodeMention;

using PlanningRecords =
    TypeList<Plot, PlotBook, PlotPart, PlotChapter, PlotScene, PlotThread, PlotThreadCell, NewPlotRequest,
             NewPlotBookRequest, NewPlotPartRequest, NewPlotChapterRequest, NewPlotSceneRequest, MindMap, ResearchBoard,
             Note, PlanningFolder, PlanningCategory, LinkMetadata, Task, Timeline, TimelineLane, TimelineEvent,
             TimelineEventSceneLink, TimelineEventWorldNodeLink, TimelineCoordinateMode, WorldNode, WorldNodeType,
             WorldNodeTemplate, WorldNodeTemplateField, WorldNodeSceneLink, WorldNodeMention>;

}  // namespace qv
