/*
 * Loads a project's notes and carries out note writes along one of two paths, chosen by
 * isOnlineNow at the start of each action. Online, the server call comes first and the list is
 * invalidated after it. Offline, the stored list is patched, then the operation is queued, then
 * the list is invalidated. Both sides meet in the cache entry CK::notes: loadNotes hands that key
 * to the cached fetch, and _patchNoteList rewrites the same entry. Actions hold their own RefPtr,
 * because they use the ref again after waiting.
 */
#include "studio/providers/note_provider.h"

#include "studio/providers/project_update_rules.h"
#include "studio/providers/store_updates.h"
#include "client/protocol/client.h"
#include "platform/core/errors.h"
#include "platform/json/json.h"
#include "studio/local/cache_store.h"
#include "studio/providers/action_support.h"
#include "platform/state/clock_provider.h"
#include "studio/providers/connectivity_provider.h"
#include "studio/providers/fetch_with_cache.h"
#include "studio/providers/live_reload_notifier.h"
#include "studio/providers/write_queue_notifier.h"

namespace qv {

namespace note_provider {
namespace {

using actions::RefPtr;

QCoro::Task<std::vector<Note>> noNotes() { co_return std::vector<Note>{}; }

QCoro::Task<std::vector<Note>> loadNotes(RefPtr ref, Uuid projectId) {
  Client* client = &actions::clientOf(*ref);
  // The three functions are named locals, so they stay in this coroutine's frame until the awaited
  // load has ended.
  const std::function<QCoro::Task<std::vector<Note>>()> call = [client, projectId] {
    return client->note.getNotesForProject(projectId);
  };
  const std::function<Note(const Json&)> read = [](const Json& json) { return fromJson<Note>(json); };
  const std::function<Json(const Note&)> write = [](const Note& note) { return toJson(note); };
  auto loaded = fetchListWithCache<Note>(*ref->read(clockProvider), ref->read(cacheStoreProvider),
                                         CK::notes(projectId), call, read, QStringLiteral("notes"), write);
  co_return co_await std::move(loaded);
}

// Waits for the queue to take the entry, so an action's closing invalidation runs after its
// operation was handed over. A failure to queue reaches the action's caller.
QCoro::Task<void> enqueue(RefPtr ref, OpType type, Json payload) {
  OperationEntry entry = OperationEntry::make(*ref->read(clockProvider), type, std::move(payload));
  auto queued = ref->notifier(writeQueueProvider).enqueue(std::move(entry));
  co_await std::move(queued);
}

std::string textOf(const Uuid& id) { return id.toString().toStdString(); }

void invalidateList(state::Ref& ref, const Uuid& projectId) { ref.invalidate(notesProvider(projectId)); }

}  // namespace
}  // namespace note_provider

using namespace note_provider;

const state::Family<state::FutureProvider<std::vector<Note>>, ListOwnerId> notesProvider(
    [](state::Ref& ref, ListOwnerId projectId) {
      // A null owner gives an empty list and touches neither the server nor the cache.
      if (!projectId) return noNotes();
      return loadNotes(ref.shared_from_this(), *projectId);
    },
    {.name = QStringLiteral("notesProvider"), .accountData = true});

QCoro::Task<Note> NoteActions::createNote(state::SharedRef r, Note note) {
  const RefPtr ref = r->shared_from_this();
  if (isOnlineNow(*ref)) {
    std::optional<Note> created;
    std::exception_ptr failure;
    try {
      Client* client = &actions::clientOf(*ref);
      auto call = client->note.createNote(note);
      created = co_await std::move(call);
    } catch (...) {
      failure = std::current_exception();
    }
    // A call that threw leaves the coroutine here, so `created` holds a value at the dereference
    // below. The list is not invalidated in that case.
    if (failure) {
      actions::logFailure(QStringLiteral("Error creating note: "), failure);
      std::rethrow_exception(failure);
    }
    // The created note is not inserted anywhere locally; the list shows it only once it is loaded
    // again.
    note_provider::invalidateList(*ref, note.projectId);
    co_return *created;
  }
  // The temporary id goes into both the stored note and the queued payload. Later offline updates
  // and deletes find the note in the stored list by this id.
  const QString tempId = Uuid::mint().toString();
  // The pass through JSON replaces the id and leaves the other serialized fields as given.
  Json record = toJson(note);
  record["id"] = tempId.toStdString();
  const Note local = fromJson<Note>(record);
  // Patching comes before queueing: if the stored list cannot be read, the error leaves here and
  // no operation is queued.
  auto patched = _patchNoteList(*ref, note.projectId, Add{local});
  co_await std::move(patched);
  // noteJson carries no id; the temporary one travels only as tempId.
  Json withoutId = record;
  withoutId.erase("id");
  Json payload = Json::object();
  payload["tempId"] = tempId.toStdString();
  payload["projectId"] = textOf(note.projectId);
  payload["noteJson"] = dumpJson(withoutId).toStdString();
  auto queued = enqueue(ref, OpType::createNote, std::move(payload));
  co_await std::move(queued);
  note_provider::invalidateList(*ref, note.projectId);
  co_return local;
}

QCoro::Task<Note> NoteActions::updateNote(state::SharedRef r, Note note) {
  const RefPtr ref = r->shared_from_this();
  // Set ahead of both paths, so the mark already stands if news of this save arrives while the
  // server call is still pending.
  ref->notifier(liveReloadProvider).markSelfSaved(note.id);
  if (isOnlineNow(*ref)) {
    std::optional<Note> saved;
    std::exception_ptr failure;
    try {
      Client* client = &actions::clientOf(*ref);
      auto call = client->note.updateNote(note);
      saved = co_await std::move(call);
    } catch (...) {
      failure = std::current_exception();
    }
    if (failure) {
      actions::logFailure(QStringLiteral("Error updating note: "), failure);
      std::rethrow_exception(failure);
    }
    note_provider::invalidateList(*ref, note.projectId);
    co_return *saved;
  }
  // If the stored list has no note with this id, the patch changes nothing, yet the operation is
  // still queued with the whole note.
  auto patched = _patchNoteList(*ref, note.projectId, Update{note});
  co_await std::move(patched);
  Json payload = Json::object();
  payload["id"] = textOf(note.id);
  payload["projectId"] = textOf(note.projectId);
  payload["noteJson"] = dumpJson(toJson(note)).toStdString();
  auto queued = enqueue(ref, OpType::updateNote, std::move(payload));
  co_await std::move(queued);
  note_provider::invalidateList(*ref, note.projectId);
  co_return note;
}

QCoro::Task<void> NoteActions::deleteNote(state::SharedRef r, Note note) {
  const RefPtr ref = r->shared_from_this();
  if (isOnlineNow(*ref)) {
    std::exception_ptr failure;
    try {
      Client* client = &actions::clientOf(*ref);
      auto call = client->note.deleteNote(note.id);
      co_await std::move(call);
    } catch (...) {
      failure = std::current_exception();
    }
    if (failure) {
      actions::logFailure(QStringLiteral("Error deleting note: "), failure);
      // Has to come before the rethrow, since nothing after that runs.
      note_provider::invalidateList(*ref, note.projectId);
      std::rethrow_exception(failure);
    }
    note_provider::invalidateList(*ref, note.projectId);
    co_return;
  }
  auto patched = _patchNoteList(*ref, note.projectId, Remove{note.id});
  co_await std::move(patched);
  // The id alone is enough here; unlike the create and update payloads, this one has no projectId.
  Json payload = Json::object();
  payload["id"] = textOf(note.id);
  auto queued = enqueue(ref, OpType::deleteNote, std::move(payload));
  co_await std::move(queued);
  note_provider::invalidateList(*ref, note.projectId);
}

// Rewrites the whole stored list with one change applied. With notes A and B stored, Remove of A
// writes back only B, Update of B keeps its position, and Add puts the new note last. With nothing
// stored, Add writes a list of one, while Update and Remove write an empty array.
QCoro::Task<void> NoteActions::_patchNoteList(state::SharedRef r, Uuid projectId, Patch patch) {
  const RefPtr ref = r->shared_from_this();
  const CacheStore cache = ref->read(cacheStoreProvider);
  const QString key = CK::notes(projectId);
  // Read, change and write with no other wait in between: overlapping offline writes keep each
  // other's change.
  const std::optional<QString> stored = co_await cache.get(key);
  std::vector<Note> notes;
  if (stored) {
    const Json list = parseJson(stored->toUtf8());
    // Thrown before the put, so the stored text stays as it was.
    if (!list.is_array()) throw FormatError(QStringLiteral("The stored note list is not a list"));
    for (const Json& element : list) notes.push_back(fromJson<Note>(element));
  }
  if (const auto* add = std::get_if<Add>(&patch)) {
    notes.push_back(add->note);
  } else if (const auto* update = std::get_if<Update>(&patch)) {
    for (Note& listed : notes) {
      if (listed.id == update->note.id) {
        listed = update->note;
        // Ids are taken as unique: the first match is replaced and the search ends, whereas Remove
        // below erases each match.
        break;
      }
    }
  } else if (const auto* remove = std::get_if<Remove>(&patch)) {
    std::erase_if(notes, [&](const Note& listed) { return listed.id == remove->id; });
  }
  Json list = Json::array();
  for (const Note& note : notes) list.push_back(toJson(note));
  co_await cache.put(key, QString::fromUtf8(dumpJson(list)));
}

// Connects project updates to the list in two halves: how the notes target is refreshed, and which
// rule leads to that target. Both calls must name the same UpdateTarget, or the "note" rule would
// not reach notesProvider.
void registerNoteUpdates() {
  installUpdateTargetRefresh(UpdateTarget::notes, refreshOf(notesProvider));
  registerProjectUpdateRule(QStringLiteral("note"), projectListRule(UpdateTarget::notes, QStringLiteral("Note")));
}

}  // namespace qv
