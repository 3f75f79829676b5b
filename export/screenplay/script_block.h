#pragma once

#include "export/screenplay/script_element_type.h"
#include "platform/json/json_fwd.h"

#include <QString>

#include <cstddef>
#include <memory>
#include <optional>

namespace qv {

// One element of a script: an immutable value. Copies share the text and the metadata map, so the
// editor's undo history holds lists of cheap copies rather than deep ones.
class ScriptBlock {
 public:
  // The fields a copy replaces; the ones left empty keep their values. Nothing can be cleared.
  struct Changes {
    std::optional<QString> id{};
    std::optional<ScriptElementType> type{};
    std::optional<QString> text{};
    const Json* metadata = nullptr;  // copied when given
  };

  // `metadata` must be a JSON object (text keys, any values); anything else counts as no metadata.
  ScriptBlock(QString id, ScriptElementType type, QString text, const Json& metadata);
  // An element without metadata.
  ScriptBlock(QString id, ScriptElementType type, QString text = {});

  const QString& id() const { return m_id; }
  ScriptElementType type() const { return m_type; }
  const QString& text() const { return m_text; }
  // Always an object; empty when the element has none.
  const Json& metadata() const;

  ScriptBlock copyWith(const Changes& changes) const;
  ScriptBlock copyWith() const { return *this; }

  // Metadata maps compare entry by entry whatever the order the entries were added in; an entry whose
  // value is null is still an entry.
  bool operator==(const ScriptBlock& other) const;
  std::size_t hash() const;
  // ScriptBlock(<id>, sceneHeading, "INT. KITCHEN - DAY")
  QString toString() const;

 private:
  QString m_id;
  ScriptElementType m_type;
  QString m_text;
  std::shared_ptr<const Json> m_metadata;  // null when empty
};

// A stored block's metadata text that is a JSON object, as that object; anything else (absent, not JSON,
// JSON of another kind) as an empty object.
Json decodeScreenplayMetadata(const std::optional<QString>& metadataJson);

}  // namespace qv
