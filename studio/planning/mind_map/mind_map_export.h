#pragma once

// Text built from a mind map for use outside the canvas: the Mermaid mind-map export, the file names
// the exports suggest and the bulleted outline of one branch that becomes a note.

#include "studio/planning/mind_map/mind_map_content.h"

namespace qv {

// The map's name without < > : " / \ | ? * and control characters, trimmed; the extension goes after.
QString mindMapExportBaseName(const QString& mapName);

// Mermaid mind-map text: the root's branch, then every node the root does not reach at depth 1, each
// node once; every line ends with a line break.
QString buildMindMapMermaid(const MindMapContent& content, const QString& mapName);

struct MindMapOutline {
  QString title;
  QString contentJson;  // rich-text operations: one bulleted line per node, indented by depth
};

// The branch below `rootId` as a bulleted outline, parents before children, each node once.
MindMapOutline mindMapBranchOutline(const MindMapContent& content, const QString& rootId);

}  // namespace qv
