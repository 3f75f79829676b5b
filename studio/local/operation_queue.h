#pragma once

#include "studio/local/cache_store.h"
#include "studio/local/operation_entry.h"

#include <vector>

namespace qv {

// The persisted offline write queue: the cache entry "op_queue", a JSON list of entries, oldest
// first. Nothing is held in memory; every operation loads the stored list first.
class OperationQueue {
 public:
  explicit OperationQueue(CacheStore cache) : m_cache(std::move(cache)) {}

  // A stored queue that cannot be read whole is kept aside (see CacheStore::keepAside) and the
  // entries that could be read are stored again, so no later save destroys the rest. A queue file
  // that cannot be read at all (its permissions, a disk error) throws DiskReadError and stays as it
  // is, so load, enqueue and remove fail until it can be read again.
  QCoro::Task<std::vector<OperationEntry>> load() const;
  // Returns once the entry is on the disk; throws DiskWriteError (the stored list unchanged) when
  // it could not be written.
  QCoro::Task<void> enqueue(OperationEntry entry) const;
  QCoro::Task<void> remove(QString id) const;
  QCoro::Task<void> clear() const;
  QCoro::Task<void> _save(std::vector<OperationEntry> entries) const;

  // Keeps only the last entry per record of each last-writer-wins kind, at its own position.
  static std::vector<OperationEntry> compact(const std::vector<OperationEntry>& entries);
  static QString _dedupeKey(const OperationEntry& entry);

  // The entries readable from stored queue text, and whether all of it was readable.
  struct Parsed {
    std::vector<OperationEntry> entries;
    bool whole = true;
  };
  static Parsed parse(const QString& text);

 private:
  CacheStore m_cache;
};

}  // namespace qv
