/*
 * Settles each block's position and identity in one pass, using a set of saved ids and a set of
 * ids already taken.
 */
#include "client/protocol/definitions/screenplay_block.h"

#include <unordered_set>

namespace qv {

std::vector<ScreenplayBlock> numberBlocksForSave(std::vector<ScreenplayBlock> blocks,
                                                 const std::vector<ScreenplayBlock>& saved, Timestamp now) {
  std::unordered_set<Uuid> known;
  known.reserve(saved.size());
  for (const auto& block : saved) known.insert(block.id);
  std::unordered_set<Uuid> used;
  used.reserve(blocks.size());
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    auto& block = blocks[i];
    block.sortOrder = std::int64_t(i);
    // With A saved, the list A, A, B keeps the first A; the second fails the insert and B is
    // unknown.
    if (!known.contains(block.id) || !used.insert(block.id).second) {
      block.id = Uuid::mint();
      block.createdAt = now;
      used.insert(block.id);
    }
  }
  return blocks;
}

}  // namespace qv
