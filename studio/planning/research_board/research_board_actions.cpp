/*
 * Each write is a coroutine that picks its way once, from isOnlineNow at the start of the call.
 * Online the server call runs first, and only its success fires the event. Offline runPatch
 * rewrites the cached list before the operation is queued, and the invalidation of
 * researchBoardsProvider comes after both have finished. The public methods are thin wrappers that
 * hand the coroutines an owning pointer, so the state they use outlives the caller's reference.
 */
#include "studio/planning/research_board/research_board_actions.h"

#include "client/protocol/client.h"
#include "platform/async/clock.h"
#include "platform/json/json.h"
#include "platform/state/ref.h"
#include "studio/events/planning_events.h"
#include "studio/local/cache_store.h"
#include "studio/local/operation_entry.h"
#include "studio/providers/action_support.h"
#include "platform/state/clock_provider.h"
#include "studio/providers/connectivity_provider.h"
#include "studio/providers/live_reload_notifier.h"
#include "studio/providers/research_board_provider.h"
#include "studio/providers/write_queue_notifier.h"

#include <algorithm>

namespace qv {

namespace {

using actions::RefPtr;

Json idJson(const Uuid& id) { return id.toString().toStdString(); }

// The board's record JSON as text, without "id" when `withId` is false.
std::string boardJsonText(const ResearchBoard& board, bool withId) {
  Json json = toJson(board);
  if (!withId) json.erase("id");
  return dumpJson(json).toStdString();
}

// Stamps the entry with the time of clockProvider and moves the payload into it; the caller's Json
// must not be used afterwards.
QCoro::Task<void> enqueue(RefPtr ref, OpType type, Json payload) {
  OperationEntry entry = OperationEntry::make(*ref->read(clockProvider), type, std::move(payload));
  auto queued = ref->notifier(writeQueueProvider).enqueue(std::move(entry));
  co_await std::move(queued);
}

void invalidateList(state::Ref& ref, const Uuid& projectId) {
  ref.invalidate(researchBoardsProvider(std::optional<Uuid>(projectId)));
}

// A failed call is logged and rethrown before the event and the invalidation, so neither happens
// for a board the server refused. The caller gets the server's record online and the locally built
// one offline.
QCoro::Task<ResearchBoard> runCreate(RefPtr ref, ResearchBoard board) {
  if (isOnlineNow(*ref)) {
    ResearchBoard created;
    try {
      auto call = actions::clientOf(*ref).researchBoard.createResearchBoard(board);
      created = co_await std::move(call);
    } catch (...) {
      actions::logFailure(QStringLiteral("Error creating research board: "), std::current_exception());
      throw;
    }
    actions::fireEvent<ResearchBoardCreatedEvent>(*ref, created);
    invalidateList(*ref, board.projectId);
    co_return created;
  }
  // The board has no server id yet, so a fresh one stands in. It is written into the JSON and read
  // back, which gives a full ResearchBoard carrying that id for the cached list.
  const Uuid tempId = Uuid::mint();
  Json json = toJson(board);
  json["id"] = idJson(tempId);
  const ResearchBoard local = fromJson<ResearchBoard>(json);
  auto patch = ResearchBoardActions::_patchBoardList(*ref, board.projectId, BoardListPatch{.add = local});
  co_await std::move(patch);
  // The temporary id travels as "tempId" beside the record, so the record text itself goes into
  // the queue without an id.
  json.erase("id");
  Json payload = Json::object();
  payload["tempId"] = idJson(tempId);
  payload["projectId"] = idJson(board.projectId);
  payload["boardJson"] = dumpJson(json).toStdString();
  auto queued = enqueue(ref, OpType::createResearchBoard, std::move(payload));
  co_await std::move(queued);
  invalidateList(*ref, board.projectId);
  co_return local;
}

// The board is marked as saved from here before the first suspension, on both ways, so the mark is
// already in place while the write is under way.
QCoro::Task<ResearchBoard> runUpdate(RefPtr ref, ResearchBoard board) {
  ref->notifier(liveReloadProvider).markSelfSaved(board.id);
  if (isOnlineNow(*ref)) {
    ResearchBoard saved;
    try {
      auto call = actions::clientOf(*ref).researchBoard.updateResearchBoard(board);
      saved = co_await std::move(call);
    } catch (...) {
      actions::logFailure(QStringLiteral("Error updating research board: "), std::current_exception());
      throw;
    }
    actions::fireEvent<ResearchBoardUpdatedEvent>(*ref, saved);
    invalidateList(*ref, board.projectId);
    co_return saved;
  }
  // A board that is missing from the cached list is not added by this patch, yet its operation is
  // queued all the same.
  auto patch = ResearchBoardActions::_patchBoardList(*ref, board.projectId, BoardListPatch{.update = board});
  co_await std::move(patch);
  Json payload = Json::object();
  payload["id"] = idJson(board.id);
  payload["projectId"] = idJson(board.projectId);
  payload["boardJson"] = boardJsonText(board, true);
  auto queued = enqueue(ref, OpType::updateResearchBoard, std::move(payload));
  co_await std::move(queued);
  invalidateList(*ref, board.projectId);
  co_return board;
}

// Unlike create and update, a failed delete refreshes the list too before the error is passed on.
// The event carries the name, not the board.
QCoro::Task<void> runDelete(RefPtr ref, ResearchBoard board) {
  if (isOnlineNow(*ref)) {
    try {
      auto call = actions::clientOf(*ref).researchBoard.deleteResearchBoard(board.id);
      co_await std::move(call);
    } catch (...) {
      actions::logFailure(QStringLiteral("Error deleting research board: "), std::current_exception());
      invalidateList(*ref, board.projectId);
      throw;
    }
    actions::fireEvent<ResearchBoardDeletedEvent>(*ref, board.name);
  } else {
    auto patch = ResearchBoardActions::_patchBoardList(*ref, board.projectId, BoardListPatch{.remove = board.id});
    co_await std::move(patch);
    Json payload = Json::object();
    payload["id"] = idJson(board.id);
    auto queued = enqueue(ref, OpType::deleteResearchBoard, std::move(payload));
    co_await std::move(queued);
  }
  invalidateList(*ref, board.projectId);
}

// Reads the cached list, changes it in memory and writes the whole list back under the same key.
// No stored entry counts as an empty list, so adding a board to a project without a cache stores a
// list of one. An entry that is not a JSON array throws FormatError before anything is written.
QCoro::Task<void> runPatch(RefPtr ref, Uuid projectId, BoardListPatch patch) {
  const CacheStore cache = ref->read(cacheStoreProvider);
  const QString key = CK::researchBoards(projectId);
  auto read = cache.get(key);
  const auto stored = co_await std::move(read);
  std::vector<ResearchBoard> boards;
  if (stored) {
    const Json list = parseJson(stored->toUtf8());
    if (!list.is_array()) throw FormatError(QStringLiteral("Cached entry %1 is not a list").arg(key));
    for (const Json& item : list) boards.push_back(fromJson<ResearchBoard>(item));
  }
  if (patch.add) {
    boards.push_back(*patch.add);
  } else if (patch.update) {
    const auto it = std::find_if(boards.begin(), boards.end(),
                                 [&](const ResearchBoard& b) { return b.id == patch.update->id; });
    if (it != boards.end()) *it = *patch.update;
  } else if (patch.remove) {
    // An id that is not in the list removes nothing; the list is then written back with the same
    // boards.
    std::erase_if(boards, [&](const ResearchBoard& b) { return b.id == *patch.remove; });
  }
  Json list = Json::array();
  for (const ResearchBoard& board : boards) list.push_back(toJson(board));
  const QString text = QString::fromUtf8(dumpJson(list));
  auto write = cache.put(key, text);
  co_await std::move(write);
}

}  // namespace

// A plain function, not a coroutine: it turns the reference into an owning pointer and moves the
// board, and both then live in the frame of runCreate until it ends. The methods below work the
// same way.
QCoro::Task<ResearchBoard> ResearchBoardActions::createResearchBoard(state::SharedRef ref, ResearchBoard board) {
  return runCreate(ref->shared_from_this(), std::move(board));
}

QCoro::Task<ResearchBoard> ResearchBoardActions::updateResearchBoard(state::SharedRef ref, ResearchBoard board) {
  return runUpdate(ref->shared_from_this(), std::move(board));
}

QCoro::Task<void> ResearchBoardActions::deleteResearchBoard(state::SharedRef ref, ResearchBoard board) {
  return runDelete(ref->shared_from_this(), std::move(board));
}

QCoro::Task<void> ResearchBoardActions::_patchBoardList(state::SharedRef ref, Uuid projectId, BoardListPatch patch) {
  return runPatch(ref->shared_from_this(), projectId, std::move(patch));
}

}  // namespace qv
