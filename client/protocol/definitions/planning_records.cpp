/*
 * Gives the planning and world building types their record form and supplies their rows for the
 * protocol registry. The instantiation lines follow the order of the PlanningRecords list but are
 * written out by hand, so both places change together when a type is added or removed.
 */
#include "client/protocol/definitions/all_records.h"
#include "client/protocol/record_codec.h"

QV_INSTANTIATE_RECORD(qv::Plot);
QV_INSTANTIATE_RECORD(qv::PlotBook);
QV_INSTANTIATE_RECORD(qv::PlotPart);
QV_INSTANTIATE_RECORD(qv::PlotChapter);
QV_INSTANTIATE_RECORD(qv::PlotScene);
QV_INSTANTIATE_RECORD(qv::PlotThread);
QV_INSTANTIATE_RECORD(qv::PlotThreadCell);
QV_INSTANTIATE_RECORD(qv::NewPlotRequest);
QV_INSTANTIATE_RECORD(qv::NewPlotBookRequest);
QV_INSTANTIATE_RECORD(qv::NewPlotPartRequest);
QV_INSTANTIATE_RECORD(qv::NewPlotChapterRequest);
QV_INSTANTIATE_RECORD(qv::NewPlotSceneRequest);
QV_INSTANTIATE_RECORD(qv::MindMap);
QV_INSTANTIATE_RECORD(qv::ResearchBoard);
QV_INSTANTIATE_RECORD(qv::Note);
QV_INSTANTIATE_RECORD(qv::PlanningFolder);
// PlanningCategory is described with QV_ENUM in planning_folder.h, so it takes the enumeration
// macro here, unlike PlanningFolder from the same header.
QV_INSTANTIATE_ENUM(qv::PlanningCategory);
QV_INSTANTIATE_RECORD(qv::LinkMetadata);
QV_INSTANTIATE_RECORD(qv::Task);
QV_INSTANTIATE_RECORD(qv::Timeline);
QV_INSTANTIATE_RECORD(qv::TimelineLane);
QV_INSTANTIATE_RECORD(qv::TimelineEvent);
QV_INSTANTIATE_RECORD(qv::TimelineEventSceneLink);
QV_INSTANTIATE_RECORD(qv::TimelineEventWorldNodeLink);
QV_INSTANTIATE_ENUM(qv::TimelineCoordinateMode);
QV_INSTANTIATE_RECORD(qv::WorldNode);
QV_INSTANTIATE_ENUM(qv::WorldNodeType);
QV_INSTANTIATE_RECORD(qv::WorldNodeTemplate);
QV_INSTANTIATE_RECORD(qv::WorldNodeTemplateField);
QV_INSTANTIATE_RECORD(qv::WorldNodeSceneLink);
QV_INSTANTIATE_RECORD(qv::WorldNodeMention);

namespace qv {

// Only the types named in PlanningRecords are passed on here.
std::vector<RegistryRow> planningRegistryRows() { return codec::registryRows(PlanningRecords{}); }

}  // namespace qv
