/*
 * Checks what a call brings before a handler uses it. checkArgumentTexts walks the whole argument
 * tree and holds each text under a known key to that key's cap; the CallContext getters then fetch
 * single arguments by name and type. Both refuse bad input by throwing a 400 CallError, so a
 * handler that goes on has values of the right shape. The last two methods only gather what the
 * handler leaves behind, an encoded answer and a list of changes, in the context's own fields.
 */
#include "server/local/call_context.h"

#include "server/local/call_error.h"

#include "platform/core/uuid.h"
#include "platform/json/json.h"

#include <QLocale>

namespace qv::server {

namespace {

// Never returns, so a getter may read the value straight after its check without an else branch.
[[noreturn]] void wrong(const char* key, const char* what) {
  throw CallError::badRequest(QStringLiteral("%1 must be %2").arg(QLatin1String(key), QLatin1String(what)));
}

struct TextCap {
  const char* key;
  qint64 most;
  const char* noun;  // "A title", as the message begins
  bool plain;        // one line of plain words: no control characters
};

constexpr TextCap kCaps[] = {
    {"title", text_caps::kTitle, "A title", true},
    {"newTitle", text_caps::kTitle, "A title", true},
    {"subtitle", text_caps::kTitle, "A subtitle", true},
    {"name", text_caps::kTitle, "A name", true},
    {"newName", text_caps::kTitle, "A name", true},
    {"penName", text_caps::kTitle, "A pen name", true},
    {"authorPenName", text_caps::kTitle, "A pen name", true},
    {"displayName", text_caps::kTitle, "A name", true},
    {"fileName", text_caps::kTitle, "A file name", true},
    {"body", text_caps::kPost, "A post or comment", false},
    {"comment", text_caps::kPost, "A comment", false},
    {"message", text_caps::kPost, "A message", false},
    {"reply", text_caps::kPost, "A reply", false},
    {"description", text_caps::kPost, "A description", false},
    {"summary", text_caps::kPost, "A summary", false},
    {"synopsis", text_caps::kPost, "A synopsis", false},
    {"bio", text_caps::kPost, "A biography", false},
    {"content", text_caps::kContent, "A scene's or note's text", false},
};

// Null means that the key has no cap and its text goes unmeasured. The match is exact, upper and
// lower case included.
const TextCap* capOf(const std::string& key) {
  for (const TextCap& cap : kCaps) {
    if (key == cap.key) return &cap;
  }
  return nullptr;
}

// Characters of UTF-8 text (the bytes that begin one).
qint64 charactersIn(const std::string& text) {
  // Bytes of the form 10xxxxxx continue a character and are not counted: "é" is C3 A9, two bytes
  // but one character.
  qint64 n = 0;
  for (const char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

bool hasControlCharacter(const std::string& text) {
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    // The bytes of a character beyond ASCII are all 0x80 or more, so none is mistaken for a
    // control character.
    if (b < 0x20 || b == 0x7F) return true;
  }
  return false;
}

// The fixed English locale words a cap alike on every computer: 200000 becomes "200,000".
QString withThousands(qint64 n) { return QLocale(QLocale::English).toString(n); }

void checkTexts(const Json& value) {
  if (value.is_array()) {
    for (const Json& each : value) checkTexts(each);
    return;
  }
  if (!value.is_object()) return;
  for (auto it = value.begin(); it != value.end(); ++it) {
    // A capped key that holds a list or a record is walked, not measured; the recursion ends at
    // numbers, booleans and nulls.
    if (!it->is_string()) {
      checkTexts(*it);
      continue;
    }
    const TextCap* cap = capOf(it.key());
    if (!cap) continue;
    const std::string& text = it->get_ref<const std::string&>();
    // A text has at least as many bytes as characters, so the cheap byte test spares most texts
    // the count. A title of 300 "é" has 600 bytes, goes on to the count and passes, since 300 is
    // not over 300.
    if (qint64(text.size()) > cap->most && charactersIn(text) > cap->most) {
      throw CallError::badRequest(QStringLiteral("%1 can be at most %2 characters long")
                                      .arg(QLatin1String(cap->noun), withThousands(cap->most)));
    }
    if (cap->plain && hasControlCharacter(text)) {
      throw CallError::badRequest(
          QStringLiteral("%1 cannot hold control characters such as a NUL byte or a line break").arg(QLatin1String(cap->noun)));
    }
  }
}

}  // namespace

void checkArgumentTexts(const Json& args) { checkTexts(args); }

const Caller& CallContext::me() const {
  if (!caller) throw CallError::unauthorized();
  return *caller;
}

const Json& CallContext::value(const char* key) const {
  // Static, so the reference stays good after the return. A missing argument and an explicit null
  // look the same to every getter.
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
  // Only a missing or null argument is nullopt; one of another type still fails in text().
  if (value(key).is_null()) return std::nullopt;
  return text(key);
}

QString CallContext::uuid(const char* key) const {
  const Json& v = value(key);
  Uuid out;
  if (!v.is_string() || !Uuid::tryParse(jsonToQString(v.get<std::string>()), out)) wrong(key, "an id");
  // Written anew from the parsed id, not handed on as the caller spelled it.
  return out.toString();
}

std::optional<QString> CallContext::optUuid(const char* key) const {
  if (value(key).is_null()) return std::nullopt;
  return uuid(key);
}

qint64 CallContext::integer(const char* key) const {
  const Json& v = value(key);
  // A number written with a fraction is refused, even 3.0.
  if (!v.is_number_integer()) wrong(key, "a whole number");
  return v.get<qint64>();
}

qint64 CallContext::integerIn(const char* key, qint64 least, qint64 most) const {
  const qint64 v = integer(key);
  if (v < least || v > most) {
    throw CallError::badRequest(
        QStringLiteral("%1 must be a whole number from %2 to %3").arg(QLatin1String(key)).arg(least).arg(most));
  }
  return v;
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
    // The range is tested before the narrowing below, and one bad element refuses the whole list.
    if (!b.is_number_integer() || b.get<qint64>() < 0 || b.get<qint64>() > 255) wrong(key, "a list of bytes");
    out.append(char(b.get<int>()));
  }
  return out;
}

Json CallContext::answerEncoded(QByteArray text) {
  // A second call replaces the text of the first.
  encoded = std::move(text);
  return Json();
}

void CallContext::changed(const QString& projectId, const QString& entityType, const QString& entityId) {
  // Nothing is sent from here; repeated changes stay in the list, in the order they were told.
  changes.emplace_back(projectId, entityType, entityId);
}

}  // namespace qv::server
