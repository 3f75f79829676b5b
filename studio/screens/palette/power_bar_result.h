#pragma once

// The entries of the command palette: the fixed command list, the server's content hits, and the
// rules that pick and order them. No widgets here, so tables of cases cover it.

#include "client/protocol/definitions/search_result.h"
#include "client/protocol/definitions/world_node_type.h"
#include "studio/providers/quorvanta_section.h"
#include "studio/providers/social_sub_section.h"
#include "studio/screens/palette/workspace_tab_kind.h"
#include "studio/theme/material_icons.h"

#include <QRgb>
#include <QString>

#include <optional>
#include <vector>

namespace qv {

struct AuthorProfile;

// The kind chip at the right end of a row.
enum class PowerBarBadge { create, open, goTo };
QString badgeLabel(PowerBarBadge badge);
// goTo takes the palette's info colour, passed in because the palette belongs to the theme.
QRgb badgeColor(PowerBarBadge badge, QRgb infoColor);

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
  openHelp
};

// The icon at the left of a row: a Material icon of the studio's set, by name and style.
struct PaletteIcon {
  QString name;
  IconStyle style = IconStyle::outlined;
  bool operator==(const PaletteIcon&) const = default;
};

struct PaletteCommand {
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

// The 45 commands in list order, built once.
const std::vector<PaletteCommand>& _kCommands();
// The six world-node commands (character, location, species, culture, religion, government).
const std::vector<PaletteCommand>& _kWorldNodeTypeCommands();

// What decides which flagged commands are offered. `isModerator` is false until a profile has been
// produced.
struct CommandAvailability {
  bool aiEnabled = true;
  bool questsEnabled = true;
  bool isModerator = false;
};

// From the profile in use (the last one produced while it reloads): AI off, quests on and no
// moderator while there is none.
CommandAvailability commandAvailability(const AuthorProfile* profile);

// One row of the palette: a command (`command` set) or a content hit (`hit` set).
struct PowerBarResult {
  QString title;
  QString subtitle;
  PaletteIcon icon;
  PowerBarBadge badge = PowerBarBadge::open;
  const PaletteCommand* command = nullptr;
  std::optional<SearchResult> hit{};
};

PowerBarResult _commandResult(const PaletteCommand& command);
PowerBarResult _contentResult(const SearchResult& hit);

std::vector<PowerBarResult> _availableCommands(const CommandAvailability& availability);
// Title or subtitle contains the query, ignoring case; the query is not trimmed.
bool _matches(const PowerBarResult& entry, const QString& query);

PaletteIcon _iconForType(const QString& resultType);
QString _categoryForType(const QString& resultType);
std::optional<WorkspaceTabKind> _tabKindForType(const QString& resultType);

}  // namespace qv
