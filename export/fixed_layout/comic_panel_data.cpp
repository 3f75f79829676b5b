/*
 * Turns a panel style into JSON and back, and copies and hashes styles and panels. Reading takes
 * six known keys into fields and keeps the rest in `extra`; writing starts from `extra` and sets
 * the fields after it, so keys unknown here survive a round trip. Both key lists and the fields
 * have to change together, or a key ends up held twice. The hashes mix in every member that the
 * defaulted equality compares.
 */
#include "export/fixed_layout/comic_panel_data.h"

#include "platform/json/json.h"

#include <QHash>

#include <functional>
#include <string_view>

namespace qv {

using namespace comic_layout;

ComicPanelStyle ComicPanelStyle::fromJson(const Json& map) {
  ComicPanelStyle style;
  style.borderColor = _text(map, "borderColor", QStringLiteral("#000000"));
  style.borderWidth = _numberAt(map, "borderWidth", 2);
  style.cornerRadius = _numberAt(map, "cornerRadius", 0);
  style.gutter = _numberAt(map, "gutter", 8);
  style.clipContent = _flag(map, "clipContent", true);
  style.backgroundColor = _optionalText(map, "backgroundColor");
  style.extra = JsonObjectValue(
      _without(map, {"borderColor", "borderWidth", "cornerRadius", "gutter", "clipContent", "backgroundColor"}));
  return style;
}

Json ComicPanelStyle::toJson() const {
  // The known keys are removed once more because `extra` can also be filled by code. A
  // "backgroundColor" left in it would be written even though the field is unset.
  Json out = _without(extra.json(),
                      {"borderColor", "borderWidth", "cornerRadius", "gutter", "clipContent", "backgroundColor"});
  out["borderColor"] = borderColor;
  out["borderWidth"] = borderWidth;
  out["cornerRadius"] = cornerRadius;
  out["gutter"] = gutter;
  out["clipContent"] = clipContent;
  if (backgroundColor) out["backgroundColor"] = *backgroundColor;
  return out;
}

QString ComicPanelStyle::toText() const { return QString::fromUtf8(dumpJson(toJson())); }

ComicPanelStyle ComicPanelStyle::copyWith(const Changes& changes) const {
  ComicPanelStyle copy = *this;
  if (changes.borderColor) copy.borderColor = *changes.borderColor;
  if (changes.borderWidth) copy.borderWidth = *changes.borderWidth;
  if (changes.cornerRadius) copy.cornerRadius = *changes.cornerRadius;
  if (changes.gutter) copy.gutter = *changes.gutter;
  if (changes.clipContent) copy.clipContent = *changes.clipContent;
  // An empty optional means "leave as it is", so it cannot also mean "remove"; removal needs this
  // flag.
  if (changes.clearBackgroundColor) {
    copy.backgroundColor.reset();
  } else if (changes.backgroundColor) {
    copy.backgroundColor = changes.backgroundColor;
  }
  return copy;
}

std::size_t ComicPanelStyle::hash() const {
  std::size_t seed = qHash(borderColor);
  _hashMix(seed, _hashReal(borderWidth));
  _hashMix(seed, _hashReal(cornerRadius));
  _hashMix(seed, _hashReal(gutter));
  _hashMix(seed, clipContent ? 1 : 2);
  // No colour mixes in 0 and a colour its hash plus 1, so a colour whose hash is 0 still differs
  // from none.
  _hashMix(seed, backgroundColor ? qHash(*backgroundColor) + 1 : 0);
  _hashMix(seed, extra.hash());
  return seed;
}

ComicPanelData ComicPanelData::copyWith(const Changes& changes) const {
  ComicPanelData copy = *this;
  if (changes.id) copy.id = *changes.id;
  if (changes.sortOrder) copy.sortOrder = *changes.sortOrder;
  if (changes.readingOrder) copy.readingOrder = *changes.readingOrder;
  if (changes.frame) copy.frame = *changes.frame;
  if (changes.rotationDegrees) copy.rotationDegrees = *changes.rotationDegrees;
  if (changes.style) copy.style = *changes.style;
  if (changes.elements) copy.elements = *changes.elements;
  return copy;
}

std::size_t ComicPanelData::hash() const {
  std::size_t seed = qHash(id);
  _hashMix(seed, std::hash<std::int64_t>{}(sortOrder));
  _hashMix(seed, std::hash<std::int64_t>{}(readingOrder));
  _hashMix(seed, frame.hash());
  _hashMix(seed, _hashReal(rotationDegrees));
  _hashMix(seed, style.hash());
  // An empty list mixes in nothing.
  for (const ComicElementData& element : elements) _hashMix(seed, element.hash());
  return seed;
}

}  // namespace qv
