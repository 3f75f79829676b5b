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
// One raised by a reader or a check of stored values names the field and carries the offending value
// as text; its message() is the given message, or else the whole text, so a screen always has words.
class ArgumentError : public Error {
 public:
  explicit ArgumentError(const QString& message) : Error(message), m_detail(message) {}

  // `field` names what was wrong ("paperPreset", "crop"; may be empty), `value` is the offending value
  // written out ("\"glossy\"", "null"), `message` says why (may be empty).
  static ArgumentError forField(const QString& field, const QString& value, const QString& message = {}) {
    return ArgumentError(field, value, message);
  }

  const QString& field() const { return m_field; }
  const QString& value() const { return m_value; }
  // The message as given, without field and value; empty when none was given.
  const QString& detail() const { return m_detail; }
  // "Invalid argument (field): message: value", leaving out what is empty.
  QString text() const { return textOf(m_field, m_value, m_detail); }

 private:
  ArgumentError(const QString& field, const QString& value, const QString& message)
      : Error(message.isEmpty() ? textOf(field, value, message) : message),
        m_field(field),
        m_value(value),
        m_detail(message) {}

  static QString textOf(const QString& field, const QString& value, const QString& message) {
    QString out = QStringLiteral("Invalid argument");
    if (!field.isEmpty()) out += QStringLiteral(" (") + field + QLatin1Char(')');
    if (!message.isEmpty()) out += QStringLiteral(": ") + message;
    if (!value.isEmpty()) out += QStringLiteral(": ") + value;
    return out;
  }

  QString m_field;
  QString m_value;
  QString m_detail;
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
