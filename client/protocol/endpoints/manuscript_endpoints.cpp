/*
 * Turns requests about books, parts, chapters, scenes, reviews and word goals into remote calls. A
 * method gathers its arguments under fixed names in a CallArguments, then passes that, the
 * endpoint name from the Endpoint base and a method name to caller().call, whose type argument is
 * the value type of the returned task. None of the methods is a coroutine itself: the body runs
 * straight through and hands back the task that call made. The quoted names belong to the
 * protocol, so renaming a C++ parameter leaves the message alone, while editing a string changes
 * it.
 */
#include "client/protocol/endpoints/manuscript_endpoints.h"

#include "client/protocol/client_call.h"
#include "client/protocol/definitions/author_profile.h"
#include "client/protocol/definitions/author_word_goal.h"
#include "client/protocol/definitions/book.h"
#include "client/protocol/definitions/book_format.h"
#include "client/protocol/definitions/book_part.h"
#include "client/protocol/definitions/chapter.h"
#include "client/protocol/definitions/creative_progress_snapshot.h"
#include "client/protocol/definitions/creative_review_thread.h"
#include "client/protocol/definitions/creative_revision.h"
#include "client/protocol/definitions/creative_target.h"
#include "client/protocol/definitions/draft.h"
#include "client/protocol/definitions/front_matter_page.h"
#include "client/protocol/definitions/new_book_request.h"
#include "client/protocol/definitions/new_chapter_request.h"
#include "client/protocol/definitions/new_draft_request.h"
#include "client/protocol/definitions/new_project_request.h"
#include "client/protocol/definitions/new_scene_request.h"
#include "client/protocol/definitions/project.h"
#include "client/protocol/definitions/scene.h"
#include "client/protocol/definitions/scene_comment.h"
#include "client/protocol/definitions/scene_revision.h"
#include "client/protocol/definitions/scene_tag.h"
#include "client/protocol/definitions/scene_tag_link.h"
#include "client/protocol/definitions/search_result.h"
#include "client/protocol/definitions/update_project_request.h"

