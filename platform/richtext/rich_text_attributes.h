#pragma once

#include "platform/json/json_fwd.h"

#include <QStringList>

#include <string_view>

namespace qv {

// Attribute keys of the studio's own marks. They ride on text runs like any other inline attribute.
inline constexpr std::string_view kWorldNodeAttribute = "worldNode";
inline constexpr std::string_view kFootnoteAttribute = "footnote";
inline constexpr std::string_view kTrackedInsertAttribute = "tracked-insert";
inline constexpr std::string_view kTrackedDeleteAttribute = "tracked-delete";
inline constexpr std::string_view kHighlightAttribute = "highlight";

// Keys that belong on the "\n" ending a line rather than on text runs.
bool isBlockAttribute(std::string_view key);
// Marks that text typed next to them must not take over.
bool isNonInheritedMark(std::string_view key);

// The world-node ids a "worldNode" value names, lower-cased: one id, or a JSON array of ids encoded
// as a string (non-string elements skipped; an array text that does not decode names none).
QStringList worldNodeIds(const Json& value);

}  // namespace qv
