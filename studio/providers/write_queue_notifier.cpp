#include "studio/providers/write_queue_notifier.h"

#include "platform/async/clock.h"

#include <QSet>
#include <set>
#include <QTimer>

#include "client/protocol/definitions/author_profile.h"
#include "client/protocol/remote_call_exception.h"
#include "platform/richtext/delta.h"
#include "platform/richtext/delta_json.h"
#include "platform/richtext/document_text.h"
#include "platform/async/user_action.h"
#include "platform/json/json.h"
#include "platform/state/clock_provider.h"
#include "studio/providers/collaboration_session.h"
#include "studio/providers/connectivity_provider.h"
#include "studio/providers/offline_enqueue.h"
#include "studio/providers/project_loaders.h"
#include "studio/providers/project_update_rules.h"
#include "studio/providers/server_client_provider.h"

namespace qv {

// Outlives the notifier so that a replay still running can tell it is gone.
struct WriteQueueNotifier::Life {
  WriteQueueNotifier* self = nullptr;
  bool disposed = false;
  bool flushing = false;
};

WriteQueueState WriteQueueState::copyWith(std::vector<OperationEntry> nextPending, std::optional<bool> nextSyncing,
                                          std::optional<QString> nextError, bool clearError,
                                          std::optional<ConflictEntry> nextConflict, bool clearConflict) const {
  WriteQueueState next;
  next.pending = std::move(nextPending);
  next.syncing = nextSyncing.value_or(syncing);
  next.lastError = clearError ? std::nullopt : (nextError ? nextError : lastError);
  next.pendingConflict = clearConflict ? std::nullopt : (nextConflict ? nextConflict : pendingConflict);
  next.refused = refused;
  return next;
}

std::vector<RefusedWrite> refusedWritesOf(const std::vector<RefusedWrite>& refused, const std::optional<Uuid>& author) {
  std::vector<RefusedWrite> out;
  for (const RefusedWrite& r : refused) {
    if (!r.entry.userId || (author && r.entry.userId->toLower() == author->toString().toLower())) out.push_back(r);
  }
  return out;
}

std::optional<QString> lastingRefusal(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const RemoteCallException& e) {
    switch (e.statusCode()) {
      case 400:
      case 422: {
        QString words = e.message();
        const QString prefix = QStringLiteral("Bad request: ");
        if (words.startsWith(prefix)) words = words.mid(prefix.size()).trimmed();
        if (words.isEmpty() || words == QLatin1String("Bad request") || words.startsWith(QLatin1Char('{')))
          return QStringLiteral("The server did not accept it.");
        return QStringLiteral("The server did not accept it: ") + words;
      }
      case 403:
        return QStringLiteral("You may no longer change this: your access to the project has changed.");
      case 404:
      case 410:
        return QStringLiteral("What it changes is no longer on the server; it may have been deleted.");
      case 413:
        return QStringLiteral("It is larger than the server accepts.");
      default:
        return std::nullopt;
    }
  } catch (...) {
    return std::nullopt;
  }
}

namespace {

// "renameWorldNode" -> "world node": the record a kind writes, after its verb.
QString recordWords(const QString& kindName, qsizetype verbLength) {
  QString words;
  for (qsizetype i = verbLength; i < kindName.size(); ++i) {
    const QChar c = kindName.at(i);
    if (c.isUpper() && !words.isEmpty()) words += QLatin1Char(' ');
    words += c.toLower();
  }
  return words;
}

QString withArticle(const QString& noun) {
  static const QString vowels = QStringLiteral("aeiou");
  return (!noun.isEmpty() && vowels.contains(noun.at(0)) ? QStringLiteral("an ") : QStringLiteral("a ")) + noun;
}

}  // namespace

QString RefusedWrite::summary() const {
  if (entry.type == OpType::saveSceneContent) return QStringLiteral("The text of a scene was not saved.");
  if (entry.type == OpType::saveScreenplayBlocks) return QStringLiteral("The text of a screenplay was not saved.");
  const QString name = opTypeName(entry.type);
  const struct {
    const char* verb;
    const char* words;
  } verbs[] = {{"create", "A new %1 was not saved."}, {"rename", "Renaming %1 was not saved."},
               {"update", "A change to %1 was not saved."}, {"delete", "Deleting %1 was not saved."},
               {"archive", "Archiving %1 was not saved."}, {"move", "Moving %1 was not saved."}};
  for (const auto& v : verbs) {
    const QString verb = QString::fromLatin1(v.verb);
    if (!name.startsWith(verb)) continue;
    const QString record = recordWords(name, verb.size());
    return QString::fromLatin1(v.words).arg(verb == QLatin1String("create") ? record : withArticle(record));
  }
  return QStringLiteral("A change made offline was not saved.");
}

