/*
 * Typed front for the remote calls about written work, split into classes by server endpoint. The
 * classes add no data of their own: each hands a Client reference and a fixed endpoint name to the
 * Endpoint base and declares methods that return a QCoro task, to be awaited for the result. Ids
 * link the calls: a project id lists books, a book id lists drafts, a draft id lists chapters, and
 * a scene id opens its text, revisions, comments and tags. Return types differ on purpose, so look
 * for optional and bool before using a result.
 */
#pragma once

// Endpoints of projects, manuscripts and their revisions.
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

// Forward declarations suffice because the records appear below only in method declarations, as
// references, return types or template arguments. An inline method body that builds or reads one
// would need its full definition here.
struct AuthorProfile;
struct AuthorWordGoal;
struct Book;
struct BookFormat;
struct BookPart;
struct Chapter;
// Without a stated base, a scoped enum has int as its underlying type, which makes it complete
// enough to pass by value. The full definition must keep that same underlying type, or the two
// declarations clash. The same goes for CreativeUnitKind.
enum class CreativeDocumentType;
struct CreativeProgressSnapshot;
struct CreativeReviewThread;
struct CreativeRevision;
struct CreativeTarget;
enum class CreativeUnitKind;
struct Draft;
struct FrontMatterPage;
struct NewBookRequest;
struct NewChapterRequest;
struct NewDraftRequest;
struct NewProjectRequest;
struct NewSceneRequest;
struct Project;
struct Scene;
struct SceneComment;
struct SceneRevision;
struct SceneTag;
struct SceneTagLink;
struct SearchResult;
struct UpdateProjectRequest;

class EndpointCoverComposition : public Endpoint {
 public:
  // The literal is the endpoint name the base receives, and it has to match the server's spelling.
  // The explicit keyword stops a Client from turning into an endpoint by accident; the other
  // constructors follow the same pattern.
  explicit EndpointCoverComposition(Client& caller) : Endpoint(caller, QStringLiteral("coverComposition")) {}
  // All three of printCoverJson, frontPng and backPng null removes the composed cover.
  QCoro::Task<Book> saveProseCover(Uuid bookId, std::optional<QString> printCoverJson,
                                   std::optional<Timestamp> expectedUpdatedAt, double trimWidthPt, double trimHeightPt,
                                   const std::optional<QByteArray>& frontPng, const std::optional<QByteArray>& backPng);
};

class EndpointBookFormat : public Endpoint {
 public:
  explicit EndpointBookFormat(Client& caller) : Endpoint(caller, QStringLiteral("bookFormat")) {}
  QCoro::Task<std::vector<BookFormat>> listMyFormats(Uuid authorId);
  QCoro::Task<std::vector<BookFormat>> getPublicFormats(std::optional<QString> query);
  // Both arguments are plain Uuid values, so swapping them still compiles: the author comes first,
  // the format to copy second.
  QCoro::Task<BookFormat> saveCopy(Uuid authorId, Uuid sourceFormatId);
  // No format id goes back to the built-in preset.
  QCoro::Task<void> assignFormatToBook(Uuid bookId, std::optional<Uuid> formatId);
  // Stores a theme of the author: a known id replaces that theme, a new id adds one.
  QCoro::Task<BookFormat> saveFormat(Uuid authorId, const BookFormat& format);
  QCoro::Task<void> deleteFormat(Uuid authorId, Uuid formatId);
};

class EndpointBookPart : public Endpoint {
 public:
  explicit EndpointBookPart(Client& caller) : Endpoint(caller, QStringLiteral("bookPart")) {}
  QCoro::Task<BookPart> createPart(Uuid draftId, QString title);
  // The subtitle travels with the title on a rename, and an empty one goes out as null rather than
  // being left out, so decide on both values when calling.
  QCoro::Task<BookPart> renamePart(Uuid partId, QString title, std::optional<QString> subtitle);
  // An empty partId is a valid argument here and names no part for the chapter. The changed
  // chapter comes back, not the part.
  QCoro::Task<Chapter> assignChapterToPart(Uuid chapterId, std::optional<Uuid> partId);
  QCoro::Task<void> deletePart(Uuid partId);
  // The position in the vector is the order being sent. No draft id goes with it, so the part ids
  // alone say what is reordered.
  QCoro::Task<void> reorderParts(const std::vector<Uuid>& orderedPartIds);
};

