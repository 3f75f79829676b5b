/*
 * Builds the tables, texts and geometry that the rail and the profile card draw from. Each
 * function works from its arguments alone and returns a fresh value, so calls need no order and
 * share no state. The entry builders fix the order of rows by the order in which they append them,
 * and the placement functions work in window coordinates and clamp their results to the window.
 */
#include "studio/frame/navigation/navigation_items.h"

// Copying a team copies its owner's profile, whose lists need every account record complete.
#include "client/protocol/definitions/account_records.h"
#include "client/protocol/definitions/manuscript_records.h"
#include "client/protocol/definitions/team.h"
#include "client/protocol/definitions/team_member.h"

#include <algorithm>
#include <set>

namespace qv {

std::vector<RailEntry> railItems(bool questsEnabled, bool aiEnabled) {
  std::vector<RailEntry> items{
      {QStringLiteral("Dashboard"), QStringLiteral("dashboard"), QuorvantaSection::dashboard},
      {QStringLiteral("Projects"), QStringLiteral("energy_savings_leaf"), QuorvantaSection::projects},
      {QStringLiteral("Workspace"), QStringLiteral("workspaces"), QuorvantaSection::workspace},
      {QStringLiteral("Tasks"), QStringLiteral("checklist"), QuorvantaSection::tasks},
      {QStringLiteral("Collaboration"), QStringLiteral("handshake"), QuorvantaSection::collaboration},
      {QStringLiteral("Social"), QStringLiteral("hub"), QuorvantaSection::social},
  };
  // The optional rows are appended between Social and Import / Export, so switching one on moves
  // the rows after it but none before it.
  if (questsEnabled) items.push_back({QStringLiteral("Quests"), QStringLiteral("emoji_events"), QuorvantaSection::quests});
  if (aiEnabled) items.push_back({QStringLiteral("Tools"), QStringLiteral("handyman"), QuorvantaSection::tools});
  items.push_back({QStringLiteral("Import / Export"), QStringLiteral("import_export"), QuorvantaSection::importExport});
  items.push_back({QStringLiteral("Settings"), QStringLiteral("settings"), QuorvantaSection::settings});
  return items;
}

std::vector<SubRailEntry> socialSubMenuItems(bool isModerator) {
  std::vector<SubRailEntry> items{
      {QStringLiteral("Authors"), QStringLiteral("person"), SocialSubSection::authors},
      {QStringLiteral("Discussions"), QStringLiteral("forum"), SocialSubSection::discussions},
      {QStringLiteral("My Blog"), QStringLiteral("feed"), SocialSubSection::myBlog},
  };
  if (isModerator)
    items.push_back({QStringLiteral("Moderation"), QStringLiteral("admin_panel_settings"), SocialSubSection::moderation});
  return items;
}

std::optional<QString> versionLabelText(const std::optional<QString>& version, bool collapsed) {
  if (!version) return std::nullopt;
  return collapsed ? *version : QStringLiteral("Version ") + *version;
}

QString collapseToggleTooltip(bool collapsed) {
  return collapsed ? QStringLiteral("Expand sidebar") : QStringLiteral("Collapse sidebar");
}

std::vector<Team> teamsForChatButtons(const std::vector<Team>* owned, const std::vector<TeamMember>* memberships) {
  std::vector<Team> teams;
  std::set<QString> seen;
  auto add = [&](const Team& team) {
    // The set's insert reports false for an id already present, so the first copy met is the one
    // kept. As owned teams are added first, an owned team also found among the memberships keeps
    // its owned copy and place.
    if (seen.insert(team.id.toString()).second) teams.push_back(team);
  };
  if (owned)
    for (const Team& team : *owned) add(team);
  if (memberships)
    for (const TeamMember& member : *memberships)
      if (member.acceptedAt && member.team) add(*member.team);
  return teams;
}

QString nameInitial(const QString& name) {
  if (name.isEmpty()) return QStringLiteral("?");
  // A character outside the basic plane takes two UTF-16 units; keep the pair together.
  const int length = name.at(0).isHighSurrogate() && name.size() > 1 ? 2 : 1;
  return name.left(length).toUpper();
}

ChatPopupPlacement chatPopupPlacement(const QRect& button, const QSize& window) {
  ChatPopupPlacement placement;
  if (window.width() < 500) {
    // Left and bottom stay 0 for a sheet. A window 400 wide and 800 tall gives a height of 520.
    placement.bottomSheet = true;
    placement.height = int(window.height() * 0.65);
    return placement;
  }
  constexpr int kHeight = 460;
  constexpr int kTopGap = 16;
  placement.left = button.x() + button.width() + 12;
  const int fromBottom = window.height() - (button.y() + button.height());
  // A window too low for the pop-up and its top gap gives no valid range: stand on the bottom edge
  // and shrink to what fits instead of handing clamp an upper bound below its lower one.
  const int highest = std::max(0, window.height() - (kHeight + kTopGap));
  // In a window 800 tall, highest is 324. A button ending 60 px above the bottom edge keeps 60,
  // while one ending 660 px above it is held at 324, which puts the pop-up's top at 800 - 324 -
  // 460 = 16.
  placement.bottom = std::clamp(fromBottom, 0, highest);
  // A window 300 tall gives highest 0 and a height of 284; one under 16 tall gives 0, never a
  // negative height.
  placement.height = std::min(kHeight, std::max(0, window.height() - kTopGap));
  return placement;
}

QString profileCardName(const std::optional<QString>& penName, bool hasProfile) {
  if (!hasProfile || !penName || penName->isEmpty()) return QStringLiteral("Unknown");
  return *penName;
}

std::vector<ProfileMenuEntry> profileMenuEntries(bool adminConfirmed) {
  std::vector<ProfileMenuEntry> entries{
      {ProfileMenuAction::editProfile, QStringLiteral("Edit Profile"), QStringLiteral("person"), false}};
  if (adminConfirmed)
    entries.push_back({ProfileMenuAction::impersonateAuthor, QStringLiteral("Impersonate Author"),
                       QStringLiteral("supervisor_account"), false});
  entries.push_back({ProfileMenuAction::logOut, QStringLiteral("Log Out"), QStringLiteral("logout"), true});
  return entries;
}

int profileMenuTop(int cardTop, int menuHeight, int windowHeight) {
  const int wanted = cardTop - 8;
  // The outer max comes last so that a menu taller than the window starts at 0 and runs off the
  // bottom, not the top. With a card at 700, a menu 120 tall and a window of 768, the wanted 692
  // becomes 648.
  return std::max(0, std::min(wanted, windowHeight - menuHeight));
}

}  // namespace qv
