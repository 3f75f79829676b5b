#include "studio/planning/research_board/research_board_models.h"

#include "platform/core/errors.h"
#include "platform/core/uuid.h"
#include "platform/json/json.h"
#include "platform/text/number_text.h"

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>
#include <string>
#include <string_view>
#include <utility>

namespace qv {

// ---- reading the stored text ----
//
// Boards come from the server as text some other writer may have produced. Unlike the studio's
// general JSON reader, a number too large for a double is not an error here: it reads as an
// infinity, which the element reader repairs (a position becomes 0, a size its default). Everything
// else follows the JSON grammar strictly.

namespace {

locale_t cLocale() {
  static const locale_t locale = newlocale(LC_ALL_MASK, "C", nullptr);
  return locale;
}

class BoardTextReader {
 public:
  explicit BoardTextReader(std::string_view text) : _p(text.data()), _end(text.data() + text.size()) {}

  Json readDocument() {
    // A leading byte-order mark is not part of the text.
    if (_end - _p >= 3 && std::string_view(_p, 3) == "\xEF\xBB\xBF") _p += 3;
    Json value = readValue(0);
    skipSpace();
    if (_p != _end) fail("unexpected text after the end");
    return value;
  }

 private:
  const char* _p;
  const char* _end;

  [[noreturn]] void fail(const char* what) const {
    throw FormatError(QStringLiteral("The board's text is not valid JSON (%1)").arg(QLatin1String(what)));
  }

  void skipSpace() {
    while (_p != _end && (*_p == ' ' || *_p == '\t' || *_p == '\n' || *_p == '\r')) ++_p;
  }

  bool take(char c) {
    if (_p != _end && *_p == c) {
      ++_p;
      return true;
    }
    return false;
  }

  void expectWord(std::string_view word) {
    if (std::size_t(_end - _p) < word.size() || std::string_view(_p, word.size()) != word) fail("unknown word");
    _p += word.size();
  }

  Json readValue(int depth) {
    skipSpace();
    if (_p == _end) fail("unexpected end");
    switch (*_p) {
      case '{': return readObject(depth + 1);
      case '[': return readArray(depth + 1);
      case '"': return Json(readString());
      case 't': expectWord("true"); return Json(true);
      case 'f': expectWord("false"); return Json(false);
      case 'n': expectWord("null"); return Json(nullptr);
      default: return readNumber();
    }
  }

  Json readObject(int depth) {
    if (depth > kMaxJsonDepth) fail("nested too deeply");
    ++_p;
    Json object = Json::object();
    skipSpace();
    if (take('}')) return object;
    for (;;) {
      skipSpace();
      if (_p == _end || *_p != '"') fail("expected a key");
      std::string key = readString();
      skipSpace();
      if (!take(':')) fail("expected ':'");
      object[key] = readValue(depth);
      skipSpace();
      if (take('}')) return object;
      if (!take(',')) fail("expected ',' or '}'");
    }
  }

  Json readArray(int depth) {
    if (depth > kMaxJsonDepth) fail("nested too deeply");
    ++_p;
    Json array = Json::array();
    skipSpace();
    if (take(']')) return array;
    for (;;) {
      array.push_back(readValue(depth));
      skipSpace();
      if (take(']')) return array;
      if (!take(',')) fail("expected ',' or ']'");
    }
  }

  unsigned readHex4() {
    if (_end - _p < 4) fail("short escape");
    unsigned value = 0;
    for (int i = 0; i < 4; ++i, ++_p) {
      const char c = *_p;
      value <<= 4;
      if (c >= '0' && c <= '9') value |= unsigned(c - '0');
      else if (c >= 'a' && c <= 'f') value |= unsigned(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F') value |= unsigned(c - 'A' + 10);
      else fail("bad escape");
    }
    return value;
  }

  static void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
      out += char(cp);
    } else if (cp < 0x800) {
      out += char(0xC0 | (cp >> 6));
      out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += char(0xE0 | (cp >> 12));
      out += char(0x80 | ((cp >> 6) & 0x3F));
      out += char(0x80 | (cp & 0x3F));
    } else {
      out += char(0xF0 | (cp >> 18));
      out += char(0x80 | ((cp >> 12) & 0x3F));
      out += char(0x80 | ((cp >> 6) & 0x3F));
      out += char(0x80 | (cp & 0x3F));
    }
  }

