#pragma once

// The theme in use, served by the state container: the palette, the accent colour and the display
// scale the author chose, as one value. Views reach it through the Ref they were given; free style
// functions take the `const Theme&` their caller read.

#include "platform/state/provider.h"
#include "studio/theme/theme.h"

#include <memory>

namespace qv {

// Follows themePaletteProvider, accentColorProvider and uiScaleProvider; the classic theme where
// the preference store is not installed (a view built on its own in a test).
extern const state::Provider<Theme> themeProvider;

inline const Theme& themeOf(state::Ref& ref) { return ref.read(themeProvider); }
inline const Theme& themeOf(state::Ref* ref) { return ref->read(themeProvider); }
inline const Theme& themeOf(const std::shared_ptr<state::Ref>& ref) { return ref->read(themeProvider); }

}  // namespace qv
