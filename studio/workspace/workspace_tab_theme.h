#pragma once

#include <QColor>
#include <QString>

namespace qv {

// The tab strip's look: a dark strip on the section's colour, the selected tab light with ink text and
// a 2.5-pixel top border in `primary`, hovered tabs faintly lit, the overflow menu dark.
QString workspaceTabStripStyle(const QColor& primary);

}  // namespace qv
