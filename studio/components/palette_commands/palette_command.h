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

// What a command does when it runs; the go-to commands share one action and differ by section.
enum class PaletteAction {
  newProject,
  newTask,
  newPictureBook,
  newComicBook,
  newScreenplay,
  newBook,
  newDraft,
  newChapter,
  newPart,
  newScene,
  newMindMap,
  newTimeline,
  newResearchBoard,
  newPlot,
  newNote,
  newWorldNode,
  importMarkdown,
  importDocx,
  importScrivener,
  exportEpub,
  exportPdf,
  exportDocx,
  exportProject,
  goToSection,
  openHelp,
  registered  // a command a feature registered: its `key` names it
};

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
  bool needsAi = false;
  bool needsQuests = false;
  bool needsModerator = false;
  std::optional<WorldNodeType> worldNodeType{};  // the type preselected by a world-node command
  std::optional<QuorvantaSection> section{};
  std::optional<SocialSubSection> socialSubSection{};  // written before the section
};

}  // namespace qv
