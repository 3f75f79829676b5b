#include "export/format/scene_break_ornaments.h"

#include <algorithm>

namespace qv {

namespace scene_break_ornaments {
namespace {

// Glyphs spelt with escapes, so the code points are plain to see: U+2042 asterism, U+FF0A full-width
// asterisk, U+2767 rotated floral heart bullet, U+2766 floral heart, U+25C6 black diamond, U+2726 black
// four-pointed star, U+2014 em dash, U+00B7 middle dot, U+2618 shamrock, U+263C white sun with rays,
// U+203B reference mark, U+2B25 black medium diamond.
std::vector<SceneBreakOrnament> makeOrnaments() {
  const auto ornament = [](const char* key, const char* label, const char16_t* glyph) {
    return SceneBreakOrnament{QString::fromUtf8(key), QString::fromUtf8(label), QString::fromUtf16(glyph)};
  };
  return {
      ornament("asterism", "Asterism", u"\u2042"),
      ornament("asterisks", "Three asterisks", u"* * *"),
      ornament("dots", "Three dots", u"\u2022 \u2022 \u2022"),
      ornament("dinkus", "Dinkus", u"\uFF0A\uFF0A\uFF0A"),
      ornament("fleuron", "Fleuron", u"\u2767"),
      ornament("floralHeart", "Floral heart", u"\u2766"),
      ornament("diamonds", "Diamonds", u"\u25C6 \u25C6 \u25C6"),
      ornament("diamondSingle", "Diamond", u"\u25C6"),
      ornament("star", "Star", u"\u2726"),
      ornament("starTriplet", "Stars", u"\u2726 \u2726 \u2726"),
      ornament("flourishDash", "Flourish dash", u"\u2014 \u00B7 \u2014"),
      ornament("emDash", "Em dash", u"\u2014"),
      ornament("leaf", "Leaf", u"\u2618"),
      ornament("sun", "Sun", u"\u263C"),
      ornament("bullseye", "Reference mark", u"\u203B"),
      ornament("lozenge", "Lozenge", u"\u2B25 \u2B25 \u2B25"),
  };
}

}  // namespace
}  // namespace scene_break_ornaments

const std::vector<SceneBreakOrnament>& SceneBreakOrnaments::all() {
  static const std::vector<SceneBreakOrnament> ornaments = scene_break_ornaments::makeOrnaments();
  return ornaments;
}

const SceneBreakOrnament& SceneBreakOrnaments::defaultOrnament() { return all()[1]; }

const SceneBreakOrnament& SceneBreakOrnaments::byKey(const std::optional<QString>& key) {
  if (key) {
    const auto& ornaments = all();
    const auto it = std::find_if(ornaments.begin(), ornaments.end(), [&](const auto& o) { return o.key == *key; });
    if (it != ornaments.end()) return *it;
  }
  return defaultOrnament();
}

}  // namespace qv