QString RefusedWrite::text() const {
  const Json& payload = entry.payloadJson();
  const auto textAt = [&](const char* key) -> std::optional<QString> {
    const auto at = payload.find(key);
    if (at == payload.end() || !at->is_string()) return std::nullopt;
    return jsonToQString(at->get<std::string>());
  };
  if (entry.type == OpType::saveSceneContent) {
    if (const auto content = textAt("content")) return plainText(parseQuillDocument(*content)).trimmed();
  }
  if (opTypeName(entry.type).startsWith(QLatin1String("rename"))) {
    if (const auto name = textAt("name")) return *name;
  }
  return jsonToQString(payload.dump(2));
}

WriteQueueNotifier::WriteQueueNotifier() : _life(std::make_shared<Life>()) { _life->self = this; }

WriteQueueNotifier::~WriteQueueNotifier() { _life->disposed = true; }

const std::chrono::seconds WriteQueueNotifier::kRetryInterval{15};

WriteQueueState WriteQueueNotifier::build(state::Ref& ref) {
  _queue.emplace(ref.read(cacheStoreProvider));
  ref.listen(connectivityProvider,
             [life = _life](const state::AsyncValue<bool>* previous, const state::AsyncValue<bool>& next) {
               if (life->disposed || !previous || previous->value != std::optional<bool>(false)) return;
               if (next.value == std::optional<bool>(false)) return;
               if (!life->self->state().pending.empty()) life->self->_startFlush();
             });
  // Entries are sent in the name of the author who queued them: a sign-in (or the author's profile
  // arriving after the queue loaded) is a moment to send them.
  ref.listen(sessionAuthorProvider, [life = _life](const auto*, const state::AsyncValue<AuthorProfile>& next) {
    if (life->disposed || !next.value) return;
    if (!life->self->state().pending.empty() && isOnlineNow(life->self->ref())) life->self->_startFlush();
  });
  // While something waits, the queue tries again now and then: its first call is what tells that the
  // server is back when nothing else calls it.
  _retryTimer = ref.read(clockProvider)->repeating(kRetryInterval, [life = _life] {
    if (life->disposed || life->flushing) return;
    const WriteQueueState& s = life->self->state();
    // Only over a network that is up: then the calls find out whether the server answers again.
    if (!s.pending.empty() && !s.syncing && !s.pendingConflict && isNetworkUpNow(life->self->ref()))
      life->self->_startFlush();
  });
  // After this build has published its state: the load may finish without ever waiting.
  QTimer::singleShot(0, [life = _life] {
    if (!life->disposed) startBackground(QStringLiteral("loading the offline queue"), life->self->_loadQueue());
  });
  return {};
}

void WriteQueueNotifier::_startFlush() { startBackground(QStringLiteral("replaying offline changes"), flush()); }

QCoro::Task<std::optional<std::vector<OperationEntry>>> WriteQueueNotifier::_loadOrReport() {
  const auto life = _life;
  const OperationQueue queue = *_queue;
  QString unreadable;
  try {
    co_return co_await queue.load();
  } catch (const DiskReadError& e) {
    unreadable = e.message();
  }
  qWarning("The offline queue could not be read: %s", qPrintable(unreadable));
  if (!life->disposed) {
    setState(state().copyWith(state().pending, false, QStringLiteral("Offline changes could not be read: ") + unreadable));
  }
  co_return std::nullopt;
}

namespace {
QCoro::Task<void> enqueueStored(OperationQueue queue, OperationEntry entry) {
  auto call = queue.enqueue(std::move(entry));
  co_await std::move(call);
}
}  // namespace

