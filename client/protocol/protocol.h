#pragma once

// The record registry: decodes JSON by the type the caller expects, and by wire class name.
// deserialize<T> is defined in record_codec.h (include that only where values are decoded).

#include "platform/json/json_fwd.h"

#include <QString>

#include <any>
#include <optional>
#include <string_view>
#include <vector>

namespace qv {

template <class... T>
struct TypeList {};

// One wire class name the registry knows: decode gives the record or enumeration member in a std::any.
struct RegistryRow {
  std::string_view name;
  std::any (*decode)(const Json& data);
};

class Protocol {
 public:
  // The one shared registry, made at first use.
  static const Protocol& instance();

  template <class T>
  T deserialize(const Json& data) const;

  // {"className": <name>, "data": <json>} to the value it names: a record or enumeration member,
  // a plain value ("int", "double", "String", "bool"), or an empty any for "null". An unknown name
  // fails with FormatError "No deserialization found for type named <name>".
  std::any deserializeByClassName(const Json& envelope) const;

  // The "__className__" text of a JSON object, unchanged; none for anything else. A present
  // "__className__" that is not text is a TypeError.
  static std::optional<QString> getClassNameFromObjectJson(const Json& data);

  bool knowsClassName(std::string_view name) const;
  const RegistryRow* row(std::string_view name) const;

 private:
  Protocol();
  std::vector<RegistryRow> m_rows;  // sorted by name
};

// The rows of each record area; each is defined next to that area's record list.
std::vector<RegistryRow> manuscriptRegistryRows();
std::vector<RegistryRow> planningRegistryRows();
std::vector<RegistryRow> visualRegistryRows();
std::vector<RegistryRow> accountRegistryRows();

}  // namespace qv
