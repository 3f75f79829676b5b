/*
 * Turns a stored mind map's text into node and link records. The text is parsed to one top-level
 * object, each of its two lists is looked up on its own, and the fromJson functions read one entry
 * at a time. Entries keep their stored order.
 */
#include "export/project/mind_map_content.h"

#include "export/project/stored_json.h"
#include "platform/json/json.h"

#include <nlohmann/json.hpp>

namespace qv::project_export {

MindMapNode MindMapNode::fromJson(const Json& json) { return {textField(json, "id"), textField(json, "text")}; }

MindMapLink MindMapLink::fromJson(const Json& json) {
  return {textField(json, "fromNodeId"), textField(json, "toNodeId")};
}

MindMapContent MindMapContent::deserialize(const std::optional<QString>& text) {
  MindMapContent content;
  const auto object = storedObject(text);
  if (!object) return content;
  if (const Json* nodes = storedList(*object, "nodes")) {
    for (const Json& node : *nodes) {
      // An entry that is not an object, such as a bare string or null, is skipped and the entries
      // after it are still read.
      if (node.is_object()) content.nodes.push_back(MindMapNode::fromJson(node));
    }
  }
  if (const Json* links = storedList(*object, "links")) {
    for (const Json& link : *links) {
      if (link.is_object()) content.links.push_back(MindMapLink::fromJson(link));
    }
  }
  return content;
}

}  // namespace qv::project_export