QCoro::Task<void> WriteQueueNotifier::_loadQueue() {
  const auto life = _life;
  {
    // Text kept against a crash of the last run joins the queue before the queue is read, so that it
    // is sent at sign-in even when its scene is never opened again.
    const OperationQueue queue = *_queue;
    auto keep = queueAllUnsavedSceneTexts(ref().read(cacheStoreProvider), ref().read(clockProvider),
                                          [queue](OperationEntry e) { return enqueueStored(queue, std::move(e)); });
    co_await std::move(keep);
  }
  if (life->disposed) co_return;
  {
    std::vector<RefusedWrite> refused = co_await _loadRefused();
    if (life->disposed) co_return;
    if (!refused.empty()) {
      WriteQueueState next = state().copyWith(state().pending);
      next.refused = std::move(refused);
      setState(std::move(next));
    }
  }
  std::optional<std::vector<OperationEntry>> stored = co_await _loadOrReport();
  if (life->disposed || !stored || stored->empty()) co_return;
  setState(state().copyWith(std::move(*stored)));
  if (isOnlineNow(ref())) _startFlush();
}

QCoro::Task<std::vector<RefusedWrite>> WriteQueueNotifier::_loadRefused() {
  const CacheStore cache = ref().read(cacheStoreProvider);
  const std::optional<QByteArray> bytes = co_await cache.getUtf8(refusedKey());
  std::vector<RefusedWrite> out;
  if (!bytes) co_return out;
  bool whole = true;
  try {
    const Json list = parseJson(*bytes);
    if (!list.is_array()) throw TypeError(QStringLiteral("The refused changes are not a list"));
    for (const Json& item : list) {
      try {
        const Json& reason = item.at("reason");
        out.push_back(RefusedWrite{OperationEntry::fromJson(item.at("entry")), jsonToQString(reason.get<std::string>())});
      } catch (const std::exception&) {
        whole = false;
      }
    }
  } catch (const std::exception&) {
    whole = false;
  }
  if (!whole) {
    // What cannot be read stays on the disk beside the cache, out of the way of the next write.
    cache.keepAside(refusedKey());
    if (!out.empty()) co_await _saveRefused(out);
  }
  co_return out;
}

QCoro::Task<void> WriteQueueNotifier::_saveRefused(std::vector<RefusedWrite> refused) {
  const CacheStore cache = ref().read(cacheStoreProvider);
  if (refused.empty()) {
    co_await cache.remove(refusedKey());
    co_return;
  }
  Json list = Json::array();
  for (const RefusedWrite& r : refused) {
    Json item = Json::object();
    item["entry"] = r.entry.toJson();
    item["reason"] = r.reason.toStdString();
    list.push_back(std::move(item));
  }
  co_await cache.putUtf8(refusedKey(), dumpJson(list));
}

QCoro::Task<void> WriteQueueNotifier::dismissRefused(QString entryId) {
  const auto life = _life;
  std::vector<RefusedWrite> refused = co_await _loadRefused();
  if (life->disposed) co_return;
  std::erase_if(refused, [&](const RefusedWrite& r) { return r.entry.id == entryId; });
  co_await _saveRefused(refused);
  if (life->disposed) co_return;
  WriteQueueState next = state().copyWith(state().pending);
  next.refused = std::move(refused);
  setState(std::move(next));
}

QCoro::Task<void> WriteQueueNotifier::_publishStored(std::optional<bool> syncing, std::optional<QString> error,
                                                     bool clearError, std::optional<ConflictEntry> conflict,
                                                     bool clearConflict) {
  const auto life = _life;
  const OperationQueue queue = *_queue;
  std::vector<OperationEntry> stored = co_await queue.load();
  if (life->disposed) co_return;
  setState(
      state().copyWith(std::move(stored), syncing, std::move(error), clearError, std::move(conflict), clearConflict));
}

QCoro::Task<void> WriteQueueNotifier::reloadStored() {
  auto call = _publishStored(std::nullopt, std::nullopt, false, std::nullopt, false);
  co_await std::move(call);
}

QCoro::Task<void> WriteQueueNotifier::enqueue(OperationEntry entry) {
  const OperationQueue queue = *_queue;
  // Stamped with the author who queued it, so a replay never sends it into another account.
  if (!entry.userId) {
    if (const auto author = appContextAuthor(ref())) entry.userId = author->id.toString();
  }
  {
    auto call = queue.enqueue(std::move(entry));
    co_await std::move(call);
  }
  {
    auto call = _publishStored(std::nullopt, std::nullopt, false, std::nullopt, false);
    co_await std::move(call);
  }
}

