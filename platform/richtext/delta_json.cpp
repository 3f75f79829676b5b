/*
 * Converts Deltas to and from JSON, with a strict path for changes and a forgiving one for stored
 * documents. Both read inserts through pushInsert, which throws on malformed ops; deltaFromJson
 * lets the error out, while parseQuillDocument catches it and falls back to plain text. Writing
 * and reading a document both make sure it ends with a newline.
 */
#include "platform/richtext/delta_json.h"

#include "platform/core/errors.h"
#include "platform/json/json.h"
#include "platform/json/json_string.h"
#include "platform/richtext/delta.h"
#include "platform/richtext/document_text.h"

#include <optional>

namespace qv {

namespace {

QString dumpValue(const Json& value) { return jsonToQString(value.dump()); }

Attributes readAttributes(const Json& op) {
  auto it = op.find("attributes");
  // A null "attributes" counts as absent, while other non-objects are refused.
  if (it == op.end() || it->is_null()) return {};
  if (!it->is_object()) throw FormatError(QStringLiteral("Delta attributes must be an object"));
  return Attributes(*it);
}

int readCount(const Json& value) {
  // The integer test comes first, so 3.0 and "3" are refused before get() runs. Zero is accepted,
  // and Delta then drops the op.
  if (!value.is_number_integer() || value.get<long long>() < 0 || value.get<long long>() > 0x3fffffff)
    throw FormatError(QStringLiteral("Delta lengths must be non-negative integers"));
  return int(value.get<long long>());
}

// One insert op read the way documents are read: text or a non-empty object, optional attributes.
void pushInsert(Delta& delta, const Json& op) {
  if (!op.is_object()) throw FormatError(QStringLiteral("A Delta op must be an object"));
  auto insert = op.find("insert");
  if (insert == op.end()) throw FormatError(QStringLiteral("A document holds only inserts"));
  const Attributes attributes = readAttributes(op);
  if (insert->is_string())
    delta.insert(jsonToQString(insert->get_ref<const std::string&>()), attributes);
  else if (insert->is_object() && !insert->empty())
    delta.insert(Embed(*insert), attributes);
  else
    throw FormatError(QStringLiteral("An insert must be text or an embed object"));
}

Delta documentFromJson(const Json& ops) {
  Delta delta;
  for (const auto& op : ops) pushInsert(delta, op);
  return delta;
}

// Keeps the rule that a document ends with a newline: "a" becomes "a\n", and an empty text becomes
// "\n".
Delta plainDocument(QString text) {
  Delta delta;
  if (text.isEmpty()) return delta.insert(QStringLiteral("\n"));
  if (!text.endsWith(u'\n')) text += u'\n';
  return delta.insert(text);
}

}  // namespace

Json deltaToJson(const Delta& delta) {
  Json ops = Json::array();
  for (const auto& op : delta.ops()) {
    Json entry = Json::object();
    if (op.isInsert()) {
      if (op.isEmbed())
        entry["insert"] = op.embed.json();
      else
        entry["insert"] = op.text;
    } else if (op.isRetain()) {
      entry["retain"] = op.count;
    } else {
      entry["delete"] = op.count;
    }
    if (!op.attributes.isEmpty()) entry["attributes"] = op.attributes.json();
    ops.push_back(std::move(entry));
  }
  return ops;
}

Delta deltaFromJson(const Json& ops) {
  if (!ops.is_array()) throw FormatError(QStringLiteral("A Delta must be a JSON array"));
  Delta delta;
  // Each length fits an int; the retains and deletes together must too, or merging neighbouring ops
  // would wrap.
  std::int64_t total = 0;
  const auto counted = [&total](int count) {
    total += count;
    // Checked after each addition, so the 64-bit total stays far from overflow.
    if (total > 0x3fffffff) throw FormatError(QStringLiteral("Delta lengths add up past the largest document"));
    return count;
  };
  for (const auto& op : ops) {
    if (!op.is_object()) throw FormatError(QStringLiteral("A Delta op must be an object"));
    if (op.contains("insert")) {
      pushInsert(delta, op);
    } else if (auto retain = op.find("retain"); retain != op.end()) {
      delta.retain(counted(readCount(*retain)), readAttributes(op));
    } else if (auto remove = op.find("delete"); remove != op.end()) {
      delta.remove(counted(readCount(*remove)));
    } else {
      throw FormatError(QStringLiteral("Unknown Delta op"));
    }
  }
  return delta;
}

QString writeQuillDocument(const Delta& document) {
  Q_ASSERT(document.isDocument());
  QString out;
  // Only an estimate to save reallocations; the string still grows when attributes or escapes need
  // more.
  out.reserve(document.length() + 32);
  out += u'[';
  bool first = true;
  auto writeOp = [&](const DeltaOp& op) {
    if (!first) out += u',';
    first = false;
    out += QLatin1String("{\"insert\":");
    if (op.isEmbed())
      out += dumpValue(op.embed.json());
    else
      // Lone surrogates become U+FFFD, which keeps every offset into the document where it was.
      appendJsonString(out, op.text, LoneSurrogate::replace);
    if (!op.attributes.isEmpty()) {
      out += QLatin1String(",\"attributes\":");
      out += dumpValue(op.attributes.json());
    }
    out += u'}';
  };
  // Copied only in the rare case that needs the final "\n" (merged into the last run like any insert).
  std::optional<Delta> completed;
  // An empty document also lands here and is written as a single insert of "\n".
  if (!document.endsWithNewline()) completed.emplace(document).insert(QStringLiteral("\n"));
  for (const auto& op : (completed ? *completed : document).ops())
    if (op.isInsert()) writeOp(op);
  out += u']';
  return out;
}

// Tries the formatted reading first, then the text of the inserts, then the raw content. An array
// with a bad op, such as [{"insert":"a"},{"retain":2},{"insert":"b"}], loses its formatting but
// still gives "ab\n".
Delta parseQuillDocument(const QString& content) {
  if (trimForCounts(content).isEmpty()) return plainDocument({});
  Json decoded;
  bool isJson = true;
  try {
    decoded = parseJson(content.toUtf8());
  } catch (const std::exception&) {
    isJson = false;
  }
  if (isJson && decoded.is_array() && !decoded.empty()) {
    const Json& last = decoded.back();
    // Looks at the last element before the ops are known to be valid, so each type is tested
    // before its value is read. A closing embed does not count as a line end and gets a newline
    // after it.
    const bool endsWithLine = last.is_object() && last.contains("insert") && last["insert"].is_string() &&
                              QStringView(jsonToQString(last["insert"].get_ref<const std::string&>()))
                                  .endsWith(u'\n');
    try {
      // Builds a local document, so nothing half-read is left behind when an op throws.
      Delta document = documentFromJson(decoded);
      if (!endsWithLine) document.insert(QStringLiteral("\n"));
      return document;
    } catch (const std::exception&) {
      // Falls through to the plain text of the inserts.
    }
  }
  // An empty array arrives here too; it has no text and becomes "\n".
  if (isJson && decoded.is_array()) {
    QString text;
    for (const auto& element : decoded) {
      if (!element.is_object()) continue;
      auto insert = element.find("insert");
      if (insert != element.end() && insert->is_string())
        text += jsonToQString(insert->get_ref<const std::string&>());
    }
    return plainDocument(text);
  }
  // Valid JSON that is not an array is taken as text, so content of 42 becomes "42\n".
  return plainDocument(content);
}

}  // namespace qv
