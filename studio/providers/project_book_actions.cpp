/*
 * Saves scene text and changes projects, book fields, the active draft and the author's settings.
 * Only the scene save has a way to go on without the server: it stores the text in the cache and
 * queues an operation. Most other methods hold a failure in an exception_ptr, do the invalidations
 * that are due either way, then log and rethrow; where the invalidation stands decides whether it
 * also happens after an error. Creating a project runs on into AuthorActions::setActiveProject,
 * and changes to the author's profile end in reloadProfile so that the session picks them up.
 */
#include "studio/providers/project_actions.h"

#include "client/protocol/client.h"
#include "platform/async/clock.h"
#include "platform/json/json.h"
#include "platform/state/ref.h"
#include "studio/events/manuscript_events.h"
#include "studio/local/cache_store.h"
#include "studio/providers/action_support.h"
#include "studio/providers/author_profile_provider.h"
#include "platform/state/clock_provider.h"
#include "studio/providers/collaboration_session.h"
#include "studio/providers/connectivity_provider.h"
#include "studio/providers/live_reload_notifier.h"
#include "studio/providers/pending_scene_saves.h"
#include "studio/providers/project_loaders.h"
#include "studio/providers/scene_word_count_overrides.h"
#include "studio/providers/server_client_provider.h"
#include "studio/providers/write_queue_notifier.h"

#include <QFile>