namespace {

// The document id (lower case) of a queued screenplay save.
std::optional<QString> queuedScreenplayDocument(const OperationEntry& entry) {
  if (entry.type != OpType::saveScreenplayBlocks) return std::nullopt;
  const Json& id = entry.payloadJson().value("documentId", Json());
  if (!id.is_string()) return std::nullopt;
  return jsonToQString(id.get<std::string>()).toLower();
}

// Moves a scene text cached under a temporary id to the server id, then rewrites the id in every
// cached entry.
QCoro::Task<void> reconcileMapping(CacheStore cache, QString from, QString to) {
  const QString oldKey = QStringLiteral("scene_") + from.toLower();
  const QString newKey = QStringLiteral("scene_") + to.toLower();
  if (const auto text = co_await cache.get(oldKey)) {
    co_await cache.mirror(newKey, *text);
    co_await cache.remove(oldKey);
  }
  co_await cache.replaceAllContent(from, to);
}

// Applies new mappings to the entries still stored (those queued meanwhile included) and to the
// cache, so a replay that stops later never leaves temporary ids behind.
QCoro::Task<void> applyMappings(OperationQueue queue, CacheStore cache,
                                std::vector<std::pair<QString, QString>> mappings) {
  std::vector<OperationEntry> stored = co_await queue.load();
  bool changed = false;
  for (OperationEntry& e : stored) {
    OperationEntry next = _substituteIds(e, mappings);
    if (next.payloadJson() != e.payloadJson()) {
      e = std::move(next);
      changed = true;
    }
  }
  if (changed) {
    auto save = queue._save(std::move(stored));
    co_await std::move(save);
  }
  for (const auto& [from, to] : mappings) co_await reconcileMapping(cache, from, to);
}

}  // namespace

