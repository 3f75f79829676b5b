#pragma once

// One command of the palette as a row shows it and as the runner reads it: the fixed commands of
// the palette and the commands a feature registers from its own folder (palette_command_registry.h).

#include "client/protocol/definitions/world_node_type.h"
#include "studio/providers/quorvanta_section.h"
#include "studio/providers/social_sub_section.h"
#include "studio/theme/material_icons.h"

#include <QString>

#include <optional>

namespace qv {

// The kind chip at the right end of a row.
enum class PowerBarBadge { create, open, goTo };

// What a command does when it runs: the go-to commands share one action and differ by section; every
// other command runs what its feature registered under its `runKey` (palette_command_registry.h).
enum class PaletteAction { goToSection, run };

// What a command needs before its run starts, found from the open project and the active tab. A
// command whose target is missing does not run: `projectSaid` and the book, draft and chapter targets
// tell the author what to create first, `project` ends silently.
enum class PaletteNeeds { nothing, projectSaid, project, book, draft, chapter };

// The icon at the left of a row: a Material icon of the studio's set, by name and style.
struct PaletteIcon {
  QString name;
  IconStyle style = IconStyle::outlined;
  bool operator==(const PaletteIcon&) const = default;
};

struct PaletteCommand {
  // What the command is known by: a fixed one by its action's name ("newComicBook"; a go-to or
  // typed world-node command adds a space and its title), a registered one by the name its feature gave it.
  QString key;
  QString title;
  QString description;
  PaletteIcon icon;
  PowerBarBadge badge = PowerBarBadge::create;
  PaletteAction action = PaletteAction::goToSection;
  // The key the run is registered under when it is not `key` itself (every typed world-node
  // command runs "newWorldNode").
  QString runKey;
  PaletteNeeds needs = PaletteNeeds::nothing;
  // What the message names while no feature has registered the run ("Picture books" for "Picture
  // books are not available yet."); empty: the title, as one thing.
  QString unavailableAs;
  // What a failed run was doing ("creating plot"): the palette tells it by snack bar as "Error
  // creating plot: …". Empty: the run reports its own failures, and any other reaches the caller.
  QString failing;
  // The kind of tab a created item opens in, by its name ("plot", workspace_tab_kind.h); the run
  // reports the item through its context's `created`. Empty: none opens.
  QString opensTab;
  bool needsAi = false;
  bool needsQuests = false;
  bool needsModerator = false;
  std::optional<WorldNodeType> worldNodeType{};  // the type preselected by a world-node command
  std::optional<QuorvantaSection> section{};
  std::optional<SocialSubSection> socialSubSection{};  // written before the section
};

}  // namespace qv
