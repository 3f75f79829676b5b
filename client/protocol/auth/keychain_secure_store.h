#pragma once

#include "client/protocol/auth/secure_store.h"

namespace qv {

// The desktop keyring (Secret Service) under one service name.
class KeychainSecureStore final : public SecureStore {
 public:
  explicit KeychainSecureStore(QString service = QStringLiteral("Quorvanta Studio"));
  QCoro::Task<std::optional<QString>> read(QString key) override;
  QCoro::Task<void> write(QString key, QString value) override;
  QCoro::Task<void> remove(QString key) override;

 private:
  QString m_service;
};

}  // namespace qv
