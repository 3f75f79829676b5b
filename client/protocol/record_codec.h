#pragma once

// The templates that write and read records and that decode by expected type. Heavy: include it only
// in .cpp files that decode or encode (record lists, endpoint methods, tests).

#include "client/protocol/protocol.h"
#include "client/protocol/record.h"
#include "platform/core/errors.h"
#include "platform/json/json.h"

#include <QByteArray>
#include <QStringEncoder>

#include <cmath>
#include <limits>
#include <set>
#include <string_view>
#include <typeinfo>

namespace qv {
namespace codec {

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};
template <class T>
struct IsNested : std::false_type {};
template <class T>
struct IsNested<Nested<T>> : std::true_type {};
template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {};
template <>
struct IsVector<StringMap> : std::false_type {};
template <class T>
struct IsSet : std::false_type {};
template <class T, class C, class A>
struct IsSet<std::set<T, C, A>> : std::true_type {};
template <class T>
struct IsPair : std::false_type {};
template <class A, class B>
struct IsPair<std::pair<A, B>> : std::true_type {};

// The name of a JSON value's kind, as messages about wrong kinds print it.
QString jsonKindName(const Json& value);
// `expected` is the wire's name of the type ("String", "UuidValue", "Chapter").
[[noreturn]] void throwWrongKind(const char* expected, const Json& value);
[[noreturn]] void throwWrongKind(const QString& expected, const Json& value);
[[noreturn]] void throwMissingField(std::string_view className, const char* field);
[[noreturn]] void throwTypeNotFound(const std::type_info& type);
// The wire's name of a type, as messages that can reach an author show it; never a C++ name.
QString wireTypeName(const std::type_info& type);
template <class T>
QString readableTypeName() {
  if constexpr (Record<T>) {
    return QString::fromUtf8(RecordTraits<T>::className.data(), qsizetype(RecordTraits<T>::className.size()));
  } else if constexpr (RecordEnum<T>) {
    return QString::fromUtf8(EnumTraits<T>::name.data(), qsizetype(EnumTraits<T>::name.size()));
  } else if constexpr (IsOptional<T>::value) {
    return readableTypeName<typename T::value_type>() + QLatin1Char('?');
  } else if constexpr (IsVector<T>::value) {
    return QStringLiteral("List<%1>").arg(readableTypeName<typename T::value_type>());
  } else if constexpr (IsSet<T>::value) {
    return QStringLiteral("Set<%1>").arg(readableTypeName<typename T::value_type>());
  } else {
    return wireTypeName(typeid(T));
  }
}
[[noreturn]] void throwNotOfExpectedType(const QString& expected, const std::string& found);

// Guards against hostile or corrupt nesting, which would otherwise overflow the stack.
class DepthGuard {
 public:
  static constexpr int kMaxDepth = 256;
  DepthGuard();
  ~DepthGuard();
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;
};

QString readString(const Json& in);
bool readBool(const Json& in);
std::int64_t readInt(const Json& in);
double readDouble(const Json& in);
Uuid readUuid(const Json& in);
Timestamp readTimestamp(const Json& in);
QByteArray readBytes(const Json& in);
void writeDouble(Json& out, double value);
void writeBytes(Json& out, const QByteArray& value);

// Appends a key without the duplicate scan of ordered_json's emplace (keys are unique by design).
inline void appendKey(Json& object, const char* key, Json&& value) {
  auto& items = static_cast<Json::object_t::Container&>(object.get_ref<Json::object_t&>());
  items.emplace_back(key, std::move(value));
}

// UTF-8 of a text in one allocation, with Qt's own encoder (QString::toStdString goes through a
// QByteArray and costs twice as much). A lone surrogate is written as U+FFFD.
inline std::string utf8Of(const QString& text) {
  QStringEncoder encoder(QStringEncoder::Utf8, QStringConverter::Flag::Stateless);
  std::string out(std::size_t(encoder.requiredSpace(text.size())), '\0');
  char* end = encoder.appendToBuffer(out.data(), text);
  out.resize(std::size_t(end - out.data()));
  // Trees of record JSON can live long (cache, queue): keep no threefold slack on long texts.
  if (out.capacity() > 2 * out.size() + 32) out.shrink_to_fit();
  return out;
}

template <class M>
void writeValue(Json& out, const M& value);

template <class M>
void readValue(const Json& in, M& out) {
  if constexpr (std::is_same_v<M, QString>) {
    out = readString(in);
  } else if constexpr (std::is_same_v<M, bool>) {
    out = readBool(in);
  } else if constexpr (std::is_integral_v<M>) {
    const std::int64_t v = readInt(in);
    if constexpr (!std::is_same_v<M, std::int64_t>) {
      if (v < std::int64_t(std::numeric_limits<M>::min()) || v > std::int64_t(std::numeric_limits<M>::max())) {
        throw RangeError(QStringLiteral("Integer %1 is out of range").arg(v));
      }
    }
    out = M(v);
  } else if constexpr (std::is_same_v<M, double>) {
    out = readDouble(in);
  } else if constexpr (std::is_same_v<M, Uuid>) {
    out = readUuid(in);
  } else if constexpr (std::is_same_v<M, Timestamp>) {
    out = readTimestamp(in);
  } else if constexpr (std::is_same_v<M, QByteArray>) {
    out = readBytes(in);
  } else if constexpr (std::is_same_v<M, OpaqueJson>) {
    out = OpaqueJson(in);
  } else if constexpr (RecordEnum<M>) {
    if (!in.is_string()) throwWrongKind("String", in);
    out = enumFromName<M>(in.get_ref<const std::string&>());
  } else if constexpr (IsOptional<M>::value) {
    if (in.is_null()) {
      out.reset();
    } else {
      readValue(in, out.emplace());
    }
  } else if constexpr (IsNested<M>::value) {
    using T = std::remove_cvref_t<decltype(*out)>;
    if (in.is_null()) {
      out.reset();
    } else {
      out = Nested<T>(Protocol::instance().deserialize<T>(in));
    }
  } else {
    out = Protocol::instance().deserialize<M>(in);
  }
}

template <class M>
void writeValue(Json& out, const M& value) {
  if constexpr (std::is_same_v<M, QString>) {
    out = utf8Of(value);
  } else if constexpr (std::is_same_v<M, bool>) {
    out = value;
  } else if constexpr (std::is_integral_v<M>) {
    out = std::int64_t(value);
  } else if constexpr (std::is_same_v<M, double>) {
    writeDouble(out, value);
  } else if constexpr (std::is_same_v<M, Uuid>) {
    out = value.toStdString();
  } else if constexpr (std::is_same_v<M, Timestamp>) {
    out = value.toIsoStd();
  } else if constexpr (std::is_same_v<M, QByteArray>) {
    writeBytes(out, value);
  } else if constexpr (std::is_same_v<M, OpaqueJson>) {
    out = value.value();
  } else if constexpr (RecordEnum<M>) {
    out = std::string(enumName(value));
  } else if constexpr (Record<M>) {
    out = toJson(value);
  } else if constexpr (IsOptional<M>::value || IsNested<M>::value) {
    if (value) {
      writeValue(out, *value);
    } else {
      out = nullptr;
    }
  } else if constexpr (std::is_same_v<M, StringMap>) {
    out = Json::object();
    for (const auto& [k, v] : value) appendKey(out, utf8Of(k).c_str(), Json(utf8Of(v)));
  } else if constexpr (IsVector<M>::value) {
    out = Json::array();
    auto& items = out.get_ref<Json::array_t&>();
    items.reserve(value.size());
    for (const auto& element : value) {
      Json item;
      writeValue(item, element);
      items.push_back(std::move(item));
    }
  } else if constexpr (IsPair<M>::value) {
    out = Json::object();
    Json p = Json::array();
    Json a, b;
    writeValue(a, value.first);
    writeValue(b, value.second);
    p.push_back(std::move(a));
    p.push_back(std::move(b));
    appendKey(out, "p", std::move(p));
  } else {
    static_assert(sizeof(M) == 0, "no record form for this member type");
  }
}

template <class M>
bool isNull(const M& value) {
  if constexpr (IsOptional<M>::value || IsNested<M>::value) {
    return !value;
  } else {
    return false;
  }
}

// Finds `key` in an object, starting after the previous hit: records written by this codec keep
// field order, so a whole record is read in one pass over its keys.
class KeyCursor {
 public:
  explicit KeyCursor(const Json& object)
      : m_items(static_cast<const Json::object_t::Container&>(object.get_ref<const Json::object_t&>())) {}
  const Json* find(std::string_view key) {
    const std::size_t n = m_items.size();
    for (std::size_t i = 0; i < n; ++i) {
      const std::size_t at = (m_next + i) % n;
      // Compared as a view: keys of another length are passed over without reading them.
      if (std::string_view(m_items[at].first) == key) {
        m_next = at + 1;
        return &m_items[at].second;
      }
    }
    return nullptr;
  }

