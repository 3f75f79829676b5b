#pragma once

#include "client/protocol/auth/secure_store.h"

#include <QHash>

#include <chrono>
#include <functional>
#include <memory>

namespace qv {

class Clock;

// Secure storage that keeps working when the desktop keyring does not: the first failure (or an
// answer slower than the limit) switches it to memory for the rest of the session and reports why
// once, so the author knows the sign-in will not outlive the studio. Nothing is ever written in clear.
class FallbackSecureStore final : public SecureStore {
 public:
  static constexpr std::chrono::milliseconds kKeyringLimit{3000};

  FallbackSecureStore(std::unique_ptr<SecureStore> keyring, Clock& clock, std::function<void(QString)> onFallback);
  ~FallbackSecureStore() override;

  QCoro::Task<std::optional<QString>> read(QString key) override;
  QCoro::Task<void> write(QString key, QString value) override;
  QCoro::Task<void> remove(QString key) override;

  bool usesMemory() const { return m_memoryOnly; }

  // The text the author sees when the keyring cannot be used.
  static QString fallbackMessage();

 private:
  void fallBack(const QString& reason);

  std::unique_ptr<SecureStore> m_keyring;
  Clock& m_clock;
  std::function<void(QString)> m_onFallback;
  bool m_memoryOnly = false;
  QHash<QString, QString> m_memory;
};

}  // namespace qv