  // The text arrives as UTF-8 made from a QString, so its bytes are always well formed.
  std::string readString() {
    ++_p;  // the opening quote
    std::string out;
    for (;;) {
      if (_p == _end) fail("unterminated string");
      const char c = *_p++;
      if (c == '"') return out;
      if (static_cast<unsigned char>(c) < 0x20) fail("control character in a string");
      if (c != '\\') {
        out += c;
        continue;
      }
      if (_p == _end) fail("unterminated string");
      switch (*_p++) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          char32_t cp = readHex4();
          if (cp >= 0xDC00 && cp <= 0xDFFF) fail("lone surrogate");
          if (cp >= 0xD800 && cp <= 0xDBFF) {
            if (!(take('\\') && take('u'))) fail("lone surrogate");
            const char32_t low = readHex4();
            if (low < 0xDC00 || low > 0xDFFF) fail("lone surrogate");
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
          }
          appendUtf8(out, cp);
          break;
        }
        default: fail("bad escape");
      }
    }
  }

  static bool isDigit(char c) { return c >= '0' && c <= '9'; }

  Json readNumber() {
    const char* start = _p;
    take('-');
    if (_p == _end || !isDigit(*_p)) fail("expected a value");
    if (*_p == '0') {
      ++_p;
    } else {
      while (_p != _end && isDigit(*_p)) ++_p;
    }
    bool integral = true;
    if (take('.')) {
      integral = false;
      if (_p == _end || !isDigit(*_p)) fail("expected a digit");
      while (_p != _end && isDigit(*_p)) ++_p;
    }
    if (_p != _end && (*_p == 'e' || *_p == 'E')) {
      integral = false;
      ++_p;
      if (!take('+')) take('-');
      if (_p == _end || !isDigit(*_p)) fail("expected a digit");
      while (_p != _end && isDigit(*_p)) ++_p;
    }
    const std::string token(start, _p);
    if (integral) {
      if (token[0] == '-') {
        std::int64_t v = 0;
        const auto r = std::from_chars(token.data(), token.data() + token.size(), v);
        if (r.ec == std::errc()) return Json(v);
      } else {
        std::uint64_t v = 0;
        const auto r = std::from_chars(token.data(), token.data() + token.size(), v);
        if (r.ec == std::errc()) return Json(v);
      }
    }
    // Overflow gives ±infinity, underflow a zero or the nearest subnormal.
    return Json(strtod_l(token.c_str(), nullptr, cLocale()));
  }
};

// ---- writing ----

void writeValue(std::string& out, const Json& value);

void writeString(std::string& out, const std::string& text) { out += Json(text).dump(); }

void writeNumber(std::string& out, double value) {
  // JSON has no infinities; the studio never makes one, so only an odd stored property could.
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  out += formatDouble(value).toStdString();
}

void writeValue(std::string& out, const Json& value) {
  switch (value.type()) {
    case Json::value_t::object: {
      out += '{';
      bool first = true;
      for (auto it = value.begin(); it != value.end(); ++it) {
        if (!first) out += ',';
        first = false;
        writeString(out, it.key());
        out += ':';
        writeValue(out, it.value());
      }
      out += '}';
      break;
    }
    case Json::value_t::array: {
      out += '[';
      bool first = true;
      for (const Json& item : value) {
        if (!first) out += ',';
        first = false;
        writeValue(out, item);
      }
      out += ']';
      break;
    }
    case Json::value_t::number_float: writeNumber(out, value.get<double>()); break;
    case Json::value_t::string: writeString(out, value.get_ref<const std::string&>()); break;
    default: out += value.dump(); break;  // null, booleans, integers
  }
}

// ---- element and connection fields ----

QString keyText(const char* key) { return QString::fromLatin1(key); }

[[noreturn]] void wrongValue(const char* key, const char* expected) {
  throw TypeError(QStringLiteral("\"%1\" must be %2").arg(keyText(key), QLatin1String(expected)));
}

const Json& required(const Json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end()) throw FormatError(QStringLiteral("\"%1\" is missing").arg(keyText(key)));
  return *it;
}

const Json* optionalValue(const Json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) return nullptr;
  return &*it;
}

QString requiredString(const Json& object, const char* key) {
  const Json& value = required(object, key);
  if (!value.is_string()) wrongValue(key, "a string");
  return jsonToQString(value.get_ref<const std::string&>());
}

double requiredNumber(const Json& object, const char* key) {
  const Json& value = required(object, key);
  if (!value.is_number()) wrongValue(key, "a number");
  return value.get<double>();
}

double finiteOr(double value, double fallback) { return std::isfinite(value) ? value : fallback; }

