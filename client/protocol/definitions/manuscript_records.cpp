/*
 * Gives the types of the manuscript area their record form and supplies the area's rows for the
 * protocol registry. One instantiation line is written for each type, in the same order as the
 * ManuscriptRecords list, and the function at the end passes that list on to get the rows. The
 * lines are not derived from the list, so a type added to one has to be added to the other by
 * hand.
 */
#include "client/protocol/definitions/all_records.h"
#include "client/protocol/record_codec.h"

QV_INSTANTIATE_RECORD(qv::Project);
// Enumerations take the ENUM macro and stand among the records at their place in the list, so the
// two orders can be compared entry by entry.
QV_INSTANTIATE_ENUM(qv::ProjectType);
QV_INSTANTIATE_RECORD(qv::Book);
QV_INSTANTIATE_RECORD(qv::Draft);
QV_INSTANTIATE_RECORD(qv::BookPart);
QV_INSTANTIATE_RECORD(qv::Chapter);
QV_INSTANTIATE_RECORD(qv::Scene);
QV_INSTANTIATE_RECORD(qv::NewProjectRequest);
QV_INSTANTIATE_RECORD(qv::UpdateProjectRequest);
QV_INSTANTIATE_RECORD(qv::NewBookRequest);
QV_INSTANTIATE_RECORD(qv::NewDraftRequest);
QV_INSTANTIATE_RECORD(qv::NewChapterRequest);
QV_INSTANTIATE_RECORD(qv::NewSceneRequest);
QV_INSTANTIATE_RECORD(qv::ReorderRequest);
QV_INSTANTIATE_RECORD(qv::SceneContent);
QV_INSTANTIATE_RECORD(qv::DraftRevision);
QV_INSTANTIATE_RECORD(qv::SearchResult);
QV_INSTANTIATE_RECORD(qv::ProjectEntityUpdate);
QV_INSTANTIATE_RECORD(qv::SceneRevision);
QV_INSTANTIATE_ENUM(qv::SceneRevisionKind);
QV_INSTANTIATE_RECORD(qv::SceneComment);
QV_INSTANTIATE_RECORD(qv::SceneTag);
QV_INSTANTIATE_RECORD(qv::SceneTagLink);
QV_INSTANTIATE_RECORD(qv::FrontMatterPage);
QV_INSTANTIATE_ENUM(qv::BookMatterPlacement);
QV_INSTANTIATE_ENUM(qv::FrontMatterPageType);
QV_INSTANTIATE_RECORD(qv::BookCollaborator);
QV_INSTANTIATE_ENUM(qv::BookCollaboratorRole);
QV_INSTANTIATE_RECORD(qv::BookFormat);
QV_INSTANTIATE_RECORD(qv::CreativeTarget);
QV_INSTANTIATE_RECORD(qv::CreativeReviewThread);
QV_INSTANTIATE_RECORD(qv::CreativeRevision);
QV_INSTANTIATE_RECORD(qv::CreativeReviewThreadRecord);
QV_INSTANTIATE_RECORD(qv::CreativeRevisionRecord);
QV_INSTANTIATE_RECORD(qv::CreativeProgress);
QV_INSTANTIATE_RECORD(qv::CreativeProgressSnapshot);
QV_INSTANTIATE_ENUM(qv::CreativeAssetType);
QV_INSTANTIATE_ENUM(qv::CreativeNodeType);
QV_INSTANTIATE_ENUM(qv::CreativeDocumentType);
QV_INSTANTIATE_ENUM(qv::CreativeUnitKind);
QV_INSTANTIATE_ENUM(qv::CreativeRevisionKind);

namespace qv {

// The argument matters for its type, not its value: the names inside ManuscriptRecords decide
// which types are covered.
std::vector<RegistryRow> manuscriptRegistryRows() { return codec::registryRows(ManuscriptRecords{}); }

}  // namespace qv
