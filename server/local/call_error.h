#pragma once

// How a call fails: an HTTP status and the reply body the studio's client turns into its failure
// ("Bad request: <text>", "Not found", a sign-in module's failure record...).

#include "platform/core/errors.h"

#include <QByteArray>

namespace qv::server {

class CallError : public Error {
 public:
  CallError(int status, QByteArray body, const QString& message)
      : Error(message), m_status(status), m_body(std::move(body)) {}
  int status() const { return m_status; }
  const QByteArray& body() const { return m_body; }

  // 400 with the text as the body: the studio shows "Bad request: <text>".
  static CallError badRequest(const QString& text) { return CallError(400, text.toUtf8(), text); }
  static CallError unauthorized() { return CallError(401, {}, QStringLiteral("Unauthorized")); }
  static CallError forbidden() { return CallError(403, {}, QStringLiteral("Forbidden")); }
  static CallError notFound() { return CallError(404, {}, QStringLiteral("Not found")); }
  // Work this server cannot do on one computer ("Image generation is not available on this server").
  static CallError unavailable(const QString& what) {
    return badRequest(what + QStringLiteral(" is not available on this server"));
  }
  // A failure record of the registry or of a sign-in module, in its class-name envelope.
  static CallError record(int status, const QByteArray& envelope, const QString& message) {
    return CallError(status, envelope, message);
  }

 private:
  int m_status;
  QByteArray m_body;
};

// The database refused a statement.
class StoreError : public Error {
 public:
  using Error::Error;
};

// A statement that would have changed the database, refused because the call only reads: a fault of the
// server's, never of the request.
class ReadOnlyBreach : public StoreError {
 public:
  using StoreError::StoreError;
};

}  // namespace qv::server
