#pragma once

// Watches providers by name and logs each reload (each time one starts loading again), for the tests
// that check which providers a write invalidated and in what order.

#include "platform/state/container.h"
#include "tests/support/await_task.h"

#include <QStringList>

#include <functional>
#include <vector>

namespace qv::test {

struct ReloadLog {
  QStringList reloads;
  std::vector<state::Subscription> subs;
  std::vector<std::function<bool()>> loading;

  template <class P>
  void watch(state::Container& container, const QString& name, const P& provider) {
    subs.push_back(container.listen(provider, [this, name](const auto*, const auto& next) {
      if (next.isLoading()) reloads << name;
    }));
    loading.push_back([&container, provider] { return container.read(provider).isLoading(); });
  }
  // Waits until every watched provider has its value, then forgets the reloads so far.
  bool settle() {
    const bool settled = qvtest::pumpUntil([&] {
      for (const auto& isLoading : loading)
        if (isLoading()) return false;
      return true;
    });
    reloads.clear();
    return settled;
  }
};

}  // namespace qv::test
