#pragma once

// The record contract: plain aggregate structs whose fields are listed once with QV_RECORD, so
// generic code can write, read and register every record. Light on purpose: this header is included
// by every record header. The templates that walk the fields live in record_codec.h.

#include "client/protocol/protocol.h"
#include "platform/core/timestamp.h"
#include "platform/core/uuid.h"
#include "platform/json/json_fwd.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace qv {

// A nullable nested record that copies deeply. Lets records refer to each other in both directions
// (a project holds books, a book holds a copy of its project) while the type is still incomplete.
// It holds a plain pointer rather than a unique_ptr so that an empty one (`Nested<T> x{}`) can be
// built where T is only declared; T must be complete wherever a Nested<T> is copied or destroyed.
// A std::optional<std::vector<T>> member of a T that is only declared takes no `{}`: that would
// build the vector's destructor right there. Left bare it starts out empty all the same.
template <class T>
class Nested {
 public:
  constexpr Nested() noexcept = default;
  constexpr Nested(std::nullopt_t) noexcept {}
  Nested(const T& value) : m_value(new T(value)) {}
  Nested(T&& value) : m_value(new T(std::move(value))) {}
  Nested(const Nested& other) : m_value(other.m_value ? new T(*other.m_value) : nullptr) {}
  Nested(Nested&& other) noexcept : m_value(std::exchange(other.m_value, nullptr)) {}
  Nested& operator=(const Nested& other) {
    if (this != &other) {
      T* copy = other.m_value ? new T(*other.m_value) : nullptr;
      delete m_value;
      m_value = copy;
    }
    return *this;
  }
  Nested& operator=(Nested&& other) noexcept {
    if (this != &other) {
      delete m_value;
      m_value = std::exchange(other.m_value, nullptr);
    }
    return *this;
  }
  Nested& operator=(std::nullopt_t) noexcept {
    reset();
    return *this;
  }
  ~Nested() {
    static_assert(sizeof(T) > 0, "a Nested<T> is destroyed where T is incomplete");
    delete m_value;
  }

  bool has_value() const { return m_value != nullptr; }
  explicit operator bool() const { return m_value != nullptr; }
  T& operator*() { return *m_value; }
  const T& operator*() const { return *m_value; }
  T* operator->() { return m_value; }
  const T* operator->() const { return m_value; }
  T* get() { return m_value; }
  const T* get() const { return m_value; }
  void reset() {
    delete m_value;
    m_value = nullptr;
  }
  template <class... Args>
  T& emplace(Args&&... args) {
    T* fresh = new T(std::forward<Args>(args)...);
    delete m_value;
    m_value = fresh;
    return *fresh;
  }

 private:
  T* m_value = nullptr;
};

// Text keys with text values, in insertion order (JSON object order).
using StringMap = std::vector<std::pair<QString, QString>>;

// Opaque JSON kept exactly as it came (key order, 3 vs 3.0) and written back unchanged.
// Heap-held so this header needs only the JSON forward declaration.
class OpaqueJson {
 public:
  OpaqueJson();
  OpaqueJson(const Json& value);
  OpaqueJson(const OpaqueJson& other);
  OpaqueJson(OpaqueJson&&) noexcept;
  OpaqueJson& operator=(const OpaqueJson& other);
  OpaqueJson& operator=(OpaqueJson&&) noexcept;
  ~OpaqueJson();
  const Json& value() const { return *m_value; }
  Json& value() { return *m_value; }

 private:
  std::unique_ptr<Json> m_value;
};

enum class FieldMode { Required, Optional, Defaulted };

template <class R, class M>
struct Field {
  const char* name;
  M R::*member;
  FieldMode mode;
};

// Specialised by QV_RECORD and QV_ENUM.
template <class T>
struct RecordTraits;
template <class T>
struct EnumTraits;

template <class T>
concept Record = requires { RecordTraits<T>::className; };
template <class T>
concept RecordEnum = std::is_enum_v<T> && requires { EnumTraits<T>::name; };

