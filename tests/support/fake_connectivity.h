#pragma once

// A connectivity source the test drives: what a check answers, and change reports on demand.

#include "studio/providers/connectivity_provider.h"

#include <QStringList>

#include <optional>

namespace qvtest {

class FakeConnectivity : public qv::ConnectivitySource {
 public:
  std::optional<QStringList> current;
  std::optional<QStringList> check() override { return current; }
  void report(const QStringList& kinds) {
    current = kinds;
    emit changed(kinds);
  }
};

}  // namespace qvtest
