/*
 * Sends screenplay edits to the server and brings the local cache and the state providers in line
 * with the answer. The coroutine methods of ScreenplayActions each forward to a function of the
 * same name in screenplay_actions, which calls the client first and invalidates afterwards, so a
 * failed call leaves the providers alone. Block saves can also run offline: saveBlocksOver chooses
 * between saveOnline and saveOffline, which writes the cache and queues an operation. The entity
 * dialogs reach the same actions through StoreWrites, installed by screenplayWritesOverride.
 */
#include "studio/screenplay/screenplay_actions.h"

#include "client/protocol/client.h"
#include "client/protocol/remote_call_exception.h"
#include "client/protocol/screenplay_revision_token.h"
#include "platform/async/clock.h"
#include "platform/async/user_action.h"
#include "platform/json/json.h"
#include "platform/state/ref.h"
#include "studio/components/dialogs/entity/entity_seams.h"
#include "studio/components/editor_session/editor_session_deps.h"
#include "studio/local/cache_store.h"
#include "studio/local/operation_entry.h"
#include "studio/providers/creative_progress_provider.h"
#include "studio/providers/action_support.h"
#include "platform/state/clock_provider.h"
#include "studio/providers/connectivity_provider.h"
#include "studio/providers/live_reload_notifier.h"
#include "studio/providers/project_loaders.h"
#include "studio/providers/write_queue_notifier.h"
#include "studio/screenplay/screenplay_store.h"