namespace qv {

// The Book in the answer is the record after the call; nothing is written back to the caller's own
// copy. expectedUpdatedAt is passed on without being compared here, so a conflict with a newer
// version cannot be noticed on this side.
QCoro::Task<Book> EndpointCoverComposition::saveProseCover(Uuid bookId, std::optional<QString> printCoverJson,
                                                           std::optional<Timestamp> expectedUpdatedAt,
                                                           double trimWidthPt, double trimHeightPt,
                                                           const std::optional<QByteArray>& frontPng,
                                                           const std::optional<QByteArray>& backPng) {
  // The pictures go through addByteList rather than add, unlike the other arguments. Both are
  // added on each call, so a missing side is expressed by an empty optional; an optional holding
  // an empty QByteArray is a different value.
  return caller().call<Book>(Endpoint::name(), QStringLiteral("saveProseCover"),
                             CallArguments()
                                 .add("bookId", bookId)
                                 .add("printCoverJson", printCoverJson)
                                 .add("expectedUpdatedAt", expectedUpdatedAt)
                                 .add("trimWidthPt", trimWidthPt)
                                 .add("trimHeightPt", trimHeightPt)
                                 .addByteList("frontPng", frontPng)
                                 .addByteList("backPng", backPng));
}

// A vector has no absent form, so an author without formats can show up here just as an empty
// list, with no separate case to test for.
QCoro::Task<std::vector<BookFormat>> EndpointBookFormat::listMyFormats(Uuid authorId) {
  return caller().call<std::vector<BookFormat>>(Endpoint::name(), QStringLiteral("listMyFormats"),
                                                CallArguments().add("authorId", authorId));
}

// Unlike listMyFormats, no author id goes out. An empty optional is sent as null, which is not the
// same as an optional holding an empty string, so callers should choose one of them deliberately.
QCoro::Task<std::vector<BookFormat>> EndpointBookFormat::getPublicFormats(std::optional<QString> query) {
  return caller().call<std::vector<BookFormat>>(Endpoint::name(), QStringLiteral("getPublicFormats"),
                                                CallArguments().add("query", query));
}

// The source format is neither loaded nor copied on this side. Two ids go out, and the returned
// BookFormat is where the caller first gets the id of the result.
QCoro::Task<BookFormat> EndpointBookFormat::saveCopy(Uuid authorId, Uuid sourceFormatId) {
  return caller().call<BookFormat>(Endpoint::name(), QStringLiteral("saveCopy"),
                                   CallArguments().add("authorId", authorId).add("sourceFormatId", sourceFormatId));
}

// An empty formatId still goes out, as null, so the message keeps both arguments whether or not a
// format is given. Task<> is QCoro's short form of Task<void>, which is why it matches call<void>.
QCoro::Task<> EndpointBookFormat::assignFormatToBook(Uuid bookId, std::optional<Uuid> formatId) {
  return caller().call<void>(Endpoint::name(), QStringLiteral("assignFormatToBook"),
                             CallArguments().add("bookId", bookId).add("formatId", formatId));
}

// The whole record is sent, and nothing here tells a new format from a changed one. The parameter
// is const, so whatever the server settles on reaches the caller through the returned BookFormat
// alone.
QCoro::Task<BookFormat> EndpointBookFormat::saveFormat(Uuid authorId, const BookFormat& format) {
  return caller().call<BookFormat>(Endpoint::name(), QStringLiteral("saveFormat"),
                                   CallArguments().add("authorId", authorId).add("format", format));
}

QCoro::Task<> EndpointBookFormat::deleteFormat(Uuid authorId, Uuid formatId) {
  return caller().call<void>(Endpoint::name(), QStringLiteral("deleteFormat"),
                             CallArguments().add("authorId", authorId).add("formatId", formatId));
}

QCoro::Task<BookPart> EndpointBookPart::createPart(Uuid draftId, QString title) {
  return caller().call<BookPart>(Endpoint::name(), QStringLiteral("createPart"),
                                 CallArguments().add("draftId", draftId).add("title", title));
}

// The subtitle goes out on each rename, as null when empty. The message therefore cannot tell
// "leave the subtitle alone" from "clear it", and a caller who changes just the title has to
// decide what to pass.
QCoro::Task<BookPart> EndpointBookPart::renamePart(Uuid partId, QString title, std::optional<QString> subtitle) {
  return caller().call<BookPart>(Endpoint::name(), QStringLiteral("renamePart"),
                                 CallArguments().add("partId", partId).add("title", title).add("subtitle", subtitle));
}

// The answer is the changed Chapter, not the part, so a caller showing parts has to update its own
// grouping from it. An empty partId travels as null next to the chapter id.
QCoro::Task<Chapter> EndpointBookPart::assignChapterToPart(Uuid chapterId, std::optional<Uuid> partId) {
  return caller().call<Chapter>(Endpoint::name(), QStringLiteral("assignChapterToPart"),
                                CallArguments().add("chapterId", chapterId).add("partId", partId));
}

QCoro::Task<> EndpointBookPart::deletePart(Uuid partId) {
  return caller().call<void>(Endpoint::name(), QStringLiteral("deletePart"), CallArguments().add("partId", partId));
}

// The order of the vector is the message: for parts a, b, c, passing {c, a, b} asks for c first.
// No draft id is sent and no list comes back, so the caller keeps its own order or reads it again.
QCoro::Task<> EndpointBookPart::reorderParts(const std::vector<Uuid>& orderedPartIds) {
  return caller().call<void>(Endpoint::name(), QStringLiteral("reorderParts"),
                             CallArguments().add("orderedPartIds", orderedPartIds));
}

QCoro::Task<std::vector<SceneRevision>> EndpointSceneRevisions::getRevisionsForScene(Uuid sceneId) {
  return caller().call<std::vector<SceneRevision>>(Endpoint::name(), QStringLiteral("getRevisionsForScene"),
                                                   CallArguments().add("sceneId", sceneId));
}

// The parameter is a reference, which is one reason to keep this a plain function: a coroutine
// would store the reference, not the record, and reading it after a suspension would need the
// caller's object to be still alive.
QCoro::Task<SceneRevision> EndpointSceneRevisions::createRevision(const SceneRevision& revision) {
  return caller().call<SceneRevision>(Endpoint::name(), QStringLiteral("createRevision"),
                                      CallArguments().add("revision", revision));
}

// The bool is the server's answer and has to be looked at: the task can finish normally and still
// carry false. The deletions that return Task<> have no such value to test.
QCoro::Task<bool> EndpointSceneRevisions::deleteRevision(Uuid revisionId) {
  return caller().call<bool>(Endpoint::name(), QStringLiteral("deleteRevision"),
                             CallArguments().add("revisionId", revisionId));
}

// The query is passed on as typed, with no trimming and no test for an empty string, so each call
// is a request. Delaying or skipping searches while the user types is up to the caller.
QCoro::Task<std::vector<SearchResult>> EndpointSearch::search(Uuid authorId, QString query) {
  return caller().call<std::vector<SearchResult>>(Endpoint::name(), QStringLiteral("search"),
                                                  CallArguments().add("authorId", authorId).add("query", query));
}

QCoro::Task<std::vector<SceneComment>> EndpointComment::getCommentsForScene(Uuid sceneId) {
  return caller().call<std::vector<SceneComment>>(Endpoint::name(), QStringLiteral("getCommentsForScene"),
                                                  CallArguments().add("sceneId", sceneId));
}

// A new comment travels as one complete SceneComment under a single name, whereas replyToComment
// sends loose fields.
QCoro::Task<SceneComment> EndpointComment::createComment(const SceneComment& comment) {
  return caller().call<SceneComment>(Endpoint::name(), QStringLiteral("createComment"),
                                     CallArguments().add("comment", comment));
}

// No scene id is sent: parentId is the one link between the reply and its place. The writer is
// described by the caller, through a profile id that is required and a pen name that may be empty.
QCoro::Task<SceneComment> EndpointComment::replyToComment(Uuid parentId, QString body, Uuid authorProfileId,
                                                          std::optional<QString> authorPenName) {
  return caller().call<SceneComment>(Endpoint::name(), QStringLiteral("replyToComment"),
                                     CallArguments()
                                         .add("parentId", parentId)
                                         .add("body", body)
                                         .add("authorProfileId", authorProfileId)
                                         .add("authorPenName", authorPenName));
}

// Resolving and unresolving are two remote methods with the same argument, not one method with a
// flag. Both answer with the comment, so the caller can replace its copy instead of changing a
// field by hand.
QCoro::Task<SceneComment> EndpointComment::resolveComment(Uuid commentId) {
  return caller().call<SceneComment>(Endpoint::name(), QStringLiteral("resolveComment"),
                                     CallArguments().add("commentId", commentId));
}

QCoro::Task<SceneComment> EndpointComment::unresolveComment(Uuid commentId) {
  return caller().call<SceneComment>(Endpoint::name(), QStringLiteral("unresolveComment"),
                                     CallArguments().add("commentId", commentId));
}

QCoro::Task<bool> EndpointComment::deleteComment(Uuid commentId) {
  return caller().call<bool>(Endpoint::name(), QStringLiteral("deleteComment"),
                             CallArguments().add("commentId", commentId));
}

// The type and the id belong together: the id is a bare Uuid that does not say what kind of
// document it names, so a wrong documentType still compiles and is sent.
QCoro::Task<CreativeProgressSnapshot> EndpointCreativeProgress::getCreativeProgress(CreativeDocumentType documentType,
                                                                                    Uuid documentId) {
  return caller().call<CreativeProgressSnapshot>(
      Endpoint::name(), QStringLiteral("getCreativeProgress"),
      CallArguments().add("documentType", documentType).add("documentId", documentId));
}

// Both targets travel in one call, so changing one means passing the other as well. With
// wordTarget 50000 and no unitTarget, the message holds 50000 and null. unitKind is not optional
// and is sent even when there is no unit target.
QCoro::Task<CreativeProgressSnapshot> EndpointCreativeProgress::updateCreativeProgressTargets(
    CreativeDocumentType documentType, Uuid documentId, std::optional<std::int64_t> wordTarget,
    std::optional<std::int64_t> unitTarget, CreativeUnitKind unitKind) {
  return caller().call<CreativeProgressSnapshot>(Endpoint::name(), QStringLiteral("updateCreativeProgressTargets"),
                                                 CallArguments()
                                                     .add("documentType", documentType)
                                                     .add("documentId", documentId)
                                                     .add("wordTarget", wordTarget)
                                                     .add("unitTarget", unitTarget)
                                                     .add("unitKind", unitKind));
}

QCoro::Task<std::vector<CreativeReviewThread>> EndpointCreativeReview::listThreads(const CreativeTarget& target) {
  return caller().call<std::vector<CreativeReviewThread>>(Endpoint::name(), QStringLiteral("listThreads"),
                                                          CallArguments().add("target", target));
}

// The argument name "draft" stands for the thread about to be created and has nothing to do with
// the Draft records that EndpointProjects handles.
QCoro::Task<CreativeReviewThread> EndpointCreativeReview::createThread(const CreativeReviewThread& draft) {
  return caller().call<CreativeReviewThread>(Endpoint::name(), QStringLiteral("createThread"),
                                             CallArguments().add("draft", draft));
}

// Unlike EndpointComment::replyToComment, no author is passed, just the parent and the text. The
// reply comes back as a CreativeReviewThread, the same type that listThreads returns.
QCoro::Task<CreativeReviewThread> EndpointCreativeReview::reply(Uuid parentId, QString body) {
  return caller().call<CreativeReviewThread>(Endpoint::name(), QStringLiteral("reply"),
                                             CallArguments().add("parentId", parentId).add("body", body));
}

// One method covers both directions: resolve(id, true) closes a thread and resolve(id, false)
// opens it again, where EndpointComment needs two methods.
QCoro::Task<CreativeReviewThread> EndpointCreativeReview::resolve(Uuid threadId, bool resolved) {
  return caller().call<CreativeReviewThread>(Endpoint::name(), QStringLiteral("resolve"),
                                             CallArguments().add("threadId", threadId).add("resolved", resolved));
}

QCoro::Task<std::vector<CreativeRevision>> EndpointCreativeReview::listRevisions(const CreativeTarget& target) {
  return caller().call<std::vector<CreativeRevision>>(Endpoint::name(), QStringLiteral("listRevisions"),
                                                      CallArguments().add("target", target));
}

// This takes three values but sends seven arguments. A revision made here is marked as manual, and
// callers have no way to set a summary, notes or an expected token without a change to this
// signature.
QCoro::Task<CreativeRevision> EndpointCreativeReview::createRevision(const CreativeTarget& target, QString title,
                                                                     QString payload) {
  // The nulls are written out so that the message names each argument the remote method is given.
  // Replacing one with a real value means using add in the same place, which keeps the order.
  return caller().call<CreativeRevision>(Endpoint::name(), QStringLiteral("createRevision"),
                                         CallArguments()
                                             .add("target", target)
                                             .add("title", title)
                                             .add("payload", payload)
                                             .add("kind", CreativeRevisionKind::manual)
                                             .addNull("summary")
                                             .addNull("notes")
                                             .addNull("expectedRevisionToken"));
}

QCoro::Task<std::vector<FrontMatterPage>> EndpointFrontMatter::getPagesForBook(Uuid bookId) {
  return caller().call<std::vector<FrontMatterPage>>(Endpoint::name(), QStringLiteral("getPagesForBook"),
                                                     CallArguments().add("bookId", bookId));
}

// createPage and updatePage send the same record under the same name, so the method name alone
// tells the server which is meant. Mixing them up compiles without complaint.
QCoro::Task<FrontMatterPage> EndpointFrontMatter::createPage(const FrontMatterPage& page) {
  return caller().call<FrontMatterPage>(Endpoint::name(), QStringLiteral("createPage"),
                                        CallArguments().add("page", page));
}

QCoro::Task<FrontMatterPage> EndpointFrontMatter::updatePage(const FrontMatterPage& page) {
  return caller().call<FrontMatterPage>(Endpoint::name(), QStringLiteral("updatePage"),
                                        CallArguments().add("page", page));
}

QCoro::Task<bool> EndpointFrontMatter::deletePage(Uuid pageId) {
  return caller().call<bool>(Endpoint::name(), QStringLiteral("deletePage"), CallArguments().add("pageId", pageId));
}

QCoro::Task<std::vector<Project>> EndpointProjects::getFullProjectsForAuthor(Uuid profileId) {
  return caller().call<std::vector<Project>>(Endpoint::name(), QStringLiteral("getFullProjectsForAuthor"),
                                             CallArguments().add("profileId", profileId));
}

// The complete profile is sent here, while getFullProjectsForAuthor makes do with the profile's
// id. A caller holding just an id can therefore use that one but not this one.
QCoro::Task<std::vector<Project>> EndpointProjects::getProjectsForAuthor(const AuthorProfile& profile) {
  return caller().call<std::vector<Project>>(Endpoint::name(), QStringLiteral("getProjectsForAuthor"),
                                             CallArguments().add("profile", profile));
}

// An empty optional is a normal answer and means that no current project was returned, so test it
// before use.
QCoro::Task<std::optional<Project>> EndpointProjects::getAuthorCurrentProject(Uuid profileId) {
  return caller().call<std::optional<Project>>(Endpoint::name(), QStringLiteral("getAuthorCurrentProject"),
                                               CallArguments().add("profileId", profileId));
}

// projectId is a plain Uuid, not an optional, so this signature offers no null for "no current
// project". As nothing is returned, the caller's own profile copy stays as it was.
QCoro::Task<> EndpointProjects::setAuthorCurrentProject(const AuthorProfile& profile, Uuid projectId) {
  return caller().call<void>(Endpoint::name(), QStringLiteral("setAuthorCurrentProject"),
                             CallArguments().add("profile", profile).add("projectId", projectId));
}

QCoro::Task<Project> EndpointProjects::createProject(const NewProjectRequest& req) {
  return caller().call<Project>(Endpoint::name(), QStringLiteral("createProject"), CallArguments().add("req", req));
}

// The answer may be empty, unlike that of createProject, so a caller must check it before
// replacing the project it shows.
QCoro::Task<std::optional<Project>> EndpointProjects::updateProject(const UpdateProjectRequest& req) {
  return caller().call<std::optional<Project>>(Endpoint::name(), QStringLiteral("updateProject"),
                                               CallArguments().add("req", req));
}

// The wanted state is not sent, just the id. Two calls are two toggles, so repeating a request
// whose answer was lost may undo it; take the state from the returned Project.
QCoro::Task<std::optional<Project>> EndpointProjects::togglePinProject(Uuid projectId) {
  return caller().call<std::optional<Project>>(Endpoint::name(), QStringLiteral("togglePinProject"),
                                               CallArguments().add("projectId", projectId));
}

QCoro::Task<> EndpointProjects::deleteProject(Uuid projectId) {
  return caller().call<void>(Endpoint::name(), QStringLiteral("deleteProject"),
                             CallArguments().add("projectId", projectId));
}

// The two numbers have the same type and no names, so reading first for second compiles. Keep the
// order of the pair as it arrives when passing it on.
QCoro::Task<std::pair<std::int64_t, std::int64_t>> EndpointProjects::getProjectWordCount(Uuid projectId) {
  return caller().call<std::pair<std::int64_t, std::int64_t>>(Endpoint::name(), QStringLiteral("getProjectWordCount"),
                                                              CallArguments().add("projectId", projectId));
}

QCoro::Task<std::vector<Book>> EndpointProjects::getBooksForProject(Uuid projectId) {
  return caller().call<std::vector<Book>>(Endpoint::name(), QStringLiteral("getBooksForProject"),
                                          CallArguments().add("projectId", projectId));
}

QCoro::Task<Book> EndpointProjects::createBook(const NewBookRequest& req) {
  return caller().call<Book>(Endpoint::name(), QStringLiteral("createBook"), CallArguments().add("req", req));
}

// The whole Book goes out even for a small edit, so old values in the caller's copy travel with
// it. For a title alone, renameBook sends just the id and the new text.
QCoro::Task<std::optional<Book>> EndpointProjects::updateBook(const Book& book) {
  return caller().call<std::optional<Book>>(Endpoint::name(), QStringLiteral("updateBook"),
                                            CallArguments().add("book", book));
}

QCoro::Task<std::optional<Book>> EndpointProjects::renameBook(Uuid bookId, QString newTitle) {
  return caller().call<std::optional<Book>>(Endpoint::name(), QStringLiteral("renameBook"),
                                            CallArguments().add("bookId", bookId).add("newTitle", newTitle));
}

QCoro::Task<> EndpointProjects::deleteBook(Uuid bookId) {
  return caller().call<void>(Endpoint::name(), QStringLiteral("deleteBook"), CallArguments().add("bookId", bookId));
}

QCoro::Task<std::vector<Draft>> EndpointProjects::getDraftsForBook(Uuid bookId) {
  return caller().call<std::vector<Draft>>(Endpoint::name(), QStringLiteral("getDraftsForBook"),
                                           CallArguments().add("bookId", bookId));
}

QCoro::Task<Draft> EndpointProjects::createDraft(const NewDraftRequest& req) {
  return caller().call<Draft>(Endpoint::name(), QStringLiteral("createDraft"), CallArguments().add("req", req));
}

QCoro::Task<std::optional<Draft>> EndpointProjects::renameDraft(Uuid draftId, QString newTitle) {
  return caller().call<std::optional<Draft>>(Endpoint::name(), QStringLiteral("renameDraft"),
                                             CallArguments().add("draftId", draftId).add("newTitle", newTitle));
}

// There is no flag for the opposite: a draft can be made active here, but not inactive. Other
// drafts the caller holds are not part of the answer, which is one Draft at most.
QCoro::Task<std::optional<Draft>> EndpointProjects::setDraftActive(Uuid draftId) {
  return caller().call<std::optional<Draft>>(Endpoint::name(), QStringLiteral("setDraftActive"),
                                             CallArguments().add("draftId", draftId));
}

QCoro::Task<> EndpointProjects::deleteDraft(Uuid draftId) {
  return caller().call<void>(Endpoint::name(), QStringLiteral("deleteDraft"), CallArguments().add("draftId", draftId));
}

// The result has no separate list of scenes; they can arrive only inside the Chapter records.
QCoro::Task<std::vector<Chapter>> EndpointProjects::getChaptersAndScenesForDraft(Uuid draftId) {
  return caller().call<std::vector<Chapter>>(Endpoint::name(), QStringLiteral("getChaptersAndScenesForDraft"),
                                             CallArguments().add("draftId", draftId));
}

QCoro::Task<Chapter> EndpointProjects::createChapter(const NewChapterRequest& req) {
  return caller().call<Chapter>(Endpoint::name(), QStringLiteral("createChapter"), CallArguments().add("req", req));
}

QCoro::Task<std::optional<Chapter>> EndpointProjects::renameChapter(Uuid chapterId, QString newTitle) {
  return caller().call<std::optional<Chapter>>(Endpoint::name(), QStringLiteral("renameChapter"),
                                               CallArguments().add("chapterId", chapterId).add("newTitle", newTitle));
}

QCoro::Task<> EndpointProjects::deleteChapter(Uuid chapterId) {
  return caller().call<void>(Endpoint::name(), QStringLiteral("deleteChapter"),
                             CallArguments().add("chapterId", chapterId));
}

// Unlike createChapter and createDraft, this may answer without a record, so the new scene's id
// must not be read before the optional is checked.
QCoro::Task<std::optional<Scene>> EndpointProjects::createScene(const NewSceneRequest& req) {
  return caller().call<std::optional<Scene>>(Endpoint::name(), QStringLiteral("createScene"),
                                             CallArguments().add("req", req));
}

// The text goes out as "newName", while the renames of books, drafts and chapters use "newTitle".
// Making them alike would change the protocol.
QCoro::Task<std::optional<Scene>> EndpointProjects::renameScene(Uuid sceneId, QString newName) {
  return caller().call<std::optional<Scene>>(Endpoint::name(), QStringLiteral("renameScene"),
                                             CallArguments().add("sceneId", sceneId).add("newName", newName));
}

// Both texts are sent each time. Passing a summary and no status gives the summary and null, not a
// message without a status, so the caller should know which of the two it means to leave empty.
QCoro::Task<std::optional<Scene>> EndpointProjects::updateSceneSynopsis(Uuid sceneId, std::optional<QString> summary,
                                                                        std::optional<QString> status) {
  return caller().call<std::optional<Scene>>(
      Endpoint::name(), QStringLiteral("updateSceneSynopsis"),
      CallArguments().add("sceneId", sceneId).add("summary", summary).add("status", status));
}

// One call asks for one step, not a target position: moving a scene from fourth to second place
// takes two calls with moveUp true. The returned list lets the caller redraw without working out
// the new order.
QCoro::Task<std::vector<Scene>> EndpointProjects::reorderScene(Uuid sceneId, bool moveUp) {
  return caller().call<std::vector<Scene>>(Endpoint::name(), QStringLiteral("reorderScene"),
                                           CallArguments().add("sceneId", sceneId).add("moveUp", moveUp));
}

QCoro::Task<> EndpointProjects::deleteScene(Uuid sceneId) {
  return caller().call<void>(Endpoint::name(), QStringLiteral("deleteScene"), CallArguments().add("sceneId", sceneId));
}

// No content and empty content are different answers: an empty optional against an optional
// holding an empty string.
QCoro::Task<std::optional<QString>> EndpointProjects::getSceneContent(Uuid sceneId) {
  return caller().call<std::optional<QString>>(Endpoint::name(), QStringLiteral("getSceneContent"),
                                               CallArguments().add("sceneId", sceneId));
}

// The counts are taken from the caller and not checked against the content. They are three
// neighbouring integers of one type, so a swapped pair compiles. They are signed: wordCount 470
// with wordCountDiff -30 goes out exactly so.
QCoro::Task<std::optional<Timestamp>> EndpointProjects::saveSceneContent(Uuid sceneId, QString content,
                                                                         std::int64_t wordCount,
                                                                         std::int64_t wordCountDiff,
                                                                         std::int64_t characterCount) {
  return caller().call<std::optional<Timestamp>>(Endpoint::name(), QStringLiteral("saveSceneContent"),
                                                 CallArguments()
                                                     .add("sceneId", sceneId)
                                                     .add("content", content)
                                                     .add("wordCount", wordCount)
                                                     .add("wordCountDiff", wordCountDiff)
                                                     .add("characterCount", characterCount));
}

// The time arrives as text, whereas saveSceneContent returns a Timestamp. The two cannot be
// compared directly; the text has to be parsed first.
QCoro::Task<std::optional<QString>> EndpointProjects::getSceneLastUpdated(Uuid sceneId) {
  return caller().call<std::optional<QString>>(Endpoint::name(), QStringLiteral("getSceneLastUpdated"),
                                               CallArguments().add("sceneId", sceneId));
}

// No date is sent, so this code does not decide which day counts as today. The answer may be
// empty, while getWordGoalHistory returns a list.
QCoro::Task<std::optional<AuthorWordGoal>> EndpointProjects::getTodaysWordGoal(Uuid authorId) {
  return caller().call<std::optional<AuthorWordGoal>>(Endpoint::name(), QStringLiteral("getTodaysWordGoal"),
                                                      CallArguments().add("authorId", authorId));
}

QCoro::Task<std::vector<AuthorWordGoal>> EndpointProjects::getWordGoalHistory(Uuid authorId) {
  return caller().call<std::vector<AuthorWordGoal>>(Endpoint::name(), QStringLiteral("getWordGoalHistory"),
                                                    CallArguments().add("authorId", authorId));
}

// Asks by project, where getTagsForScene asks by scene. Both ids are Uuid, so passing the wrong
// one is not caught by the compiler.
QCoro::Task<std::vector<SceneTag>> EndpointSceneTags::getAllTags(Uuid projectId) {
  return caller().call<std::vector<SceneTag>>(Endpoint::name(), QStringLiteral("getAllTags"),
                                              CallArguments().add("projectId", projectId));
}

QCoro::Task<std::vector<SceneTag>> EndpointSceneTags::getTagsForScene(Uuid sceneId) {
  return caller().call<std::vector<SceneTag>>(Endpoint::name(), QStringLiteral("getTagsForScene"),
                                              CallArguments().add("sceneId", sceneId));
}

QCoro::Task<SceneTag> EndpointSceneTags::createTag(const SceneTag& tag) {
  return caller().call<SceneTag>(Endpoint::name(), QStringLiteral("createTag"), CallArguments().add("tag", tag));
}

// The answer is the link between scene and tag, not the tag itself, so a caller that wants to show
// the tag needs to have it already.
QCoro::Task<SceneTagLink> EndpointSceneTags::linkTagToScene(Uuid sceneId, Uuid tagId) {
  return caller().call<SceneTagLink>(Endpoint::name(), QStringLiteral("linkTagToScene"),
                                     CallArguments().add("sceneId", sceneId).add("tagId", tagId));
}

// The link is named by its two ends, in the same order as in linkTagToScene, so callers need not
// keep the SceneTagLink. The bool may be false although the call itself went through.
QCoro::Task<bool> EndpointSceneTags::unlinkTagFromScene(Uuid sceneId, Uuid tagId) {
  return caller().call<bool>(Endpoint::name(), QStringLiteral("unlinkTagFromScene"),
                             CallArguments().add("sceneId", sceneId).add("tagId", tagId));
}

}  // namespace qv