 private:
  const Json::object_t::Container& m_items;
  std::size_t m_next = 0;
};

}  // namespace codec

template <class T>
Json toJson(const T& value) {
  static_assert(Record<T>, "toJson takes a record");
  static_assert(detail::memberCount<T>() == detail::fieldCount<T>(),
                "every member of a record must be in its field list");
  Json out = Json::object();
  auto& items = static_cast<Json::object_t::Container&>(out.get_ref<Json::object_t&>());
  items.reserve(1 + detail::fieldCount<T>());
  codec::appendKey(out, "__className__", Json(std::string(RecordTraits<T>::className)));
  RecordTraits<T>::forEachField([&](const auto& f) {
    const auto& member = value.*(f.member);
    if (codec::isNull(member)) {
      if (f.mode == FieldMode::Optional) return;
      codec::throwMissingField(RecordTraits<T>::className, f.name);
    }
    items.emplace_back(f.name, nullptr);
    codec::writeValue(items.back().second, member);
  });
  return out;
}

template <class T>
T fromJson(const Json& json) {
  static_assert(Record<T>, "fromJson makes a record");
  if (!json.is_object()) codec::throwWrongKind(RecordTraits<T>::className.data(), json);
  // A record starts as a copy of one made once: its initializers (a fresh id from the system's random
  // source) cost more than the copy, and the fields read below overwrite it. A defaulted member that
  // is absent gets what a record made now holds, as if this one had been made here.
  static const T blank{};
  T record = blank;
  bool keepsDefaults = false;
  codec::KeyCursor keys(json);
  RecordTraits<T>::forEachField([&](const auto& f) {
    auto& member = record.*(f.member);
    const Json* value = keys.find(f.name);
    if (!value || value->is_null()) {
      if (f.mode == FieldMode::Required) codec::throwMissingField(RecordTraits<T>::className, f.name);
      if (f.mode == FieldMode::Optional) member = std::remove_cvref_t<decltype(member)>{};
      if (f.mode == FieldMode::Defaulted) keepsDefaults = true;
      return;
    }
    codec::readValue(*value, member);
  });
  if (keepsDefaults) {
    const T fresh{};
    codec::KeyCursor again(json);
    RecordTraits<T>::forEachField([&](const auto& f) {
      if (f.mode != FieldMode::Defaulted) return;
      const Json* value = again.find(f.name);
      if (!value || value->is_null()) record.*(f.member) = fresh.*(f.member);
    });
  }
  return record;
}

