/*
 * Converts between the stored screenplay record and the script form. Reading turns each stored
 * block's type name and metadata text into an element; writing replaces the record's whole block
 * list with one built from the script and leaves its other fields as they were.
 */
#include "export/screenplay/stored_screenplay.h"

#include "platform/json/json.h"

namespace qv {

ScriptDocument scriptFromScreenplayDocument(const ScreenplayDocument& document) {
  std::vector<ScriptBlock> blocks;
  // A record without a block list gives a script without elements, the same as an empty list.
  if (document.blocks) {
    blocks.reserve(document.blocks->size());
    for (const ScreenplayBlock& block : *document.blocks) {
      blocks.emplace_back(block.id.toString(), scriptElementTypeFromName(block.elementType), block.text,
                          decodeScreenplayMetadata(block.metadataJson));
    }
  }
  return ScriptDocument(scriptFormatProfileFromText(document.profile), std::move(blocks));
}

bool scriptHasText(const ScriptDocument& script) {
  for (const ScriptBlock& block : script.blocks())
    if (!block.text().trimmed().isEmpty()) return true;
  return false;
}

ScreenplayDocument screenplayDocumentWithScript(ScreenplayDocument document, const ScriptDocument& script,
                                                const std::function<std::optional<Uuid>(const QString&)>& storedIdOf,
                                                Timestamp now) {
  std::vector<ScreenplayBlock> blocks;
  blocks.reserve(script.blocks().size());
  std::int64_t order = 0;
  for (const ScriptBlock& element : script.blocks()) {
    ScreenplayBlock block{};
    block.id = storedIdOf(element.id()).value_or(Uuid::mint());
    block.documentId = document.id;
    // Order numbers are dealt out afresh from 0 in list order, so three elements get 0, 1 and 2
    // whatever numbers they were stored with.
    block.sortOrder = order++;
    block.elementType = scriptElementTypeName(element.type());
    block.text = element.text();
    // Empty metadata is not written out as "{}"; the field keeps its initial value.
    if (!element.metadata().empty()) block.metadataJson = QString::fromUtf8(dumpJson(element.metadata()));
    block.createdAt = now;
    blocks.push_back(std::move(block));
  }
  document.blocks = std::move(blocks);
  return document;
}

}  // namespace qv
