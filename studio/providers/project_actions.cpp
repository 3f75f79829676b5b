/*
 * Carries out each change to the manuscript tree on one of two roads, chosen by a single
 * connectivity check at the start of the method. On the online road the client's call is wrapped
 * in small tasks that fire the event or drop the reply, and online() then settles logging,
 * invalidation and rethrowing. On the offline road the order is fixed: patch the cached JSON tree,
 * queue the operation, then invalidate the loaders. Offline creation mints a temporary id that the
 * cached node and the queued payload share. Offline creates and renames fire no event here, while
 * deletes of books, drafts, chapters and scenes do.
 */
#include "studio/providers/project_actions.h"

#include "client/protocol/client.h"
#include "platform/async/clock.h"
#include "platform/json/json.h"
#include "platform/state/ref.h"
#include "studio/events/manuscript_events.h"
#include "studio/local/cache_store.h"
#include "studio/providers/action_support.h"
#include "platform/state/clock_provider.h"
#include "studio/providers/collaboration_session.h"
#include "studio/providers/connectivity_provider.h"
#include "studio/providers/project_loaders.h"
#include "studio/providers/project_tree.h"
#include "studio/providers/server_client_provider.h"
#include "studio/providers/write_queue_notifier.h"

#include <qcoro/qcorotask.h>

#include <functional>

