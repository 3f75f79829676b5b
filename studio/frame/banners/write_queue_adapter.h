#pragma once

// The write queue's notifier seen through the narrow view the offline strip reads.

#include "studio/frame/banners/write_queue_view.h"

#include <memory>

namespace qv {

namespace state {
class ProviderWatcher;
class Ref;
}  // namespace state

class WriteQueueAdapter : public WriteQueueView {
  Q_OBJECT
 public:
  // Builds the queue's state holder, so the stored queue loads and, when online, replays.
  explicit WriteQueueAdapter(state::Ref& ref, QObject* parent = nullptr);
  ~WriteQueueAdapter() override;

  QueueSnapshot snapshot() const override;
  std::optional<Uuid> conflictSceneId() const override;
  std::optional<QString> conflictScreenplayName() const override;
  void flush() override;
  void resolveConflict(bool keepLocal) override;
  std::vector<RefusedChange> refusedChanges() const override;
  void dismissRefused(const QString& id) override;

 private:
  std::shared_ptr<state::Ref> m_ref;
  state::ProviderWatcher* m_watcher;
};

}  // namespace qv
