/*
 * Holds the choice of when links between world nodes are shown, and stores it in the preferences
 * by name. Building reads the stored name, then an older on/off setting, then falls back to always
 * visible. A change updates the state first and the store second, so it works without a store too.
 */
#include "studio/providers/world_node_links_visibility.h"

#include "platform/state/try_read.h"
#include "platform/core/errors.h"
#include "platform/prefs/preferences.h"
#include "studio/providers/preferences_provider.h"

#include <array>

namespace qv {

namespace {

// A member left out here would be saved by name but not recognised when read back.
constexpr std::array kMembers{WorldNodeLinksVisibility::off, WorldNodeLinksVisibility::always,
                              WorldNodeLinksVisibility::whileControlPressed};

// Gives null when the provider cannot be read, so callers test the pointer.
Preferences* visibilityStore(state::Ref& ref) { return state::tryRead(ref, preferencesProvider).value_or(nullptr); }

}  // namespace

QString worldNodeLinksVisibilityLabel(WorldNodeLinksVisibility value) {
  switch (value) {
    case WorldNodeLinksVisibility::off:
      return QStringLiteral("Off");
    case WorldNodeLinksVisibility::always:
      return QStringLiteral("Always visible");
    case WorldNodeLinksVisibility::whileControlPressed:
      return QStringLiteral("With Control");
  }
  return {};
}

// These names are the stored form; changing one makes choices saved under it unreadable.
QString worldNodeLinksVisibilityName(WorldNodeLinksVisibility value) {
  switch (value) {
    case WorldNodeLinksVisibility::off:
      return QStringLiteral("off");
    case WorldNodeLinksVisibility::always:
      return QStringLiteral("always");
    case WorldNodeLinksVisibility::whileControlPressed:
      return QStringLiteral("whileControlPressed");
  }
  return {};
}

WorldNodeLinksVisibility WorldNodeLinksVisibilityNotifier::_read(const Preferences& prefs) {
  if (const auto stored = prefs.getString(kKey)) {
    for (const WorldNodeLinksVisibility member : kMembers) {
      if (*stored == worldNodeLinksVisibilityName(member)) return member;
    }
  }
  // Reached with no stored name or an unknown one. An old value of false gives off; true or no
  // value gives always.
  return prefs.getBool(kLegacyKey).value_or(true) ? WorldNodeLinksVisibility::always : WorldNodeLinksVisibility::off;
}

WorldNodeLinksVisibility WorldNodeLinksVisibilityNotifier::build(state::Ref& ref) {
  if (const Preferences* store = visibilityStore(ref)) return _read(*store);
  return WorldNodeLinksVisibility::always;
}

void WorldNodeLinksVisibilityNotifier::setVisibility(WorldNodeLinksVisibility value) {
  ++m_changeCount;
  // Set before the write, so a failing store cannot hold back the change.
  setState(value);
  if (Preferences* store = visibilityStore(ref())) {
    try {
      store->setString(kKey, worldNodeLinksVisibilityName(value));
    } catch (const Error&) {
      // The choice holds for this run.
    }
  }
}

const state::NotifierProvider<WorldNodeLinksVisibilityNotifier> worldNodeLinksVisibilityProvider(
    [] { return std::make_unique<WorldNodeLinksVisibilityNotifier>(); },
    {.name = QStringLiteral("worldNodeLinksVisibilityProvider")});

}  // namespace qv