namespace codec {
// The class-name step for an expected type other than the record the name belongs to: a value of
// another known name is decoded as that and must turn out to be a T; an unknown name (the
// format-error family) passes the turn back to decoding by the expected type.
template <class T>
std::optional<T> decodeByOtherName(const Protocol& protocol, std::string_view name, const Json& data) {
  std::any value;
  try {
    value = protocol.deserializeNamed(name, data);
  } catch (const FormatError&) {
    return std::nullopt;
  }
  if (T* decoded = std::any_cast<T>(&value)) return std::move(*decoded);
  throwNotOfExpectedType(readableTypeName<T>(), std::string(name));
}

// The "__className__" of a JSON object, without copying it; null when there is none.
inline const std::string* classNameOf(const Json& data) {
  if (!data.is_object()) return nullptr;
  const auto it = data.find("__className__");
  if (it == data.end()) return nullptr;
  if (!it->is_string()) throwWrongKind("String", *it);
  return &it->get_ref<const std::string&>();
}
}  // namespace codec

template <class T>
T Protocol::deserialize(const Json& data) const {
  using namespace codec;
  if constexpr (Record<T>) {
    DepthGuard depth;
    // Class name first: a record of another known class is decoded as that class and then refused;
    // an unknown name (a product-prefixed one included) is passed over and the value read as T.
    if (const std::string* name = classNameOf(data); name && *name != RecordTraits<T>::className) {
      if (auto other = decodeByOtherName<T>(*this, *name, data)) return std::move(*other);
    }
    return fromJson<T>(data);
  } else if constexpr (RecordEnum<T>) {
    if (!data.is_string()) throwWrongKind(EnumTraits<T>::name.data(), data);
    return enumFromName<T>(data.get_ref<const std::string&>());
  } else if constexpr (IsOptional<T>::value) {
    if (data.is_null()) return std::nullopt;
    return deserialize<typename T::value_type>(data);
  } else if constexpr (IsNested<T>::value) {
    if (data.is_null()) return T{};
    return T(deserialize<std::remove_cvref_t<decltype(*std::declval<T>())>>(data));
  } else if constexpr (std::is_same_v<T, StringMap>) {
    if (const std::string* name = classNameOf(data)) {
      if (auto named = decodeByOtherName<T>(*this, *name, data)) return std::move(*named);
    }
    if (!data.is_object()) throwWrongKind("Map<String, String>", data);
    StringMap out;
    out.reserve(data.size());
    for (const auto& [key, value] : data.items()) {
      out.emplace_back(jsonToQString(key), readString(value));
    }
    return out;
  } else if constexpr (IsVector<T>::value) {
    using E = typename T::value_type;
    if (!data.is_array()) throwWrongKind("List", data);
    T out;
    out.reserve(data.size());
    for (const auto& item : data) {
      if constexpr (Record<E>) {
        if (!item.is_object()) throwWrongKind(RecordTraits<E>::className.data(), item);
      }
      out.push_back(deserialize<E>(item));
    }
    return out;
  } else if constexpr (IsPair<T>::value) {
    if (const std::string* name = classNameOf(data)) {
      if (auto named = decodeByOtherName<T>(*this, *name, data)) return std::move(*named);
    }
    if (!data.is_object()) throwWrongKind("Map", data);
    const auto it = data.find("p");
    if (it == data.end() || !it->is_array()) throwWrongKind("List", it == data.end() ? Json() : *it);
    if (it->size() < 2) throw RangeError(QStringLiteral("RangeError (index): Index out of range"));
    return T(deserialize<typename T::first_type>((*it)[0]), deserialize<typename T::second_type>((*it)[1]));
  } else if constexpr (std::is_same_v<T, QString> || std::is_same_v<T, bool> || std::is_integral_v<T> ||
                       std::is_same_v<T, double> || std::is_same_v<T, Uuid> ||
                       std::is_same_v<T, Timestamp> || std::is_same_v<T, QByteArray>) {
    if (data.is_null()) throwWrongKind(readableTypeName<T>(), data);
    T out{};
    readValue(data, out);
    return out;
  } else if constexpr (ModuleRecord<T>::value) {
    if (const std::string* name = classNameOf(data)) {
      if (auto named = decodeByOtherName<T>(*this, *name, data)) return std::move(*named);
    }
    std::any value = deserializeModuleType(data, typeid(T));
    if (T* decoded = std::any_cast<T>(&value)) return std::move(*decoded);
    throwNotOfExpectedType(readableTypeName<T>(), "a value of another module type");
  } else if constexpr (IsSet<T>::value) {
    // No set form exists on the wire.
    throwTypeNotFound(typeid(T));
  } else {
    static_assert(sizeof(T) == 0,
                  "no record form for this type here: include the record's header (its QV_RECORD or QV_ENUM)");
  }
}

}  // namespace qv

