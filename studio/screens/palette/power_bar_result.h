#pragma once

// The entries of the command palette: the fixed command list, the server's content hits, and the
// rules that pick and order them. No widgets here, so tables of cases cover it.

#include "client/protocol/definitions/search_result.h"
#include "studio/frame/palette_commands/palette_command.h"
#include "studio/screens/palette/workspace_tab_kind.h"

#include <QRgb>
#include <QString>

#include <optional>
#include <vector>

namespace qv {

struct AuthorProfile;

// The badge's text and colour.
QString badgeLabel(PowerBarBadge badge);
// goTo takes the palette's info colour, passed in because the palette belongs to the theme.
QRgb badgeColor(PowerBarBadge badge, QRgb infoColor);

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
