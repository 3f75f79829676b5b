#pragma once

// One broadcast bus for the whole process. A post reaches every callback subscribed at that moment,
// synchronously and in subscription order; a callback subscribed later never sees earlier posts.

#include "studio/events/app_event.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace qv {

class AppEventSubscription {
 public:
  AppEventSubscription() = default;
  explicit AppEventSubscription(std::shared_ptr<bool> active) : m_active(std::move(active)) {}
  // Cancelling is final; a subscription that is simply dropped keeps delivering.
  void cancel() {
    if (m_active) *m_active = false;
  }
  bool isActive() const { return m_active && *m_active; }

 private:
  std::shared_ptr<bool> m_active;
};

class AppEventBus {
 public:
  using Callback = std::function<void(const AppEventPtr&)>;

  // A callback that throws is written to the debug log; the post goes on to the next one.
  void post(const AppEventPtr& event);
  AppEventSubscription subscribe(Callback callback);
  int subscriberCount() const;

 private:
  struct Entry {
    std::shared_ptr<bool> active;
    std::shared_ptr<const Callback> callback;
  };
  std::vector<Entry> m_entries;
};

// Created on first use; lives for the process.
AppEventBus& appEventBus();

}  // namespace qv
