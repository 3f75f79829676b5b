#include "server/local/call_context.h"

#include "server/local/call_error.h"

#include "platform/core/uuid.h"
#include "platform/json/json.h"

namespace qv::server {

namespace {

[[noreturn]] void wrong(const char* key, const char* what) {
  throw CallError::badRequest(QStringLiteral("%1 must be %2").arg(QLatin1String(key), QLatin1String(what)));
}

}  // namespace

const Caller& CallContext::me() const {
  if (!caller) throw CallError::unauthorized();
  return *caller;
}

const Json& CallContext::value(const char* key) const {
  static const Json kNull;
  const auto it = args.find(key);
  return it == args.end() ? kNull : *it;
}

QString CallContext::text(const char* key) const {
  const Json& v = value(key);
  if (!v.is_string()) wrong(key, "a text");
  return jsonToQString(v.get<std::string>());
}

std::optional<QString> CallContext::optText(const char* key) const {
  if (value(key).is_null()) return std::nullopt;
  return text(key);
}

QString CallContext::uuid(const char* key) const {
  const Json& v = value(key);
  Uuid out;
  if (!v.is_string() || !Uuid::tryParse(jsonToQString(v.get<std::string>()), out)) wrong(key, "an id");
  return out.toString();
}

std::optional<QString> CallContext::optUuid(const char* key) const {
  if (value(key).is_null()) return std::nullopt;
  return uuid(key);
}

qint64 CallContext::integer(const char* key) const {
  const Json& v = value(key);
  if (!v.is_number_integer()) wrong(key, "a whole number");
  return v.get<qint64>();
}

bool CallContext::boolean(const char* key) const {
  const Json& v = value(key);
  if (!v.is_boolean()) wrong(key, "true or false");
  return v.get<bool>();
}

const Json& CallContext::object(const char* key) const {
  const Json& v = value(key);
  if (!v.is_object()) wrong(key, "a record");
  return v;
}

QByteArray CallContext::bytes(const char* key) const {
  const Json& v = value(key);
  if (!v.is_array()) wrong(key, "a list of bytes");
  QByteArray out;
  out.reserve(qsizetype(v.size()));
  for (const Json& b : v) {
    if (!b.is_number_integer() || b.get<qint64>() < 0 || b.get<qint64>() > 255) wrong(key, "a list of bytes");
    out.append(char(b.get<int>()));
  }
  return out;
}

Json CallContext::answerEncoded(QByteArray text) {
  encoded = std::move(text);
  return Json();
}

void CallContext::changed(const QString& projectId, const QString& entityType, const QString& entityId) {
  changes.emplace_back(projectId, entityType, entityId);
}

}  // namespace qv::server
