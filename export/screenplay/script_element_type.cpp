/*
 * Maps element types, format profiles and text alignments to names and, for types and profiles,
 * back again. The type functions rest on scriptElementTypeName: toString puts a prefix before it,
 * and scriptElementTypeFromName compares its results with the given text, so both directions share
 * one table. Unknown text is treated differently by the two readers: a type name throws, while a
 * profile text becomes the screen profile.
 */
#include "export/screenplay/script_element_type.h"

#include "platform/core/errors.h"

namespace qv {

QString scriptElementTypeName(ScriptElementType type) {
  // The switch has no default, so a compiler that warns about unhandled enum members points here
  // when one is added. The return after it is reached only by a value outside the enum.
  switch (type) {
    case ScriptElementType::sceneHeading: return QStringLiteral("sceneHeading");
    case ScriptElementType::action: return QStringLiteral("action");
    case ScriptElementType::character: return QStringLiteral("character");
    case ScriptElementType::dialogue: return QStringLiteral("dialogue");
    case ScriptElementType::parenthetical: return QStringLiteral("parenthetical");
    case ScriptElementType::transition: return QStringLiteral("transition");
    case ScriptElementType::shot: return QStringLiteral("shot");
    case ScriptElementType::centeredText: return QStringLiteral("centeredText");
    case ScriptElementType::act: return QStringLiteral("act");
    case ScriptElementType::scene: return QStringLiteral("scene");
    case ScriptElementType::stageDirection: return QStringLiteral("stageDirection");
    case ScriptElementType::songLyric: return QStringLiteral("songLyric");
  }
  return {};
}

QString scriptElementTypeLabel(ScriptElementType type) {
  switch (type) {
    case ScriptElementType::sceneHeading: return QStringLiteral("Scene heading");
    case ScriptElementType::action: return QStringLiteral("Action");
    case ScriptElementType::character: return QStringLiteral("Character");
    case ScriptElementType::dialogue: return QStringLiteral("Dialogue");
    case ScriptElementType::parenthetical: return QStringLiteral("Parenthetical");
    case ScriptElementType::transition: return QStringLiteral("Transition");
    case ScriptElementType::shot: return QStringLiteral("Shot");
    case ScriptElementType::centeredText: return QStringLiteral("Centered text");
    case ScriptElementType::act: return QStringLiteral("Act");
    case ScriptElementType::scene: return QStringLiteral("Scene");
    case ScriptElementType::stageDirection: return QStringLiteral("Stage direction");
    case ScriptElementType::songLyric: return QStringLiteral("Song lyric");
  }
  return {};
}

ScriptElementType scriptElementTypeFromName(const QString& name) {
  // Only types listed in kAllScriptElementTypes can be found: a member left out of that array
  // would have a name that can be written but not read back. The comparison is case-sensitive, so
  // "action" matches and "Action" throws.
  for (ScriptElementType type : kAllScriptElementTypes) {
    if (scriptElementTypeName(type) == name) return type;
  }
  throw ArgumentError(QStringLiteral("Invalid argument (name): No enum value with that name: \"%1\"").arg(name));
}

QString toString(ScriptElementType type) { return QStringLiteral("ScriptElementType.") + scriptElementTypeName(type); }

// Script validation uses this both to end the current character cue and to note that a scene has
// begun, so a type added here changes both checks.
bool opensScene(ScriptElementType type) {
  return type == ScriptElementType::sceneHeading || type == ScriptElementType::act || type == ScriptElementType::scene;
}

QString scriptFormatProfileName(ScriptFormatProfile profile) {
  return profile == ScriptFormatProfile::stage ? QStringLiteral("stage") : QStringLiteral("screen");
}

ScriptFormatProfile scriptFormatProfileFromText(const QString& text) {
  return text == u"stage" ? ScriptFormatProfile::stage : ScriptFormatProfile::screen;
}

QString toString(ScriptFormatProfile profile) {
  return QStringLiteral("ScriptFormatProfile.") + scriptFormatProfileName(profile);
}

QString scriptTextAlignName(ScriptTextAlign align) {
  switch (align) {
    case ScriptTextAlign::left: return QStringLiteral("left");
    case ScriptTextAlign::center: return QStringLiteral("center");
    case ScriptTextAlign::right: return QStringLiteral("right");
  }
  return {};
}

QString toString(ScriptTextAlign align) { return QStringLiteral("ScriptTextAlign.") + scriptTextAlignName(align); }

}  // namespace qv
