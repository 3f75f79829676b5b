/*
 * Reads a stored research board into plain lists of elements and connections. deserialize opens
 * the document with storedObject, fetches both lists with storedList and hands their object
 * entries to the matching fromJson. Fields go through textField, so a missing one becomes empty
 * text and the entry is still kept.
 */
#include "export/project/research_board_content.h"

#include "export/project/stored_json.h"
#include "platform/json/json.h"

#include <nlohmann/json.hpp>

namespace qv::project_export {

std::string_view elementTypeName(ElementType type) {
  switch (type) {
    case ElementType::image:
      return "image";
    case ElementType::shape:
      return "shape";
    case ElementType::group:
      return "group";
    case ElementType::text:
      break;
  }
  return "text";
}

CanvasElement CanvasElement::fromJson(const Json& json) {
  CanvasElement element{textField(json, "id"), textField(json, "content")};
  const auto type = json.find("type");
  if (type != json.end() && type->is_number_integer()) {
    // Large unsigned values are capped at 4, the first index without a type, before the signed
    // cast; otherwise 2^64 - 1 would turn into -1. The range test below then leaves the type as
    // text.
    const std::int64_t index = type->is_number_unsigned()
                                   ? std::int64_t(std::min<std::uint64_t>(type->get<std::uint64_t>(), 4))
                                   : type->get<std::int64_t>();
    if (index >= 0 && index <= 3) element.type = ElementType(index);
  }
  return element;
}

CanvasConnection CanvasConnection::fromJson(const Json& json) {
  return {textField(json, "fromId"), textField(json, "toId"), textField(json, "label")};
}

ResearchBoardContent ResearchBoardContent::deserialize(const std::optional<QString>& text) {
  ResearchBoardContent content;
  const auto object = storedObject(text);
  if (!object) return content;
  if (const Json* elements = storedList(*object, "elements")) {
    for (const Json& element : *elements) {
      // Entries that are not objects are skipped one by one; the rest keep their stored order.
      if (element.is_object()) content.elements.push_back(CanvasElement::fromJson(element));
    }
  }
  if (const Json* connections = storedList(*object, "connections")) {
    for (const Json& connection : *connections) {
      if (connection.is_object()) content.connections.push_back(CanvasConnection::fromJson(connection));
    }
  }
  return content;
}

}  // namespace qv::project_export
