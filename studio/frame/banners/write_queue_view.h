#pragma once

// What the offline strip needs from the write queue's state holder: WriteQueueAdapter over the
// queue's notifier, or a fake in tests.

#include "platform/core/uuid.h"
#include "studio/frame/banners/offline_banner_rows.h"

#include <QObject>

#include <optional>

namespace qv {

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

 signals:
  void changed();
};

}  // namespace qv
