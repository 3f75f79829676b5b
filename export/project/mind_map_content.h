#pragma once

// The project archive's own reading of a stored mind map: only the node texts and the links its
// diagram needs. It never fails: what it cannot read is left out.

#include "platform/json/json_fwd.h"

#include <QString>

#include <optional>
#include <vector>

namespace qv::project_export {

struct MindMapNode {
  QString id;
  QString text;
  static MindMapNode fromJson(const Json& json);
};

struct MindMapLink {
  QString fromNodeId;
  QString toNodeId;
  static MindMapLink fromJson(const Json& json);
};

struct MindMapContent {
  std::vector<MindMapNode> nodes;
  std::vector<MindMapLink> links;
  // Empty for none, blank, text that is not JSON and JSON that is not an object.
  static MindMapContent deserialize(const std::optional<QString>& text);
};

}  // namespace qv::project_export