// Instantiates the record form and the registry row of every type in a TypeList, in one file.
namespace qv::codec {
template <class T>
std::any decodeAny(const Json& data) {
  return std::any(Protocol::instance().deserialize<T>(data));
}
template <class T>
constexpr std::string_view wireName() {
  if constexpr (Record<T>) {
    return RecordTraits<T>::className;
  } else {
    return EnumTraits<T>::name;
  }
}
template <class... T>
std::vector<RegistryRow> registryRows(TypeList<T...>) {
  return std::vector<RegistryRow>{RegistryRow{wireName<T>(), &decodeAny<T>, &typeid(T)}...};
}
}  // namespace qv::codec

// Emits a record's form and its list decoders once, in its area's .cpp; every other file links to
// them through the extern declarations that QV_RECORD puts in the record's header.
#define QV_INSTANTIATE_RECORD(Type)                                                           \
  template qv::Json qv::toJson<Type>(const Type&);                                            \
  template Type qv::fromJson<Type>(const qv::Json&);                                          \
  template Type qv::Protocol::deserialize<Type>(const qv::Json&) const;                       \
  template std::vector<Type> qv::Protocol::deserialize<std::vector<Type>>(const qv::Json&) const; \
  template std::optional<std::vector<Type>> qv::Protocol::deserialize<std::optional<std::vector<Type>>>( \
      const qv::Json&) const
#define QV_INSTANTIATE_ENUM(Type)                                                             \
  template Type qv::Protocol::deserialize<Type>(const qv::Json&) const;                       \
  template std::vector<Type> qv::Protocol::deserialize<std::vector<Type>>(const qv::Json&) const
