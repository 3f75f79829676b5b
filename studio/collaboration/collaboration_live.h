#pragma once

// Keeps the collaboration lists in step with what other authors do. The server tells an author of every
// change in their teams and shared books on their notification stream (an invitation, its answer, a
// removal), so a notification of the components collaboration or task that the list had not held
// before loads the team, sharing and team task lists again. When the studio's stream connection comes
// back after it was lost, everything that may have been missed meanwhile loads again: those lists and
// the notifications.

#include "platform/core/uuid.h"
#include "platform/state/shared_ref.h"

#include <QObject>

#include <optional>
#include <set>

namespace qv {

namespace state {
class ProviderWatcher;
}

class CollaborationLiveLists : public QObject {
  Q_OBJECT
 public:
  CollaborationLiveLists(state::SharedRef ref, QObject* parent = nullptr);

  // Loads every list of the page again, and with `notifications` the notification list too.
  static void reloadLists(state::Ref& ref, bool notifications = false);
  // How many times the lists were reloaded on news from the server.
  int reloads() const { return m_reloads; }

 signals:
  void reloaded();

 private:
  void onNotifications();
  void reload(bool notifications);

  state::SharedRef m_ref;
  state::ProviderWatcher* m_watcher;
  // The ids the notification list held when it last had data; none before its first data.
  std::optional<std::set<Uuid>> m_seen;
  int m_reloads = 0;
};

}  // namespace qv
