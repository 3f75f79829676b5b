#pragma once

#include <QString>

namespace qv {

struct Theme;

// The tab strip's look: a dark strip on the section's colour, the selected tab light with ink text and
// a 2.5-pixel top border in the accent, hovered tabs faintly lit, the overflow menu dark.
QString workspaceTabStripStyle(const Theme& theme);

}  // namespace qv
