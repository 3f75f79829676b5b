/*
 * Builds the shared HelpStyle, palette colours included, once on first use.
 */
#include "studio/help/help_style.h"

namespace qv {

const HelpStyle& helpStyle() {
  static const HelpStyle style;
  return style;
}

}  // namespace qv
