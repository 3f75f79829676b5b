#pragma once

// The project archive's own reading of a stored research board: the elements' texts and types and
// the connections its diagram needs. It never fails: what it cannot read is left out.

#include "platform/json/json_fwd.h"

#include <QString>

#include <optional>
#include <string_view>
#include <vector>

namespace qv::project_export {

// Stored as its index; anything else reads as text.
enum class ElementType { text, image, shape, group };
std::string_view elementTypeName(ElementType type);

struct CanvasElement {
  QString id;
  QString content;
  ElementType type = ElementType::text;
  static CanvasElement fromJson(const Json& json);
};

struct CanvasConnection {
  QString fromId;
  QString toId;
  QString label;
  static CanvasConnection fromJson(const Json& json);
};

struct ResearchBoardContent {
  std::vector<CanvasElement> elements;
  std::vector<CanvasConnection> connections;
  // Empty for none, blank, text that is not JSON and JSON that is not an object.
  static ResearchBoardContent deserialize(const std::optional<QString>& text);
};

}  // namespace qv::project_export
