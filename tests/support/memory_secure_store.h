/*
 * Tests can read and change the public hash directly, and each coroutine finishes without
 * suspending, so a finished write is there for the next read.
 */
#pragma once

#include "client/protocol/auth/secure_store.h"

#include <QHash>

#include <qcoro/qcorotask.h>

namespace qvtest {

// Secure storage in memory, for tests.
class MemorySecureStore final : public qv::SecureStore {
 public:
  QCoro::Task<std::optional<QString>> read(QString key) override {
    // A stored empty string still comes back as a value; only an absent key gives nullopt.
    if (!values.contains(key)) co_return std::nullopt;
    co_return values.value(key);
  }
  QCoro::Task<> write(QString key, QString value) override {
    values.insert(key, value);
    co_return;
  }
  QCoro::Task<> remove(QString key) override {
    values.remove(key);
    co_return;
  }
  QHash<QString, QString> values;
};

}  // namespace qvtest
