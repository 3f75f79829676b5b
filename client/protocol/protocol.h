#pragma once

// The record registry: decodes JSON by the type the caller expects, and by wire class name.
// deserialize<T> is defined in record_codec.h (include that only where values are decoded);
// getClassNameForType<T> and getClassNameForObject<T> in record.h.

#include "platform/json/json_fwd.h"

#include <QString>

#include <any>
#include <array>
#include <memory>
#include <optional>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

namespace qv {

template <class... T>
struct TypeList {};

// One wire class name the registry knows: decode gives the record or enumeration member in a std::any.
struct RegistryRow {
  std::string_view name;
  std::any (*decode)(const Json& data);
  const std::type_info* type;
};

// The server framework's sign-in modules, in the order the registry always asks them.
enum class SignInModule { emailSignIn, legacyAuth, authCore };

// The record registry of one sign-in module. The sign-in layer provides one per module and the shared
// registry takes them in when it is made (signInModuleRegistries below); tests may swap them.
class ModuleRegistry {
 public:
  virtual ~ModuleRegistry() = default;
  // The module's name followed by a point; its records travel under this prefix.
  virtual QString prefix() const = 0;
  // Decodes an envelope whose "className" is already the module's own name (prefix removed). An
  // unknown name fails with FormatError "No deserialization found for type named <name>".
  virtual std::any deserializeByClassName(const Json& envelope) const = 0;
  // Decodes `data` as one of the module's types. A type the module does not know is a
  // TypeNotFoundError, which passes the turn to the next module.
  virtual std::any deserialize(const Json& data, const std::type_info& type) const = 0;
  // The module's own name for a value (without the prefix); none for a value that is not the module's.
  virtual std::optional<QString> classNameFor(const std::any& value) const = 0;
  // The same for a type: the name (without the prefix) messages about the type show.
  virtual std::optional<QString> classNameForType(const std::type_info&) const { return std::nullopt; }
};

// Marks a sign-in module's record type, so deserialize<T> hands it to the installed modules:
//   template <> struct qv::ModuleRecord<SignInResult> : std::true_type {};
template <class T>
struct ModuleRecord : std::false_type {};

class Protocol {
 public:
  // The one shared registry, made at first use.
  static const Protocol& instance();

  // Replaces a sign-in module's registry (tests only; null leaves the module out).
  static void installModule(SignInModule module, std::shared_ptr<const ModuleRegistry> registry);

  template <class T>
  T deserialize(const Json& data) const;

  // {"className": <name>, "data": <json>} to the value it names: a record or enumeration member, a
  // sign-in module's record (name with the module's prefix), a plain value ("int", "double",
  // "String", "bool", "DateTime", "UuidValue", "ByteData"), or an empty any for "null". Any other
  // name fails with FormatError "No deserialization found for type named <name>".
  std::any deserializeByClassName(const Json& envelope) const;

  // The same decoding without building an envelope.
  std::any deserializeNamed(std::string_view className, const Json& data) const;

  // The "__className__" text of a JSON object, unchanged; none for anything else. A present
  // "__className__" that is not text is a TypeError.
  static std::optional<QString> getClassNameFromObjectJson(const Json& data);

  // The wire class name of a plain record or enumeration type; none for every other type (nullable
  // forms, lists, maps, plain values, module types).
  template <class T>
  static constexpr std::optional<std::string_view> getClassNameForType();

  // The name a value travels under in an envelope: "null" for none, the plain value names, the
  // "__className__" of a JSON object with the product prefix "quorvanta." removed, the wire name of
  // a record or enumeration member, or a module's prefix and name; none for lists and maps.
  template <class T>
  std::optional<QString> getClassNameForObject(const T& value) const;
  std::optional<QString> getClassNameForObject(const std::any& value) const;
  static std::optional<QString> getClassNameForJsonObject(const Json& value);

  bool knowsClassName(std::string_view name) const;
  const RegistryRow* row(std::string_view name) const;
  const std::vector<RegistryRow>& rows() const { return m_rows; }
  const std::array<std::shared_ptr<const ModuleRegistry>, 3>& modules() const { return m_modules; }

  // Offers `data` to the installed modules in order as the module type `type`; when none knows the
  // type, fails with TypeNotFoundError "No deserialization found for type <type>".
  std::any deserializeModuleType(const Json& data, const std::type_info& type) const;

 private:
  Protocol();
  static Protocol& shared();
  std::optional<QString> moduleClassName(const std::any& value) const;

  std::vector<RegistryRow> m_rows;  // sorted by name
  std::array<std::shared_ptr<const ModuleRegistry>, 3> m_modules;
};

// The rows of each record area; each is defined next to that area's record list.
std::vector<RegistryRow> manuscriptRegistryRows();
std::vector<RegistryRow> planningRegistryRows();
std::vector<RegistryRow> visualRegistryRows();
std::vector<RegistryRow> accountRegistryRows();
std::vector<RegistryRow> clientRegistryRows();

// The sign-in layer's module registries, in the order of SignInModule. The registry asks for them
// when it is made, so they are there on every path without any start-up step.
std::array<std::shared_ptr<const ModuleRegistry>, 3> signInModuleRegistries();

}  // namespace qv
