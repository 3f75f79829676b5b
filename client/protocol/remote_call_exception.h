#pragma once

#include "platform/core/errors.h"

#include <any>
#include <exception>
#include <string_view>

namespace qv {

// The failure a remote call raises by itself: statusCode is the HTTP status, or -1 when no HTTP reply
// was read (the connection could not be made or broke).
class RemoteCallException : public Error {
 public:
  RemoteCallException(const QString& message, int statusCode)
      : Error(message), m_statusCode(statusCode) {}
  int statusCode() const { return m_statusCode; }
  // "RemoteCallException: <message>, statusCode = <status>"
  QString toString() const {
    return QStringLiteral("RemoteCallException: %1, statusCode = %2").arg(message().trimmed()).arg(m_statusCode);
  }

 private:
  int m_statusCode;
};

// The reply head did not arrive in time. Deliberately not a RemoteCallException: callers that word
// connection problems for the user tell the two apart.
class CallTimeoutError : public Error {
 public:
  using Error::Error;
};

// The caller dropped the call (CallGroup::cancel): whatever the server answers is not read.
class CallCancelledError : public Error {
 public:
  using Error::Error;
};

// A reply whose JSON does not hold the record the call returns (a null where a record was due, a
// field of the wrong kind). The message is for the author; what did not fit is in `detail`.
class UnreadableReplyError : public TypeError {
 public:
  UnreadableReplyError(const QString& method, const QString& detail)
      : TypeError(QStringLiteral("the server's answer could not be read")), m_detail(method + QStringLiteral(": ") + detail) {}
  const QString& detail() const { return m_detail; }

 private:
  QString m_detail;
};

// A reply body larger than the client accepts; reading stopped at the cap.
class ReplyTooLargeError : public Error {
 public:
  using Error::Error;
};

// A record that the server raises as a failure (an exception record of the registry). Callers catch
// RecordException<R> for the record they handle, or ServerException for any of them.
class ServerException : public Error {
 public:
  using Error::Error;
  virtual std::string_view className() const = 0;
  // The decoded record, for callers that handle several kinds generically.
  virtual std::any recordAny() const = 0;
};

template <class R>
class RecordException final : public ServerException {
 public:
  // The message is the class name unless the record has a text of its own to show.
  RecordException(R record, std::string_view className)
      : RecordException(std::move(record), className, QString::fromUtf8(className.data(), qsizetype(className.size()))) {}
  RecordException(R record, std::string_view className, const QString& message)
      : ServerException(message), m_record(std::move(record)), m_className(className) {}
  const R& record() const { return m_record; }
  std::string_view className() const override { return m_className; }
  std::any recordAny() const override { return m_record; }

 private:
  R m_record;
  std::string_view m_className;
};

// Whether a failed call was answered by the server (an exception record or an HTTP error status),
// as opposed to a reply that never came (no connection, a time-out).
inline bool isAnsweredByServer(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const ServerException&) {
    return true;
  } catch (const RemoteCallException& e) {
    return e.statusCode() > 0;
  } catch (...) {
    return false;
  }
}

}  // namespace qv
