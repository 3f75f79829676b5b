#pragma once

// What the offline strip needs from the write queue's state holder: WriteQueueAdapter over the
// queue's notifier, or a fake in tests.

#include "platform/core/uuid.h"
#include "studio/frame/banners/offline_banner_rows.h"

#include <QObject>

#include <optional>
#include <vector>

namespace qv {

// A change the server refused for good, as the author reads it.
struct RefusedChange {
  QString id;
  QString summary;  // what was not saved
  QString reason;   // why
  QString text;     // what the author wrote in it, to copy
  bool operator==(const RefusedChange&) const = default;
};

class WriteQueueView : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  virtual QueueSnapshot snapshot() const = 0;
  // The scene of the pending conflict, if any.
  virtual std::optional<Uuid> conflictSceneId() const = 0;
  // When the pending conflict is a screenplay's: its title, or "A screenplay" when it is not known.
  virtual std::optional<QString> conflictScreenplayName() const { return std::nullopt; }
  virtual void flush() = 0;
  // true keeps the offline text (requeued without its check); false takes the server's.
  virtual void resolveConflict(bool keepLocal) = 0;
  // The refused changes, oldest first, and forgetting one the author has dealt with.
  virtual std::vector<RefusedChange> refusedChanges() const { return {}; }
  virtual void dismissRefused(const QString& id) {}

 signals:
  void changed();
};

}  // namespace qv
