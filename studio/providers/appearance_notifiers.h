#pragma once

// The studio's appearance: the palette in use (with the registry of the author's custom palettes),
// the author's colour schemes, the accent colour and the display scale. Each starts from its default, takes the value stored on
// this machine when first built, and is overwritten by the author profile's values when it loads.

#include "client/protocol/definitions/custom_color_scheme.h"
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
  const std::optional<QString>& requestedPaletteId() const { return m_requested; }

 private:
  std::optional<QuorvantaPalette> cachedCustom(Preferences& prefs, const QString& id) const;

  QHash<QString, QuorvantaPalette> m_registry;
  // A custom palette the profile named before this machine knew its colours; applied when the
  // author's schemes bring it, unless a later choice came first.
  std::optional<QString> m_requested;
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

// The author's own colour schemes as the server keeps them; each load refreshes the palette registry.
class CustomColorSchemesNotifier : public state::Notifier<std::vector<CustomColorScheme>> {
 public:
  std::vector<CustomColorScheme> build(state::Ref&) override { return {}; }
  // Never fails: a failed load leaves the list as it was.
  QCoro::Task<void> load();
  // The scheme the server saved, or nothing without an author profile in use. A scheme whose palette
  // is in use is applied again, so its fresh colours show at once.
  QCoro::Task<std::optional<CustomColorScheme>> save(QuorvantaPalette palette, std::optional<Uuid> existingId,
                                                     bool isPublic, QString name);
  // The palette in use stays, also when it was the deleted scheme's.
  QCoro::Task<void> deleteScheme(Uuid schemeId);
  QCoro::Task<std::optional<CustomColorScheme>> saveCopy(Uuid sourceSchemeId);
};

extern const state::NotifierProvider<ThemePaletteNotifier> themePaletteProvider;
extern const state::NotifierProvider<CustomColorSchemesNotifier> customColorSchemesProvider;
extern const state::NotifierProvider<AccentColorNotifier> accentColorProvider;
extern const state::NotifierProvider<UiScaleNotifier> uiScaleProvider;

}  // namespace qv