namespace qv {

namespace screenplay_actions {
namespace {

using actions::RefPtr;

// Time is read from the clock provider, so replacing that provider also changes the times sent
// with the writes below.
Timestamp now(state::Ref& ref) { return ref.read(clockProvider)->now(); }
Client& client(state::Ref& ref) { return actions::clientOf(ref); }

// The provider is keyed by an optional id, so the id is wrapped to address the same entry that
// readers watch.
void invalidateDocument(state::Ref& ref, const Uuid& id) {
  ref.invalidate(screenplayDocumentProvider(std::optional<Uuid>(id)));
}
// Called after changes to seasons and to episodes alike. The initial load is dropped along with
// the project's seasons, so both are read again.
void invalidateSeasons(state::Ref& ref, const Uuid& projectId) {
  ref.invalidate(screenplaySeasonsProvider(std::optional<Uuid>(projectId)));
  ref.invalidate(initialLoadProvider);
}

// The saved script's word and page counts, as the progress card shows them.
void refreshProgress(state::Ref& ref, const Uuid& documentId) {
  ref.invalidate(creativeProgressProvider(CreativeProgressTarget{CreativeDocumentType::screenplay, documentId}));
}

// The season board that lists the saved document's episode; every loaded board when only the
// episode's id is known.
void reloadSeasonBoard(state::Ref& ref, const ScreenplayDocument& saved) {
  // A document with neither an episode nor an episode id belongs to no season board, and nothing
  // is reloaded.
  if (saved.episode) {
    ref.invalidate(seasonBoardProvider(std::optional<Uuid>(saved.episode->seasonId)));
  } else if (saved.episodeId) {
    ref.invalidate(seasonBoardProvider);
  }
}

// Keeps the order of the blocks. Starting from an array means that an empty script becomes an
// empty list.
Json blocksJson(const std::vector<ScreenplayBlock>& blocks) {
  Json list = Json::array();
  for (const ScreenplayBlock& block : blocks) list.push_back(toJson(block));
  return list;
}

// The token of the cached blocks (none without them): what a save is made over when its caller
// keeps no base of its own.
QCoro::Task<std::optional<QString>> cachedToken(CacheStore cache, Uuid documentId) {
  const std::optional<ScreenplayDocument> cached = co_await cachedScreenplayDocument(std::move(cache), documentId);
  // An empty list of blocks still has a token; only a missing document or a document without
  // blocks gives none.
  if (cached && cached->blocks) co_return screenplayRevisionToken(*cached->blocks);
  co_return std::nullopt;
}

// Saves to the server and mirrors the reply. The parameters are taken by value because the
// coroutine outlives the caller's expression, and the ref pointer keeps the state alive across the
// waits. On failure the exception is logged and thrown again, after a reload if the server had
// answered.
QCoro::Task<ScreenplayDocument> saveOnline(RefPtr ref, std::vector<ScreenplayBlock> blocks, Uuid documentId,
                                           Timestamp at, std::optional<QString> token) {
  const CacheStore cache = ref->read(cacheStoreProvider);
  // The failure is carried out of the handler in these variables because C++ does not allow
  // co_await inside a catch block, and the reload below has to wait.
  std::exception_ptr failure;
  bool refused = false;
  ScreenplayDocument saved;
  try {
    saved = co_await client(*ref).screenplay.saveBlocks(documentId, blocks, at, token);
    // The server's version of the document goes into the cache, not the blocks that were sent, so
    // later reads start from what was stored.
    co_await cache.mirror(CK::screenplayDocument(documentId), screenplayDocumentText(saved));
    reloadSeasonBoard(*ref, saved);
    refreshProgress(*ref, documentId);
  } catch (...) {
    failure = std::current_exception();
    // Separates an answer from the server from a failure without one, such as a lost connection.
    // Only an answer makes a reload worthwhile.
    refused = isAnsweredByServer(failure);
  }
  if (!failure) co_return saved;
  actions::logFailure(QStringLiteral("Error saving screenplay blocks: "), failure);
  if (refused) {
    // The server holds a script this studio has not seen: load it, so that the author can be shown
    // it and a save made over it is not refused again.
    reloadScreenplayDocument(*ref, documentId);
    try {
      // Waiting here means that the reload has finished, well or badly, before the caller hears
      // about the refusal.
      co_await ref->future(screenplayDocumentProvider(std::optional<Uuid>(documentId)));
    } catch (...) {
      // The save's own failure is what the caller hears about.
    }
  }
  std::rethrow_exception(failure);
}

// Keeps the edit on this machine in two places: the cache, so that the script reads back as
// edited, and the write queue, which carries the operation for the server. The cache is written
// first, and a failure there throws before anything is queued.
QCoro::Task<ScreenplayDocument> saveOffline(RefPtr ref, std::vector<ScreenplayBlock> blocks, Uuid documentId,
                                            Timestamp at, std::optional<QString> token) {
  const CacheStore cache = ref->read(cacheStoreProvider);
  const std::optional<ScreenplayDocument> cached = co_await cachedScreenplayDocument(cache, documentId);
  ScreenplayDocument patched;
  // Starting from the cached document keeps its other fields, such as the title page, and replaces
  // only the blocks. Without one, a minimal document is made from what is known here.
  if (cached) {
    patched = *cached;
  } else {
    patched.id = documentId;
    patched.projectId = Uuid();  // nil: the project is not known offline
    patched.createdAt = at;
  }
  // Copied rather than moved, because the payload below needs the blocks again.
  patched.blocks = blocks;
  co_await cache.put(CK::screenplayDocument(documentId), screenplayDocumentText(patched));

  Json payload = Json::object();
  payload["documentId"] = documentId.toString().toStdString();
  // The blocks travel as JSON text inside a string field, not as a nested array, so whoever reads
  // the payload has to parse this field a second time.
  payload["blocksJson"] = dumpJson(blocksJson(blocks)).toStdString();
  payload["now"] = at.toIso().toStdString();
  // Without a token the key is left out altogether instead of being written as null.
  if (token) payload["expectedRevisionToken"] = token->toStdString();
  OperationEntry entry = OperationEntry::make(*ref->read(clockProvider), OpType::saveScreenplayBlocks, std::move(payload));
  // The entry gets the time of the save request, the same as the payload's "now". The waits above
  // may have taken a while: a save begun at 10:00:00.000 keeps that time even if the cache took 20
  // ms.
  entry.createdAt = at.millis();
  co_await ref->notifier(writeQueueProvider).enqueue(std::move(entry));
  co_return patched;
}

// The new document's id is known only from the reply, so the invalidations have to follow the
// call.
QCoro::Task<ScreenplayDocument> createDocument(RefPtr ref, Uuid projectId, QString title) {
  const ScreenplayDocument created = co_await client(*ref).screenplay.createDocument(projectId, title, now(*ref));
  invalidateDocument(*ref, created.id);
  invalidateSeasons(*ref, projectId);
  co_return created;
}

QCoro::Task<ScreenplayDocument> importFdx(RefPtr ref, Uuid projectId, std::map<QString, QString> resolutions,
                                          QString xml) {
  // The client takes a list of pairs. A map is walked in key order, so equal choices give an equal
  // list.
  std::vector<std::pair<QString, QString>> chosen(resolutions.begin(), resolutions.end());
  const ScreenplayDocument created =
      co_await client(*ref).screenplay.importFdx(projectId, xml, chosen, now(*ref));
  invalidateDocument(*ref, created.id);
  co_return created;
}

// The sort order is the caller's choice and is sent unchanged; nothing here checks it against the
// existing seasons.
QCoro::Task<ScreenplaySeason> createSeason(RefPtr ref, Uuid projectId, QString name, std::int64_t sortOrder) {
  const ScreenplaySeason season = co_await client(*ref).screenplay.createSeason(projectId, name, sortOrder, now(*ref));
  invalidateSeasons(*ref, projectId);
  co_return season;
}

// The season id alone tells the server what to change. The project id is not sent; it only selects
// the providers to invalidate. The same holds for deleting and moving a season and for the episode
// edits below.
QCoro::Task<ScreenplaySeason> updateSeason(RefPtr ref, Uuid projectId, Uuid seasonId, QString name) {
  const ScreenplaySeason season = co_await client(*ref).screenplay.updateSeason(seasonId, name, now(*ref));
  invalidateSeasons(*ref, projectId);
  co_return season;
}

// The server returns nothing to pass on, so finishing without an exception is the sign of success.
QCoro::Task<void> deleteSeason(RefPtr ref, Uuid projectId, Uuid seasonId) {
  co_await client(*ref).screenplay.deleteSeason(seasonId);
  invalidateSeasons(*ref, projectId);
}

// Only the moved season comes back in the reply. The positions of its neighbours are picked up by
// reading the seasons again.
QCoro::Task<ScreenplaySeason> moveSeason(RefPtr ref, Uuid projectId, Uuid seasonId, std::int64_t toSortOrder) {
  const ScreenplaySeason season = co_await client(*ref).screenplay.moveSeason(seasonId, toSortOrder, now(*ref));
  invalidateSeasons(*ref, projectId);
  co_return season;
}

// Makes an episode's document, so two views are out of date afterwards: the document itself and
// the project's season list. The server is given the season id, and the project id serves the
// invalidation.
QCoro::Task<ScreenplayDocument> createEpisodeDocument(RefPtr ref, Uuid projectId, Uuid seasonId, QString code,
                                                      QString title, std::int64_t sortOrder) {
  const ScreenplayDocument created =
      co_await client(*ref).screenplay.createEpisodeDocument(seasonId, code, title, sortOrder, now(*ref));
  invalidateDocument(*ref, created.id);
  invalidateSeasons(*ref, projectId);
  co_return created;
}

// Sends all the text fields together. There is no way to mark one as unchanged, so a caller that
// edits only the title must pass the present values of the others. They are all QStrings, and a
// swapped pair would compile.
QCoro::Task<ScreenplayEpisode> updateEpisode(RefPtr ref, Uuid projectId, Uuid episodeId, QString code, QString title,
                                             QString status, QString logline, QString storyNotes,
                                             QString productionNotes) {
  const ScreenplayEpisode episode = co_await client(*ref).screenplay.updateEpisode(
      episodeId, code, title, status, logline, storyNotes, productionNotes, now(*ref));
  invalidateSeasons(*ref, projectId);
  co_return episode;
}

QCoro::Task<void> deleteEpisode(RefPtr ref, Uuid projectId, Uuid episodeId) {
  co_await client(*ref).screenplay.deleteEpisode(episodeId);
  invalidateSeasons(*ref, projectId);
}

// As with seasons, the reply holds just the moved episode, and the invalidation brings in the new
// order of the rest.
QCoro::Task<ScreenplayEpisode> moveEpisode(RefPtr ref, Uuid projectId, Uuid episodeId, std::int64_t toSortOrder) {
  const ScreenplayEpisode episode = co_await client(*ref).screenplay.moveEpisode(episodeId, toSortOrder, now(*ref));
  invalidateSeasons(*ref, projectId);
  co_return episode;
}

// Stores the title page and writes the returned document to the cache. An absent titlePageJson is
// passed to the client as it is.
QCoro::Task<ScreenplayDocument> saveTitlePage(RefPtr ref, Uuid documentId, std::optional<QString> titlePageJson) {
  ScreenplayDocument saved = co_await client(*ref).screenplay.updateTitlePage(documentId, titlePageJson, now(*ref));
  const CacheStore cache = ref->read(cacheStoreProvider);
  if (!saved.blocks) {
    // A reply without the script must not leave the cache without it: the next load would show an
    // empty script and the next save would store it.
    const std::optional<ScreenplayDocument> cached = co_await cachedScreenplayDocument(cache, documentId);
    // When the cache has no script either, the document is mirrored without one, since there is
    // nothing to restore.
    if (cached && cached->blocks) saved.blocks = cached->blocks;
  }
  // The cache is written before the invalidation, so a reload that reads it finds the new title
  // page.
  co_await cache.mirror(CK::screenplayDocument(documentId), screenplayDocumentText(saved));
  invalidateDocument(*ref, documentId);
  co_return saved;
}

QCoro::Task<ScreenplayBibleEntry> upsertBibleEntry(RefPtr ref, Uuid projectId, QString kind, QString name,
                                                   QString body) {
  const ScreenplayBibleEntry entry =
      co_await client(*ref).screenplay.upsertBibleEntry(projectId, kind, name, body, now(*ref));
  // Only this project's entries are dropped; documents and seasons do not change with them.
  ref->invalidate(screenplayBibleEntriesProvider(std::optional<Uuid>(projectId)));
  co_return entry;
}

// Saves over the base that the token describes. The route is chosen once: a connection lost during
// saveOnline reaches the caller as a failure and does not turn into a queued save.
QCoro::Task<ScreenplayDocument> saveBlocksOver(RefPtr ref, std::vector<ScreenplayBlock> blocks, Uuid documentId,
                                               std::optional<QString> token) {
  // Taken before the waits, so that both routes record the moment the save was asked for.
  const Timestamp at = now(*ref);
  // Before the first wait: the server's notice of this very save must find the mark.
  ref->notifier(liveReloadProvider).markSelfSaved(documentId);
  if (isOnlineNow(*ref)) co_return co_await saveOnline(ref, std::move(blocks), documentId, at, std::move(token));
  co_return co_await saveOffline(ref, std::move(blocks), documentId, at, std::move(token));
}

QCoro::Task<ScreenplayDocument> saveBlocks(RefPtr ref, std::vector<ScreenplayBlock> blocks, Uuid documentId) {
  // saveBlocksOver sets this mark as well, but only after the wait for the token below, and by
  // then a notice could already have arrived.
  ref->notifier(liveReloadProvider).markSelfSaved(documentId);
  // The token must be read before the save, because both routes replace the cached blocks and a
  // later token would describe the new script instead of its base.
  std::optional<QString> token = co_await cachedToken(ref->read(cacheStoreProvider), documentId);
  co_return co_await saveBlocksOver(ref, std::move(blocks), documentId, std::move(token));
}

// Creates the document first, because each block carries its id, and then saves the converted
// blocks as one script.
QCoro::Task<ScreenplayDocument> importFountain(RefPtr ref, Uuid projectId, ScriptDocument script, QString title) {
  const ScreenplayDocument created = co_await createDocument(ref, projectId, title);
  // A script without blocks needs no second call; the newly created document is already the
  // result.
  if (script.blocks().empty()) co_return created;
  const Timestamp at = now(*ref);
  std::vector<ScreenplayBlock> blocks;
  blocks.reserve(script.blocks().size());
  // Numbers the blocks from 0 in script order, so three blocks get 0, 1 and 2.
  std::int64_t order = 0;
  for (const ScriptBlock& source : script.blocks()) {
    ScreenplayBlock block{};
    // The id is made here and not by the server, so the blocks are complete even when the save is
    // queued offline.
    block.id = Uuid::mint();
    block.documentId = created.id;
    block.sortOrder = order++;
    block.elementType = scriptElementTypeName(source.type());
    block.text = source.text();
    // What the file carried beside the text (notes, scene numbers, synopses, …) is stored with it.
    if (!source.metadata().empty()) block.metadataJson = QString::fromUtf8(dumpJson(source.metadata()));
    block.createdAt = at;
    blocks.push_back(std::move(block));
  }
  // Going through saveBlocks gives the import the same mark, token and choice of route as an
  // ordinary save.
  co_return co_await saveBlocks(ref, std::move(blocks), created.id);
}

// The entity dialogs' writes.
class StoreWrites final : public ScreenplayWrites {
 public:
  // The methods of this class only reorder arguments and forward to the public actions, so dialogs
  // and other callers share one path.
  QCoro::Task<ScreenplayDocument> createDocument(state::SharedRef ref, Uuid projectId, QString title) override {
    return ScreenplayActions::createDocument(ref, projectId, std::move(title));
  }
  // The interface puts the name before the project id, while the action takes the project id
  // first.
  QCoro::Task<ScreenplaySeason> createSeason(state::SharedRef ref, QString name, Uuid projectId,
                                             std::int64_t sortOrder) override {
    return ScreenplayActions::createSeason(ref, projectId, std::move(name), sortOrder);
  }
  QCoro::Task<ScreenplaySeason> updateSeason(state::SharedRef ref, QString name, Uuid projectId, Uuid seasonId) override {
    return ScreenplayActions::updateSeason(ref, projectId, seasonId, std::move(name));
  }
  QCoro::Task<ScreenplayDocument> createEpisodeDocument(state::SharedRef ref, QString code, Uuid projectId, Uuid seasonId,
                                                        std::int64_t sortOrder, QString title) override {
    return ScreenplayActions::createEpisodeDocument(ref, projectId, seasonId, std::move(code), std::move(title),
                                                    sortOrder);
  }
  // The interface and the action order their text parameters differently, and all of them are
  // QStrings. The compiler would not notice two swapped ones, so check each position against the
  // action when either list changes.
  QCoro::Task<ScreenplayEpisode> updateEpisode(state::SharedRef ref, QString code, Uuid episodeId, QString logline,
                                               QString productionNotes, Uuid projectId, QString status,
                                               QString storyNotes, QString title) override {
    return ScreenplayActions::updateEpisode(ref, projectId, episodeId, std::move(code), std::move(title),
                                            std::move(status), std::move(logline), std::move(storyNotes),
                                            std::move(productionNotes));
  }
};

}  // namespace
}  // namespace screenplay_actions

namespace sa = screenplay_actions;

// This method and the ones below are not coroutines themselves. They move their arguments into the
// inner coroutine, which owns them from then on, and return its task. shared_from_this gives that
// coroutine its own share of the ref, so the state lives until the task ends.
QCoro::Task<ScreenplayDocument> ScreenplayActions::createDocument(state::SharedRef ref, Uuid projectId, QString title) {
  return sa::createDocument(ref->shared_from_this(), projectId, std::move(title));
}
QCoro::Task<ScreenplayDocument> ScreenplayActions::importFdx(state::SharedRef ref, Uuid projectId,
                                                             std::map<QString, QString> resolutions, QString xml) {
  return sa::importFdx(ref->shared_from_this(), projectId, std::move(resolutions), std::move(xml));
}
QCoro::Task<ScreenplaySeason> ScreenplayActions::createSeason(state::SharedRef ref, Uuid projectId, QString name,
                                                              std::int64_t sortOrder) {
  return sa::createSeason(ref->shared_from_this(), projectId, std::move(name), sortOrder);
}
QCoro::Task<ScreenplaySeason> ScreenplayActions::updateSeason(state::SharedRef ref, Uuid projectId, Uuid seasonId,
                                                              QString name) {
  return sa::updateSeason(ref->shared_from_this(), projectId, seasonId, std::move(name));
}
QCoro::Task<void> ScreenplayActions::deleteSeason(state::SharedRef ref, Uuid projectId, Uuid seasonId) {
  return sa::deleteSeason(ref->shared_from_this(), projectId, seasonId);
}
QCoro::Task<ScreenplaySeason> ScreenplayActions::moveSeason(state::SharedRef ref, Uuid projectId, Uuid seasonId,
                                                            std::int64_t toSortOrder) {
  return sa::moveSeason(ref->shared_from_this(), projectId, seasonId, toSortOrder);
}
QCoro::Task<ScreenplayDocument> ScreenplayActions::createEpisodeDocument(state::SharedRef ref, Uuid projectId,
                                                                         Uuid seasonId, QString code, QString title,
                                                                         std::int64_t sortOrder) {
  return sa::createEpisodeDocument(ref->shared_from_this(), projectId, seasonId, std::move(code), std::move(title),
                                   sortOrder);
}
QCoro::Task<ScreenplayEpisode> ScreenplayActions::updateEpisode(state::SharedRef ref, Uuid projectId, Uuid episodeId,
                                                                QString code, QString title, QString status,
                                                                QString logline, QString storyNotes,
                                                                QString productionNotes) {
  return sa::updateEpisode(ref->shared_from_this(), projectId, episodeId, std::move(code), std::move(title),
                           std::move(status), std::move(logline), std::move(storyNotes), std::move(productionNotes));
}
QCoro::Task<void> ScreenplayActions::deleteEpisode(state::SharedRef ref, Uuid projectId, Uuid episodeId) {
  return sa::deleteEpisode(ref->shared_from_this(), projectId, episodeId);
}
QCoro::Task<ScreenplayEpisode> ScreenplayActions::moveEpisode(state::SharedRef ref, Uuid projectId, Uuid episodeId,
                                                              std::int64_t toSortOrder) {
  return sa::moveEpisode(ref->shared_from_this(), projectId, episodeId, toSortOrder);
}
QCoro::Task<ScreenplayDocument> ScreenplayActions::saveTitlePage(state::SharedRef ref, Uuid documentId,
                                                                 std::optional<QString> titlePageJson) {
  return sa::saveTitlePage(ref->shared_from_this(), documentId, std::move(titlePageJson));
}
QCoro::Task<ScreenplayBibleEntry> ScreenplayActions::upsertBibleEntry(state::SharedRef ref, Uuid projectId, QString kind,
                                                                      QString name, QString body) {
  return sa::upsertBibleEntry(ref->shared_from_this(), projectId, std::move(kind), std::move(name), std::move(body));
}
// For callers without a base of their own: the token is worked out from the cached script.
QCoro::Task<ScreenplayDocument> ScreenplayActions::saveBlocks(state::SharedRef ref, std::vector<ScreenplayBlock> blocks,
                                                              Uuid documentId) {
  return sa::saveBlocks(ref->shared_from_this(), std::move(blocks), documentId);
}
// For a caller that remembers which script its edits began from. An absent baseToken is passed on
// as absent; the cache is not consulted for another.
QCoro::Task<ScreenplayDocument> ScreenplayActions::saveBlocksOver(state::SharedRef ref,
                                                                  std::vector<ScreenplayBlock> blocks, Uuid documentId,
                                                                  std::optional<QString> baseToken) {
  return sa::saveBlocksOver(ref->shared_from_this(), std::move(blocks), documentId, std::move(baseToken));
}
// The checks run from left to right, so a null failure gives false before anything inspects it. A
// failure the server did not answer is also false, whatever its text says.
bool ScreenplayActions::isChangedElsewhere(const std::exception_ptr& failure) {
  return failure && isAnsweredByServer(failure) && editor_session::isChangedElsewhere(describeException(failure));
}
QCoro::Task<ScreenplayDocument> ScreenplayActions::importFountain(state::SharedRef ref, Uuid projectId,
                                                                  ScriptDocument script, QString title) {
  return sa::importFountain(ref->shared_from_this(), projectId, std::move(script), std::move(title));
}
QString ScreenplayActions::screenplayRevisionToken(const std::vector<ScreenplayBlock>& blocks) {
  // The qualifier is needed: inside this method the bare name would find the method itself and
  // call it again without end.
  return qv::screenplayRevisionToken(blocks);
}

// StoreWrites is hidden in an unnamed namespace, so this override is the way to get at it from
// outside. The lambda names its return type because the provider deals in the interface, not in
// the concrete class.
state::Override screenplayWritesOverride() {
  return screenplayWritesProvider.overrideWith(
      [](state::Ref&) -> std::shared_ptr<ScreenplayWrites> { return std::make_shared<sa::StoreWrites>(); });
}

}  // namespace qv