class EndpointSceneRevisions : public Endpoint {
 public:
  explicit EndpointSceneRevisions(Client& caller) : Endpoint(caller, QStringLiteral("sceneRevisions")) {}
  QCoro::Task<std::vector<SceneRevision>> getRevisionsForScene(Uuid sceneId);
  // Takes a whole record and no separate scene id, so the record itself has to say which scene it
  // belongs to.
  QCoro::Task<SceneRevision> createRevision(const SceneRevision& revision);
  QCoro::Task<bool> deleteRevision(Uuid revisionId);
};

class EndpointSearch : public Endpoint {
 public:
  explicit EndpointSearch(Client& caller) : Endpoint(caller, QStringLiteral("search")) {}
  QCoro::Task<std::vector<SearchResult>> search(Uuid authorId, QString query);
};

class EndpointComment : public Endpoint {
 public:
  explicit EndpointComment(Client& caller) : Endpoint(caller, QStringLiteral("comment")) {}
  QCoro::Task<std::vector<SceneComment>> getCommentsForScene(Uuid sceneId);
  QCoro::Task<SceneComment> createComment(const SceneComment& comment);
  // A reply is sent as loose fields and not as a SceneComment. The parent id and the author's
  // profile id share one type, with the body between them.
  QCoro::Task<SceneComment> replyToComment(Uuid parentId, QString body, Uuid authorProfileId,
                                           std::optional<QString> authorPenName);
  // Resolving and reopening are two server methods here, while EndpointCreativeReview uses one
  // method with a flag.
  QCoro::Task<SceneComment> resolveComment(Uuid commentId);
  QCoro::Task<SceneComment> unresolveComment(Uuid commentId);
  QCoro::Task<bool> deleteComment(Uuid commentId);
};

class EndpointCreativeProgress : public Endpoint {
 public:
  explicit EndpointCreativeProgress(Client& caller) : Endpoint(caller, QStringLiteral("creativeProgress")) {}
  QCoro::Task<CreativeProgressSnapshot> getCreativeProgress(CreativeDocumentType documentType, Uuid documentId);
  // The document is addressed by type and id together. Either target may be empty, but unitKind is
  // required even when unitTarget is. The result has the same type as getCreativeProgress, so it
  // can replace a snapshot already held.
  QCoro::Task<CreativeProgressSnapshot> updateCreativeProgressTargets(CreativeDocumentType documentType,
                                                                      Uuid documentId,
                                                                      std::optional<std::int64_t> wordTarget,
                                                                      std::optional<std::int64_t> unitTarget,
                                                                      CreativeUnitKind unitKind);
};

class EndpointCreativeReview : public Endpoint {
 public:
  explicit EndpointCreativeReview(Client& caller) : Endpoint(caller, QStringLiteral("creativeReview")) {}
  QCoro::Task<std::vector<CreativeReviewThread>> listThreads(const CreativeTarget& target);
  QCoro::Task<CreativeReviewThread> createThread(const CreativeReviewThread& draft);
  // Takes no author argument, unlike EndpointComment::replyToComment.
  QCoro::Task<CreativeReviewThread> reply(Uuid parentId, QString body);
  // One call serves both directions: resolve(id, true) closes the thread and resolve(id, false)
  // sends the opposite state.
  QCoro::Task<CreativeReviewThread> resolve(Uuid threadId, bool resolved);
  QCoro::Task<std::vector<CreativeRevision>> listRevisions(const CreativeTarget& target);
  // Always a manual revision, without summary, notes or expected token.
  QCoro::Task<CreativeRevision> createRevision(const CreativeTarget& target, QString title, QString payload);
};

class EndpointFrontMatter : public Endpoint {
 public:
  explicit EndpointFrontMatter(Client& caller) : Endpoint(caller, QStringLiteral("frontMatter")) {}
  QCoro::Task<std::vector<FrontMatterPage>> getPagesForBook(Uuid bookId);
  QCoro::Task<FrontMatterPage> createPage(const FrontMatterPage& page);
  QCoro::Task<FrontMatterPage> updatePage(const FrontMatterPage& page);
  QCoro::Task<bool> deletePage(Uuid pageId);
};

