/*
 * Loads screenplay records for the studio and decides whether a document comes from the disk cache
 * or the server. A document is served from the cache unless it is marked for reload, and a fetched
 * copy is written back as JSON text. Marks are kept in one shared object:
 * reloadScreenplayDocument() sets a mark and then invalidates the provider, whose rebuild takes
 * the mark. Seasons, season boards and bible entries skip this cache step and ask the client
 * directly.
 */
#include "studio/screenplay/screenplay_store.h"

#include "studio/providers/project_update_rules.h"
#include "client/protocol/client.h"
#include "platform/core/errors.h"
#include "platform/json/json.h"
#include "studio/local/cache_store.h"
#include "studio/local/operation_queue.h"
#include "studio/providers/server_client_provider.h"

#include <QDebug>

#include <map>
#include <memory>
#include <set>

namespace qv {

namespace screenplay_store {
namespace {

// Which documents load from the server next time. A mark for every document is an epoch: each
// document remembers the epoch it last loaded in.
struct ReloadMarks {
  std::set<Uuid> marked;
  int epoch = 0;
  // A document not yet in the map counts as loaded in epoch 0, so a mark for every document
  // reaches it too.
  std::map<Uuid, int> loadedIn;

  void mark(std::optional<Uuid> id) {
    if (id) {
      marked.insert(*id);
    } else {
      ++epoch;
    }
  }
  // Whether this load reloads, and clears the mark.
  bool take(const Uuid& id) {
    // After one mark for all, epoch is 1: a document last loaded in epoch 0 reloads, is set to 1
    // below, and comes from the cache the time after.
    const bool reload = marked.erase(id) > 0 || loadedIn[id] < epoch;
    loadedIn[id] = epoch;
    return reload;
  }
};

// Holds a shared pointer that is changed in place, so setting a mark does not by itself rebuild a
// provider.
const state::Provider<std::shared_ptr<ReloadMarks>> reloadMarksProvider(
    [](state::Ref&) { return std::make_shared<ReloadMarks>(); }, {.name = QStringLiteral("screenplayReloadMarks")});

// Gives the list providers an empty result when they have no id, so they need no request.
template <class T>
QCoro::Task<std::vector<T>> none() {
  co_return {};
}

QCoro::Task<std::optional<ScreenplayDocument>> noDocument() { co_return std::nullopt; }

QCoro::Task<std::optional<ScreenplayDocument>> loadDocument(Client* client, CacheStore cache, Uuid id, bool reload) {
  // A queued save means that the cache may hold edits the server has not received; fetching now
  // would replace them with older text.
  if (reload) reload = !(co_await hasQueuedScreenplaySave(cache, id));
  std::optional<ScreenplayDocument> cached = co_await cachedScreenplayDocument(cache, id);
  if (cached && !reload) co_return cached;
  std::optional<ScreenplayDocument> fetched;
  try {
    fetched = co_await client->screenplay.getDocument(id);
  } catch (...) {
    // A reload that cannot reach the server keeps showing what the cache holds.
    if (cached) co_return cached;
    // With no cached copy to fall back on, the error goes to whoever awaits the load.
    throw;
  }
  // A server answer of no document is returned as it is and leaves the cache untouched.
  if (fetched) co_await cache.mirror(CK::screenplayDocument(id), screenplayDocumentText(*fetched));
  co_return fetched;
}

}  // namespace
}  // namespace screenplay_store

using namespace screenplay_store;

const state::Family<state::FutureProvider<std::optional<ScreenplayDocument>>, std::optional<Uuid>>
    screenplayDocumentProvider(
        [](state::Ref& ref, std::optional<Uuid> id) {
          if (!id) return noDocument();
          // Taken here, as the load is created, so one mark causes one reload.
          const bool reload = ref.read(reloadMarksProvider)->take(*id);
          return loadDocument(ref.read(serverClientProvider), ref.read(cacheStoreProvider), *id, reload);
        },
        {.name = QStringLiteral("screenplayDocumentProvider"), .accountData = true});

const state::Family<state::FutureProvider<std::vector<ScreenplaySeason>>, std::optional<Uuid>>
    screenplaySeasonsProvider(
        [](state::Ref& ref, std::optional<Uuid> projectId) {
          // No project gives an empty list, not an error.
          if (!projectId) return none<ScreenplaySeason>();
          return ref.read(serverClientProvider)->screenplay.listSeasons(*projectId);
        },
        {.name = QStringLiteral("screenplaySeasonsProvider"), .accountData = true});

const state::Family<state::FutureProvider<std::vector<ScreenplayEpisode>>, std::optional<Uuid>> seasonBoardProvider(
    [](state::Ref& ref, std::optional<Uuid> seasonId) {
      if (!seasonId) return none<ScreenplayEpisode>();
      return ref.read(serverClientProvider)->screenplay.getSeasonBoard(*seasonId);
    },
    {.name = QStringLiteral("seasonBoardProvider"), .accountData = true});

const state::Family<state::FutureProvider<std::vector<ScreenplayBibleEntry>>, std::optional<Uuid>>
    screenplayBibleEntriesProvider(
        [](state::Ref& ref, std::optional<Uuid> projectId) {
          if (!projectId) return none<ScreenplayBibleEntry>();
          return ref.read(serverClientProvider)->screenplay.listBibleEntries(*projectId);
        },
        {.name = QStringLiteral("screenplayBibleEntriesProvider"), .accountData = true});

// Affects the next load and does not start one; reloadScreenplayDocument() does both.
void markScreenplayDocumentForReload(state::Ref& ref, std::optional<Uuid> documentId) {
  ref.read(reloadMarksProvider)->mark(documentId);
}

void reloadScreenplayDocument(state::Ref& ref, std::optional<Uuid> documentId) {
  // The mark has to come before the invalidation, or the rebuilt provider could find none and
  // serve the cached copy again.
  markScreenplayDocumentForReload(ref, documentId);
  if (documentId) {
    ref.invalidate(screenplayDocumentProvider(documentId));
  } else {
    // No id means every document, so the whole family is invalidated to match the new epoch.
    ref.invalidate(screenplayDocumentProvider);
  }
}

QString screenplayDocumentText(const ScreenplayDocument& document) {
  return QString::fromUtf8(dumpJson(toJson(document)));
}

ScreenplayDocument screenplayDocumentFromText(const QString& text) {
  const Json json = parseJson(text.toUtf8());
  // Text can be valid JSON and still not be an object, such as a list or a number, so this is
  // checked before the conversion.
  if (!json.is_object()) throw FormatError(QStringLiteral("A cached screenplay is not a record"));
  return fromJson<ScreenplayDocument>(json);
}

QCoro::Task<std::optional<ScreenplayDocument>> cachedScreenplayDocument(CacheStore cache, Uuid documentId) {
  const QString key = CK::screenplayDocument(documentId);
  const std::optional<QString> text = co_await cache.get(key);
  // A missing entry and an unreadable one both come back as no document, which makes
  // loadDocument() ask the server.
  if (!text) co_return std::nullopt;
  try {
    co_return screenplayDocumentFromText(*text);
  } catch (const std::exception& e) {
    qDebug().noquote() << QStringLiteral("Unreadable cached screenplay %1 kept aside: %2")
                              .arg(documentId.toString(), QString::fromUtf8(e.what()));
    cache.keepAside(key);
    co_return std::nullopt;
  }
}

QCoro::Task<bool> hasQueuedScreenplaySave(CacheStore cache, Uuid documentId) {
  // Reads the stored queue afresh on each call.
  const std::vector<OperationEntry> stored = co_await OperationQueue(std::move(cache)).load();
  const std::string id = documentId.toString().toStdString();
  for (const OperationEntry& entry : stored) {
    if (entry.type != OpType::saveScreenplayBlocks) continue;
    // An entry without a documentId yields a null value here, which the string check below passes
    // over.
    const Json& queued = entry.payloadJson().value("documentId", Json());
    // The queued id is lower-cased before the comparison, so its letter case in the payload does
    // not matter.
    if (queued.is_string() && QString::fromStdString(queued.get<std::string>()).toLower() == QString::fromStdString(id))
      co_return true;
  }
  co_return false;
}

void registerScreenplayUpdates() {
  // A screenplay is read from the disk cache first, which would hide every change made elsewhere: a
  // notice or a replay makes its next load ask the server.
  UpdateTargetRefresh refresh = refreshOf(screenplayDocumentProvider);
  // Replaces the refresh's own invalidation with one that also sets the mark. An update without a
  // member id reloads every document.
  refresh.invalidate = [](state::Ref& ref, std::optional<Uuid> member) { reloadScreenplayDocument(ref, member); };
  installUpdateTargetRefresh(UpdateTarget::screenplayDocument, std::move(refresh));
  registerProjectUpdateRule(QStringLiteral("screenplayDocument"),
                            {{{UpdateTarget::screenplayDocument, TargetScope::entity}}, {}, QStringLiteral("Item")});
}

}  // namespace qv