namespace qv {

namespace {

using actions::clientOf;
using actions::fireEvent;
using actions::logFailure;
using actions::RefPtr;

void invalidateProjectLists(state::Ref& ref) {
  ref.invalidate(projectListProvider);
  ref.invalidate(projectFullListProvider);
}

// Fetches the profile again after a change the server made to it. The session's author only follows
// the loaded profile: invalidating it alone would hand out the old one again (a first project then
// never became current on screen until a restart).
void reloadProfile(state::Ref& ref) {
  ref.invalidate(authorProfileProvider);
  ref.invalidate(sessionAuthorProvider);
}

}  // namespace

// ---- scene text ----

QCoro::Task<std::optional<Timestamp>> ProjectActions::saveSceneContent(state::SharedRef r, Uuid sceneId, QString content,
                                                                       std::int64_t wordCount,
                                                                       std::int64_t wordCountDiff,
                                                                       std::int64_t characterCount) {
  const RefPtr ref = std::move(r);
  // Readers of the scene's text wait until this save is over.
  const PendingSceneSave pending(ref->read(pendingSceneSavesProvider), sceneId);
  // The mark and the new counts are set before the first co_await, so they are in place before
  // other code can run while the save is under way.
  ref->notifier(liveReloadProvider).markSelfSaved(sceneId);
  ref->notifier(sceneWordCountOverridesProvider).set(sceneId, wordCount, characterCount);
  // A save of the scene still waiting in the queue goes out first: this one queues behind it, so an
  // older text never reaches the server after a newer one.
  const bool behindQueued = queuedSceneText(ref->read(writeQueueProvider).pending, sceneId).has_value();
  // Example: text A was queued offline, the connection is back, and text B is saved. Sent
  // directly, B would arrive first and be overwritten when A is flushed, so B takes the queue
  // although the server can be reached.
  if (isOnlineNow(*ref) && !behindQueued) {
    const CacheStore cache = ref->read(cacheStoreProvider);
    auto call = actions::clientOf(*ref).projects.saveSceneContent(sceneId, content, wordCount, wordCountDiff, characterCount);
    // An error here goes straight to the caller: the text is then neither mirrored to the cache
    // nor queued by this method.
    const std::optional<Timestamp> savedAt = co_await std::move(call);
    // The server has the text: a copy that cannot be written is dropped, never served stale.
    auto put = cache.mirror(CK::sceneContent(sceneId), content);
    co_await std::move(put);
    // A difference of 0, such as one word swapped for another, does not change the words written,
    // so the history need not be loaded again.
    if (wordCountDiff != 0) ref->invalidate(authorWordGoalHistoryProvider);
    co_return savedAt;
  }
  auto queued = queueSceneContent(*ref, sceneId, content, wordCount, wordCountDiff, characterCount);
  const Timestamp at = co_await std::move(queued);
  // Connectivity is asked again because the awaits above took time. The flush runs in the
  // background, so the caller gets its time without waiting for the server; if the connection is
  // gone, the entry stays queued.
  if (behindQueued && isOnlineNow(*ref)) {
    startBackground(QStringLiteral("sending offline changes"), ref->notifier(writeQueueProvider).flush());
  }
  co_return at;
}

QCoro::Task<Timestamp> ProjectActions::queueSceneContent(state::SharedRef r, Uuid sceneId, QString content,
                                                         std::int64_t wordCount, std::int64_t wordCountDiff,
                                                         std::int64_t characterCount) {
  const RefPtr ref = std::move(r);
  const CacheStore cache = ref->read(cacheStoreProvider);
  // The cache is written before the queue. This is put and not mirror as in the online save: an
  // exception from it ends the method before anything is queued, and the caller learns of it.
  auto put = cache.put(CK::sceneContent(sceneId), content);
  co_await std::move(put);
  Json payload = Json::object();
  payload["sceneId"] = sceneId.toString().toStdString();
  payload["content"] = content.toStdString();
  payload["wordCount"] = wordCount;
  payload["wordCountDiff"] = wordCountDiff;
  payload["characterCount"] = characterCount;
  // Only a stamp already loaded: reading never waits for the server here.
  const auto& stamp = ref->read(sceneLastUpdatedProvider(sceneId));
  // Two conditions: the provider has finished loading, and what it loaded holds a stamp. Otherwise
  // the baseline key is left out. The stamp is a reference into provider state, so it is used up
  // before the next co_await.
  if (stamp.hasData() && *stamp.value) payload["baseline"] = (*stamp.value)->toStdString();
  Clock& clock = *ref->read(clockProvider);
  OperationEntry entry = OperationEntry::make(clock, OpType::saveSceneContent, std::move(payload));
  auto queued = ref->notifier(writeQueueProvider).enqueue(std::move(entry));
  co_await std::move(queued);
  // The clock is read anew after the entry has been queued, so the returned time can be slightly
  // later than one taken while the entry was made.
  co_return clock.now();
}

QCoro::Task<std::pair<std::int64_t, std::int64_t>> ProjectActions::getProjectWordCount(state::SharedRef ref,
                                                                                       Uuid projectId) {
  // Not a coroutine: it hands the client's task on, so an error reaches whoever awaits it, with no
  // log line from here.
  return actions::clientOf(*ref).projects.getProjectWordCount(projectId);
}

// ---- projects ----

namespace {
// Three steps that count as one: create, announce, make current. If the last one fails, the whole
// is reported as failed although the server already has the project.
QCoro::Task<Project> createProjectSteps(RefPtr ref, NewProjectRequest request) {
  auto create = actions::clientOf(*ref).projects.createProject(request);
  const Project project = co_await std::move(create);
  fireEvent<ProjectCreatedEvent>(*ref, project);
  auto activate = AuthorActions::setActiveProject(*ref, project);
  co_await std::move(activate);
  co_return project;
}
}  // namespace

QCoro::Task<Project> ProjectActions::createProject(state::SharedRef r, NewProjectRequest request) {
  const RefPtr ref = std::move(r);
  std::optional<Project> project;
  std::exception_ptr failure;
  try {
    auto steps = createProjectSteps(ref, request);
    project = co_await std::move(steps);
  } catch (...) {
    failure = std::current_exception();
  }
  // Done before the failure check because a failed run may still have created the project, when
  // just the step of making it current went wrong. The lists must then show it.
  invalidateProjectLists(*ref);
  if (failure) {
    logFailure(QStringLiteral("Error creating project: "), failure);
    std::rethrow_exception(failure);
  }
  co_return *project;
}

QCoro::Task<Project> ProjectActions::updateProject(state::SharedRef r, UpdateProjectRequest request) {
  const RefPtr ref = std::move(r);
  std::optional<Project> project;
  std::exception_ptr failure;
  try {
    auto call = actions::clientOf(*ref).projects.updateProject(request);
    project = co_await std::move(call);
    // Placed after the call but before the check of the reply: an empty reply still refreshes the
    // lists, since the server accepted the call, while a call that throws leaves them alone.
    invalidateProjectLists(*ref);
    // Caught by the handler just below, so an empty reply is logged and rethrown in the same way
    // as an error from the server.
    if (!project) throw Error(QStringLiteral("The server returned no project"));
    fireEvent<ProjectEditedEvent>(*ref, *project);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    logFailure(QStringLiteral("Error updating project: "), failure);
    std::rethrow_exception(failure);
  }
  co_return *project;
}

QCoro::Task<void> ProjectActions::deleteProject(state::SharedRef r, Project project) {
  const RefPtr ref = std::move(r);
  std::exception_ptr failure;
  try {
    auto call = actions::clientOf(*ref).projects.deleteProject(project.id);
    co_await std::move(call);
    fireEvent<ProjectDeletedEvent>(*ref, project);
  } catch (...) {
    failure = std::current_exception();
  }
  // Lists and initial load are refreshed after a failure too, so the screen goes back to what the
  // server holds whatever became of the call.
  invalidateProjectLists(*ref);
  ref->invalidate(initialLoadProvider);
  if (failure) {
    logFailure(QStringLiteral("Error deleting project: "), failure);
    std::rethrow_exception(failure);
  }
}

QCoro::Task<void> ProjectActions::togglePinProject(state::SharedRef r, Uuid projectId) {
  const RefPtr ref = std::move(r);
  std::exception_ptr failure;
  try {
    auto call = actions::clientOf(*ref).projects.togglePinProject(projectId);
    co_await std::move(call);
  } catch (...) {
    failure = std::current_exception();
  }
  // The call yields no new pin state that is used here, so the loaders have to fetch it, after an
  // error as well.
  invalidateProjectLists(*ref);
  ref->invalidate(pinnedProjectsProvider);
  if (failure) {
    logFailure(QStringLiteral("Error toggling project pin: "), failure);
    std::rethrow_exception(failure);
  }
}

// ---- books and drafts ----

QCoro::Task<void> ProjectActions::updateBook(state::SharedRef r, Book book, std::optional<Project> project) {
  const RefPtr ref = std::move(r);
  std::exception_ptr failure;
  try {
    auto call = actions::clientOf(*ref).projects.updateBook(book);
    const std::optional<Book> updated = co_await std::move(call);
    ref->invalidate(initialLoadProvider);
    invalidateProjectLists(*ref);
    // Without a project the book lists per project are not touched. This and the two invalidations
    // above come before the reply check, so they also happen when the server returns no book.
    if (project) ref->invalidate(projectBooksProvider(project->id));
    if (!updated) throw Error(QStringLiteral("The server returned no book"));
    fireEvent<BookEditedEvent>(*ref, *updated);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    logFailure(QStringLiteral("Error updating book: "), failure);
    std::rethrow_exception(failure);
  }
}

QCoro::Task<QString> ProjectActions::uploadBookCover(state::SharedRef r, PickedFile file, Book book) {
  const RefPtr ref = std::move(r);
  QString stored;
  std::exception_ptr failure;
  try {
    if (!file.path) throw Error(QStringLiteral("The picked file has no path"));
    // The file object belongs to the try block, so it is closed when the block is left, by an
    // exception too. Path and open errors are thrown as Error and take the same logging road as a
    // failed upload.
    QFile source(*file.path);
    if (!source.open(QIODevice::ReadOnly))
      throw Error(QStringLiteral("Cannot read %1: %2").arg(*file.path, source.errorString()));
    // The whole image is read into memory before the upload starts, so the call does not depend on
    // the file afterwards.
    const QByteArray bytes = source.readAll();
    auto call = actions::clientOf(*ref).fileUpload.uploadCover(bytes, file.name);
    stored = co_await std::move(call);
    // The event carries the book as the caller passed it. Where the cover was stored is known from
    // the returned text alone; the book is not changed here.
    fireEvent<CoverUploadedEvent>(*ref, book);
    ref->invalidate(projectFullListProvider);
    ref->invalidate(projectBooksProvider);
    ref->invalidate(initialLoadProvider);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    logFailure(QStringLiteral("Error uploading book cover: "), failure);
    std::rethrow_exception(failure);
  }
  co_return stored;
}

QCoro::Task<void> ProjectActions::assignBookFormat(state::SharedRef r, Uuid bookId, std::optional<Uuid> formatId) {
  const RefPtr ref = std::move(r);
  std::exception_ptr failure;
  try {
    auto call = actions::clientOf(*ref).bookFormat.assignFormatToBook(bookId, formatId);
    co_await std::move(call);
  } catch (...) {
    failure = std::current_exception();
  }
  // Runs on both outcomes. A failure is rethrown without a log line, and an empty format id is
  // passed to the server as it is.
  ref->invalidate(initialLoadProvider);
  if (failure) std::rethrow_exception(failure);
}

QCoro::Task<void> ProjectActions::setDraftActive(state::SharedRef r, Uuid draftId) {
  const RefPtr ref = std::move(r);
  std::exception_ptr failure;
  try {
    auto call = actions::clientOf(*ref).projects.setDraftActive(draftId);
    const std::optional<Draft> draft = co_await std::move(call);
    // An empty reply is no error: the event is left out, and the initial load is invalidated all
    // the same.
    if (draft) fireEvent<DraftActivatedEvent>(*ref, *draft);
  } catch (...) {
    failure = std::current_exception();
  }
  ref->invalidate(initialLoadProvider);
  if (failure) {
    logFailure(QStringLiteral("Error setting draft active: "), failure);
    std::rethrow_exception(failure);
  }
}

// ---- the author's account ----

QCoro::Task<void> AuthorActions::setActiveProject(state::SharedRef r, Project project) {
  const RefPtr ref = std::move(r);
  const auto profile = appContextAuthor(*ref);
  std::exception_ptr failure;
  // Without an author there is no call, no event and no error, but the profile and the initial
  // load are still refreshed below.
  if (profile) {
    try {
      auto call = actions::clientOf(*ref).projects.setAuthorCurrentProject(*profile, project.id);
      co_await std::move(call);
      fireEvent<CurrentProjectChangedEvent>(*ref, *profile, project);
    } catch (...) {
      failure = std::current_exception();
    }
  }
  // Also done after a failure, so the session follows whatever the server now has as the current
  // project.
  reloadProfile(*ref);
  ref->invalidate(initialLoadProvider);
  if (failure) {
    logFailure(QStringLiteral("Error setting current project: "), failure);
    std::rethrow_exception(failure);
  }
}

QCoro::Task<void> AuthorActions::setSetupStep(state::SharedRef r, std::int64_t step) {
  const RefPtr ref = std::move(r);
  const auto profile = appContextAuthor(*ref);
  if (!profile) co_return;
  auto call = actions::clientOf(*ref).author.setSetupStep(profile->id, step);
  // There is no try here: a failed call goes to the caller unlogged and skips the reload.
  co_await std::move(call);
  reloadProfile(*ref);
}

QCoro::Task<void> AuthorActions::updateDailyWordGoal(state::SharedRef r, std::int64_t goal) {
  const RefPtr ref = std::move(r);
  const auto& loaded = ref->read(sessionAuthorProvider);
  if (!loaded.hasData() || !loaded.value) co_return;
  // The id is copied out before the first co_await, because loaded refers to provider state that
  // may change while this coroutine is suspended.
  const Uuid profileId = loaded.value->id;
  std::exception_ptr failure;
  try {
    auto call = actions::clientOf(*ref).author.updateDailyWordGoal(profileId, goal);
    co_await std::move(call);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    logFailure(QStringLiteral("Error updating daily word goal: "), failure);
    std::rethrow_exception(failure);
  }
  // Reached after success alone. A goal the server refused leaves the loaded one in place.
  ref->invalidate(authorDailyWordGoalProvider);
}

// The client is a plain pointer that this coroutine does not own: it must not be null and must
// outlive the call. The entry is taken by value, so it stays in the frame while the call runs.
QCoro::Task<void> AuthorActions::logActivity(Client* client, ActivityLog entry) {
  auto call = client->activityLog.logActivity(entry);
  co_await std::move(call);
}

}  // namespace qv