// Covers the chain from project through book, draft and chapter down to scene. Creating a project,
// book, draft or chapter yields the record itself, while updates and renames yield an optional
// that must be tested before use.
class EndpointProjects : public Endpoint {
 public:
  explicit EndpointProjects(Client& caller) : Endpoint(caller, QStringLiteral("projects")) {}
  QCoro::Task<std::vector<Project>> getFullProjectsForAuthor(Uuid profileId);
  // Needs the whole profile where getFullProjectsForAuthor needs only its id;
  // setAuthorCurrentProject and getAuthorCurrentProject differ in the same way.
  QCoro::Task<std::vector<Project>> getProjectsForAuthor(const AuthorProfile& profile);
  QCoro::Task<std::optional<Project>> getAuthorCurrentProject(Uuid profileId);
  QCoro::Task<void> setAuthorCurrentProject(const AuthorProfile& profile, Uuid projectId);
  QCoro::Task<Project> createProject(const NewProjectRequest& req);
  QCoro::Task<std::optional<Project>> updateProject(const UpdateProjectRequest& req);
  QCoro::Task<std::optional<Project>> togglePinProject(Uuid projectId);
  QCoro::Task<void> deleteProject(Uuid projectId);
  // Words written in the project, then its word target.
  QCoro::Task<std::pair<std::int64_t, std::int64_t>> getProjectWordCount(Uuid projectId);
  QCoro::Task<std::vector<Book>> getBooksForProject(Uuid projectId);
  QCoro::Task<Book> createBook(const NewBookRequest& req);
  QCoro::Task<std::optional<Book>> updateBook(const Book& book);
  QCoro::Task<std::optional<Book>> renameBook(Uuid bookId, QString newTitle);
  QCoro::Task<void> deleteBook(Uuid bookId);
  QCoro::Task<std::vector<Draft>> getDraftsForBook(Uuid bookId);
  QCoro::Task<Draft> createDraft(const NewDraftRequest& req);
  QCoro::Task<std::optional<Draft>> renameDraft(Uuid draftId, QString newTitle);
  QCoro::Task<std::optional<Draft>> setDraftActive(Uuid draftId);
  QCoro::Task<void> deleteDraft(Uuid draftId);
  // The return type holds chapters only, so scenes can arrive only inside them.
  QCoro::Task<std::vector<Chapter>> getChaptersAndScenesForDraft(Uuid draftId);
  QCoro::Task<Chapter> createChapter(const NewChapterRequest& req);
  QCoro::Task<std::optional<Chapter>> renameChapter(Uuid chapterId, QString newTitle);
  QCoro::Task<void> deleteChapter(Uuid chapterId);
  // May come back empty, unlike the other create methods of this class.
  QCoro::Task<std::optional<Scene>> createScene(const NewSceneRequest& req);
  QCoro::Task<std::optional<Scene>> renameScene(Uuid sceneId, QString newName);
  QCoro::Task<std::optional<Scene>> updateSceneSynopsis(Uuid sceneId, std::optional<QString> summary,
                                                        std::optional<QString> status);
  // Moves by direction, not to a given position, and answers with a list of scenes instead of the
  // one moved.
  QCoro::Task<std::vector<Scene>> reorderScene(Uuid sceneId, bool moveUp);
  QCoro::Task<void> deleteScene(Uuid sceneId);
  // An empty optional and an empty string are different answers, so test for a value before
  // treating the scene as blank.
  QCoro::Task<std::optional<QString>> getSceneContent(Uuid sceneId);
  // wordCountDiff counts toward the daily word goal; imported text sends 0.
  QCoro::Task<std::optional<Timestamp>> saveSceneContent(Uuid sceneId, QString content, std::int64_t wordCount,
                                                         std::int64_t wordCountDiff, std::int64_t characterCount);
  // The stamp as the server writes it: the offline queue compares it as text.
  QCoro::Task<std::optional<QString>> getSceneLastUpdated(Uuid sceneId);
  // No date goes out, so the client does not choose which day counts as today.
  QCoro::Task<std::optional<AuthorWordGoal>> getTodaysWordGoal(Uuid authorId);
  QCoro::Task<std::vector<AuthorWordGoal>> getWordGoalHistory(Uuid authorId);
};

class EndpointSceneTags : public Endpoint {
 public:
  explicit EndpointSceneTags(Client& caller) : Endpoint(caller, QStringLiteral("sceneTags")) {}
  QCoro::Task<std::vector<SceneTag>> getAllTags(Uuid projectId);
  QCoro::Task<std::vector<SceneTag>> getTagsForScene(Uuid sceneId);
  QCoro::Task<SceneTag> createTag(const SceneTag& tag);
  // Scene first, tag second, in both linking and unlinking; the two ids have the same type, so the
  // compiler will not catch a swap. Linking returns the link record, unlinking only a bool.
  QCoro::Task<SceneTagLink> linkTagToScene(Uuid sceneId, Uuid tagId);
  QCoro::Task<bool> unlinkTagFromScene(Uuid sceneId, Uuid tagId);
};

}  // namespace qv
