#pragma once

// Links a cloud storage account for backups: an authorisation-code sign-in with PKCE (S256) in the
// author's own browser, whose redirect comes back to a one-request listener on 127.0.0.1. The server
// builds the provider's address, exchanges the code and keeps the tokens; the studio only makes the
// verifier, challenge and state, opens the browser, checks the redirect and hands code and verifier
// over. The verifier, the state and the code live in this call's memory only: never logged or stored.

#include "client/protocol/definitions/cloud_storage_connection_status.h"
#include "client/protocol/definitions/cloud_storage_provider.h"
#include "platform/core/errors.h"
#include "platform/state/provider_core.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>

namespace qv {

class Client;
class Clock;
class UrlOpener;

// A failure the sign-in raises itself (a denial, a wrong state, a time-out): screens show it as
// "Exception: " and the message.
class CloudSignInError : public Error {
 public:
  using Error::Error;
};

class CloudBackupOAuth {
 public:
  static constexpr quint16 kRedirectPort = 53682;
  static constexpr std::chrono::seconds kAuthorizationWait{300};
  // A browser may open connections it never uses; one that sends nothing for this long is dropped
  // while the wait goes on.
  static constexpr std::chrono::seconds kSilentConnectionLimit{10};
  // The most a request head may take before the listener refuses it (431).
  static constexpr int kRequestHeadLimit = 8 * 1024;

  // What one sign-in uses, borrowed for its length. `port` is the listener's (0 lets tests take a
  // free one; the redirect address follows the port actually bound).
  struct Context {
    Client* client = nullptr;
    UrlOpener* opener = nullptr;
    Clock* clock = nullptr;
    quint16 port = kRedirectPort;
  };

  CloudBackupOAuth() = delete;

  // Runs one sign-in to its end: the redirect, the time-out or a failure. Every way out closes the
  // listener and drops its connections. The server call is completed only after the redirect passed
  // every check.
  static QCoro::Task<CloudStorageConnectionStatus> connect(CloudStorageProvider provider, Context context);

  // The S256 challenge of a verifier: SHA-256 of its ASCII, URL-safe Base64 without "=".
  static QString _codeChallenge(const QString& verifier);
  // `byteCount` bytes of the system's secure random source, URL-safe Base64 without "=".
  static QString _randomUrlToken(int byteCount);
};

// Puts the browser sign-in behind the backup connections' seam (cloudStorageSignInProvider), with
// the desktop's browser, the session's client and the studio's clock.
state::Override cloudStorageSignInOverride();

}  // namespace qv
