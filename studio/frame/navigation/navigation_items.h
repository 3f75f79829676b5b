#pragma once

// The entries of the navigation rail and drawer, the team chat buttons' team list and the chat
// pop-up's placement: plain tables and arithmetic, so both views and tests read the same thing.

#include "studio/providers/quorvanta_section.h"
#include "studio/providers/social_sub_section.h"

#include <QRect>
#include <QSize>
#include <QString>

#include <optional>
#include <vector>

namespace qv {

struct Team;
struct TeamMember;

struct RailEntry {
  QString label;
  QString icon;  // a Material icon name
  QuorvantaSection section;
  bool operator==(const RailEntry&) const = default;
};

// The section items top to bottom; Quests and Tools only while switched on. Activity log has none.
std::vector<RailEntry> railItems(bool questsEnabled, bool aiEnabled);

struct SubRailEntry {
  QString label;
  QString icon;
  SocialSubSection subSection;
  bool operator==(const SubRailEntry&) const = default;
};

// The community sub-menu shown under Social; Moderation only for moderators.
std::vector<SubRailEntry> socialSubMenuItems(bool isModerator);

// The version line under the profile card; nothing while the version is unknown.
std::optional<QString> versionLabelText(const std::optional<QString>& version, bool collapsed);

QString collapseToggleTooltip(bool collapsed);

// Who gets a chat button: owned teams first, then accepted memberships that carry their team; each
// team once. Null lists (loading, failed) contribute nothing.
std::vector<Team> teamsForChatButtons(const std::vector<Team>* owned, const std::vector<TeamMember>* memberships);

// The first character of a name in upper case, "?" for an empty name.
QString nameInitial(const QString& name);

struct ChatPopupPlacement {
  bool bottomSheet = false;
  int left = 0;
  int bottom = 0;  // distance from the window's bottom edge
  int height = 0;
  bool operator==(const ChatPopupPlacement&) const = default;
};

// Where a team's chat opens for a button at `button` (window coordinates) in a window of `window`:
// a 460 px pop-up right of the button, its bottom level with the button's and its top at least 16 px
// below the window's top; a bottom sheet in windows under 500 px wide.
ChatPopupPlacement chatPopupPlacement(const QRect& button, const QSize& window);

// The profile card's name line.
QString profileCardName(const std::optional<QString>& penName, bool hasProfile);

enum class ProfileMenuAction { editProfile, impersonateAuthor, logOut };
struct ProfileMenuEntry {
  ProfileMenuAction action;
  QString label;
  QString icon;
  bool danger = false;
};
// The menu rows; "Impersonate Author" only once the administrator check has answered true.
std::vector<ProfileMenuEntry> profileMenuEntries(bool adminConfirmed);

// The top of a menu `menuHeight` tall that opens 8 px above a card whose top is at `cardTop`, moved up
// until it fits a window `windowHeight` tall (never above the window's top).
int profileMenuTop(int cardTop, int menuHeight, int windowHeight);

}  // namespace qv
