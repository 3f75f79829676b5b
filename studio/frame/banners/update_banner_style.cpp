/*
 * Colour arithmetic for the banner: blending a tint over a surface and choosing between light and
 * dark text.
 */
#include "studio/frame/banners/update_banner_style.h"

#include <cmath>

namespace qv {

QColor blendOver(const QColor& color, double opacity, const QColor& background) {
  // An opacity of 0.12 gives alpha 31 (30.6 rounded). A channel of 99 over 20 is then (31 * 99 +
  // 224 * 20) / 255, truncated to 29.
  const int alpha = static_cast<int>(std::lround(255.0 * opacity));
  if (alpha == 0) return background;
  const int inverse = 255 - alpha;
  auto mix = [&](int front, int back) { return (alpha * front + inverse * back) / 255; };
  return QColor(mix(color.red(), background.red()), mix(color.green(), background.green()),
                mix(color.blue(), background.blue()));
}

bool isDarkColor(const QColor& background) {
  auto linear = [](int channel) {
    const double c = channel / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  const double luminance = 0.2126 * linear(background.red()) + 0.7152 * linear(background.green()) +
                           0.0722 * linear(background.blue());
  // Dark means a luminance up to about 0.337. The indigo 99, 102, 241 has about 0.185, and 0.235
  // squared is 0.055, so it counts as dark.
  return (luminance + 0.05) * (luminance + 0.05) <= 0.15;
}

}  // namespace qv
