#pragma once

// Turns every application event into one entry of the author's activity feed on the server.

#include "client/protocol/definitions/activity_log.h"
#include "client/protocol/definitions/author_profile.h"
#include "studio/events/app_event_bus.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace qv {

// The entry for an event, or nothing without a profile in use. The second line is sent as it is,
// also when empty.
std::optional<ActivityLog> createActivityLog(const AppEvent& event, const std::optional<AuthorProfile>& profile);

class ActivityLogger {
 public:
  struct Dependencies {
    // The author profile in use: the signed-in author's, or the impersonated author's.
    std::function<std::optional<AuthorProfile>()> profileInUse;
    // Sends one entry to the server.
    std::function<QCoro::Task<void>(ActivityLog)> logActivity;
    // Runs after each successful write; start-up invalidates the activity feed here.
    std::function<void()> onLogged;
  };

  ActivityLogger(AppEventBus& bus, Dependencies dependencies);
  ~ActivityLogger();
  ActivityLogger(const ActivityLogger&) = delete;
  ActivityLogger& operator=(const ActivityLogger&) = delete;

  // Subscribes once, at start-up. One request per event, in firing order, nothing retried or kept:
  // a failed write loses that entry and becomes a debug line; later events are logged as usual.
  void listen();

 private:
  AppEventBus& m_bus;
  std::shared_ptr<const Dependencies> m_dependencies;
  std::vector<AppEventSubscription> m_subscriptions;
};

}  // namespace qv
