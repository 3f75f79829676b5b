/*
 * Builds the theme in one provider by watching three appearance settings, so a change to any of
 * them recomputes it.
 */
#include "studio/providers/theme_provider.h"

#include "studio/providers/appearance_notifiers.h"
#include "studio/settings/appearance/ui_scale.h"

namespace qv {

const state::Provider<Theme> themeProvider(
    [](state::Ref& ref) {
      try {
        const QuorvantaPalette& palette = ref.watch(themePaletteProvider);
        const Argb accent = ref.watch(accentColorProvider);
        const UiScale scale = ref.watch(uiScaleProvider);
        return Theme::of(palette, accent, uiScaleMultiplier(scale));
      } catch (const state::UnimplementedError&) {
        // Only UnimplementedError leads here; any other exception from the reads passes on to the
        // reader.
        return Theme::classic();
      }
    },
    {.name = QStringLiteral("themeProvider")});

}  // namespace qv