namespace qv {

namespace {

using actions::clientOf;
using actions::fireEvent;
using actions::logFailure;
using actions::RefPtr;

Clock& clockOf(state::Ref& ref) { return *ref.read(clockProvider); }

// Reads, changes and writes the cached tree of the author in use. The store's file operations run to
// completion without yielding, so two patches never interleave. Errors leave the entry as it was.
QCoro::Task<void> patchCachedTree(RefPtr ref, std::function<void(Json&)> walker) {
  // The cache key is built from the author's id, so without an author there is no entry to patch.
  // This is a quiet return, not an error: the callers go on to queue their write.
  const auto author = appContextAuthor(*ref);
  if (!author) co_return;
  const CacheStore cache = ref->read(cacheStoreProvider);
  const QString key = CK::currentProject(author->id);
  const auto text = co_await cache.get(key);
  // An entry that is not there is not created. The queued operation is then the one trace of the
  // change.
  if (!text) co_return;
  // Declared outside the try so the new text outlives it. Parsing, the walker and dumping all work
  // on a local tree, so a walker that throws halfway leaves nothing half changed in the store.
  QString next;
  try {
    Json tree = parseJson(text->toUtf8());
    walker(tree);
    next = QString::fromUtf8(dumpJson(tree));
  } catch (const std::exception&) {
    co_return;
  }
  // Stands outside the try on purpose of scope: an exception from this write is not swallowed like
  // a parse error but reaches the caller, which then stops before it queues the operation.
  co_await cache.put(key, next);
}

// Finishes when the queue has taken the entry, not when the server has seen it. Callers await
// patchCachedTree first, so the cached tree already shows the change when the queue learns of it.
QCoro::Task<void> queueWrite(RefPtr ref, OpType type, Json payload) {
  OperationEntry entry = OperationEntry::make(clockOf(*ref), type, std::move(payload));
  co_await ref->notifier(writeQueueProvider).enqueue(std::move(entry));
}

QString idTextOf(const Uuid& id) { return id.toString(); }
Json idJson(const Uuid& id) { return id.toString().toStdString(); }
// A missing text becomes a default Json value instead of an empty string, so the key stays in the
// object and "no subtitle" can be told from a subtitle that is empty.
Json textJson(const std::optional<QString>& text) { return text ? Json(text->toStdString()) : Json(); }

// The records offline creation puts in the tree and returns: what each record's reader requires.
Book placeholderBook(Uuid id, Uuid projectId, const NewBookRequest& request, Timestamp now) {
  // The braces value-initialise the record, so a field not assigned below holds its default
  // instead of an indeterminate value. The same holds for the other placeholder records.
  Book book{};
  book.id = id;
  book.projectId = projectId;
  book.title = request.title;
  book.subtitle = request.subtitle;
  book.genre = request.genre;
  book.status = QStringLiteral("draft");
  // Books, parts, chapters and scenes made offline all get this same value, so it does not order
  // two of them among themselves.
  book.sortOrder = 999999;
  book.createdAt = now;
  book.drafts = std::vector<Draft>{};
  return book;
}

Draft placeholderDraft(Uuid id, const NewDraftRequest& request, Timestamp now) {
  Draft draft{};
  draft.id = id;
  draft.bookId = request.bookId;
  // A copy remembers which draft it came from, but its chapters are not copied: the placeholder
  // starts with an empty chapter list even when a source draft is given.
  draft.baseDraftId = request.sourceDraftId;
  draft.name = request.name;
  draft.version = 1;
  draft.status = QStringLiteral("draft");
  draft.isActive = false;
  draft.isLocked = false;
  draft.wordCount = 0;
  draft.createdAt = now;
  draft.chapters = std::vector<Chapter>{};
  return draft;
}

Chapter placeholderChapter(Uuid id, Uuid draftId, QString title, std::optional<Uuid> partId, Timestamp now) {
  Chapter chapter{};
  chapter.id = id;
  chapter.draftId = draftId;
  chapter.title = std::move(title);
  chapter.chapterNumber = 0;
  chapter.sortOrder = 999999;
  chapter.partId = partId;
  chapter.wordCount = 0;
  chapter.createdAt = now;
  chapter.scenes = std::vector<Scene>{};
  return chapter;
}

Scene placeholderScene(Uuid id, const NewSceneRequest& request, Timestamp now) {
  Scene scene{};
  scene.id = id;
  scene.chapterId = request.chapterId;
  // A second fresh id, different from the scene's own. It lives in the returned record and the
  // cached node; the payload that createScene queues does not carry it.
  scene.contentId = Uuid::mint();
  scene.title = request.name;
  scene.sceneNumber = 0;
  scene.sortOrder = 999999;
  scene.status = QStringLiteral("draft");
  scene.wordCount = 0;
  scene.createdAt = now;
  return scene;
}

// The shape of every online write: the call, the event on success, the invalidations (those marked
// always also after a failure), and on failure the log line and the same error passed on.
struct Invalidations {
  // Either function may be left empty, and online() tests each before calling it. After a success
  // this one runs first and afterSuccess second.
  std::function<void(state::Ref&)> always;
  std::function<void(state::Ref&)> afterSuccess;
};

void invalidateInitial(state::Ref& ref) { ref.invalidate(initialLoadProvider); }

// QCoro tasks start running when they are created, so the call is already under way when it
// arrives here. An error inside it is stored in the task and comes out at the co_await below,
// which is why one try around that await is enough to catch it.
QCoro::Task<void> online(RefPtr ref, QCoro::Task<void> call, Invalidations inv, QString logPrefix) {
  // The error is carried out of the handler so that logging and invalidation happen in ordinary
  // code, and the same exception, type included, is rethrown at the end.
  std::exception_ptr failure;
  try {
    co_await std::move(call);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    // An empty prefix means no log line. The part actions and createChapterInPart use this, and
    // the caller still gets the exception.
    if (!logPrefix.isEmpty()) logFailure(logPrefix, failure);
    if (inv.always) inv.always(*ref);
    std::rethrow_exception(failure);
  }
  // Reached after success alone, as the branch above ends in a rethrow. An event fired inside the
  // call has therefore already gone out before the loaders are invalidated.
  if (inv.always) inv.always(*ref);
  if (inv.afterSuccess) inv.afterSuccess(*ref);
}

// Awaits a call whose reply may be a record and fires the event when it is one.
template <class E, class R>
QCoro::Task<void> fireWhenReturned(RefPtr ref, QCoro::Task<std::optional<R>> call) {
  const std::optional<R> reply = co_await std::move(call);
  // An empty reply still counts as success: there is no record to put in an event, so none is
  // fired, but online() goes on to its invalidations.
  if (reply) fireEvent<E>(*ref, *reply);
}

// Turns a task with any reply type into the Task<void> that online() accepts. Errors pass through
// the co_await unchanged; just the value is lost.
template <class R>
QCoro::Task<void> dropReply(QCoro::Task<R> call) {
  co_await std::move(call);
}

// The event after a call that succeeded.
template <class E, class... A>
QCoro::Task<void> thenFire(RefPtr ref, QCoro::Task<void> call, A... args) {
  // If the call fails, the exception leaves here and the event is not fired. Since online() awaits
  // this whole task, the event comes before the invalidations.
  co_await std::move(call);
  fireEvent<E>(*ref, std::move(args)...);
}

}  // namespace

// ---- creates ----

QCoro::Task<Book> ProjectActions::createBook(state::SharedRef r, NewBookRequest request, Uuid projectId) {
  const RefPtr ref = std::move(r);
  // Connectivity is asked once. If the connection drops during the call, the error goes to the
  // caller; the method does not fall back to the queue.
  if (isOnlineNow(*ref)) {
    std::optional<Book> book;
    Client* client = &actions::clientOf(*ref);
    std::exception_ptr failure;
    try {
      auto call = client->projects.createBook(request);
      book = co_await std::move(call);
      // Fired inside the try, so an exception that escaped from the event would be logged and
      // rethrown as a failed creation, with the invalidations below skipped.
      fireEvent<BookCreatedEvent>(*ref, *book);
    } catch (...) {
      failure = std::current_exception();
    }
    // Unlike the actions that pass invalidateInitial to online(), a failed book creation
    // invalidates nothing before it rethrows.
    if (failure) {
      logFailure(QStringLiteral("Error creating book: "), failure);
      std::rethrow_exception(failure);
    }
    ref->invalidate(projectListProvider);
    ref->invalidate(projectFullListProvider);
    ref->invalidate(projectBooksProvider(projectId));
    ref->invalidate(initialLoadProvider);
    co_return *book;
  }
  // This one id goes into the cached node, the queued payload and the returned book. The three
  // must agree, or the queued operation could no longer be matched to the node it stands for.
  const Uuid tempId = Uuid::mint();
  const Book book = placeholderBook(tempId, projectId, request, clockOf(*ref).now());
  Json node = toJson(book);
  // Written over what toJson produced, so the subtitle and genre keys are in the node whether or
  // not the request had values for them.
  node["subtitle"] = textJson(request.subtitle);
  node["genre"] = textJson(request.genre);
  // Capturing by reference works because the task is awaited in this same scope: projectId and
  // node stay in the coroutine frame until the walker has run. offlineRoad callers capture copies
  // instead, as their walkers are handed on.
  auto patched = patchCachedTree(ref, [&](Json& tree) {
    ProjectTree::_insertIntoTree(tree, idTextOf(projectId), QStringLiteral("books"), node);
  });
  co_await std::move(patched);
  Json payload = Json::object();
  payload["tempId"] = idJson(tempId);
  payload["projectId"] = idJson(projectId);
  payload["title"] = request.title.toStdString();
  payload["subtitle"] = textJson(request.subtitle);
  payload["genre"] = textJson(request.genre);
  auto queued = queueWrite(ref, OpType::createBook, std::move(payload));
  co_await std::move(queued);
  ref->invalidate(initialLoadProvider);
  ref->invalidate(projectListProvider);
  ref->invalidate(projectFullListProvider);
  co_return book;
}

namespace {
// online() takes a Task<void>, so the reply cannot come back as a return value. It is put in a
// slot shared with the caller, and shared ownership keeps the slot alive for whichever frame ends
// last.
QCoro::Task<void> createDraftOnline(RefPtr ref, NewDraftRequest request, std::shared_ptr<std::optional<Draft>> out) {
  Client* client = &actions::clientOf(*ref);
  auto call = client->projects.createDraft(request);
  *out = co_await std::move(call);
  fireEvent<DraftCreatedEvent>(*ref, **out);
}
}  // namespace

QCoro::Task<Draft> ProjectActions::createDraft(state::SharedRef r, NewDraftRequest request) {
  const RefPtr ref = std::move(r);
  if (isOnlineNow(*ref)) {
    auto result = std::make_shared<std::optional<Draft>>();
    auto done = online(ref, createDraftOnline(ref, request, result), {invalidateInitial, {}},
                       QStringLiteral("Error creating draft: "));
    co_await std::move(done);
    // online() rethrows on failure, so this line is reached after createDraftOnline has stored its
    // reply in the slot.
    co_return **result;
  }
  const Uuid tempId = Uuid::mint();
  const Draft draft = placeholderDraft(tempId, request, clockOf(*ref).now());
  const Json node = toJson(draft);
  auto patched = patchCachedTree(ref, [&](Json& tree) {
    ProjectTree::_insertIntoTree(tree, idTextOf(request.bookId), QStringLiteral("drafts"), node);
  });
  co_await std::move(patched);
  Json payload = Json::object();
  payload["tempId"] = idJson(tempId);
  payload["bookId"] = idJson(request.bookId);
  payload["name"] = request.name.toStdString();
  // A copy of another draft stays a copy when it reaches the server.
  if (request.sourceDraftId) payload["sourceDraftId"] = idJson(*request.sourceDraftId);
  auto queued = queueWrite(ref, OpType::createDraft, std::move(payload));
  co_await std::move(queued);
  ref->invalidate(initialLoadProvider);
  co_return draft;
}

namespace {

// The offline road after its node or patch: queue the write, then invalidate.
QCoro::Task<void> offlineRoad(RefPtr ref, std::function<void(Json&)> walker, OpType type, Json payload,
                          std::function<void(state::Ref&)> invalidate) {
  // A missing or unreadable tree makes this step do nothing, and the write is still queued. The
  // walker is moved along and owned by the patching task, so it must not refer to locals that may
  // be gone.
  auto patched = patchCachedTree(ref, std::move(walker));
  co_await std::move(patched);
  auto queued = queueWrite(ref, type, std::move(payload));
  co_await std::move(queued);
  // An empty function means the caller invalidates by itself, as the deletes do in order to fire
  // their event first.
  if (invalidate) invalidate(*ref);
}

// Builds an object from key and value pairs; a key given twice keeps the later value. For example
// {{"id", x}, {"name", "Dawn"}} gives an object with id x and name "Dawn".
Json payloadOf(std::initializer_list<std::pair<const char*, Json>> fields) {
  Json payload = Json::object();
  for (const auto& [key, value] : fields) payload[key] = value;
  return payload;
}

QCoro::Task<void> createChapterOnline(RefPtr ref, NewChapterRequest request, bool eventAfterInvalidation) {
  Client* client = &actions::clientOf(*ref);
  auto call = client->projects.createChapter(request);
  const Chapter chapter = co_await std::move(call);
  // With the flag set, whoever handles the event finds the initial load already invalidated.
  // Without it the event goes first and the caller leaves the invalidation to online().
  if (eventAfterInvalidation) ref->invalidate(initialLoadProvider);
  fireEvent<ChapterCreatedEvent>(*ref, chapter);
}

QCoro::Task<void> createChapterOffline(RefPtr ref, Uuid draftId, QString title, std::optional<Uuid> partId) {
  const Uuid tempId = Uuid::mint();
  const Json node = toJson(placeholderChapter(tempId, draftId, title, partId, clockOf(*ref).now()));
  Json payload = payloadOf({{"tempId", idJson(tempId)}, {"draftId", idJson(draftId)}, {"title", title.toStdString()}});
  // The key is left out when there is no part, whereas moveChapterToPart sends it with an empty
  // value, because there an empty part is the change itself.
  if (partId) payload["partId"] = idJson(*partId);
  auto done = offlineRoad(
      ref,
      [node, draftId](Json& tree) {
        ProjectTree::_insertIntoTree(tree, idTextOf(draftId), QStringLiteral("chapters"), node);
      },
      OpType::createChapter, std::move(payload), invalidateInitial);
  co_await std::move(done);
}

}  // namespace

QCoro::Task<void> ProjectActions::createPart(state::SharedRef r, Uuid draftId, QString title) {
  const RefPtr ref = std::move(r);
  if (isOnlineNow(*ref)) {
    // No event is fired for a new part, and the empty prefix keeps a failure out of the log. The
    // initial load is invalidated whether or not the call succeeds.
    auto done = online(ref, dropReply(actions::clientOf(*ref).bookPart.createPart(draftId, title)), {invalidateInitial, {}}, {});
    co_await std::move(done);
    co_return;
  }
  const Uuid tempId = Uuid::mint();
  // The node is written key by key instead of through a placeholder record and toJson, so a field
  // that the tree's readers need for a part has to be added here by hand.
  Json node = payloadOf({{"id", idJson(tempId)},
                         {"draftId", idJson(draftId)},
                         {"title", title.toStdString()},
                         {"sortOrder", 999999},
                         {"createdAt", clockOf(*ref).now().toIsoStd()}});
  auto done = offlineRoad(
      ref,
      [node, draftId](Json& tree) { ProjectTree::_insertIntoTree(tree, idTextOf(draftId), QStringLiteral("parts"), node); },
      OpType::createPart,
      payloadOf({{"tempId", idJson(tempId)}, {"draftId", idJson(draftId)}, {"title", title.toStdString()}}),
      invalidateInitial);
  co_await std::move(done);
}

QCoro::Task<void> ProjectActions::createChapter(state::SharedRef r, NewChapterRequest request) {
  const RefPtr ref = std::move(r);
  if (isOnlineNow(*ref)) {
    // The Invalidations are empty because createChapterOnline invalidates by itself, before its
    // event. A failed call therefore leaves the initial load untouched, unlike in
    // createChapterInPart.
    auto done = online(ref, createChapterOnline(ref, request, true), {}, QStringLiteral("Error creating chapter: "));
    co_await std::move(done);
    co_return;
  }
  // The part the chapter was asked for travels with it.
  auto done = createChapterOffline(ref, request.draftId, request.title, request.partId);
  co_await std::move(done);
}

QCoro::Task<void> ProjectActions::createChapterInPart(state::SharedRef r, Uuid draftId, Uuid partId) {
  const RefPtr ref = std::move(r);
  // Both roads use this fixed title, so the chapter is called the same whether it is sent now or
  // queued.
  const QString title = QStringLiteral("New Chapter");
  if (isOnlineNow(*ref)) {
    NewChapterRequest request{draftId, title};
    request.partId = partId;
    auto done = online(ref, createChapterOnline(ref, request, false), {invalidateInitial, {}}, {});
    co_await std::move(done);
    co_return;
  }
  auto done = createChapterOffline(ref, draftId, title, partId);
  co_await std::move(done);
}

namespace {
QCoro::Task<void> createSceneOnline(RefPtr ref, NewSceneRequest request, std::shared_ptr<std::optional<Scene>> out) {
  Client* client = &actions::clientOf(*ref);
  auto call = client->projects.createScene(request);
  *out = co_await std::move(call);
  // The reply may be empty. The slot then holds no scene, no event is fired, and createScene
  // returns an empty optional without raising an error.
  if (*out) fireEvent<SceneCreatedEvent>(*ref, **out);
}
}  // namespace

QCoro::Task<std::optional<Scene>> ProjectActions::createScene(state::SharedRef r, NewSceneRequest request) {
  const RefPtr ref = std::move(r);
  if (isOnlineNow(*ref)) {
    auto result = std::make_shared<std::optional<Scene>>();
    auto done = online(ref, createSceneOnline(ref, request, result), {invalidateInitial, {}},
                       QStringLiteral("Error creating scene: "));
    co_await std::move(done);
    co_return *result;
  }
  const Uuid tempId = Uuid::mint();
  const Scene scene = placeholderScene(tempId, request, clockOf(*ref).now());
  const Json node = toJson(scene);
  const Uuid chapterId = request.chapterId;
  auto done = offlineRoad(
      ref,
      [node, chapterId](Json& tree) {
        ProjectTree::_insertIntoTree(tree, idTextOf(chapterId), QStringLiteral("scenes"), node);
      },
      OpType::createScene,
      payloadOf({{"tempId", idJson(tempId)}, {"chapterId", idJson(chapterId)}, {"name", request.name.toStdString()}}),
      invalidateInitial);
  co_await std::move(done);
  // Offline there is a record to return in every case, so an empty result from this method can
  // come from the online road alone.
  co_return scene;
}

// ---- renames ----

namespace {
// The key names the field in the cached tree, while the payload has its own field names, and the
// two can differ. Renaming a book to "Dawn" sets title to "Dawn" on the node but queues name as
// "Dawn"; a draft uses name in both places.
QCoro::Task<void> renameOffline(RefPtr ref, Uuid id, QString key, QString value, OpType type, Json payload) {
  auto done = offlineRoad(
      ref, [id, key, value](Json& tree) { ProjectTree::_patchNode(tree, idTextOf(id), key, value); }, type,
      std::move(payload), invalidateInitial);
  co_await std::move(done);
}
}  // namespace

QCoro::Task<void> ProjectActions::renameBook(state::SharedRef r, Uuid bookId, QString title) {
  const RefPtr ref = std::move(r);
  if (isOnlineNow(*ref)) {
    // The innermost task is the client's call, around it the one that fires the event if a book
    // came back, and around that online() with the log line and the invalidation.
    auto done = online(ref, fireWhenReturned<BookEditedEvent>(ref, actions::clientOf(*ref).projects.renameBook(bookId, title)),
                       {invalidateInitial, {}}, QStringLiteral("Error renaming book: "));
    co_await std::move(done);
    co_return;
  }
  auto done = renameOffline(ref, bookId, QStringLiteral("title"), title, OpType::renameBook,
                            payloadOf({{"id", idJson(bookId)}, {"name", title.toStdString()}}));
  co_await std::move(done);
}

QCoro::Task<void> ProjectActions::renameDraft(state::SharedRef r, Uuid draftId, QString name) {
  const RefPtr ref = std::move(r);
  if (isOnlineNow(*ref)) {
    auto done = online(ref, fireWhenReturned<DraftRenamedEvent>(ref, actions::clientOf(*ref).projects.renameDraft(draftId, name)),
                       {invalidateInitial, {}}, QStringLiteral("Error renaming draft: "));
    co_await std::move(done);
    co_return;
  }
  // A draft's node keeps its label under name, not under title as books, parts, chapters and
  // scenes do, so the key passed here must differ from theirs.
  auto done = renameOffline(ref, draftId, QStringLiteral("name"), name, OpType::renameDraft,
                            payloadOf({{"id", idJson(draftId)}, {"name", name.toStdString()}}));
  co_await std::move(done);
}

QCoro::Task<void> ProjectActions::renamePart(state::SharedRef r, Uuid partId, QString title, std::optional<QString> subtitle) {
  const RefPtr ref = std::move(r);
  if (isOnlineNow(*ref)) {
    auto done = online(ref, dropReply(actions::clientOf(*ref).bookPart.renamePart(partId, title, subtitle)),
                       {invalidateInitial, {}}, {});
    co_await std::move(done);
    co_return;
  }
  auto done = renameOffline(
      ref, partId, QStringLiteral("title"), title, OpType::renamePart,
      payloadOf({{"id", idJson(partId)}, {"title", title.toStdString()}, {"subtitle", textJson(subtitle)}}));
  co_await std::move(done);
}

QCoro::Task<void> ProjectActions::renameChapter(state::SharedRef r, Uuid chapterId, QString title) {
  const RefPtr ref = std::move(r);
  if (isOnlineNow(*ref)) {
    auto done = online(ref,
                       fireWhenReturned<ChapterRenamedEvent>(ref, actions::clientOf(*ref).projects.renameChapter(chapterId, title)),
                       {invalidateInitial, {}}, QStringLiteral("Error renaming chapter: "));
    co_await std::move(done);
    co_return;
  }
  auto done = renameOffline(ref, chapterId, QStringLiteral("title"), title, OpType::renameChapter,
                            payloadOf({{"id", idJson(chapterId)}, {"name", title.toStdString()}}));
  co_await std::move(done);
}

QCoro::Task<void> ProjectActions::renameScene(state::SharedRef r, Uuid sceneId, QString title) {
  const RefPtr ref = std::move(r);
  if (isOnlineNow(*ref)) {
    auto done = online(ref, fireWhenReturned<SceneRenamedEvent>(ref, actions::clientOf(*ref).projects.renameScene(sceneId, title)),
                       {invalidateInitial, {}}, QStringLiteral("Error renaming scene: "));
    co_await std::move(done);
    co_return;
  }
  auto done = renameOffline(ref, sceneId, QStringLiteral("title"), title, OpType::renameScene,
                            payloadOf({{"id", idJson(sceneId)}, {"name", title.toStdString()}}));
  co_await std::move(done);
}

// ---- deletes ----

namespace {
// The caller fires the event, then invalidates, as online.
QCoro::Task<void> removeOffline(RefPtr ref, Uuid id, OpType type) {
  // The empty last argument makes offlineRoad skip its own invalidation, which leaves room for the
  // caller's event in between. The id is all that the queued delete carries.
  auto done = offlineRoad(
      ref, [id](Json& tree) { ProjectTree::_removeFromTree(tree, idTextOf(id)); }, type,
      payloadOf({{"id", idJson(id)}}), {});
  co_await std::move(done);
}

// The book is known but not its drafts, so its draft list is invalidated by id while the provider
// of chapters and scenes is named without an argument.
void invalidateAfterBookDelete(state::Ref& ref, Uuid bookId) {
  ref.invalidate(initialLoadProvider);
  ref.invalidate(projectListProvider);
  ref.invalidate(projectFullListProvider);
  ref.invalidate(bookDraftsProvider(bookId));
  ref.invalidate(draftChaptersAndScenesProvider);
}
// The reverse of the book case: the draft is known and its book is not, so here the chapters and
// scenes are invalidated by id and the draft lists without one.
void invalidateAfterDraftDelete(state::Ref& ref, Uuid draftId) {
  ref.invalidate(initialLoadProvider);
  ref.invalidate(bookDraftsProvider);
  ref.invalidate(draftChaptersAndScenesProvider(draftId));
}
void invalidateAfterChapterDelete(state::Ref& ref) {
  ref.invalidate(initialLoadProvider);
  ref.invalidate(draftChaptersAndScenesProvider);
}
}  // namespace

QCoro::Task<void> ProjectActions::deleteBook(state::SharedRef r, Uuid bookId, QString bookTitle, QString projectName,
                                             std::optional<Uuid> projectId) {
  const RefPtr ref = std::move(r);
  if (isOnlineNow(*ref)) {
    // Filled in the afterSuccess place, with the first member empty: a delete that fails leaves
    // the loaded lists alone. The lambda copies both ids because it runs after the call has
    // finished.
    const Invalidations inv{{}, [bookId, projectId](state::Ref& ref) {
                              invalidateAfterBookDelete(ref, bookId);
                              // With a known project just that project's book list is invalidated;
                              // without one the provider is named with no argument.
                              if (projectId) {
                                ref.invalidate(projectBooksProvider(projectId));
                              } else {
                                ref.invalidate(projectBooksProvider);
                              }
                            }};
    auto done = online(ref, dropReply(actions::clientOf(*ref).projects.deleteBook(bookId)), inv,
                       QStringLiteral("Error deleting book: "));
    co_await std::move(done);
    // online() has returned, so a failure never gets here. The title and project name come in as
    // parameters, so the event does not depend on the deleted book still being loaded.
    fireEvent<BookDeletedEvent>(*ref, bookTitle, projectName);
    co_return;
  }
  auto done = removeOffline(ref, bookId, OpType::deleteBook);
  co_await std::move(done);
  fireEvent<BookDeletedEvent>(*ref, bookTitle, projectName);
  invalidateAfterBookDelete(*ref, bookId);
}

QCoro::Task<void> ProjectActions::deleteDraft(state::SharedRef r, Uuid draftId, QString draftName) {
  const RefPtr ref = std::move(r);
  if (isOnlineNow(*ref)) {
    // Uses the first member, so the lists are reloaded after a failed delete as well, which
    // deleteBook does not do.
    const Invalidations inv{[draftId](state::Ref& ref) { invalidateAfterDraftDelete(ref, draftId); }, {}};
    auto done = online(ref, thenFire<DraftDeletedEvent>(ref, actions::clientOf(*ref).projects.deleteDraft(draftId), draftName),
                       inv, QStringLiteral("Error deleting draft: "));
    co_await std::move(done);
    co_return;
  }
  auto done = removeOffline(ref, draftId, OpType::deleteDraft);
  co_await std::move(done);
  // The order is removal from the tree, queueing, event, invalidation. The event thus says that
  // the delete was accepted locally, not that the server has carried it out.
  fireEvent<DraftDeletedEvent>(*ref, draftName);
  invalidateAfterDraftDelete(*ref, draftId);
}

QCoro::Task<void> ProjectActions::deletePart(state::SharedRef r, Uuid partId) {
  const RefPtr ref = std::move(r);
  if (isOnlineNow(*ref)) {
    auto done = online(ref, actions::clientOf(*ref).bookPart.deletePart(partId), {invalidateInitial, {}}, {});
    co_await std::move(done);
    co_return;
  }
  auto done = removeOffline(ref, partId, OpType::deletePart);
  co_await std::move(done);
  ref->invalidate(initialLoadProvider);
}

QCoro::Task<void> ProjectActions::deleteChapter(state::SharedRef r, Uuid chapterId, QString chapterTitle) {
  const RefPtr ref = std::move(r);
  if (isOnlineNow(*ref)) {
    auto done = online(ref,
                       thenFire<ChapterDeletedEvent>(ref, actions::clientOf(*ref).projects.deleteChapter(chapterId), chapterTitle),
                       {invalidateAfterChapterDelete, {}}, QStringLiteral("Error deleting chapter: "));
    co_await std::move(done);
    co_return;
  }
  auto done = removeOffline(ref, chapterId, OpType::deleteChapter);
  co_await std::move(done);
  fireEvent<ChapterDeletedEvent>(*ref, chapterTitle);
  invalidateAfterChapterDelete(*ref);
}

QCoro::Task<void> ProjectActions::deleteScene(state::SharedRef r, Uuid sceneId, QString sceneTitle) {
  const RefPtr ref = std::move(r);
  if (isOnlineNow(*ref)) {
    auto done = online(ref, thenFire<SceneDeletedEvent>(ref, actions::clientOf(*ref).projects.deleteScene(sceneId), sceneTitle),
                       {invalidateInitial, {}}, QStringLiteral("Error deleting scene: "));
    co_await std::move(done);
    co_return;
  }
  auto done = removeOffline(ref, sceneId, OpType::deleteScene);
  co_await std::move(done);
  fireEvent<SceneDeletedEvent>(*ref, sceneTitle);
  ref->invalidate(initialLoadProvider);
}

// ---- parts ----

QCoro::Task<void> ProjectActions::moveChapterToPart(state::SharedRef r, Uuid chapterId, std::optional<Uuid> partId) {
  const RefPtr ref = std::move(r);
  if (isOnlineNow(*ref)) {
    auto done = online(ref, dropReply(actions::clientOf(*ref).bookPart.assignChapterToPart(chapterId, partId)),
                       {invalidateInitial, {}}, {});
    co_await std::move(done);
    co_return;
  }
  // No part means the chapter is taken out of its part. The same value goes to the tree and the
  // payload, and the empty value is written out so that the old part is replaced and not just left
  // unmentioned.
  const Json part = partId ? idJson(*partId) : Json();
  auto done = offlineRoad(
      ref,
      [chapterId, part](Json& tree) {
        ProjectTree::_patchNodeDynamic(tree, idTextOf(chapterId), QStringLiteral("partId"), part);
      },
      OpType::assignChapterToPart, payloadOf({{"chapterId", idJson(chapterId)}, {"partId", part}}), invalidateInitial);
  co_await std::move(done);
}

QCoro::Task<void> ProjectActions::reorderParts(state::SharedRef r, std::vector<Uuid> orderedIds) {
  const RefPtr ref = std::move(r);
  if (isOnlineNow(*ref)) {
    auto done = online(ref, actions::clientOf(*ref).bookPart.reorderParts(orderedIds), {invalidateInitial, {}}, {});
    co_await std::move(done);
    co_return;
  }
  // The order is kept in two forms: text ids for the walker over the tree and a JSON array for the
  // payload. Both are filled in one loop, so for the ids B, A, C each holds B, A, C. An empty
  // input still queues an empty array.
  QStringList ids;
  Json list = Json::array();
  for (const Uuid& id : orderedIds) {
    ids << idTextOf(id);
    list.push_back(idJson(id));
  }
  auto done = offlineRoad(
      ref, [ids](Json& tree) { ProjectTree::_reorderPartsNode(tree, ids); }, OpType::reorderParts,
      payloadOf({{"orderedIds", list}}), invalidateInitial);
  co_await std::move(done);
}

}  // namespace qv
