/*
 * Judges the layout by the widget's whole window, not its own width.
 */
#include "studio/theme/breakpoints.h"

#include <QWidget>

namespace qv {

bool isMobileScreen(const QWidget* anyWidget) { return isMobileWidth(anyWidget->window()->width()); }

}  // namespace qv
