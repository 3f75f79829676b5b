#pragma once

// Secret key-value storage (the system keyring in the studio, memory in tests). Values are secrets:
// implementations never log them.

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace qv {

class SecureStore {
 public:
  virtual ~SecureStore() = default;
  virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
  virtual QCoro::Task<> write(QString key, QString value) = 0;
  virtual QCoro::Task<> remove(QString key) = 0;
};

}  // namespace qv
