/*
 * Tells the shared canvas session how to read a mind map's content, write it back and word its
 * messages.
 */
#include "studio/planning/mind_map/mind_map_editor_session.h"

namespace qv {

std::shared_ptr<MindMapEditorSession> MindMapEditorSession::create(MindMap record, Deps deps) {
  Format format;
  format.decode = [](const MindMap& map) { return decodeMindMapContent(map.content); };
  // Content and node count are written together, so the stored count matches the stored nodes:
  // three nodes give nodeCount 3.
  format.encode = [](MindMap& map, const MindMapContent& content) {
    map.content = content.serialize();
    map.nodeCount = std::int64_t(content.nodes.size());
  };
  format.openErrorPrefix = QStringLiteral("Could not open mind map: ");
  format.saveErrorPrefix = QStringLiteral("Error saving mind map: ");
  format.savedMessage = QStringLiteral("Mind map saved");
  format.taskName = QStringLiteral("saving mind map");
  return std::shared_ptr<MindMapEditorSession>(
      new MindMapEditorSession(std::move(record), std::move(deps), std::move(format)));
}

}  // namespace qv
