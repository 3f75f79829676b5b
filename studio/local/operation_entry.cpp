/*
 * Builds queue entries for new writes and converts them to and from their stored JSON. make gives
 * each entry an id from a rising microsecond count and the ending its kind prescribes, while
 * fromJson takes id and time as stored and checks only their JSON types. Payloads are held as
 * shared constant JSON.
 */
#include "studio/local/operation_entry.h"

#include "platform/async/clock.h"
#include "platform/core/errors.h"
#include "platform/json/json.h"

#include <algorithm>
#include <atomic>

namespace qv {

namespace {
const Json& emptyObject() {
  static const Json empty = Json::object();
  return empty;
}

// Text is used without its JSON quotes; any other value is dumped, so the number 42 gives "42" and
// null gives "null".
QString idText(const Json& value) {
  return value.is_string() ? jsonToQString(value.get<std::string>()) : jsonToQString(value.dump());
}
}  // namespace

const Json& OperationEntry::payloadJson() const { return payload ? *payload : emptyObject(); }

Json OperationEntry::toJson() const {
  Json json = Json::object();
  json["id"] = id;
  json["type"] = opTypeName(type);
  json["payload"] = payloadJson();
  json["createdAt"] = createdAt;
  if (userId) json["userId"] = *userId;
  return json;
}

OperationEntry OperationEntry::fromJson(const Json& json) {
  if (!json.is_object()) throw TypeError(QStringLiteral("An operation entry must be an object"));
  auto field = [&](const char* name) -> const Json& {
    auto it = json.find(name);
    if (it == json.end()) throw TypeError(QStringLiteral("Operation entry without \"%1\"").arg(name));
    return *it;
  };
  const Json& id = field("id");
  const Json& type = field("type");
  const Json& payload = field("payload");
  const Json& createdAt = field("createdAt");
  if (!id.is_string()) throw TypeError(QStringLiteral("Operation entry \"id\" must be text"));
  if (!type.is_string()) throw ArgumentError(QStringLiteral("Operation entry \"type\" must be text"));
  if (!payload.is_object()) throw TypeError(QStringLiteral("Operation entry \"payload\" must be an object"));
  if (!createdAt.is_number_integer())
    throw TypeError(QStringLiteral("Operation entry \"createdAt\" must be an integer"));
  OperationEntry entry;
  entry.id = jsonToQString(id.get<std::string>());
  entry.type = opTypeFromName(jsonToQString(type.get<std::string>()));
  entry.payload = std::make_shared<const Json>(payload);
  entry.createdAt = createdAt.get<std::int64_t>();
  // An absent userId, or one that is not text, leaves the field empty instead of rejecting the
  // entry.
  if (auto user = json.find("userId"); user != json.end() && user->is_string())
    entry.userId = jsonToQString(user->get<std::string>());
  return entry;
}

bool OperationEntry::payloadMatches(OpType type, const Json& payload) {
  if (!payload.is_object()) return false;
  const QStringList keys = opPayloadKeys(type);
  // k walks the expected keys beside the payload's own order, passing over optional ones that are
  // absent. For createChapter, tempId, draftId and title bring k to 3, and the leftover "partId?"
  // is allowed. The same keys in another order fail.
  int k = 0;
  for (auto it = payload.begin(); it != payload.end(); ++it) {
    const QString key = jsonToQString(it.key());
    while (k < keys.size() && keys[k].endsWith(QLatin1Char('?')) && keys[k].chopped(1) != key) ++k;
    if (k >= keys.size() || (keys[k] != key && keys[k] != key + QLatin1Char('?'))) return false;
    ++k;
  }
  for (; k < keys.size(); ++k)
    if (!keys[k].endsWith(QLatin1Char('?'))) return false;
  return true;
}

OperationEntry OperationEntry::make(const Clock& clock, OpType type, Json payload,
                                    std::optional<QString> userId) {
  Q_ASSERT(payloadMatches(type, payload));
  const auto suffix = opIdSuffix(type);
  if (!suffix) throw ArgumentError(QStringLiteral("%1 is never queued").arg(opTypeName(type)));

  // Two writes within one microsecond would share an id and remove(id) would drop both: the
  // microseconds only ever move forward.
  static std::atomic<std::int64_t> lastMicros{0};
  std::int64_t micros = clock.now().micros();
  std::int64_t previous = lastMicros.load();
  // With 1000 stored, a clock reading of 1000 or 900 gives 1001. If another thread stores 1005
  // first, the exchange fails, reloads previous and the next turn gives 1006.
  do {
    micros = std::max(micros, previous + 1);
  } while (!lastMicros.compare_exchange_weak(previous, micros));

  // Read before the payload is moved into the entry below. Examples are "1001_create_scene" for a
  // fixed ending and "1001_abc" for renaming scene "abc".
  const QString tail = suffix->payloadKey.isEmpty()
                           ? suffix->fixed
                           : idText(payload.value(suffix->payloadKey.toStdString(), Json()));
  OperationEntry entry;
  entry.id = QString::number(micros) + QLatin1Char('_') + tail;
  entry.type = type;
  entry.payload = std::make_shared<const Json>(std::move(payload));
  // A second, unadjusted clock reading, so it can differ from the time within the id.
  entry.createdAt = clock.now().millis();
  entry.userId = std::move(userId);
  return entry;
}

}  // namespace qv
