#pragma once

#include <QString>

#include <array>

namespace qv {

// The kinds of element a script is made of. The member order is the order of every menu that offers
// all types; the stored form of a type is its member name.
enum class ScriptElementType {
  sceneHeading,
  action,
  character,
  dialogue,
  parenthetical,
  transition,
  shot,
  centeredText,
  act,
  scene,
  stageDirection,
  songLyric,
};

inline constexpr std::array<ScriptElementType, 12> kAllScriptElementTypes = {
    ScriptElementType::sceneHeading, ScriptElementType::action,        ScriptElementType::character,
    ScriptElementType::dialogue,     ScriptElementType::parenthetical, ScriptElementType::transition,
    ScriptElementType::shot,         ScriptElementType::centeredText,  ScriptElementType::act,
    ScriptElementType::scene,        ScriptElementType::stageDirection, ScriptElementType::songLyric,
};

// "sceneHeading", "action", …
QString scriptElementTypeName(ScriptElementType type);
// The label the editor shows: "Scene heading", "Action", …
QString scriptElementTypeLabel(ScriptElementType type);
// The member whose name equals `name` exactly; ArgumentError for any other text.
ScriptElementType scriptElementTypeFromName(const QString& name);
// "ScriptElementType.sceneHeading"
QString toString(ScriptElementType type);
// Scene headings, acts and scenes start a scene (scene moves, outline, script check).
bool opensScene(ScriptElementType type);

enum class ScriptFormatProfile { screen, stage };

QString scriptFormatProfileName(ScriptFormatProfile profile);
// Only the exact text "stage" is a stage play; any other text, or none, is a screenplay.
ScriptFormatProfile scriptFormatProfileFromText(const QString& text);
QString toString(ScriptFormatProfile profile);

enum class ScriptTextAlign { left, center, right };

QString scriptTextAlignName(ScriptTextAlign align);
QString toString(ScriptTextAlign align);

}  // namespace qv
