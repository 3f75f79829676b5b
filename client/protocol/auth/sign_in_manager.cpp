/*
 * Holds the current sign-in in memory and in the secure store, and renews its access token when it
 * is about to expire or when a caller forces it. Renewals go through sharedRefresh, which lets one
 * runRefresh work while later callers wait for refreshFinished. On a refusal refresh also signs
 * the device out, while authorizationValue does not. attach must come before the calls that reach
 * the server, and restore or storeSignIn before checkAtStartup, which does nothing without a
 * sign-in.
 */
#include "client/protocol/auth/sign_in_manager.h"

#include "client/protocol/auth/secure_store.h"
#include "client/protocol/client.h"
#include "client/protocol/record_codec.h"
#include "client/protocol/remote_call_exception.h"
#include "platform/async/clock.h"

#include <QPointer>

#include <qcoro/qcorosignal.h>

namespace qv {
namespace {

// Thirty seconds in microseconds. A token that expires at 12:00:00 is left alone up to and
// including 11:59:30 and renewed after that.
constexpr std::int64_t kRenewMarginMicros = 30'000'000;
constexpr std::chrono::seconds kStartupCheckLimit{2};

// Only these four answers mean that the refresh token itself was refused. Another error, such as a
// lost connection, leaves the sign-in in place.
bool isRefreshTokenRefusal(const std::exception& error) {
  return dynamic_cast<const RecordException<RefreshTokenNotFoundException>*>(&error) ||
         dynamic_cast<const RecordException<RefreshTokenMalformedException>*>(&error) ||
         dynamic_cast<const RecordException<RefreshTokenInvalidSecretException>*>(&error) ||
         dynamic_cast<const RecordException<RefreshTokenExpiredException>*>(&error);
}

}  // namespace

SignInManager::SignInManager(SecureStore& store, Clock& clock, QObject* parent)
    : QObject(parent), m_store(store), m_clock(clock) {}

void SignInManager::attach(Client& client) {
  m_client = &client;
  client.setKeyProvider(this);
}

Client& SignInManager::client() const {
  if (!m_client) throw Error(QStringLiteral("The sign-in manager is not attached to a client"));
  return *m_client;
}

std::optional<QString> SignInManager::currentValue() const {
  if (!m_current) return std::nullopt;
  return QStringLiteral("Bearer ") + m_current->token;
}

QCoro::Task<> SignInManager::restore() {
  const std::optional<QString> stored = co_await m_store.read(storageKey());
  // Cleared after the read, so a store that throws leaves the sign-in in memory as it was.
  m_current.reset();
  if (stored) {
    try {
      m_current = fromJson<SignInResult>(parseJson(stored->toUtf8()));
    } catch (const std::exception&) {
      // Unreadable: signed out. The stored text is not shown anywhere; it holds secrets.
    }
  }
  emit signInChanged();
}

QCoro::Task<> SignInManager::storeSignIn(SignInResult result) {
  // Written first: if the store throws, m_current keeps the old sign-in and no change is
  // announced.
  co_await m_store.write(storageKey(), QString::fromUtf8(dumpJson(toJson(result))));
  m_current = std::move(result);
  m_lastRefused = false;
  emit signInChanged();
}

QCoro::Task<bool> SignInManager::signOutDevice() {
  if (m_signingOut) co_return false;
  m_signingOut = true;
  bool ended = false;
  try {
    // Sent while m_current is still set, so the call can carry its authorization. Meanwhile
    // m_signingOut makes refresh answer at once, so a refusal met by this call starts no further
    // renewal.
    co_await client().modules.authCore.status.signOutDevice();
    ended = true;
  } catch (...) {
    // The device is signed out locally whatever the server says.
  }
  try {
    co_await m_store.remove(storageKey());
  } catch (...) {
  }
  m_current.reset();
  m_signingOut = false;
  emit signInChanged();
  co_return ended;
}

QCoro::Task<std::optional<QString>> SignInManager::authorizationValue() {
  // The result is ignored: after a failed renewal the old value is still returned.
  co_await sharedRefresh(false);
  co_return currentValue();
}

QCoro::Task<RefreshResult> SignInManager::refresh(bool forced) {
  if (m_signingOut) co_return RefreshResult::refusedUnauthorized;
  const RefreshResult result = co_await sharedRefresh(forced);
  if (result == RefreshResult::refusedUnauthorized) co_await signOutDevice();
  co_return result;
}

QCoro::Task<RefreshResult> SignInManager::sharedRefresh(bool forced) {
  if (m_refreshing) {
    const RefreshResult shared = co_await qCoro(this, &SignInManager::refreshFinished);
    co_return shared;
  }
  m_refreshing = true;
  const RefreshResult result = co_await runRefresh(forced);
  // Cleared before the signal, so a waiter that resumes inside emit and asks again starts a new
  // run instead of waiting for a signal that has already gone out.
  m_refreshing = false;
  emit refreshFinished(result);
  co_return result;
}

QCoro::Task<RefreshResult> SignInManager::runRefresh(bool forced) {
  // After a refusal the same access token is not tried again unless forced. A new sign-in changes
  // the value and lifts this.
  if (!forced && m_lastRefused && currentValue() == m_valueAfterRefusal) co_return RefreshResult::refusedUnauthorized;
  if (!m_current) co_return RefreshResult::skipped;
  if (!forced) {
    const auto& expiry = m_current->tokenExpiresAt;
    if (!expiry || m_clock.now().micros() + kRenewMarginMicros <= expiry->micros()) {
      co_return RefreshResult::skipped;
    }
  }
  if (!m_current->refreshToken || m_current->authStrategy != u"jwt") co_return RefreshResult::skipped;

  std::optional<SignInResult> renewed;
  RefreshResult result = RefreshResult::failedOtherwise;
  try {
    renewed = co_await client().jwtRefresh.refreshAccessToken(*m_current->refreshToken);
  } catch (const std::exception& error) {
    if (isRefreshTokenRefusal(error)) result = RefreshResult::refusedUnauthorized;
  } catch (...) {
  }
  if (renewed) {
    try {
      co_await storeSignIn(std::move(*renewed));
      result = RefreshResult::succeeded;
    } catch (...) {
      result = RefreshResult::failedOtherwise;
    }
  }
  m_lastRefused = result == RefreshResult::refusedUnauthorized;
  if (m_lastRefused) m_valueAfterRefusal = currentValue();
  co_return result;
}

QCoro::Task<> SignInManager::checkAtStartup() {
  if (!m_current) co_return;
  const int run = ++m_startupRun;
  bool settled = false;
  // Connected before the check starts, because the check can settle without suspending and its
  // signal would be missed. The run number keeps a late signal from an earlier check from ending
  // this wait.
  auto connection = connect(this, &SignInManager::startupCheckSettled, this, [&settled, run](int finished) {
    if (finished == run) settled = true;
  });
  runStartupCheck(run);
  if (!settled) {
    const std::unique_ptr<TimerHandle> limit =
        m_clock.singleShot(kStartupCheckLimit, [self = QPointer<SignInManager>(this), run] {
          // On timeout only the wait ends; the check runs on and can still sign the device out
          // later.
          if (self) emit self->startupCheckSettled(run);
        });
    while (!settled) co_await qCoro(this, &SignInManager::startupCheckSettled);
  }
  disconnect(connection);
}

QCoro::Task<> SignInManager::runStartupCheck(int run) {
  QPointer<SignInManager> self(this);
  bool refused = false;
  if (m_current && m_current->refreshToken) {
    refused = co_await refresh(true) == RefreshResult::refusedUnauthorized;  // refresh signs out itself
  }
  if (self && !refused && m_current) {
    std::optional<bool> signedIn;
    try {
      signedIn = co_await client().modules.authCore.status.isSignedIn();
    } catch (...) {
      // Unreachable or slow server: keep the sign-in; writes may be queued under it.
    }
    // An empty optional does not equal false, so a missing answer keeps the sign-in and only a
    // definite no ends it.
    if (self && signedIn == false) co_await signOutDevice();
  }
  if (self) emit startupCheckSettled(run);
}

}  // namespace qv
