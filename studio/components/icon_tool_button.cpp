/*
 * Builds a flat icon button; one iconSize goes both to the button and to the icon lookup, so the
 * two agree, and a given parent owns the result.
 */
#include "studio/components/icon_tool_button.h"

#include "studio/theme/material_icons.h"
#include "studio/theme/theme.h"

#include <QToolButton>

namespace qv {

QToolButton* iconToolButton(const Theme& theme, const QString& icon, const QString& tooltip, int iconSize, QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setToolTip(tooltip);
  button->setAccessibleName(tooltip);
  button->setAutoRaise(true);
  button->setIconSize(QSize(iconSize, iconSize));
  button->setIcon(materialIcon(icon, theme.mist, iconSize, IconStyle::round));
  return button;
}

}  // namespace qv
