#pragma once

// The offline write queue while the studio runs: publishes the queued entries, appends new ones and
// replays them against the server when the connection is there.

#include "platform/core/errors.h"
#include "platform/core/uuid.h"
#include "platform/state/notifier.h"
#include "studio/local/operation_queue.h"
#include "studio/providers/unsaved_scene_text.h"

#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace qv {

class Client;
class Clock;
class TimerHandle;

struct ConflictEntry {
  QString entryId;
  Uuid sceneId;  // the scene, or the screenplay document when `screenplay` is set
  bool screenplay = false;
  std::optional<QString> title{};  // a screenplay's title on the server, when known
  bool operator==(const ConflictEntry&) const = default;
};

// A queued write the server refused for good (what it changes is gone, the author may no longer
// change it, the server will not take what it holds): taken out of the queue so the rest goes on, and
// kept, stored, for the author to read and copy until dismissed.
struct RefusedWrite {
  OperationEntry entry;
  QString reason;  // why, in the author's words

  // What was not saved, in the author's words ("The text of a scene was not saved.").
  QString summary() const;
  // What the author wrote in it, to copy: a scene's text as plain text, a name, else the stored change.
  QString text() const;
  bool operator==(const RefusedWrite& other) const { return entry.id == other.entry.id && reason == other.reason; }
};

// The refused writes the author may see: their own and those queued before any author was known,
// never another author's.
std::vector<RefusedWrite> refusedWritesOf(const std::vector<RefusedWrite>& refused, const std::optional<Uuid>& author);

// The words for a failure that no retry can mend (a refusal of the server other than a conflict, a
// sign-in or a passing trouble), or none for a failure worth another try.
std::optional<QString> lastingRefusal(const std::exception_ptr& failure);

struct WriteQueueState {
  std::vector<OperationEntry> pending;
  bool syncing = false;
  std::optional<QString> lastError;
  std::optional<ConflictEntry> pendingConflict;
  std::vector<RefusedWrite> refused;  // oldest first

  int count() const { return int(pending.size()); }
  WriteQueueState copyWith(std::vector<OperationEntry> pending, std::optional<bool> syncing = std::nullopt,
                           std::optional<QString> lastError = std::nullopt, bool clearError = false,
                           std::optional<ConflictEntry> pendingConflict = std::nullopt,
                           bool clearConflict = false) const;
};

// Raised by the replay of a scene save whose server copy changed since the save was queued, or of a
// screenplay save that the server refused because its script changed since.
class _ConflictException : public Error {
 public:
  explicit _ConflictException(Uuid sceneId)
      : Error(QStringLiteral("Scene %1 changed on the server").arg(sceneId.toString())), sceneId(sceneId) {}
  _ConflictException(Uuid documentId, std::optional<QString> title)
      : Error(QStringLiteral("Screenplay %1 changed on the server").arg(documentId.toString())),
        sceneId(documentId),
        screenplay(true),
        title(std::move(title)) {}
  const Uuid sceneId;
  const bool screenplay = false;
  const std::optional<QString> title;
};

class WriteQueueNotifier : public state::Notifier<WriteQueueState> {
 public:
  WriteQueueNotifier();
  ~WriteQueueNotifier() override;

  WriteQueueState build(state::Ref& ref) override;

  // Stores the entry and publishes the stored queue; never starts a flush. Throws when the entry
  // could not be stored (DiskWriteError, or DiskReadError when the stored queue cannot be read).
  QCoro::Task<void> enqueue(OperationEntry entry);
  // Publishes the queue as stored, for entries another part of the studio wrote to it.
  QCoro::Task<void> reloadStored();
  // Replays the stored queue in order; one flush at a time, none while a conflict waits.
  QCoro::Task<void> flush();
  // keepMine: send the queued text anyway; else drop it for the server's version. A screenplay's
  // queued saves go out without their revision token, or are all dropped and the document reloaded.
  QCoro::Task<void> resolveConflict(bool keepMine);
  // Forgets a refused write the author has seen (and copied, if they wished).
  QCoro::Task<void> dismissRefused(QString entryId);

  // The cache entry that keeps the refused writes: a JSON list of {"entry", "reason"}. Its name starts
  // with the queue's, so clearing the cache keeps it as it keeps the queue.
  static QString refusedKey() { return QStringLiteral("op_queue_refused"); }

  struct Life;
  // How often a queue with entries tries to send them while nothing else starts a replay.
  static const std::chrono::seconds kRetryInterval;

 private:
  friend struct WriteQueueSteps;
  QCoro::Task<void> _loadQueue();
  // The stored queue; a queue file that cannot be read shows as a failed sync (whose Retry reads
  // it again) and gives nothing.
  QCoro::Task<std::optional<std::vector<OperationEntry>>> _loadOrReport();
  void _startFlush();
  QCoro::Task<std::vector<RefusedWrite>> _loadRefused();
  // Stores the refused writes; throws DiskWriteError when they did not reach the disk.
  QCoro::Task<void> _saveRefused(std::vector<RefusedWrite> refused);
  QCoro::Task<void> _publishStored(std::optional<bool> syncing, std::optional<QString> error, bool clearError,
                                   std::optional<ConflictEntry> conflict, bool clearConflict);

  std::shared_ptr<Life> _life;
  std::optional<OperationQueue> _queue;
  std::unique_ptr<TimerHandle> _retryTimer;
};

extern const state::NotifierProvider<WriteQueueNotifier> writeQueueProvider;

// One server call per kind; the server's id of a created record (and of what it created along, such as
// a timeline's lanes) as mappings from the ids the entry carried. Throws on any failure.
struct ReplayContext {
  Client* client = nullptr;
  CacheStore cache{QString()};
  std::optional<Uuid> profileId;  // the author in use, for the kinds that need the current project
  Clock* clock = nullptr;
  std::function<void(Uuid documentId)> screenplaySaved;
};
struct ReplayResult {
  std::optional<QString> createdId;
  std::vector<std::pair<QString, QString>> extraMappings;  // temporary id -> server id
};
QCoro::Task<ReplayResult> _execute(ReplayContext context, OperationEntry entry);

// The entry with each temporary id of the map (in the order given) replaced by its server id, in the
// whole payload, the record texts of the "*Json" keys included.
OperationEntry _substituteIds(const OperationEntry& entry, const std::vector<std::pair<QString, QString>>& idMap);

// Whether a queued baseline and the server's stamp name the same moment (as times when both read as
// times, else as text).
bool sameSceneStamp(const QString& baseline, const QString& serverStamp);

enum class UpdateTarget;
// What a flush that ends cleanly loads again for each kind it replayed (every member of each), so
// the server's ids and stamps replace what the offline writes left in the views.
std::vector<UpdateTarget> targetsRefreshedAfterReplay(OpType type);

}  // namespace qv
