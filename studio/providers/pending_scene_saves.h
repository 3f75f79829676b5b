#pragma once

// The scene saves in flight. A reader of a scene's text waits for that scene's save first, so it
// never installs text older than the text being saved; quitting waits for all of them.

#include "platform/core/uuid.h"
#include "platform/state/provider.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <coroutine>
#include <map>
#include <memory>
#include <vector>

namespace qv {

class Clock;

class PendingSceneSaves : public QObject {
  Q_OBJECT
 public:
  void begin(const Uuid& sceneId);
  void end(const Uuid& sceneId);
  bool isPending(const Uuid& sceneId) const;
  int count() const;

  // Returns once no save of the scene is in flight.
  static QCoro::Task<void> waitFor(std::shared_ptr<PendingSceneSaves> saves, Uuid sceneId);
  // Returns once no save is in flight (true) or `timeout` passed on the clock (false).
  static QCoro::Task<bool> waitForAll(std::shared_ptr<PendingSceneSaves> saves, Clock* clock,
                                      std::chrono::milliseconds timeout);

 signals:
  void settled();

 private:
  struct Settled;
  // Wakes every waiting coroutine, after the current event (never inside the save that ended).
  void _wake();

  std::map<Uuid, int> m_pending;
  std::vector<std::coroutine_handle<>> m_waiters;
};

extern const state::Provider<std::shared_ptr<PendingSceneSaves>> pendingSceneSavesProvider;

// Marks a scene's save in flight for as long as it lives.
class PendingSceneSave {
 public:
  PendingSceneSave(std::shared_ptr<PendingSceneSaves> saves, Uuid sceneId);
  ~PendingSceneSave();
  PendingSceneSave(const PendingSceneSave&) = delete;
  PendingSceneSave& operator=(const PendingSceneSave&) = delete;

 private:
  std::shared_ptr<PendingSceneSaves> m_saves;
  Uuid m_sceneId;
};

}  // namespace qv
