#pragma once

// Connectors: outside tools an author lets work on their workspace. A connector asks for access with
// the OAuth 2.0 authorization-code flow and PKCE (S256 only): its browser opens "/oauth/authorize", the
// server keeps the request pending and the page tells the author to open it in the studio, where the
// consent screen shows who asks for what ("connectorOAuth.getPendingConsent") and the author allows or
// denies it. Once decided, the page in the browser moves on to the connector's own address on this
// computer with a one-time code (or the refusal); the connector trades the code and its verifier at
// "/oauth/token" for an access token.
//
// Codes last a minute and are taken once: a second use ends the tokens the first one gave. Codes and
// tokens are kept only as hashes. A token acts for the author who allowed it, on the calls its granted
// scopes cover, and on nothing else (no streams, no AI calls, no account changes).

#include "server/local/http_front.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace qv::server {

class Router;
class Store;
struct Caller;

class ConnectorGrants {
 public:
  // The scopes a connector may be granted; any other it asks for is shown and grants nothing.
  static const QStringList& knownScopes();

  // The "connectorOAuth" routes: the studio's three consent calls, and "authorize", "decision" and "token",
  // which the pages below call without a sign-in.
  static void install(Router& router, std::function<QString()> resource);

  // Whether the request is one of the pages "/oauth/authorize", "/oauth/decision" and "/oauth/token".
  static bool isFor(const HttpRequest& request);
  using Call = std::function<void(const QString& endpoint, const QByteArray& body, std::function<void(HttpReply)> answer)>;
  static void answer(const HttpRequest& request, const Call& call, std::function<void(HttpReply)> done);

  // The caller a connector's "authorization" value stands for, with the scopes it was granted; none for
  // anything else, or a token that ran out.
  static std::optional<Caller> callerOf(const Store& store, const QByteArray& authorization, qint64 now);
  // Whether a connector granted `scopes` may make this call.
  static bool permits(const QStringList& scopes, const QString& endpoint, const QString& method);

  // Removes requests and tokens that ran out.
  static void sweep(Store& store, qint64 now);
  // Ends every connector's access for the author: their tokens, and the codes allowed but not yet traded.
  // A new password does this, as it ends the author's sessions.
  static void revokeAll(Store& store, const QString& profileId);
};

}  // namespace qv::server
