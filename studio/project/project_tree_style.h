#pragma once

// The look of the project tree's rows and sections: icon and colour per node kind, the sections'
// captions and accents.

#include "studio/project/project_tree_model.h"
#include "studio/theme/material_icons.h"

#include <QColor>
#include <QString>

namespace qv {

struct Theme;

struct TreeRowIcon {
  QString name;
  IconStyle style = IconStyle::round;
  QColor color;
};

TreeRowIcon treeRowIcon(const Theme& theme, const WSNode& node);
TreeRowIcon planningCatIcon(WSPlanningCat cat);

QString treeSectionCaption(TreeSection section, bool screenplayProject);  // "Books"/"Scripts", …
TreeRowIcon treeSectionIcon(TreeSection section);
// The hue of the palette's info colour, its saturation clamped to 0.3–0.72, the section's lightness.
QColor treeSectionAccent(TreeSection section, const QColor& info);
// The pane background: the interface blue lightened a little more for each section down.
QColor treeSectionBackground(TreeSection section, const QColor& interfaceBlue);

}  // namespace qv
