#pragma once

class QWidget;

namespace qv {

// The one breakpoint between the narrow and the desktop layout: narrower than 600 logical pixels.
inline constexpr int kNarrowLayoutBelow = 600;
inline bool isMobileWidth(int logicalWidth) { return logicalWidth < kNarrowLayoutBelow; }
bool isMobileScreen(const QWidget* anyWidget);

}  // namespace qv
