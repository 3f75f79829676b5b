/*
 * Maps wire class names and C++ types to decoders, and holds the scalar readers, writers and error
 * throwers used by the record codec. The registry is built once, at first use, from the rows of
 * five record areas and the sign-in modules. Decoding by name tries the rows, then the module
 * prefixes, then the plain value names; naming a value compares its runtime type with the plain
 * types, then the rows, then asks the modules. The plain names in deserializeNamed and
 * getClassNameForObject must stay in step, or a value would travel under a name that does not read
 * back.
 */
#include "client/protocol/protocol.h"

#include "client/protocol/record_codec.h"

#include <algorithm>
#include <set>

namespace qv {

namespace {
QString fromView(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

[[noreturn]] void throwUnknownClassName(const QString& shown) {
  throw FormatError(QStringLiteral("No deserialization found for type named ") + shown);
}
}  // namespace

Protocol& Protocol::shared() {
  static Protocol registry;
  return registry;
}

const Protocol& Protocol::instance() { return shared(); }

// Calling shared() first builds the registry, so the constructor cannot later overwrite the
// replacement. The slot is written without a lock, so no other thread may be decoding meanwhile.
void Protocol::installModule(SignInModule module, std::shared_ptr<const ModuleRegistry> registry) {
  shared().m_modules[std::size_t(module)] = std::move(registry);
}

// Runs inside the initialisation of the static in shared(), so neither the row functions nor
// signInModuleRegistries may call Protocol::instance() themselves.
Protocol::Protocol() : m_modules(signInModuleRegistries()) {
  for (auto rows : {manuscriptRegistryRows(), planningRegistryRows(), visualRegistryRows(),
                    accountRegistryRows(), clientRegistryRows()}) {
    m_rows.insert(m_rows.end(), rows.begin(), rows.end());
  }
  // row() does a binary search and depends on this order. Names should be unique across the areas,
  // since a lookup gives back only one row per name.
  std::sort(m_rows.begin(), m_rows.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
}

// lower_bound stops at the first name not less than the wanted one, so equality still has to be
// checked. The pointer stays valid because m_rows is not changed after construction.
const RegistryRow* Protocol::row(std::string_view name) const {
  const auto it = std::lower_bound(m_rows.begin(), m_rows.end(), name,
                                   [](const RegistryRow& r, std::string_view n) { return r.name < n; });
  return it != m_rows.end() && it->name == name ? &*it : nullptr;
}

bool Protocol::knowsClassName(std::string_view name) const { return row(name) != nullptr; }

std::optional<QString> Protocol::getClassNameFromObjectJson(const Json& data) {
  if (const std::string* name = codec::classNameOf(data)) return jsonToQString(*name);
  return std::nullopt;
}

std::any Protocol::deserializeByClassName(const Json& envelope) const {
  if (!envelope.is_object()) codec::throwWrongKind("Map", envelope);
  const auto nameIt = envelope.find("className");
  const auto dataIt = envelope.find("data");
  // A missing "data" key is decoded as JSON null, so an envelope naming "null" needs no data.
  const Json null;
  const Json& data = dataIt == envelope.end() ? null : *dataIt;
  // A missing name is reported as "null" and one that is not text as its JSON, so 5 shows as 5.
  // Only the actual text "null" decodes to an empty any.
  if (nameIt == envelope.end() || !nameIt->is_string()) {
    throwUnknownClassName(nameIt == envelope.end() ? QStringLiteral("null") : jsonToQString(nameIt->dump()));
  }
  return deserializeNamed(nameIt->get_ref<const std::string&>(), data);
}

std::any Protocol::deserializeNamed(std::string_view name, const Json& data) const {
  if (const RegistryRow* r = row(name)) return r->decode(data);
  // A module sees its own name: the envelope it gets carries the name with the prefix cut off.
  for (const auto& module : m_modules) {
    if (!module) continue;
    const std::string prefix = module->prefix().toStdString();
    // With the prefix "abc." the name "abc.Item" reaches the module as "Item". The first matching
    // module has the final word: its exception is not caught, and no later module is asked. An
    // empty prefix would match every name, so it is skipped.
    if (!prefix.empty() && name.substr(0, prefix.size()) == prefix) {
      Json envelope = Json::object();
      envelope["className"] = std::string(name.substr(prefix.size()));
      envelope["data"] = data;
      return module->deserializeByClassName(envelope);
    }
  }
  if (name == "null") return {};
  // The any holds std::int64_t, so callers must any_cast to that type and not to int.
  if (name == "int") return deserialize<std::int64_t>(data);
  if (name == "double") return deserialize<double>(data);
  if (name == "String") return deserialize<QString>(data);
  if (name == "bool") return deserialize<bool>(data);
  if (name == "DateTime") return deserialize<Timestamp>(data);
  if (name == "UuidValue") return deserialize<Uuid>(data);
  if (name == "ByteData") return deserialize<QByteArray>(data);
  throwUnknownClassName(fromView(name));
}

std::any Protocol::deserializeModuleType(const Json& data, const std::type_info& type) const {
  for (const auto& module : m_modules) {
    if (!module) continue;
    try {
      return module->deserialize(data, type);
    } catch (const TypeNotFoundError&) {
      // Not this module's type: the next module gets its turn.
    }
  }
  codec::throwTypeNotFound(type);
}

std::optional<QString> Protocol::getClassNameForJsonObject(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  const auto it = value.find("__className__");
  if (it == value.end() || !it->is_string()) return std::nullopt;
  QString name = jsonToQString(it->get_ref<const std::string&>());
  static const QString productPrefix = QStringLiteral("quorvanta.");
  // Removes the first occurrence wherever it stands, not just at the start: "quorvanta.Book" gives
  // "Book", and "List<quorvanta.Book>" gives "List<Book>".
  if (const qsizetype at = name.indexOf(productPrefix); at >= 0) name.remove(at, productPrefix.size());
  return name;
}

std::optional<QString> Protocol::getClassNameForObject(const std::any& value) const {
  if (!value.has_value()) return QStringLiteral("null");
  const std::type_info& type = value.type();
  if (type == typeid(bool)) return QStringLiteral("bool");
  if (type == typeid(std::int64_t) || type == typeid(int)) return QStringLiteral("int");
  if (type == typeid(double)) return QStringLiteral("double");
  if (type == typeid(QString)) return QStringLiteral("String");
  if (type == typeid(Timestamp)) return QStringLiteral("DateTime");
  if (type == typeid(Uuid)) return QStringLiteral("UuidValue");
  if (type == typeid(QByteArray)) return QStringLiteral("ByteData");
  // JSON without a usable "__className__" falls through to the rows and modules instead of ending
  // here.
  if (const Json* json = std::any_cast<Json>(&value)) {
    if (auto name = getClassNameForJsonObject(*json)) return name;
  }
  // The rows are sorted by name, not by type, so finding a type takes a linear scan.
  for (const RegistryRow& r : m_rows) {
    if (*r.type == type) return fromView(r.name);
  }
  return moduleClassName(value);
}

std::optional<QString> Protocol::moduleClassName(const std::any& value) const {
  for (const auto& module : m_modules) {
    if (!module) continue;
    if (auto name = module->classNameFor(value)) return module->prefix() + *name;
  }
  return std::nullopt;
}

OpaqueJson::OpaqueJson() : m_value(std::make_unique<Json>()) {}
OpaqueJson::OpaqueJson(const Json& value) : m_value(std::make_unique<Json>(value)) {}
OpaqueJson::OpaqueJson(const OpaqueJson& other) : m_value(std::make_unique<Json>(*other.m_value)) {}
// The source is left holding no value, so it may only be destroyed or assigned to afterwards;
// value() would dereference null.
OpaqueJson::OpaqueJson(OpaqueJson&& other) noexcept : m_value(std::move(other.m_value)) {
  other.m_value = nullptr;
}
OpaqueJson& OpaqueJson::operator=(const OpaqueJson& other) {
  if (this != &other) m_value = std::make_unique<Json>(*other.m_value);
  return *this;
}
// Swapping hands the old value to the source, which frees it later, and makes self-assignment
// harmless.
OpaqueJson& OpaqueJson::operator=(OpaqueJson&& other) noexcept {
  std::swap(m_value, other.m_value);
  return *this;
}
OpaqueJson::~OpaqueJson() = default;

void throwEnumConversion(std::string_view text, std::string_view enumName) {
  // The two-argument arg() fills both places in one pass, so a "%2" inside the rejected text is
  // not replaced.
  throw ArgumentError(QStringLiteral("Value \"%1\" cannot be converted to \"%2\"")
                          .arg(QString::fromUtf8(text.data(), qsizetype(text.size())),
                               QString::fromUtf8(enumName.data(), qsizetype(enumName.size()))));
}

namespace codec {
namespace {
// Counted per thread, so records decoded in parallel do not use up each other's depth.
thread_local int t_depth = 0;
}  // namespace

QString wireTypeName(const std::type_info& type) {
  if (type == typeid(bool)) return QStringLiteral("bool");
  if (type == typeid(std::int64_t) || type == typeid(int)) return QStringLiteral("int");
  if (type == typeid(double)) return QStringLiteral("double");
  if (type == typeid(QString)) return QStringLiteral("String");
  if (type == typeid(Timestamp)) return QStringLiteral("DateTime");
  if (type == typeid(Uuid)) return QStringLiteral("UuidValue");
  if (type == typeid(QByteArray)) return QStringLiteral("ByteData");
  // Sets have no wire form of their own; the ones records hold are named as the wire would.
  if (type == typeid(std::set<QString>)) return QStringLiteral("Set<String>");
  if (type == typeid(std::set<Uuid>)) return QStringLiteral("Set<UuidValue>");
  if (type == typeid(std::set<std::int64_t>)) return QStringLiteral("Set<int>");
  const Protocol& protocol = Protocol::instance();
  for (const RegistryRow& r : protocol.rows()) {
    if (*r.type == type) return QString::fromUtf8(r.name.data(), qsizetype(r.name.size()));
  }
  for (const auto& module : protocol.modules()) {
    if (!module) continue;
    if (auto name = module->classNameForType(type)) return module->prefix() + *name;
  }
  return QStringLiteral("<unregistered>");
}

// Exactly kMaxDepth guards may be alive on a thread. The count is undone before throwing because a
// constructor that throws gets no destructor call, and the excess level would otherwise stay
// counted.
DepthGuard::DepthGuard() {
  if (++t_depth > kMaxDepth) {
    --t_depth;
    throw RangeError(QStringLiteral("Records are nested deeper than %1 levels").arg(kMaxDepth));
  }
}
DepthGuard::~DepthGuard() { --t_depth; }

QString jsonKindName(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null: return QStringLiteral("Null");
    case Json::value_t::object: return QStringLiteral("Map");
    case Json::value_t::array: return QStringLiteral("List");
    case Json::value_t::string: return QStringLiteral("String");
    case Json::value_t::boolean: return QStringLiteral("bool");
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: return QStringLiteral("int");
    case Json::value_t::number_float: return QStringLiteral("double");
    default: return QStringLiteral("unknown");
  }
}

void throwWrongKind(const char* expected, const Json& value) {
  throwWrongKind(QString::fromUtf8(expected), value);
}

void throwWrongKind(const QString& expected, const Json& value) {
  throw TypeError(QStringLiteral("Expected a value of type %1, but got %2").arg(expected, jsonKindName(value)));
}

void throwMissingField(std::string_view className, const char* field) {
  throw TypeError(QStringLiteral("%1.%2 is required but missing or null")
                      .arg(QString::fromUtf8(className.data(), qsizetype(className.size())),
                           QString::fromUtf8(field)));
}

void throwTypeNotFound(const std::type_info& type) {
  throw TypeNotFoundError(QStringLiteral("No deserialization found for type ") + wireTypeName(type));
}

void throwNotOfExpectedType(const QString& expected, const std::string& found) {
  throw TypeError(QStringLiteral("Expected a value of type %1, but got %2").arg(expected, QString::fromStdString(found)));
}

QString readString(const Json& in) {
  if (!in.is_string()) throwWrongKind("String", in);
  return jsonToQString(in.get_ref<const std::string&>());
}

bool readBool(const Json& in) {
  if (in.is_boolean()) return in.get<bool>();
  if (in.is_number_integer()) {
    // is_number_integer() is true for unsigned values as well, so those are read separately;
    // through int64 a huge value would show as negative in the message.
    if (in.is_number_unsigned()) {
      const auto v = in.get<std::uint64_t>();
      if (v == 0 || v == 1) return v == 1;
      throw TypeNotFoundError(QStringLiteral("Expected int to be 0 or 1, but got %1").arg(v));
    }
    const auto v = in.get<std::int64_t>();
    if (v == 0 || v == 1) return v == 1;
    throw TypeNotFoundError(QStringLiteral("Expected int to be 0 or 1, but got %1").arg(v));
  }
  throw TypeNotFoundError(QStringLiteral("No deserialization found for type ") + jsonKindName(in));
}

std::int64_t readInt(const Json& in) {
  if (in.is_number_unsigned()) {
    const auto v = in.get<std::uint64_t>();
    // 9223372036854775807 passes, while 9223372036854775808 throws instead of wrapping to a
    // negative number.
    if (v > std::uint64_t(std::numeric_limits<std::int64_t>::max())) {
      throw RangeError(QStringLiteral("Integer %1 does not fit in 64 bits").arg(v));
    }
    return std::int64_t(v);
  }
  if (in.is_number_integer()) return in.get<std::int64_t>();
  throwWrongKind("int", in);
}

double readDouble(const Json& in) {
  // Integers are accepted too, so 3 reads as 3.0; readInt, in contrast, refuses 3.0.
  if (!in.is_number()) throwWrongKind("double", in);
  return in.get<double>();
}

Uuid readUuid(const Json& in) {
  if (!in.is_string()) throwWrongKind("UuidValue", in);
  return Uuid::parse(std::string_view(in.get_ref<const std::string&>()));
}

Timestamp readTimestamp(const Json& in) {
  if (in.is_string()) return Timestamp::parseIso(std::string_view(in.get_ref<const std::string&>()));
  // Integers count as epoch milliseconds, and readInt rejects those beyond int64 first.
  if (in.is_number_integer()) return Timestamp::fromEpochMillisChecked(readInt(in));
  throwWrongKind("DateTime", in);
}

QByteArray readBytes(const Json& in) {
  if (!in.is_string()) throwWrongKind("ByteData", in);
  const std::string& text = in.get_ref<const std::string&>();
  // The wrapper made by writeBytes takes 20 characters, 8 before the base64 and 12 after it. This
  // check must come first, because size() - 20 is unsigned and would wrap on shorter text. Three
  // bytes give 4 base64 characters and a text of 24, so middle gets 4; an empty array gives
  // exactly 20.
  if (text.size() < 20) throw FormatError(QStringLiteral("Invalid byte data"), jsonToQString(text));
  const QByteArray middle(text.data() + 8, qsizetype(text.size() - 20));
  auto decoded = QByteArray::fromBase64Encoding(middle, QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded) throw FormatError(QStringLiteral("Invalid base64 in byte data"), jsonToQString(text));
  return *decoded;
}

void writeDouble(Json& out, double value) {
  // JSON has no NaN or infinity; writing null would make the cached or queued record unreadable.
  if (!std::isfinite(value)) throw ArgumentError(QStringLiteral("Cannot write a non-finite number"));
  out = value;
}

void writeBytes(Json& out, const QByteArray& value) {
  // The lengths of both literals are fixed numbers in readBytes, so a change here must be made
  // there too.
  out = "decode('" + value.toBase64().toStdString() + "', 'base64')";
}

}  // namespace codec
}  // namespace qv