QCoro::Task<void> WriteQueueNotifier::flush() {
  const auto life = _life;
  if (life->flushing || state().syncing || state().pendingConflict) co_return;
  life->flushing = true;
  struct Guard {
    std::shared_ptr<Life> life;
    ~Guard() { life->flushing = false; }
  } guard{life};

  const OperationQueue queue = *_queue;
  const CacheStore cache = ref().read(cacheStoreProvider);
  std::optional<std::vector<OperationEntry>> stored = co_await _loadOrReport();
  if (life->disposed || !stored) co_return;
  const std::vector<OperationEntry> loaded = std::move(*stored);
  const std::vector<OperationEntry> compacted = OperationQueue::compact(loaded);
  if (compacted.empty()) {
    co_await queue.clear();
    if (life->disposed) co_return;
    setState(state().copyWith({}, std::nullopt, std::nullopt, /*clearError=*/true));
    co_return;
  }
  QSet<QString> kept;
  for (const OperationEntry& e : compacted) kept.insert(e.id);
  for (const OperationEntry& e : loaded) {
    if (!kept.contains(e.id)) co_await queue.remove(e.id);
  }
  if (life->disposed) co_return;
  setState(state().copyWith(compacted, true, std::nullopt, /*clearError=*/true));

  ReplayContext context;
  context.client = ref().read(serverClientProvider);
  context.cache = cache;
  if (const auto author = appContextAuthor(ref())) context.profileId = author->id;
  context.clock = ref().read(clockProvider);
  context.screenplaySaved = [life](Uuid documentId) {
    if (life->disposed) return;
    state::Ref& r = life->self->ref();
    r.read(projectUpdateProvidersProvider)->invalidate(r, UpdateTarget::screenplayDocument, documentId);
  };

  // Entries queued by another author stay stored until that author is signed in again.
  std::vector<OperationEntry> replayable;
  for (const OperationEntry& e : compacted) {
    if (!e.userId || (context.profileId && *e.userId == context.profileId->toString())) replayable.push_back(e);
  }

  std::vector<std::pair<QString, QString>> idMap;
  bool wordCountChanged = false;
  std::exception_ptr failure;
  std::optional<ConflictEntry> conflict;
  // A screenplay in conflict keeps its later saves stored while the rest of the queue goes on.
  std::set<QString> heldScreenplays;
  bool stopped = false;
  for (const OperationEntry& original : replayable) {
    if (const auto document = queuedScreenplayDocument(original); document && heldScreenplays.contains(*document))
      continue;
    try {
      const OperationEntry entry = _substituteIds(original, idMap);
      const ReplayResult result = co_await _execute(context, entry);
      if (entry.type == OpType::saveSceneContent) {
        const Json& diff = entry.payloadJson().value("wordCountDiff", Json());
        if (diff.is_number_integer() && diff.get<std::int64_t>() != 0) wordCountChanged = true;
      }
      std::vector<std::pair<QString, QString>> fresh;
      const Json& tempId = entry.payloadJson().value("tempId", Json());
      if (result.createdId && tempId.is_string())
        fresh.emplace_back(jsonToQString(tempId.get<std::string>()), *result.createdId);
      for (const auto& mapping : result.extraMappings) fresh.push_back(mapping);
      std::erase_if(fresh, [](const auto& m) { return m.first == m.second; });
      if (!fresh.empty()) {
        idMap.insert(idMap.end(), fresh.begin(), fresh.end());
        co_await applyMappings(queue, cache, fresh);
      }
      co_await queue.remove(original.id);
    } catch (const _ConflictException& e) {
      if (e.screenplay) {
        heldScreenplays.insert(e.sceneId.toString());
        if (!conflict) conflict = ConflictEntry{original.id, e.sceneId, true, e.title};
        if (life->disposed) co_return;
        continue;
      }
      if (!conflict) conflict = ConflictEntry{original.id, e.sceneId};
      stopped = true;
    } catch (...) {
      failure = std::current_exception();
    }
    if (life->disposed) co_return;
    if (failure) {
      // A refusal no retry mends is set aside, kept for the author, and the rest of the queue goes on.
      // A screenplay save refused over its revision token may be a conflict whose check could not be
      // made (the document did not load): it waits for the next try, which checks again.
      const bool checkedSave =
          original.type == OpType::saveScreenplayBlocks && original.payloadJson().contains("expectedRevisionToken");
      if (const std::optional<QString> reason = checkedSave ? std::nullopt : lastingRefusal(failure)) {
        std::exception_ptr notKept;
        try {
          std::vector<RefusedWrite> refused = co_await _loadRefused();
          if (life->disposed) co_return;
          refused.push_back(RefusedWrite{original, *reason});
          co_await _saveRefused(refused);
          co_await queue.remove(original.id);
          if (life->disposed) co_return;
          qWarning("An offline change was refused by the server and set aside: %s", qPrintable(*reason));
          WriteQueueState next = state().copyWith(state().pending);
          next.refused = std::move(refused);
          setState(std::move(next));
        } catch (...) {
          notKept = std::current_exception();
        }
        if (life->disposed) co_return;
        // Kept only once it is stored: a change that could not be set aside stays in the queue.
        failure = notKept;
        if (!failure) continue;
      }
    }
    if (stopped || failure) break;
  }
  if (conflict) {
    {
      auto call = _publishStored(false, std::nullopt, false, conflict, false);
      co_await std::move(call);
    }
    co_return;
  }
  if (failure) {
    {
      auto call = _publishStored(false, describeException(failure), false, std::nullopt, false);
      co_await std::move(call);
    }
    co_return;
  }
  if (wordCountChanged) ref().invalidate(authorWordGoalHistoryProvider);
  // A load that raced the replay may have cached the tree from before it: load the tree the server
  // now holds, so the author's offline work shows.
  ref().invalidate(initialLoadProvider);
  {
    const auto providers = ref().read(projectUpdateProvidersProvider);
    std::set<UpdateTarget> refreshed;
    for (const OperationEntry& e : replayable) {
      for (UpdateTarget t : targetsRefreshedAfterReplay(e.type)) {
        if (refreshed.insert(t).second) providers->invalidate(ref(), t, std::nullopt);
      }
    }
  }
  // Entries queued while this flush ran stay stored and shown; a later flush sends them.
  {
    auto call = _publishStored(false, std::nullopt, true, std::nullopt, false);
    co_await std::move(call);
  }
}