namespace detail {
// Counts an aggregate's members, so a record whose field list forgets a member fails to compile.
struct AnyMember {
  template <class U>
  operator U&() const;
};
template <class T, std::size_t... I>
constexpr bool initialisableWith(std::index_sequence<I...>) {
  return requires { T{(void(I), AnyMember{})...}; };
}
template <class T, std::size_t N = 0>
constexpr std::size_t memberCount() {
  if constexpr (initialisableWith<T>(std::make_index_sequence<N + 1>{})) {
    return memberCount<T, N + 1>();
  } else {
    return N;
  }
}
// Calls `visit` with each field in order. A plain variadic call: a std::tuple of forty fields per
// record would cost every file that includes the record headers seconds of template work.
template <class V, class... F>
constexpr void visitEach(V& visit, const F&... fields) {
  (visit(fields), ...);
}
template <class T>
constexpr std::size_t fieldCount() {
  std::size_t n = 0;
  RecordTraits<T>::forEachField([&n](const auto&) { ++n; });
  return n;
}
}  // namespace detail

// Writing and reading the record form. Defined in record_codec.h; each record list instantiates them
// once, so most files only see these declarations.
template <class T>
Json toJson(const T& value);
template <class T>
T fromJson(const Json& json);

// Enumeration members by name and position.
template <RecordEnum E>
constexpr std::string_view enumName(E value) {
  return EnumTraits<E>::members[std::size_t(value)];
}
template <RecordEnum E>
constexpr std::size_t enumCount() {
  return EnumTraits<E>::members.size();
}
template <RecordEnum E>
std::vector<E> enumValues() {
  std::vector<E> out;
  for (std::size_t i = 0; i < enumCount<E>(); ++i) out.push_back(E(i));
  return out;
}
// Reads a member by its exact name; throws ArgumentError
// "Value \"<text>\" cannot be converted to \"<EnumName>\"".
template <RecordEnum E>
E enumFromName(std::string_view text);
[[noreturn]] void throwEnumConversion(std::string_view text, std::string_view enumName);

template <RecordEnum E>
E enumFromName(std::string_view text) {
  const auto& members = EnumTraits<E>::members;
  for (std::size_t i = 0; i < members.size(); ++i) {
    if (members[i] == text) return E(i);
  }
  throwEnumConversion(text, EnumTraits<E>::name);
}

namespace detail {
template <class T>
struct IsNullableForm : std::false_type {};
template <class T>
struct IsNullableForm<std::optional<T>> : std::true_type {};
template <class T>
struct IsNullableForm<Nested<T>> : std::true_type {};
template <class T>
struct IsListForm : std::false_type {};
template <class T, class A>
struct IsListForm<std::vector<T, A>> : std::true_type {};
inline QString viewText(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }
}  // namespace detail

template <class T>
constexpr std::optional<std::string_view> Protocol::getClassNameForType() {
  if constexpr (Record<T>) {
    return RecordTraits<T>::className;
  } else if constexpr (RecordEnum<T>) {
    return EnumTraits<T>::name;
  } else {
    return std::nullopt;
  }
}

template <class T>
std::optional<QString> Protocol::getClassNameForObject(const T& value) const {
  if constexpr (std::is_same_v<T, std::any>) {
    return getClassNameForObject(static_cast<const std::any&>(value));
  } else if constexpr (std::is_same_v<T, std::nullopt_t>) {
    return QStringLiteral("null");
  } else if constexpr (detail::IsNullableForm<T>::value) {
    if (!value) return QStringLiteral("null");
    return getClassNameForObject(*value);
  } else if constexpr (std::is_same_v<T, bool>) {
    return QStringLiteral("bool");
  } else if constexpr (std::is_integral_v<T>) {
    return QStringLiteral("int");
  } else if constexpr (std::is_floating_point_v<T>) {
    return QStringLiteral("double");
  } else if constexpr (std::is_same_v<T, QString>) {
    return QStringLiteral("String");
  } else if constexpr (std::is_same_v<T, Timestamp>) {
    return QStringLiteral("DateTime");
  } else if constexpr (std::is_same_v<T, Uuid>) {
    return QStringLiteral("UuidValue");
  } else if constexpr (std::is_same_v<T, QByteArray>) {
    return QStringLiteral("ByteData");
  } else if constexpr (std::is_same_v<T, Json>) {
    return getClassNameForJsonObject(value);
  } else if constexpr (Record<T>) {
    return detail::viewText(RecordTraits<T>::className);
  } else if constexpr (RecordEnum<T>) {
    return detail::viewText(EnumTraits<T>::name);
  } else if constexpr (detail::IsListForm<T>::value) {
    return std::nullopt;  // lists and text maps have no name of their own
  } else {
    return moduleClassName(std::any(value));
  }
}

}  // namespace qv

