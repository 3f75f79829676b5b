#pragma once

// When the manuscript editor shows the world-node names it finds in scene text as links: never,
// always, or only while Control is held. A setting of this computer, kept under
// "world_node_links_visibility" (the member's name); the older on/off switch
// "world_node_links_enabled" is still read when that is missing or unknown, and never written.

#include "platform/state/notifier.h"

#include <QString>

#include <optional>

namespace qv {

class Preferences;

// Members keep their order: the picker's segments go by position.
enum class WorldNodeLinksVisibility { off, always, whileControlPressed };

// "Off", "Always visible", "With Control".
QString worldNodeLinksVisibilityLabel(WorldNodeLinksVisibility value);
// The member's name: "off", "always", "whileControlPressed".
QString worldNodeLinksVisibilityName(WorldNodeLinksVisibility value);

class WorldNodeLinksVisibilityNotifier : public state::Notifier<WorldNodeLinksVisibility> {
 public:
  static inline const QString kKey = QStringLiteral("world_node_links_visibility");
  static inline const QString kLegacyKey = QStringLiteral("world_node_links_enabled");

  // The preference store answers at once, so the stored choice is the first state; `always` when
  // there is no store.
  WorldNodeLinksVisibility build(state::Ref& ref) override;
  // Takes effect at once, then is stored (a store that fails keeps the choice for this run).
  void setVisibility(WorldNodeLinksVisibility value);
  // How many times setVisibility ran.
  int changeCount() const { return m_changeCount; }

  // The stored choice: the member named under kKey, else off when the older switch is false, else always.
  static WorldNodeLinksVisibility _read(const Preferences& prefs);

 private:
  int m_changeCount = 0;
};

extern const state::NotifierProvider<WorldNodeLinksVisibilityNotifier> worldNodeLinksVisibilityProvider;

}  // namespace qv
