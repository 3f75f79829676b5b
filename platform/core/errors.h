#pragma once

#include <QString>

#include <stdexcept>

namespace qv {

// Base of the studio's failures: a message a person can read. Handlers that started a user action
// catch this (or std::exception) and show "Error <doing>: <message>".
class Error : public std::runtime_error {
 public:
  explicit Error(const QString& message) : std::runtime_error(message.toStdString()), m_message(message) {}
  const QString& message() const { return m_message; }

 private:
  QString m_message;
};

// A value of the wrong kind, or a required value that is missing.
class TypeError : public Error {
 public:
  using Error::Error;
};

// An argument outside what an operation accepts (for example an enumeration text naming no member).
class ArgumentError : public Error {
 public:
  using Error::Error;
};

// Text that does not have the expected format (UUIDs, date-times, JSON, unknown wire class names).
class FormatError : public Error {
 public:
  explicit FormatError(const QString& message, QString source = {})
      : Error(message), m_source(std::move(source)) {}
  const QString& source() const { return m_source; }

 private:
  QString m_source;
};

// A number outside its allowed range.
class RangeError : public Error {
 public:
  using Error::Error;
};

// The record registry cannot decode a value as the type asked for.
class TypeNotFoundError : public Error {
 public:
  using Error::Error;
};

}  // namespace qv
