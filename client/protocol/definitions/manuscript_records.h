/*
 * Gathers the headers of the project and manuscript types and names those types in one type list,
 * ManuscriptRecords. Code that handles the whole area at once, such as manuscriptRegistryRows in
 * the matching source file, takes the list instead of repeating the names. A new type needs its
 * include and its place in the list here, plus an instantiation line in manuscript_records.cpp.
 */
#pragma once

// Records of projects and their manuscripts. Every record and enumeration of this area is listed here once;
// manuscript_records.cpp instantiates their record form and registry rows from this list.

#include "client/protocol/definitions/book.h"
#include "client/protocol/definitions/book_collaborator.h"
#include "client/protocol/definitions/book_format.h"
#include "client/protocol/definitions/book_part.h"
#include "client/protocol/definitions/chapter.h"
#include "client/protocol/definitions/creative_progress.h"
#include "client/protocol/definitions/creative_progress_snapshot.h"
#include "client/protocol/definitions/creative_review_thread.h"
#include "client/protocol/definitions/creative_review_thread_record.h"
#include "client/protocol/definitions/creative_revision.h"
#include "client/protocol/definitions/creative_revision_record.h"
#include "client/protocol/definitions/creative_target.h"
#include "client/protocol/definitions/draft.h"
#include "client/protocol/definitions/draft_revision.h"
#include "client/protocol/definitions/front_matter_page.h"
#include "client/protocol/definitions/new_book_request.h"
#include "client/protocol/definitions/new_chapter_request.h"
#include "client/protocol/definitions/new_draft_request.h"
#include "client/protocol/definitions/new_project_request.h"
#include "client/protocol/definitions/new_scene_request.h"
#include "client/protocol/definitions/project.h"
#include "client/protocol/definitions/project_entity_update.h"
#include "client/protocol/definitions/project_type.h"
#include "client/protocol/definitions/reorder_request.h"
#include "client/protocol/definitions/scene.h"
#include "client/protocol/definitions/scene_comment.h"
#include "client/protocol/definitions/scene_content.h"
#include "client/protocol/definitions/scene_revision.h"
#include "client/protocol/definitions/scene_tag.h"
#include "client/protocol/definitions/scene_tag_link.h"
#include "client/protocol/definitions/search_result.h"
#include "client/protocol/definitions/update_project_request.h"
#include "client/protocol/protocol.h"

namespace qv {

// Declared here as well, so the list reads the same whichever record header was included first.
struct Project;
// A scoped enumeration can be declared ahead because its underlying type is int unless stated, so
// its size is known at once. The definition has to agree: giving it another underlying type there
// alone would clash with this line and stop the build.
enum class ProjectType;
// A struct may be declared again before or after its definition, so these lines hold whether or
// not the full type has been read already.
struct Book;
struct Draft;
struct BookPart;
struct Chapter;
struct Scene;
struct NewProjectRequest;
struct UpdateProjectRequest;
// NewBookRequest carries its parent as a nested Project, while the draft, chapter and scene
// requests below carry only the parent's Uuid, so callers fill them differently.
struct NewBookRequest;
struct NewDraftRequest;
struct NewChapterRequest;
struct NewSceneRequest;
struct ReorderRequest;
struct SceneContent;
struct DraftRevision;
struct SearchResult;
struct ProjectEntityUpdate;
struct SceneRevision;
enum class SceneRevisionKind;
struct SceneComment;
struct SceneTag;
struct SceneTagLink;
struct FrontMatterPage;
enum class BookMatterPlacement;
enum class FrontMatterPageType;
struct BookCollaborator;
enum class BookCollaboratorRole;
struct BookFormat;
struct CreativeTarget;
struct CreativeReviewThread;
struct CreativeRevision;
// A type of its own, not another name for CreativeReviewThread, so each of the two has its own
// entry in the list.
struct CreativeReviewThreadRecord;
struct CreativeRevisionRecord;
struct CreativeProgress;
struct CreativeProgressSnapshot;
// Such a declaration shows no members; code that names a member or switches over them needs the
// full definition.
enum class CreativeAssetType;
enum class CreativeNodeType;
enum class CreativeDocumentType;
enum class CreativeUnitKind;
enum class CreativeRevisionKind;

using ManuscriptRecords =
    TypeList<Project, ProjectType, Book, Draft, BookPart, Chapter, Scene, NewProjectRequest, UpdateProjectRequest,
             NewBookRequest, NewDraftRequest, NewChapterRequest, NewSceneRequest, ReorderRequest, SceneContent,
             DraftRevision, SearchResult, ProjectEntityUpdate, SceneRevision, SceneRevisionKind, SceneComment, SceneTag,
             SceneTagLink, FrontMatterPage, BookMatterPlacement, FrontMatterPageType, BookCollaborator,
             BookCollaboratorRole, BookFormat, CreativeTarget, CreativeReviewThread, CreativeRevision,
             CreativeReviewThreadRecord, CreativeRevisionRecord, CreativeProgress, CreativeProgressSnapshot,
             CreativeAssetType, CreativeNodeType, CreativeDocumentType, CreativeUnitKind, CreativeRevisionKind>;

}  // namespace qv
