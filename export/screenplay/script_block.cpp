/*
 * Builds, copies, compares and hashes single script elements, and reads stored metadata text into
 * a JSON object. The metadata constructor and copyWith both pass metadata through shareMetadata,
 * so an empty object and a value that is no object both end as a null pointer, which metadata()
 * turns back into an empty object for readers. Equality and hashing read metadata through that
 * accessor and both disregard key order.
 */
#include "export/screenplay/script_block.h"

#include "platform/json/json.h"
#include "platform/json/json_equality.h"

#include <QHash>

#include <functional>

namespace qv {

namespace script_block {
namespace {

// metadata() hands out a reference, so the empty object has to outlive the call; a static one
// does.
const Json& emptyObject() {
  static const Json empty = Json::object();
  return empty;
}

std::shared_ptr<const Json> shareMetadata(const Json& metadata) {
  if (!metadata.is_object() || metadata.empty()) return nullptr;
  return std::make_shared<const Json>(metadata);
}

}  // namespace
}  // namespace script_block

ScriptBlock::ScriptBlock(QString id, ScriptElementType type, QString text, const Json& metadata)
    : m_id(std::move(id)), m_type(type), m_text(std::move(text)), m_metadata(script_block::shareMetadata(metadata)) {}

ScriptBlock::ScriptBlock(QString id, ScriptElementType type, QString text)
    : m_id(std::move(id)), m_type(type), m_text(std::move(text)) {}

const Json& ScriptBlock::metadata() const { return m_metadata ? *m_metadata : script_block::emptyObject(); }

ScriptBlock ScriptBlock::copyWith(const Changes& changes) const {
  ScriptBlock copy = *this;
  if (changes.id) copy.m_id = *changes.id;
  if (changes.type) copy.m_type = *changes.type;
  if (changes.text) copy.m_text = *changes.text;
  if (changes.metadata) copy.m_metadata = script_block::shareMetadata(*changes.metadata);
  return copy;
}

bool ScriptBlock::operator==(const ScriptBlock& other) const {
  if (m_id != other.m_id || m_type != other.m_type || m_text != other.m_text) return false;
  // Copies share one pointer and elements without metadata both hold null, so these cases skip the
  // deep comparison.
  if (m_metadata == other.m_metadata) return true;
  return jsonEqualsIgnoringKeyOrder(metadata(), other.metadata());
}

// Must not depend on anything operator== ignores: a hash that took in key order would differ for
// equal blocks.
std::size_t ScriptBlock::hash() const {
  std::size_t h = qHash(m_id);
  h = h * 31 + std::size_t(m_type);
  h = h * 31 + qHash(m_text);
  return h * 31 + jsonHashIgnoringKeyOrder(metadata());
}

QString ScriptBlock::toString() const {
  // One arg() call with three strings fills the markers in a single pass, so a "%3" inside the id
  // is not taken for a marker.
  return QStringLiteral("ScriptBlock(%1, %2, \"%3\")").arg(m_id, scriptElementTypeName(m_type), m_text);
}

Json decodeScreenplayMetadata(const std::optional<QString>& metadataJson) {
  if (!metadataJson) return Json::object();
  try {
    Json parsed = parseJson(metadataJson->toUtf8());
    if (parsed.is_object()) return parsed;
  } catch (const std::exception&) {
    // Not JSON: read as no metadata.
  }
  return Json::object();
}

}  // namespace qv