QCoro::Task<void> WriteQueueNotifier::resolveConflict(bool keepMine) {
  const auto life = _life;
  const std::optional<ConflictEntry> conflict = state().pendingConflict;
  if (!conflict) co_return;
  const OperationQueue queue = *_queue;
  std::vector<OperationEntry> stored = co_await queue.load();
  if (life->disposed) co_return;
  const auto at =
      std::find_if(stored.begin(), stored.end(), [&](const OperationEntry& e) { return e.id == conflict->entryId; });
  if (at != stored.end() && conflict->screenplay) {
    const QString document = conflict->sceneId.toString();
    auto sameDocument = [&](const OperationEntry& e) { return queuedScreenplayDocument(e) == document; };
    if (!keepMine) {
      // The server's script stays: every save made over the offline copy goes, and the document
      // loads again from the server.
      std::erase_if(stored, sameDocument);
    } else {
      // The saves keep their places and go out without the check; the newest script wins.
      for (OperationEntry& e : stored) {
        if (!sameDocument(e)) continue;
        Json payload = e.payloadJson();
        payload.erase("expectedRevisionToken");
        e.payload = std::make_shared<const Json>(std::move(payload));
      }
    }
    co_await queue._save(stored);
    if (life->disposed) co_return;
    if (!keepMine) {
      state::Ref& r = ref();
      r.read(projectUpdateProvidersProvider)->invalidate(r, UpdateTarget::screenplayDocument, conflict->sceneId);
    }
  } else if (at != stored.end()) {
    if (!keepMine) {
      stored.erase(at);
    } else {
      // The save keeps its place, so a later save or delete of the scene is not overtaken; a later
      // queued save of the same scene replaces it. Either way the author's text goes out unchecked.
      const QString scene = conflict->sceneId.toString();
      auto sameScene = [&](const OperationEntry& e) {
        if (e.type != OpType::saveSceneContent) return false;
        const Json& id = e.payloadJson().value("sceneId", Json());
        return id.is_string() && jsonToQString(id.get<std::string>()).toLower() == scene;
      };
      const bool newerSave = std::any_of(at + 1, stored.end(), sameScene);
      auto withoutBaseline = [&](const OperationEntry& e, bool renamed) {
        Json payload = e.payloadJson();
        payload.erase("baseline");
        OperationEntry next = e;
        next.payload = std::make_shared<const Json>(std::move(payload));
        if (renamed) next.id = QString::number(ref().read(clockProvider)->now().micros()) + QStringLiteral("_resolved");
        return next;
      };
      const auto index = at - stored.begin();
      for (auto i = std::size_t(index) + 1; i < stored.size(); ++i) {
        if (sameScene(stored[i])) stored[i] = withoutBaseline(stored[i], false);
      }
      if (newerSave) {
        stored.erase(stored.begin() + index);
      } else {
        stored[std::size_t(index)] = withoutBaseline(stored[std::size_t(index)], true);
      }
    }
    co_await queue._save(stored);
    if (life->disposed) co_return;
  }
  {
    auto call = _publishStored(std::nullopt, std::nullopt, true, std::nullopt, true);
    co_await std::move(call);
  }
  if (life->disposed) co_return;
  if (!state().pending.empty()) _startFlush();
}

std::vector<UpdateTarget> targetsRefreshedAfterReplay(OpType type) {
  using T = UpdateTarget;
  const int kind = int(type);
  if (type == OpType::saveSceneContent) return {T::sceneContent, T::sceneLastUpdated};
  if (kind <= int(OpType::reorderParts)) return {T::initialLoad, T::projectBooks, T::bookDrafts, T::draftChaptersAndScenes};
  if (kind <= int(OpType::moveWorldNode)) return {T::worldNodes};
  if (kind <= int(OpType::deleteMindMap)) return {T::mindMaps};
  if (kind <= int(OpType::deleteResearchBoard)) return {T::researchBoards};
  if (kind <= int(OpType::assignPlotChapterToPart)) return {T::plot};
  if (kind <= int(OpType::deleteTimelineLane)) return {T::timelines};
  if (kind <= int(OpType::deleteNote)) return {T::notes};
  if (kind <= int(OpType::deletePlanningFolder)) return {T::planningFolders};
  if (kind <= int(OpType::updateTask)) return {T::tasks};
  return {T::screenplayDocument};
}

const state::NotifierProvider<WriteQueueNotifier> writeQueueProvider(
    [] { return std::make_unique<WriteQueueNotifier>(); }, {.name = QStringLiteral("writeQueueProvider")});

const state::Provider<OfflineEnqueue> offlineEnqueueProvider(
    [](state::Ref&) {
      return OfflineEnqueue([](state::Ref& root, OperationEntry entry) {
        return root.notifier(writeQueueProvider).enqueue(std::move(entry));
      });
    },
    {.name = QStringLiteral("offlineEnqueueProvider")});

}  // namespace qv
