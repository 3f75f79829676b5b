#pragma once

#include "export/screenplay/script_block.h"

#include <vector>

namespace qv {

// A script in editing form: its profile and its elements in order. Immutable: an edit builds a new
// block list and a new document.
class ScriptDocument {
 public:
  ScriptDocument(ScriptFormatProfile profile, std::vector<ScriptBlock> blocks)
      : m_profile(profile), m_blocks(std::move(blocks)) {}

  ScriptFormatProfile profile() const { return m_profile; }
  const std::vector<ScriptBlock>& blocks() const { return m_blocks; }

  ScriptDocument copyWithBlocks(std::vector<ScriptBlock> blocks) const { return {m_profile, std::move(blocks)}; }

  bool operator==(const ScriptDocument& other) const {
    return m_profile == other.m_profile && m_blocks == other.m_blocks;
  }
  std::size_t hash() const;
  // "ScriptDocument(screen, 3 blocks)"
  QString toString() const;

 private:
  ScriptFormatProfile m_profile;
  std::vector<ScriptBlock> m_blocks;
};

}  // namespace qv