double sizeFrom(double value, double fallback) {
  return std::clamp(finiteOr(value, fallback), 1.0, kBoardSceneExtent);
}

std::optional<QRgb> colorFrom(const Json& object) {
  const Json* value = optionalValue(object, "color");
  if (!value) return std::nullopt;
  if (!value->is_number_integer()) wrongValue("color", "an integer");
  // Only the low 32 bits make a colour, as they do for any ARGB integer.
  if (value->is_number_unsigned()) return QRgb(value->get<std::uint64_t>() & 0xFFFFFFFFu);
  return QRgb(std::uint64_t(value->get<std::int64_t>()) & 0xFFFFFFFFu);
}

Json colorJson(const std::optional<QRgb>& color) { return color ? Json(std::uint32_t(*color)) : Json(nullptr); }

Json textJson(const QString& text) { return Json(text.toStdString()); }

}  // namespace

// ---- ElementProperties ----

ElementProperties::ElementProperties() : _json(std::make_unique<Json>(Json::object())) {}

ElementProperties::ElementProperties(const Json& object) : _json(std::make_unique<Json>(object)) {
  if (!object.is_object()) throw TypeError(QStringLiteral("\"properties\" must be an object"));
}

ElementProperties::ElementProperties(const ElementProperties& other) : _json(std::make_unique<Json>(*other._json)) {}

ElementProperties::ElementProperties(ElementProperties&& other) noexcept
    : _json(std::exchange(other._json, nullptr)) {
  // A moved-from value is still an empty object when used again.
  try {
    other._json = std::make_unique<Json>(Json::object());
  } catch (...) {
  }
}

ElementProperties& ElementProperties::operator=(const ElementProperties& other) {
  if (this != &other) *_json = *other._json;
  return *this;
}

ElementProperties& ElementProperties::operator=(ElementProperties&& other) noexcept {
  if (this != &other) std::swap(_json, other._json);
  return *this;
}

ElementProperties::~ElementProperties() = default;

bool ElementProperties::isEmpty() const { return _json->empty(); }

bool ElementProperties::contains(const QString& key) const { return _json->contains(key.toStdString()); }

QStringList ElementProperties::keys() const {
  QStringList out;
  for (auto it = _json->begin(); it != _json->end(); ++it) out << jsonToQString(it.key());
  return out;
}

std::optional<QString> ElementProperties::string(const QString& key) const {
  const auto it = _json->find(key.toStdString());
  if (it == _json->end() || !it->is_string()) return std::nullopt;
  return jsonToQString(it->get_ref<const std::string&>());
}

bool ElementProperties::isTrue(const QString& key) const {
  const auto it = _json->find(key.toStdString());
  return it != _json->end() && it->is_boolean() && it->get<bool>();
}

void ElementProperties::setString(const QString& key, const QString& value) {
  (*_json)[key.toStdString()] = value.toStdString();
}

void ElementProperties::setBool(const QString& key, bool value) { (*_json)[key.toStdString()] = value; }

void ElementProperties::remove(const QString& key) { _json->erase(key.toStdString()); }

bool ElementProperties::operator==(const ElementProperties& other) const { return *_json == *other._json; }

// ---- CanvasElement ----

CanvasElement::CanvasElement(QString id, ElementType type, QPointF position, QSizeF size, QString content,
                             std::optional<QString> groupId, std::optional<QRgb> color, ElementProperties properties)
    : id(std::move(id)),
      type(type),
      position(position),
      size(size),
      content(std::move(content)),
      groupId(std::move(groupId)),
      color(color),
      properties(std::move(properties)) {}

CanvasElement CanvasElement::fromJson(const Json& object) {
  if (!object.is_object()) throw TypeError(QStringLiteral("an element must be an object"));
  CanvasElement element;
  element.id = requiredString(object, "id");
  const Json& type = required(object, "type");
  if (!type.is_number_integer()) wrongValue("type", "a whole number");
  const bool inRange = type.is_number_unsigned() ? type.get<std::uint64_t>() <= 4 : false;
  if (!inRange) throw RangeError(QStringLiteral("\"type\" %1 names no kind of element").arg(QString::fromStdString(type.dump())));
  element.type = ElementType(type.get<std::uint64_t>());
  element.position = QPointF(finiteOr(requiredNumber(object, "x"), 0), finiteOr(requiredNumber(object, "y"), 0));
  element.size = QSizeF(sizeFrom(requiredNumber(object, "width"), 200), sizeFrom(requiredNumber(object, "height"), 100));
  element.content = requiredString(object, "content");
  if (const Json* group = optionalValue(object, "groupId")) {
    if (!group->is_string()) wrongValue("groupId", "a string or null");
    element.groupId = jsonToQString(group->get_ref<const std::string&>());
  }
  element.color = colorFrom(object);
  if (const Json* properties = optionalValue(object, "properties")) element.properties = ElementProperties(*properties);
  return element;
}

