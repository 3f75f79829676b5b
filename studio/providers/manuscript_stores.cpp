/*
 * Reads and writes the material attached to a manuscript: scene comments, scene tags, front matter
 * pages, and creative review threads and revisions. Provider families fetch the lists, and the
 * action methods prepare a record where one is needed and hand an owning ref to a run coroutine.
 * That coroutine makes the server call, then invalidates the lists it changed and, for comments
 * and pages, may fire an event. Failures always reach the caller, and some are logged on the way.
 * A new write should keep the order of call, invalidation and event, so that nothing is announced
 * that the server did not accept.
 */
#include "studio/providers/manuscript_stores.h"

#include "client/protocol/client.h"
#include "platform/async/clock.h"
#include "studio/events/collaboration_events.h"
#include "studio/events/event_texts.h"
#include "studio/events/manuscript_events.h"
#include "studio/providers/action_support.h"
#include "platform/state/clock_provider.h"
#include "studio/providers/collaboration_session.h"
#include "studio/providers/project_loaders.h"

#include <QDebug>
#include <QHashFunctions>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <tuple>

namespace qv {

namespace manuscript_stores {
namespace {

using actions::RefPtr;

// The debug line of a failed store write: prefix, error, separator and the stack (which C++ has not).
void logStoreFailure(const QString& prefix, const std::exception_ptr& error, const QString& separator) {
  qDebug().noquote() << prefix + describeException(error) + separator + QStringLiteral("<no stack>");
}
// Comment and revision failures put the stack on a line of its own; page failures keep it on the
// same line after a comma.
const QString kLineBreak = QStringLiteral("\n");
const QString kComma = QStringLiteral(", ");

Client& storeClient(state::Ref& ref) { return actions::clientOf(ref); }
// Timestamps come from the provided clock, so overriding clockProvider controls every createdAt
// set here.
Timestamp storeNow(state::Ref& ref) { return ref.read(clockProvider)->now(); }

Error noAuthor() { return Error(QStringLiteral("No author is signed in")); }

// Throws when nobody is signed in. runReply calls it inside its try block, so there the error is
// logged as well.
AuthorProfile requireAuthor(state::Ref& ref) {
  auto author = appContextAuthor(ref);
  if (!author) throw noAuthor();
  return *author;
}

// A task that fails with the error when awaited, for failures found before any call.
template <class T>
QCoro::Task<T> failedWith(std::exception_ptr error) {
  // Thrown inside a coroutine, the error is stored in the task and not raised at the call. The
  // co_return is never reached, but it is what makes this function a coroutine.
  std::rethrow_exception(error);
  co_return T{};
}

// Absent gives "-", empty text gives "+0:" and "abc" gives "+3:abc", so absent and empty stay
// apart. The length keeps a text that contains the key's '|' separator from being mistaken for the
// next field.
QString optionalKey(const std::optional<QString>& text) {
  return text ? QStringLiteral("+") + QString::number(text->size()) + QLatin1Char(':') + *text : QStringLiteral("-");
}

// Gives sceneTagsProvider a task of the same type as the server call for the case without a scene.
QCoro::Task<std::vector<SceneTag>> noTags() { co_return {}; }

QCoro::Task<std::vector<FrontMatterPage>> orderedPages(QCoro::Task<std::vector<FrontMatterPage>> call) {
  // An error of the awaited call passes straight through; only a successful list is ordered.
  co_return orderBookMatterPages(co_await std::move(call));
}

// ---- comments ----

QCoro::Task<SceneComment> runCreateComment(RefPtr ref, SceneComment comment) {
  try {
    SceneComment created = co_await storeClient(*ref).comment.createComment(comment);
    // The list goes stale before the event fires, so a listener that reads the comments does not
    // get the old list. What is returned is the server's comment, not the one sent.
    ref->invalidate(sceneCommentsProvider(comment.sceneId));
    actions::fireEvent<SceneCommentCreatedEvent>(*ref);
    co_return created;
  } catch (...) {
    logStoreFailure(QStringLiteral("Error creating comment: "), std::current_exception(), kLineBreak);
    throw;
  }
}

// sceneId is not sent to the server; it only selects the comment list to reload, so a wrong one
// leaves the right list stale.
QCoro::Task<SceneComment> runReply(RefPtr ref, Uuid parentId, QString body, Uuid sceneId) {
  try {
    const AuthorProfile author = requireAuthor(*ref);
    SceneComment created =
        co_await storeClient(*ref).comment.replyToComment(parentId, body, author.id, author.penName);
    ref->invalidate(sceneCommentsProvider(sceneId));
    actions::fireEvent<SceneCommentCreatedEvent>(*ref);
    co_return created;
  } catch (...) {
    logStoreFailure(QStringLiteral("Error replying to comment: "), std::current_exception(), kLineBreak);
    throw;
  }
}

QCoro::Task<bool> runDeleteComment(RefPtr ref, SceneComment comment) {
  try {
    const bool deleted = co_await storeClient(*ref).comment.deleteComment(comment.id);
    // False means that nothing was deleted: the list stays, no event fires, and the caller gets
    // false without an exception.
    if (deleted) {
      ref->invalidate(sceneCommentsProvider(comment.sceneId));
      actions::fireEvent<SceneCommentDeletedEvent>(*ref);
    }
    co_return deleted;
  } catch (...) {
    logStoreFailure(QStringLiteral("Error deleting comment: "), std::current_exception(), kLineBreak);
    throw;
  }
}

QCoro::Task<SceneComment> runResolve(RefPtr ref, SceneComment comment, bool resolve) {
  try {
    auto& endpoint = storeClient(*ref).comment;
    SceneComment updated;
    if (resolve) {
      updated = co_await endpoint.resolveComment(comment.id);
    } else {
      updated = co_await endpoint.unresolveComment(comment.id);
    }
    ref->invalidate(sceneCommentsProvider(comment.sceneId));
    // Only resolving is announced; unresolving reloads the comments and fires nothing.
    if (resolve) actions::fireEvent<SceneCommentResolvedEvent>(*ref);
    co_return updated;
  } catch (...) {
    logStoreFailure(resolve ? QStringLiteral("Error resolving comment: ") : QStringLiteral("Error unresolving comment: "),
                    std::current_exception(), kLineBreak);
    throw;
  }
}

// ---- tags ----

void invalidateSceneTags(state::Ref& ref, Uuid sceneId) {
  // A tag change also reloads the whole loaded project. Live reload listens to that provider but
  // keeps its stream, because the project id stays the same.
  ref.invalidate(sceneTagsProvider(sceneId));
  ref.invalidate(initialLoadProvider);
}

QCoro::Task<void> runLink(RefPtr ref, Uuid sceneId, Uuid tagId) {
  co_await storeClient(*ref).sceneTags.linkTagToScene(sceneId, tagId);
  // projectTagsProvider is left alone, since linking an existing tag does not change the project's
  // list. A failed link throws before this line and invalidates nothing.
  invalidateSceneTags(*ref, sceneId);
}

QCoro::Task<void> runCreateAndLink(RefPtr ref, SceneTag tag, Uuid sceneId) {
  // Linking needs the id the server gives the new tag, so the two calls cannot run side by side.
  // If this one fails, nothing has changed and nothing is reloaded.
  const SceneTag created = co_await storeClient(*ref).sceneTags.createTag(tag);
  try {
    co_await storeClient(*ref).sceneTags.linkTagToScene(sceneId, created.id);
  } catch (...) {
    // The tag stays on the server unlinked; the project's list must show it, or a retry makes a twin.
    ref->invalidate(projectTagsProvider(tag.projectId));
    throw;
  }
  // With both calls done, three things are stale: the scene's tags, the loaded project and the
  // project's tag list.
  invalidateSceneTags(*ref, sceneId);
  ref->invalidate(projectTagsProvider(tag.projectId));
}

QCoro::Task<void> runUnlink(RefPtr ref, Uuid sceneId, Uuid tagId) {
  co_await storeClient(*ref).sceneTags.unlinkTagFromScene(sceneId, tagId);
  invalidateSceneTags(*ref, sceneId);
}

// ---- matter pages ----

QCoro::Task<FrontMatterPage> runSavePage(RefPtr ref, FrontMatterPage page, QString bookTitle, bool create) {
  try {
    auto& endpoint = storeClient(*ref).frontMatter;
    // The optional lets either branch supply the page without default-constructing one first; it
    // is always filled when it is dereferenced below.
    std::optional<FrontMatterPage> stored;
    if (create) {
      stored = co_await endpoint.createPage(page);
    } else {
      stored = co_await endpoint.updatePage(page);
    }
    FrontMatterPage saved = std::move(*stored);
    // The book id comes from the caller's page, so that is the list reloaded, whatever the server
    // returned.
    ref->invalidate(frontMatterPagesProvider(page.bookId));
    if (create) {
      // The event carries the page as the server stored it. bookTitle is used only for the event
      // and is not part of the call.
      actions::fireEvent<FrontMatterPageCreatedEvent>(*ref, saved, bookTitle);
    } else {
      actions::fireEvent<FrontMatterPageUpdatedEvent>(*ref, saved, bookTitle);
    }
    co_return saved;
  } catch (...) {
    logStoreFailure(create ? QStringLiteral("Error creating front matter page: ")
                           : QStringLiteral("Error updating front matter page: "),
                    std::current_exception(), kComma);
    throw;
  }
}

QCoro::Task<bool> runDeletePage(RefPtr ref, FrontMatterPage page, QString bookTitle) {
  try {
    const bool deleted = co_await storeClient(*ref).frontMatter.deletePage(page.id);
    // As with comments, a false answer leaves the list alone and fires no event.
    if (deleted) {
      ref->invalidate(frontMatterPagesProvider(page.bookId));
      // The label is built from the caller's copy, since the deletion returns only a bool.
      actions::fireEvent<FrontMatterPageDeletedEvent>(*ref, pageLabel(page), bookTitle);
    }
    co_return deleted;
  } catch (...) {
    logStoreFailure(QStringLiteral("Error deleting front matter page: "), std::current_exception(), kComma);
    throw;
  }
}

// ---- creative review ----

QCoro::Task<CreativeReviewThread> runThreadWrite(RefPtr ref, QCoro::Task<CreativeReviewThread> call,
                                                 CreativeTarget target) {
  // The task comes in already started, because QCoro tasks run at once; this only waits for the
  // result. A failure skips the invalidation and, unlike the other writes for comments and pages,
  // is not logged.
  CreativeReviewThread thread = co_await std::move(call);
  ref->invalidate(creativeThreadsProvider(target));
  co_return thread;
}

QCoro::Task<CreativeRevision> runCreateRevision(RefPtr ref, CreativeTarget target, QString title, QString payload) {
  try {
    CreativeRevision revision = co_await storeClient(*ref).creativeReview.createRevision(target, title, payload);
    // Only the revisions of this exact target are reloaded; its threads are a separate family and
    // stay as they are.
    ref->invalidate(creativeRevisionsProvider(target));
    co_return revision;
  } catch (...) {
    logStoreFailure(QStringLiteral("Error creating creative revision: "), std::current_exception(), kLineBreak);
    throw;
  }
}

}  // namespace
}  // namespace manuscript_stores


// Two absent optionals compare equal, while absent and empty text differ. The same seven fields
// make up familyKey, so a field added to one must be added to the other, or equality and hash
// disagree.
bool operator==(const CreativeTarget& a, const CreativeTarget& b) {
  return std::tie(a.projectId, a.assetType, a.assetId, a.nodeType, a.nodeId, a.anchorJson, a.revisionToken) ==
         std::tie(b.projectId, b.assetType, b.assetId, b.nodeType, b.nodeId, b.anchorJson, b.revisionToken);
}

// Joins the seven fields with '|'. With enum values 1 and 2, no node id, the anchor "abc" and no
// revision token, the key reads "<project>|1|<asset>|2|-|+3:abc|-". The free texts come last and
// carry their length, so different targets do not share a key.
QString familyKey(const CreativeTarget& target) {
  return target.projectId.toString() + QLatin1Char('|') + QString::number(int(target.assetType)) + QLatin1Char('|') +
         target.assetId.toString() + QLatin1Char('|') + QString::number(int(target.nodeType)) + QLatin1Char('|') +
         (target.nodeId ? target.nodeId->toString() : QStringLiteral("-")) + QLatin1Char('|') +
         manuscript_stores::optionalKey(target.anchorJson) + QLatin1Char('|') + manuscript_stores::optionalKey(target.revisionToken);
}

// Hashing the key string gives equal targets equal hashes, as Qt's hash containers require. The
// leading :: names Qt's own overload for strings.
std::size_t qHash(const CreativeTarget& target, std::size_t seed) { return ::qHash(familyKey(target), seed); }

const state::Family<state::FutureProvider<std::vector<SceneComment>>, Uuid> sceneCommentsProvider(
    [](state::Ref& ref, Uuid sceneId) { return manuscript_stores::storeClient(ref).comment.getCommentsForScene(sceneId); },
    {.name = QStringLiteral("sceneCommentsProvider"), .accountData = true});

// Without a scene id the result is an empty list and the server is not asked.
const state::Family<state::FutureProvider<std::vector<SceneTag>>, std::optional<Uuid>> sceneTagsProvider(
    [](state::Ref& ref, std::optional<Uuid> sceneId) {
      return sceneId ? manuscript_stores::storeClient(ref).sceneTags.getTagsForScene(*sceneId) : manuscript_stores::noTags();
    },
    {.name = QStringLiteral("sceneTagsProvider"), .accountData = true});

const state::Family<state::FutureProvider<std::vector<SceneTag>>, Uuid> projectTagsProvider(
    [](state::Ref& ref, Uuid projectId) { return manuscript_stores::storeClient(ref).sceneTags.getAllTags(projectId); },
    {.name = QStringLiteral("projectTagsProvider"), .accountData = true});

// Ordering happens in the loader, so every reader, including bookMatterSectionsProvider, gets the
// pages already ordered.
const state::Family<state::FutureProvider<std::vector<FrontMatterPage>>, Uuid> frontMatterPagesProvider(
    [](state::Ref& ref, Uuid bookId) { return manuscript_stores::orderedPages(manuscript_stores::storeClient(ref).frontMatter.getPagesForBook(bookId)); },
    {.name = QStringLiteral("frontMatterPagesProvider"), .accountData = true});

const state::Family<state::Provider<BookMatterSections>, Uuid> bookMatterSectionsProvider(
    [](state::Ref& ref, Uuid bookId) {
      // Watched and not just read, so the sections are computed again whenever the book's pages
      // change.
      const auto& pages = ref.watch(frontMatterPagesProvider(bookId));
      // While the pages load, or after a failure, the sections are empty. The error is tested
      // first, so a value still held beside an error is not used.
      if (pages.hasError() || !pages.value) return BookMatterSections{};
      return splitBookMatterPages(*pages.value);
    },
    {.name = QStringLiteral("bookMatterSectionsProvider")});

// Keyed by the whole target: the same asset with another anchor or revision token has its own
// list, and a write reloads only the list of the target it was given.
const state::Family<state::FutureProvider<std::vector<CreativeReviewThread>>, CreativeTarget> creativeThreadsProvider(
    [](state::Ref& ref, CreativeTarget target) { return manuscript_stores::storeClient(ref).creativeReview.listThreads(target); },
    {.name = QStringLiteral("creativeThreadsProvider"), .accountData = true});

const state::Family<state::FutureProvider<std::vector<CreativeRevision>>, CreativeTarget> creativeRevisionsProvider(
    [](state::Ref& ref, CreativeTarget target) { return manuscript_stores::storeClient(ref).creativeReview.listRevisions(target); },
    {.name = QStringLiteral("creativeRevisionsProvider"), .accountData = true});

QCoro::Task<SceneComment> CommentActions::createComment(state::SharedRef ref, Uuid sceneId,
                                                        std::optional<std::int64_t> anchorIndex,
                                                        std::optional<std::int64_t> anchorLength,
                                                        std::optional<QString> anchorQuote, QString body) {
  const auto author = appContextAuthor(*ref);
  // Fails before any call, and unlike a reply without a log line.
  if (!author) return manuscript_stores::failedWith<SceneComment>(std::make_exception_ptr(manuscript_stores::noAuthor()));
  // Fields not set below keep their defaults, among them the id. The anchor values and the body go
  // out as given, without a check that the three anchor parts belong together.
  SceneComment comment{};
  comment.sceneId = sceneId;
  comment.authorProfileId = author->id;
  comment.authorPenName = author->penName;
  comment.body = body;
  comment.anchorIndex = anchorIndex;
  comment.anchorLength = anchorLength;
  comment.anchorQuote = anchorQuote;
  comment.createdAt = manuscript_stores::storeNow(*ref);
  // The coroutine gets its own owning pointer, so the ref stays alive while the server call is
  // pending. The other actions below do the same.
  return manuscript_stores::runCreateComment(ref->shared_from_this(), std::move(comment));
}

// Takes no anchor, only the parent's id; the author is looked up inside runReply.
QCoro::Task<SceneComment> CommentActions::reply(state::SharedRef ref, Uuid parentId, QString body, Uuid sceneId) {
  return manuscript_stores::runReply(ref->shared_from_this(), parentId, body, sceneId);
}

QCoro::Task<bool> CommentActions::deleteComment(state::SharedRef ref, SceneComment comment) {
  return manuscript_stores::runDeleteComment(ref->shared_from_this(), std::move(comment));
}

QCoro::Task<SceneComment> CommentActions::resolve(state::SharedRef ref, SceneComment comment) {
  return manuscript_stores::runResolve(ref->shared_from_this(), std::move(comment), true);
}

QCoro::Task<SceneComment> CommentActions::unresolve(state::SharedRef ref, SceneComment comment) {
  return manuscript_stores::runResolve(ref->shared_from_this(), std::move(comment), false);
}

QCoro::Task<void> SceneTagActions::addTagToScene(state::SharedRef ref, Uuid sceneId, Uuid tagId) {
  return manuscript_stores::runLink(ref->shared_from_this(), sceneId, tagId);
}

QCoro::Task<void> SceneTagActions::createAndLinkTag(state::SharedRef ref, Uuid projectId, Uuid sceneId, QString name) {
  // The name is neither trimmed nor compared with existing tags here, so the caller must do both.
  // The default id is sent along, and the link uses the id from the server's reply.
  SceneTag tag{};
  tag.projectId = projectId;
  tag.name = name;
  tag.createdAt = manuscript_stores::storeNow(*ref);
  return manuscript_stores::runCreateAndLink(ref->shared_from_this(), std::move(tag), sceneId);
}

QCoro::Task<void> SceneTagActions::removeTagFromScene(state::SharedRef ref, Uuid sceneId, Uuid tagId) {
  return manuscript_stores::runUnlink(ref->shared_from_this(), sceneId, tagId);
}

QCoro::Task<FrontMatterPage> FrontMatterActions::createPage(state::SharedRef ref, FrontMatterPage page, QString bookTitle) {
  // Creating and updating share one coroutine; the last argument picks the endpoint, the event and
  // the log prefix.
  return manuscript_stores::runSavePage(ref->shared_from_this(), std::move(page), bookTitle, true);
}

QCoro::Task<FrontMatterPage> FrontMatterActions::updatePage(state::SharedRef ref, FrontMatterPage page, QString bookTitle) {
  return manuscript_stores::runSavePage(ref->shared_from_this(), std::move(page), bookTitle, false);
}

QCoro::Task<bool> FrontMatterActions::deletePage(state::SharedRef ref, FrontMatterPage page, QString bookTitle) {
  return manuscript_stores::runDeletePage(ref->shared_from_this(), std::move(page), bookTitle);
}

QCoro::Task<CreativeReviewThread> CreativeReviewActions::createThread(state::SharedRef ref, QString body,
                                                                      CreativeTarget target) {
  const auto author = appContextAuthor(*ref);
  // Checked before the call, so nothing is sent without an author. The error arrives when the task
  // is awaited and is not logged.
  if (!author) {
    return manuscript_stores::failedWith<CreativeReviewThread>(std::make_exception_ptr(manuscript_stores::noAuthor()));
  }
  CreativeReviewThread thread{};
  thread.target = target;
  thread.authorProfileId = author->id;
  thread.authorPenName = author->penName;
  thread.body = body;
  thread.createdAt = manuscript_stores::storeNow(*ref);
  // The target goes in a second time because runThreadWrite needs it to pick the list to reload.
  return manuscript_stores::runThreadWrite(ref->shared_from_this(), manuscript_stores::storeClient(*ref).creativeReview.createThread(thread), target);
}

QCoro::Task<CreativeReviewThread> CreativeReviewActions::reply(state::SharedRef ref, QString body, Uuid parentId,
                                                               CreativeTarget target) {
  // No author is looked up here: only the parent id and the body are sent. The client is fetched
  // outside a coroutine, so an error from it is thrown by this method itself and not by the
  // awaited task.
  return manuscript_stores::runThreadWrite(ref->shared_from_this(), manuscript_stores::storeClient(*ref).creativeReview.reply(parentId, body), target);
}

QCoro::Task<CreativeReviewThread> CreativeReviewActions::resolve(state::SharedRef ref, bool resolved, CreativeTarget target,
                                                                 Uuid threadId) {
  // One endpoint serves both directions, with `resolved` sent as a flag, where comments have a
  // call for each.
  return manuscript_stores::runThreadWrite(ref->shared_from_this(), manuscript_stores::storeClient(*ref).creativeReview.resolve(threadId, resolved), target);
}

QCoro::Task<CreativeRevision> CreativeReviewActions::createRevision(state::SharedRef ref, QString payload,
                                                                   CreativeTarget target, QString title) {
  // The title comes before the payload here, the reverse of this method's own parameters. Both are
  // QString, so a swap would compile unnoticed.
  return manuscript_stores::runCreateRevision(ref->shared_from_this(), std::move(target), title, payload);
}

}  // namespace qv
