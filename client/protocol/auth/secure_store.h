#pragma once

// Secret key-value storage (the system keyring in the studio, memory in tests). Values are secrets:
// implementations never log them.

#include "platform/async/task_fwd.h"

#include <QString>

#include <optional>

namespace qv {

class SecureStore {
 public:
  virtual ~SecureStore() = default;
  virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
  virtual QCoro::Task<void> write(QString key, QString value) = 0;
  virtual QCoro::Task<void> remove(QString key) = 0;
};

}  // namespace qv
