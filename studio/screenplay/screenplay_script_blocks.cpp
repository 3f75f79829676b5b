/*
 * Turns the editor's script into blocks for saving and remembers which stored id each element went
 * out under, so the next save can use it again.
 */
#include "studio/screenplay/screenplay_script_blocks.h"

#include "platform/json/json.h"

namespace qv {

std::optional<Uuid> StoredBlockIds::storedIdOf(const QString& elementId) const {
  // Remembered ids come first; an element id that is itself a Uuid serves as the stored id.
  const auto it = m_ids.constFind(elementId);
  if (it != m_ids.constEnd()) return *it;
  Uuid parsed;
  if (Uuid::tryParse(elementId, parsed)) return parsed;
  return std::nullopt;
}

std::vector<ScreenplayBlock> StoredBlockIds::blocksForSave(const ScriptDocument& script, const Uuid& documentId,
                                                           const std::vector<ScreenplayBlock>& saved, Timestamp now) {
  std::vector<ScreenplayBlock> blocks;
  blocks.reserve(script.blocks().size());
  for (const ScriptBlock& element : script.blocks()) {
    ScreenplayBlock block{};
    // An element never saved gets a fresh id from the numbering below.
    block.id = storedIdOf(element.id()).value_or(Uuid::mint());
    block.documentId = documentId;
    block.sortOrder = 0;
    block.elementType = scriptElementTypeName(element.type());
    block.text = element.text();
    if (!element.metadata().empty()) block.metadataJson = QString::fromUtf8(dumpJson(element.metadata()));
    block.createdAt = now;
    blocks.push_back(std::move(block));
  }
  blocks = numberBlocksForSave(std::move(blocks), saved, now);
  // Done after numbering, so the map holds the final ids. It pairs by index, so numbering must
  // keep the script's order.
  for (std::size_t i = 0; i < blocks.size(); ++i) m_ids.insert(script.blocks()[i].id(), blocks[i].id);
  return blocks;
}

}  // namespace qv
