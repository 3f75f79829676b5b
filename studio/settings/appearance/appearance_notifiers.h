#pragma once

// The studio's appearance: the palette in use (with the registry of the author's custom palettes),
// the accent colour and the display scale. Each starts from its default, takes the value stored on
// this machine when first built, and is overwritten by the author profile's values when it loads.

#include "platform/state/notifier.h"
#include "studio/settings/appearance/quorvanta_palette.h"
#include "studio/settings/appearance/ui_scale.h"

#include <QHash>

namespace qv {

class Preferences;

namespace appearance_keys {
inline constexpr const char* kPaletteId = "theme_palette_id";
inline constexpr const char* kPaletteCustomJson = "theme_palette_custom_json";
inline constexpr const char* kAccentColor = "accent_color_value";
inline constexpr const char* kUiScale = "ui_scale";
}  // namespace appearance_keys

inline constexpr Argb kDefaultAccentColor = 0xFF6366F1;

class ThemePaletteNotifier : public state::Notifier<QuorvantaPalette> {
 public:
  QuorvantaPalette build(state::Ref& ref) override;

  // The view follows at once; then the preferences, then (best effort) the author's profile.
  QCoro::Task<void> setPalette(QuorvantaPalette palette);
  void registerCustomPalettes(std::vector<QuorvantaPalette> palettes);
  // The profile's palette id wins over this machine's; no server call.
  QCoro::Task<void> syncFromProfile(std::optional<QString> paletteId);

  const QHash<QString, QuorvantaPalette>& registry() const { return m_registry; }

 private:
  std::optional<QuorvantaPalette> cachedCustom(Preferences& prefs, const QString& id) const;

  QHash<QString, QuorvantaPalette> m_registry;
};

class AccentColorNotifier : public state::Notifier<Argb> {
 public:
  Argb build(state::Ref& ref) override;
  QCoro::Task<void> setColor(Argb color);
  QCoro::Task<void> syncFromProfile(Argb color);
};

class UiScaleNotifier : public state::Notifier<UiScale> {
 public:
  UiScale build(state::Ref& ref) override;
  // Kept on this machine only: the scale belongs to the screen, not to the author.
  QCoro::Task<void> setScale(UiScale scale);
};

extern const state::NotifierProvider<ThemePaletteNotifier> themePaletteProvider;
extern const state::NotifierProvider<AccentColorNotifier> accentColorProvider;
extern const state::NotifierProvider<UiScaleNotifier> uiScaleProvider;

}  // namespace qv
