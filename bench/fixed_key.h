// The sign-in of a bench's client: one token, never renewed.
#pragma once

#include "client/protocol/key_provider.h"

#include <qcoro/qcorotask.h>

#include <QString>

#include <optional>

namespace qvbench {

class FixedKey final : public qv::KeyProvider {
 public:
  explicit FixedKey(QString value) : m_value(std::move(value)) {}
  QCoro::Task<std::optional<QString>> authorizationValue() override { co_return std::optional<QString>(m_value); }
  QCoro::Task<qv::RefreshResult> refresh(bool) override { co_return qv::RefreshResult::skipped; }

 private:
  QString m_value;
};

}  // namespace qvbench
