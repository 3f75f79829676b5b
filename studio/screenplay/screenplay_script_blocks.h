#pragma once

// Between a stored screenplay and the script the editor works on: the stored blocks become script
// elements in stored order, and the script becomes blocks for saving whose ids stay those of the
// last saved copy, so that review threads anchored to a block stay attached.

#include "client/protocol/definitions/screenplay_block.h"
#include "client/protocol/definitions/screenplay_document.h"
#include "export/screenplay/script_document.h"
#include "export/screenplay/stored_screenplay.h"

#include <QHash>
#include <QString>

#include <optional>
#include <vector>

namespace qv {

// The stored id of each editor element. An element loaded from the server carries its stored id; one
// added in the editor gets one at its first save and keeps it for later saves.
class StoredBlockIds {
 public:
  // Forgets every element (a new script was loaded).
  void reset() { m_ids.clear(); }
  std::optional<Uuid> storedIdOf(const QString& elementId) const;

  // The script's blocks for saving, numbered from 0 against the last saved blocks; remembers the id
  // each element was saved under. Metadata goes out as JSON text, absent when empty.
  std::vector<ScreenplayBlock> blocksForSave(const ScriptDocument& script, const Uuid& documentId,
                                             const std::vector<ScreenplayBlock>& saved, Timestamp now);

 private:
  QHash<QString, Uuid> m_ids;
};

}  // namespace qv
