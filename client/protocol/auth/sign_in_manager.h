#pragma once

// Keeps the sign-in result (in secure storage only), renews its access token and serves as the
// client's key provider. One renewal runs at a time; everyone who asks meanwhile shares its result.

#include "client/protocol/auth/sign_in_records.h"
#include "client/protocol/key_provider.h"
#include "platform/async/task_fwd.h"

#include <QObject>

#include <optional>

namespace qv {

class Client;
class Clock;
class SecureStore;

class SignInManager : public QObject, public KeyProvider {
  Q_OBJECT
 public:
  // The secure-storage key of the stored sign-in result.
  static QString storageKey() { return QStringLiteral("signInResult"); }

  SignInManager(SecureStore& store, Clock& clock, QObject* parent = nullptr);

  // Becomes the client's key provider and takes the client as the caller of the sign-in endpoints.
  void attach(Client& client);

  const std::optional<SignInResult>& current() const { return m_current; }
  // Loads the stored sign-in result; an unreadable one counts as signed out.
  QCoro::Task<void> restore();
  // Stores a new sign-in result (a sign-in, or a renewed token) and announces it.
  QCoro::Task<void> storeSignIn(SignInResult result);
  // Asks the server to end this device's session, then forgets the sign-in whatever the answer.
  // Returns whether the server call succeeded; never throws.
  QCoro::Task<bool> signOutDevice();
  // With a stored sign-in: a forced renewal, then the server's view of the session, within 2 s as a
  // whole. Only an explicit refusal signs out; no answer in time keeps the sign-in (an offline start).
  QCoro::Task<void> checkAtStartup();

  QCoro::Task<std::optional<QString>> authorizationValue() override;
  // A renewal refused as unauthorized signs the device out before the result is returned.
  QCoro::Task<RefreshResult> refresh(bool forced) override;

 signals:
  void signInChanged();
  void refreshFinished(qv::RefreshResult result);
  void startupCheckSettled(int run);

 private:
  Client& client() const;
  std::optional<QString> currentValue() const;
  QCoro::Task<RefreshResult> sharedRefresh(bool forced);
  QCoro::Task<RefreshResult> runRefresh(bool forced);
  QCoro::Task<void> runStartupCheck(int run);

  SecureStore& m_store;
  Clock& m_clock;
  Client* m_client = nullptr;
  std::optional<SignInResult> m_current;
  bool m_refreshing = false;
  bool m_signingOut = false;
  bool m_lastRefused = false;
  std::optional<QString> m_valueAfterRefusal;
  int m_startupRun = 0;
};

}  // namespace qv
