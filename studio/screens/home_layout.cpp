/*
 * Judges by the width of the top-level window, not of the widget passed in, which must not be
 * null.
 */
#include "studio/screens/home_layout.h"

#include <QWidget>

namespace qv {

bool isMobileScreen(const QWidget* anyWidget) { return isMobileWidth(anyWidget->window()->width()); }

}  // namespace qv