Json CanvasElement::toJson() const {
  Json object = Json::object();
  object["id"] = id.toStdString();
  object["type"] = int(type);
  object["x"] = double(position.x());
  object["y"] = double(position.y());
  object["width"] = double(size.width());
  object["height"] = double(size.height());
  object["content"] = textJson(content);
  object["groupId"] = groupId ? textJson(*groupId) : Json(nullptr);
  object["color"] = colorJson(color);
  object["properties"] = properties.json();
  return object;
}

// ---- CanvasConnection ----

CanvasConnection CanvasConnection::fromJson(const Json& object) {
  if (!object.is_object()) throw TypeError(QStringLiteral("a connection must be an object"));
  CanvasConnection connection;
  connection.id = requiredString(object, "id");
  connection.fromId = requiredString(object, "fromId");
  connection.toId = requiredString(object, "toId");
  if (const Json* label = optionalValue(object, "label")) {
    if (!label->is_string()) wrongValue("label", "a string");
    connection.label = jsonToQString(label->get_ref<const std::string&>());
  }
  connection.color = colorFrom(object);
  return connection;
}

Json CanvasConnection::toJson() const {
  Json object = Json::object();
  object["id"] = id.toStdString();
  object["fromId"] = fromId.toStdString();
  object["toId"] = toId.toStdString();
  object["label"] = label.toStdString();
  object["color"] = colorJson(color);
  return object;
}

// ---- ResearchBoardContent ----

QString ResearchBoardContent::serialize() const {
  std::string out;
  out.reserve(64 + elements.size() * 200 + connections.size() * 160);
  out += "{\"elements\":[";
  for (std::size_t i = 0; i < elements.size(); ++i) {
    if (i) out += ',';
    writeValue(out, elements[i].toJson());
  }
  out += "],\"connections\":[";
  for (std::size_t i = 0; i < connections.size(); ++i) {
    if (i) out += ',';
    writeValue(out, connections[i].toJson());
  }
  out += "]}";
  return QString::fromStdString(out);
}

namespace {

template <class T>
std::vector<T> readList(const Json& document, const char* key, const char* itemName) {
  const auto it = document.find(key);
  if (it == document.end() || !it->is_array()) {
    throw FormatError(QStringLiteral("The board's text has no list of %1").arg(keyText(key)));
  }
  std::vector<T> items;
  items.reserve(it->size());
  for (std::size_t i = 0; i < it->size(); ++i) {
    try {
      items.push_back(T::fromJson((*it)[i]));
    } catch (const Error& e) {
      throw FormatError(QStringLiteral("The board's %1 %2 cannot be read: %3")
                            .arg(keyText(itemName))
                            .arg(i + 1)
                            .arg(e.message()));
    }
  }
  return items;
}

}  // namespace

ResearchBoardContent ResearchBoardContent::deserialize(const QString& text) {
  if (text.isEmpty()) return empty();
  const QByteArray utf8 = text.toUtf8();
  const Json document = BoardTextReader(std::string_view(utf8.constData(), std::size_t(utf8.size()))).readDocument();
  if (!document.is_object()) throw FormatError(QStringLiteral("The board's text is not a board"));
  ResearchBoardContent content;
  content.elements = readList<CanvasElement>(document, "elements", "element");
  content.connections = readList<CanvasConnection>(document, "connections", "connection");
  return content;
}

CanvasElement* ResearchBoardContent::find(const QString& id) {
  const auto it = std::find_if(elements.begin(), elements.end(), [&](const CanvasElement& e) { return e.id == id; });
  return it == elements.end() ? nullptr : &*it;
}

const CanvasElement* ResearchBoardContent::find(const QString& id) const {
  return const_cast<ResearchBoardContent*>(this)->find(id);
}

QString newBoardId() { return Uuid::mint().toString(); }

QRgb boardColorValue(const QColor& color) {
  const auto channel = [](float fraction) { return int(std::lround(double(fraction) * 255)); };
  return qRgba(channel(color.redF()), channel(color.greenF()), channel(color.blueF()), channel(color.alphaF()));
}

}  // namespace qv