// QV_RECORD(Type, "ClassName", QV_DEF(id), QV_REQ(name), QV_OPT(description), ...)
// (at global scope, after the struct; the area's .cpp adds QV_INSTANTIATE_RECORD(Type))
// lists every member in declaration order: required (no default), optional (null is left out) or
// defaulted (the member initializer is the default, also for a missing or null key). That the list
// names every member is checked where the record form is instantiated, when all types are complete.
#define QV_RECORD(Type, ClassName, ...)                                                        \
  template <>                                                                                 \
  struct qv::RecordTraits<Type> {                                                             \
    using Self = Type;                                                                        \
    static constexpr std::string_view className = ClassName;                                  \
    template <class V>                                                                        \
    static constexpr void forEachField(V&& visit) {                                           \
      ::qv::detail::visitEach(visit, __VA_ARGS__);                                            \
    }                                                                                         \
  };                                                                                          \
  extern template qv::Json qv::toJson<Type>(const Type&);                                     \
  extern template Type qv::fromJson<Type>(const qv::Json&);                                   \
  extern template Type qv::Protocol::deserialize<Type>(const qv::Json&) const;                \
  extern template std::vector<Type> qv::Protocol::deserialize<std::vector<Type>>(const qv::Json&) const; \
  extern template std::optional<std::vector<Type>>                                            \
  qv::Protocol::deserialize<std::optional<std::vector<Type>>>(const qv::Json&) const

#define QV_REQ(member) \
  ::qv::Field<Self, decltype(Self::member)> { #member, &Self::member, ::qv::FieldMode::Required }
#define QV_OPT(member) \
  ::qv::Field<Self, decltype(Self::member)> { #member, &Self::member, ::qv::FieldMode::Optional }
#define QV_DEF(member) \
  ::qv::Field<Self, decltype(Self::member)> { #member, &Self::member, ::qv::FieldMode::Defaulted }
// A member whose C++ name differs from its JSON key (a keyword such as `default`).
#define QV_REQ_AS(member, key) \
  ::qv::Field<Self, decltype(Self::member)> { key, &Self::member, ::qv::FieldMode::Required }
#define QV_OPT_AS(member, key) \
  ::qv::Field<Self, decltype(Self::member)> { key, &Self::member, ::qv::FieldMode::Optional }
#define QV_DEF_AS(member, key) \
  ::qv::Field<Self, decltype(Self::member)> { key, &Self::member, ::qv::FieldMode::Defaulted }

// QV_ENUM(ProjectType, "ProjectType", "fiction", "nonFiction", ...): the members' wire names in
// declaration order; the C++ enumerators must be declared in the same order from 0.
#define QV_ENUM(Type, EnumName, ...)                                                          \
  template <>                                                                                 \
  struct qv::EnumTraits<Type> {                                                               \
    static constexpr std::string_view name = EnumName;                                        \
    static constexpr auto members = std::to_array<std::string_view>({__VA_ARGS__});           \
  };                                                                                          \
  extern template Type qv::Protocol::deserialize<Type>(const qv::Json&) const;                \
  extern template std::vector<Type> qv::Protocol::deserialize<std::vector<Type>>(const qv::Json&) const
