/*
 * Hashes a script from its profile and its blocks in order, and describes it by profile name and
 * block count.
 */
#include "export/screenplay/script_document.h"

namespace qv {

std::size_t ScriptDocument::hash() const {
  std::size_t h = std::size_t(m_profile) + 1;
  for (const ScriptBlock& block : m_blocks) h = h * 31 + block.hash();
  return h;
}

QString ScriptDocument::toString() const {
  return QStringLiteral("ScriptDocument(%1, %2 blocks)").arg(scriptFormatProfileName(m_profile)).arg(m_blocks.size());
}

}  // namespace qv
