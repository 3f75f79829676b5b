#pragma once

// The document of one mind map: labelled boxes on a 5000 x 5000 canvas tied together by parent-to-child
// links, and the one text form in which it is stored in MindMap::content. The project export reads the
// same text with a reader of its own that uses only the node keys "id" and "text" and the link keys
// "fromNodeId" and "toNodeId"; those four keys keep their meaning.

#include "platform/json/json_fwd.h"

#include <QColor>
#include <QPointF>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace qv {

struct Theme;

enum class MindMapNodeColor { primary, sage, gold, teal, red, grey };

inline constexpr std::array<MindMapNodeColor, 6> kMindMapNodeColors = {
    MindMapNodeColor::primary, MindMapNodeColor::sage, MindMapNodeColor::gold,
    MindMapNodeColor::teal,    MindMapNodeColor::red,  MindMapNodeColor::grey};

// The stored member name ("primary", "sage", ...).
QString mindMapNodeColorName(MindMapNodeColor color);
// The display colour; primary and teal follow the theme's palette.
QColor mindMapNodeColorValue(const Theme& theme, MindMapNodeColor color);
// The member of that name, primary for any other text.
MindMapNodeColor mindMapNodeColorFromName(const QString& name);
// The member nearest an ARGB value of the older stored form, measured in the classic palette (alpha
// ignored; ties go to the earlier member).
MindMapNodeColor mindMapNodeColorFromLegacyArgb(std::int64_t argb);

struct MindMapNode {
  QString id{};
  QString text{};
  QPointF position{};  // the top-left corner of the node's box in canvas units
  MindMapNodeColor colorKey = MindMapNodeColor::primary;
  bool collapsed = false;  // hides the node's descendants on the canvas
  std::optional<QString> entityKind{};
  std::optional<QString> entityId{};
  std::optional<QString> entityTitle{};
  std::optional<QString> worldNodeType{};

  bool hasEntityLink() const { return entityKind && entityId; }
  Json toJson() const;
  // Throws FormatError when a required key is missing or a value has the wrong type.
  static MindMapNode fromJson(const Json& json);
  MindMapNode clone() const { return *this; }
  bool operator==(const MindMapNode&) const = default;
};

struct MindMapLink {
  QString id{};
  QString fromNodeId{};  // the parent
  QString toNodeId{};    // the child

  Json toJson() const;
  static MindMapLink fromJson(const Json& json);
  MindMapLink clone() const { return *this; }
  bool operator==(const MindMapLink&) const = default;
};

// Nodes in drawing and search order (the first node no link points to is the root); links in the order
// of a node's children. Links may name ids that no node has; every operation tolerates that.
struct MindMapContent {
  std::vector<MindMapNode> nodes{};
  std::vector<MindMapLink> links{};

  Json toJson() const;
  static MindMapContent fromJson(const Json& json);
  // Compact JSON text with x and y always written as doubles (2500.0).
  QString serialize() const;
  // Empty text gives an empty content; anything else must decode completely or this throws FormatError.
  static MindMapContent deserialize(const QString& text);
  // A copy that shares nothing with this one (the members are values).
  MindMapContent clone() const { return *this; }

  MindMapNode* nodeById(const QString& id);
  const MindMapNode* nodeById(const QString& id) const;
  bool operator==(const MindMapContent&) const = default;
};

// A record's content as stored: a missing content reads as empty text.
MindMapContent decodeMindMapContent(const std::optional<QString>& stored);

}  // namespace qv
