/*
 * Turns a stored Quill Delta into plain text by parsing it, joining its string inserts and cutting
 * the white space at the end.
 */
#include "export/fixed_layout/plain_delta.h"

#include "platform/core/errors.h"
#include "platform/json/json.h"
#include "platform/richtext/document_text.h"

#include <nlohmann/json.hpp>

namespace qv {

QString plainDelta(const QString& text) {
  Json decoded;
  try {
    decoded = parseJson(text.toUtf8());
  } catch (const FormatError&) {
    return text;
  }
  // A plain-text block holding just 42 parses as a JSON number, so it is handed back here as the
  // text "42".
  if (!decoded.is_array()) return text;
  QString joined;
  for (const Json& op : decoded) {
    if (!op.is_object()) continue;
    const auto insert = op.find("insert");
    if (insert == op.end() || !insert->is_string()) continue;
    joined += jsonToQString(insert->get_ref<const std::string&>());
  }
  qsizetype end = joined.size();
  while (end > 0 && isTrimmedSpace(joined.at(end - 1).unicode())) --end;
  joined.truncate(end);
  return joined;
}

}  // namespace qv
