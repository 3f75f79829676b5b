/*
 * Defines the providers that load an author's writing, from the project list down to a scene's
 * text, and the coroutines behind them. A provider first settles what to load for, the watched
 * profile or its family key, and without one gives an empty value at once. The coroutines with a
 * cache behind them are handed the client, the cache store and ids as arguments, not the ref, so
 * they do not need it after they suspend. Other loads hand back the client's own task, so a server
 * error there is the provider's error. The pinned list and the scene list are derived from the
 * loads above them.
 */
#include "studio/providers/project_loaders.h"

#include "client/protocol/client.h"
#include "platform/json/json.h"
#include "platform/state/shared_ref.h"
#include "studio/local/cache_store.h"
#include "studio/local/operation_queue.h"
#include "platform/state/clock_provider.h"
#include "studio/providers/collaboration_session.h"
#include "studio/providers/fetch_with_cache.h"
#include "studio/providers/offline_enqueue.h"
#include "studio/providers/pending_scene_saves.h"
#include "studio/providers/server_client_provider.h"
#include "studio/providers/unsaved_scene_text.h"

namespace qv {

namespace {

// The profile the loaders follow: the one in use, or the last one while it reloads. Nothing while it
// first loads or after it failed. A reload loads them once, when it brings a changed profile.
std::optional<AuthorProfile> watchedProfile(state::Ref& ref) { return watchSettledSessionAuthor(ref).profile; }

// The client is read, not watched, so the loaders below depend on the profile or on their key and
// not on it. The provider must hold a client, since the pointer is dereferenced here.
Client& loaderClient(state::Ref& ref) { return *ref.read(serverClientProvider); }

// A save of the scene still in flight is waited for, so the text read is never older than it. A load
// whose provider went away meanwhile (its studio closed, or the scene's text asked for again) reads
// nothing: its result would be dropped, and the client and clock it was given may be gone.
QCoro::Task<std::optional<QString>> loadSceneText(std::shared_ptr<PendingSceneSaves> saves, Clock* clock,
                                                  CacheStore cache, Uuid id,
                                                  std::function<QCoro::Task<std::optional<QString>>()> call,
                                                  std::shared_ptr<const bool> disposed,
                                                  std::function<QCoro::Task<void>(OperationEntry)> enqueue) {
  auto wait = PendingSceneSaves::waitFor(saves, id);
  co_await std::move(wait);
  // The flag can change during any suspension, so it is tested again after each await up to the
  // fetch, before the clock, the cache or the client is used once more.
  if (*disposed) co_return std::nullopt;
  try {
    // This must come before the queue is read below: text kept from an earlier run is put into the
    // queue here, and the lookup then finds it like any other waiting save.
    auto queued = queueUnsavedSceneText(cache, clock, id, std::move(enqueue));
    co_await std::move(queued);
  } catch (...) {
    // The kept text could not be queued: it stays kept, and the server's or the cache's text is shown.
  }
  if (*disposed) co_return std::nullopt;
  // A save still waiting in the offline queue is newer than what the server holds: it is shown, so
  // the editor never opens on older text and never saves that older text over it.
  std::optional<QString> queued;
  // A queue that cannot be read counts as one with no waiting save, and the load goes on to the
  // server or the cache.
  try {
    auto load = OperationQueue(cache).load();
    queued = queuedSceneText(co_await std::move(load), id);
  } catch (...) {
    queued.reset();
  }
  if (*disposed) co_return std::nullopt;
  // The test is for presence, not for content: a queued save with empty text is still returned, so
  // a scene the author emptied does not get its older text back. The server is not asked in this
  // case.
  if (queued) co_return queued;
  // Nothing catches a failure from here on, unlike the two steps above, so what the fetch throws
  // becomes the error of the load.
  auto fetch = fetchStringWithCache(*clock, cache, CK::sceneContent(id), std::move(call));
  co_return co_await std::move(fetch);
}

// Asks the server first and mirrors the answer under a key made from the profile id. An exception
// inside the try leads to the stored copy instead.
QCoro::Task<std::optional<Project>> loadCurrentProject(Client* client, CacheStore cache, Uuid profileId) {
  const QString key = CK::currentProject(profileId);
  // C++ does not allow co_await inside a catch handler, so the handler only sets this flag and the
  // cache is read after it.
  bool failed = false;
  std::optional<Project> project;
  try {
    project = co_await client->projects.getAuthorCurrentProject(profileId);
    if (!project) {
      // The server's answer that there is no current project also clears the stored copy.
      // Otherwise a later failed load would bring back a project that is no longer current.
      co_await cache.remove(key);
      co_return std::nullopt;
    }
    const QString text = QString::fromUtf8(dumpJson(toJson(*project)));
    co_await cache.mirror(key, text);
  } catch (...) {
    failed = true;
  }
  if (!failed) co_return project;
  const auto stored = co_await cache.get(key);
  if (!stored) co_return std::nullopt;
  // This runs outside the try, so an error in parsing the stored text fails the load and is not
  // turned into null.
  co_return fromJson<Project>(parseJson(stored->toUtf8()));
}

// The profile is taken by value, so it lives in the coroutine's frame while the server call is
// suspended. The flag and the cache fallback work as in loadCurrentProject.
QCoro::Task<std::vector<Project>> loadProjectList(Client* client, CacheStore cache, AuthorProfile profile) {
  const QString key = CK::projectList(profile.id);
  bool failed = false;
  std::vector<Project> projects;
  try {
    projects = co_await client->projects.getProjectsForAuthor(profile);
    // An author without projects is stored as an empty array, so a later failed load gives the
    // same empty list.
    Json list = Json::array();
    for (const Project& p : projects) list.push_back(toJson(p));
    const QString text = QString::fromUtf8(dumpJson(list));
    co_await cache.mirror(key, text);
  } catch (...) {
    failed = true;
  }
  if (!failed) co_return projects;
  const auto stored = co_await cache.get(key);
  std::vector<Project> cached;
  if (!stored) co_return cached;
  const Json list = parseJson(stored->toUtf8());
  // Without this test a stored object would be looped over by its member values, each taken for a
  // project.
  if (!list.is_array()) throw FormatError(QStringLiteral("Cached entry %1 is not a list").arg(key));
  for (const Json& element : list) cached.push_back(fromJson<Project>(element));
  co_return cached;
}

// Wraps a value that is already known in a finished task. The provider functions are plain
// functions, not coroutines, and need this to return early with the same type as a real load.
template <class T>
QCoro::Task<T> readyValue(T value) {
  co_return value;
}

// Holds the ref by shared pointer, because it has to outlive the wait for the project list. Pinned
// projects keep the order of that list, and a list that came from the cache is filtered in the
// same way.
QCoro::Task<std::vector<Project>> pinnedOf(std::shared_ptr<state::Ref> ref) {
  const std::vector<Project> all = co_await ref->future(projectListProvider);
  std::vector<Project> pinned;
  for (const Project& p : all) {
    if (p.isPinned) pinned.push_back(p);
  }
  co_return pinned;
}

}  // namespace

// A missing list at any level counts as empty. Scenes of every draft are gathered, not those of
// one draft: a book whose first draft has scenes 1 and 2 and whose second has scene 3 gives 1, 2,
// 3.
std::vector<Scene> scenesOfProject(const Project& project) {
  std::vector<Scene> scenes;
  for (const Book& book : project.books.value_or(std::vector<Book>{})) {
    for (const Draft& draft : book.drafts.value_or(std::vector<Draft>{})) {
      for (const Chapter& chapter : draft.chapters.value_or(std::vector<Chapter>{})) {
        for (const Scene& scene : chapter.scenes.value_or(std::vector<Scene>{})) scenes.push_back(scene);
      }
    }
  }
  return scenes;
}

const state::FutureProvider<std::optional<Project>> initialLoadProvider(
    [](state::SharedRef ref) -> QCoro::Task<std::optional<Project>> {
      const auto profile = watchedProfile(*ref);
      // The cache key needs a profile id, so without a profile the result is null even when a copy
      // is stored.
      if (!profile) return readyValue<std::optional<Project>>(std::nullopt);
      return loadCurrentProject(&loaderClient(*ref), ref->read(cacheStoreProvider), profile->id);
    },
    {.name = QStringLiteral("initialLoadProvider"), .accountData = true});

const state::FutureProvider<std::vector<Project>> projectListProvider(
    [](state::SharedRef ref) -> QCoro::Task<std::vector<Project>> {
      const auto profile = watchedProfile(*ref);
      if (!profile) return readyValue(std::vector<Project>{});
      return loadProjectList(&loaderClient(*ref), ref->read(cacheStoreProvider), *profile);
    },
    {.name = QStringLiteral("projectListProvider"), .accountData = true});

const state::FutureProvider<std::vector<Project>> projectFullListProvider(
    [](state::SharedRef ref) -> QCoro::Task<std::vector<Project>> {
      const auto profile = watchedProfile(*ref);
      if (!profile) return readyValue(std::vector<Project>{});
      // No cache stands behind the full list, so it fails where projectListProvider could still
      // show its stored copy.
      return loaderClient(*ref).projects.getFullProjectsForAuthor(profile->id);
    },
    {.name = QStringLiteral("projectFullListProvider"), .accountData = true});

const state::FutureProvider<std::vector<Project>> pinnedProjectsProvider(
    [](state::SharedRef ref) -> QCoro::Task<std::vector<Project>> {
      // The watch is there for the dependency alone, and its value is not used: it makes this
      // provider run again when the list changes, while pinnedOf waits for the list itself.
      ref->watch(projectListProvider);
      return pinnedOf(ref->shared_from_this());
    },
    {.name = QStringLiteral("pinnedProjectsProvider"), .accountData = true});

// Nothing is watched here, so books already loaded for an id stay until the provider is
// invalidated. The same holds for the drafts and chapters below.
const state::Family<state::FutureProvider<std::vector<Book>>, OptionalId> projectBooksProvider(
    [](state::SharedRef ref, OptionalId projectId) -> QCoro::Task<std::vector<Book>> {
      if (!projectId) return readyValue(std::vector<Book>{});
      return loaderClient(*ref).projects.getBooksForProject(*projectId);
    },
    {.name = QStringLiteral("projectBooksProvider"), .accountData = true});

const state::Family<state::FutureProvider<std::vector<Draft>>, OptionalId> bookDraftsProvider(
    [](state::SharedRef ref, OptionalId bookId) -> QCoro::Task<std::vector<Draft>> {
      if (!bookId) return readyValue(std::vector<Draft>{});
      return loaderClient(*ref).projects.getDraftsForBook(*bookId);
    },
    {.name = QStringLiteral("bookDraftsProvider"), .accountData = true});

const state::Family<state::FutureProvider<std::vector<Chapter>>, OptionalId> draftChaptersAndScenesProvider(
    [](state::SharedRef ref, OptionalId draftId) -> QCoro::Task<std::vector<Chapter>> {
      if (!draftId) return readyValue(std::vector<Chapter>{});
      return loaderClient(*ref).projects.getChaptersAndScenesForDraft(*draftId);
    },
    {.name = QStringLiteral("draftChaptersAndScenesProvider"), .accountData = true});

const state::Family<state::FutureProvider<std::vector<Scene>>, OptionalId> allScenesProvider(
    [](state::SharedRef ref, OptionalId projectId) -> QCoro::Task<std::vector<Scene>> {
      const auto& current = ref->watch(initialLoadProvider);
      // The order of the tests guards the dereferences: first that the load has data, then that
      // the data holds a project, then that its id is the key. One star reaches the optional
      // project, two reach the project.
      if (!projectId || !current.hasData() || !*current.value || (**current.value).id != *projectId)
        return readyValue(std::vector<Scene>{});
      return readyValue(scenesOfProject(**current.value));
    },
    {.name = QStringLiteral("allScenesProvider"), .accountData = true});

const state::Family<state::FutureProvider<std::optional<QString>>, OptionalId> sceneContentProvider(
    [](state::SharedRef ref, OptionalId sceneId) -> QCoro::Task<std::optional<QString>> {
      if (!sceneId) return readyValue<std::optional<QString>>(std::nullopt);
      Client* client = &loaderClient(*ref);
      const Uuid id = *sceneId;
      // Only prepared here: loadSceneText runs it through the fetch, and not at all when a queued
      // save is found. It captures the client pointer and the id by value, not the ref.
      std::function<QCoro::Task<std::optional<QString>>()> call = [client, id] {
        return client->projects.getSceneContent(id);
      };
      // The dispose callback and the coroutine share ownership of the flag, so the coroutine can
      // still read it after the provider is gone.
      auto disposed = std::make_shared<bool>(false);
      ref->onDispose([disposed] { *disposed = true; });
      // Text kept from a run that ended before saving it goes to the offline queue, in the name of the
      // author signed in, like any other save that did not reach the server.
      std::shared_ptr<state::Ref> root = ref->root();
      // Captures the root ref, which the shared pointer keeps alive, instead of this provider's
      // own ref, which may be disposed before the entry is queued. The enqueue function is looked
      // up at the time of the call.
      std::function<QCoro::Task<void>(OperationEntry)> enqueue = [root](OperationEntry entry) {
        return root->read(offlineEnqueueProvider)(*root, std::move(entry));
      };
      return loadSceneText(ref->read(pendingSceneSavesProvider), ref->read(clockProvider), ref->read(cacheStoreProvider),
                           id, std::move(call), disposed, std::move(enqueue));
    },
    {.name = QStringLiteral("sceneContentProvider"), .accountData = true});

const state::Family<state::FutureProvider<std::optional<QString>>, OptionalId> sceneLastUpdatedProvider(
    [](state::SharedRef ref, OptionalId sceneId) -> QCoro::Task<std::optional<QString>> {
      if (!sceneId) return readyValue<std::optional<QString>>(std::nullopt);
      // The stamp is the server's alone. Neither the offline queue nor the cache is consulted, so
      // it does not describe text that sceneContentProvider took from there.
      return loaderClient(*ref).projects.getSceneLastUpdated(*sceneId);
    },
    {.name = QStringLiteral("sceneLastUpdatedProvider"), .accountData = true});

const state::Family<state::FutureProvider<std::vector<WorldNode>>, OptionalId> linkedWorldNodesProvider(
    [](state::SharedRef ref, OptionalId sceneId) -> QCoro::Task<std::vector<WorldNode>> {
      if (!sceneId) return readyValue(std::vector<WorldNode>{});
      return loaderClient(*ref).worldNodeMention.getMentionedWorldNodes(*sceneId);
    },
    {.name = QStringLiteral("linkedWorldNodesProvider"), .accountData = true});

const state::FutureProvider<std::pair<std::int64_t, std::int64_t>> projectWordCountProvider(
    [](state::SharedRef ref) -> QCoro::Task<std::pair<std::int64_t, std::int64_t>> {
      const auto profile = watchedProfile(*ref);
      if (!profile) return readyValue(std::pair<std::int64_t, std::int64_t>{0, 0});
      // TODO: the server call takes a project id; a profile without a current project asks with none
      // once the endpoint accepts a missing id. Until then such a profile counts nothing.
      if (!profile->currentProjectId) return readyValue(std::pair<std::int64_t, std::int64_t>{0, 0});
      // The id comes from the watched profile, not from initialLoadProvider, so a profile that
      // arrives with another current project counts again without waiting for that project to
      // load.
      return loaderClient(*ref).projects.getProjectWordCount(*profile->currentProjectId);
    },
    {.name = QStringLiteral("projectWordCountProvider"), .accountData = true});

const state::FutureProvider<std::optional<AuthorWordGoal>> authorDailyWordGoalProvider(
    [](state::SharedRef ref) -> QCoro::Task<std::optional<AuthorWordGoal>> {
      const auto profile = watchedProfile(*ref);
      // A profile that failed to load also ends here as null, because watchedProfile drops the
      // failure. The history below reports it instead.
      if (!profile) return readyValue<std::optional<AuthorWordGoal>>(std::nullopt);
      return loaderClient(*ref).projects.getTodaysWordGoal(profile->id);
    },
    {.name = QStringLiteral("authorDailyWordGoalProvider"), .accountData = true});

const state::FutureProvider<std::vector<AuthorWordGoal>> authorWordGoalHistoryProvider(
    [](state::SharedRef ref) -> QCoro::Task<std::vector<AuthorWordGoal>> {
      // Takes the whole settled state instead of watchedProfile, because the failed flag is needed
      // to tell a failed profile from one still loading.
      const SettledAuthor author = watchSettledSessionAuthor(*ref);
      // Rethrowing gives this provider the profile's own error, where an empty list would look
      // like an author without any goals. The stored error must be set whenever the flag is, since
      // rethrowing a null exception pointer is undefined.
      if (author.failed) std::rethrow_exception(ref->read(sessionAuthorProvider).error);
      // Watching the profile loads the history again once it arrives.
      if (!author.profile) return readyValue(std::vector<AuthorWordGoal>{});
      return loaderClient(*ref).projects.getWordGoalHistory(author.profile->id);
    },
    {.name = QStringLiteral("authorWordGoalHistoryProvider"), .accountData = true});

}  // namespace qv
