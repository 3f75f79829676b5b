#pragma once

// What every import reader's rich text must be, whatever the input: a JSON list of inserts that
// encodes (no half surrogate pairs) and ends with a bare line feed.

#include "export/import/import_ops.h"
#include "platform/json/json.h"
#include "tests/fuzz/fuzz_driver.h"

namespace qvfuzz {

inline void checkImportContent(const QString& content, const QByteArray& input) {
  qv::Json ops;
  try {
    ops = qv::parseJson(content.toUtf8());
  } catch (const std::exception&) {
    fuzzFail("a reader wrote rich text that is not JSON", input);
  }
  if (!ops.is_array() || ops.empty()) fuzzFail("a reader wrote rich text that is not a list", input);
  const qv::Json& last = ops.back();
  if (!last.is_object() || last.size() != 1 || last.value("insert", std::string()) != "\n")
    fuzzFail("a reader's rich text does not end with a bare line feed", input);
  for (const qv::Json& op : ops) {
    if (!op.is_object() || !op.contains("insert") || !op["insert"].is_string() || op["insert"].get_ref<const std::string&>().empty())
      fuzzFail("a reader wrote an insert without text", input);
  }
}

// What could not be imported is told in whole sentences, one per kind met.
inline void checkFindings(const qv::ImportFindings& findings, const QByteArray& input) {
  for (const QString& message : findings.messages())
    if (message.trimmed().isEmpty()) fuzzFail("a finding without words", input);
}

}  // namespace qvfuzz
