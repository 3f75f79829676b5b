#pragma once

// The record of one author: community identity, server-granted roles, quest state and the interface
// preferences the server keeps so they follow the author between machines.

#include "client/protocol/record.h"

namespace qv {

struct ActivityLog;
struct AppNotification;
struct AuthorWordGoal;
struct Blog;
struct BookCollaborator;
struct BookFormat;
struct CustomColorScheme;
struct DiscussionComment;
struct DiscussionPost;
struct Project;
struct PublishedWork;
struct Team;
struct TeamMember;

struct AuthorProfile {
  Uuid id = Uuid::mint();
  Uuid authUserId;
  // The sign-in module's own user record, kept as it came so it is written back unchanged.
  std::optional<OpaqueJson> authUser{};
  std::optional<QString> penName{};
  std::optional<QString> avatarUrl{};
  bool isPublic = false;
  bool isModerator = false;
  bool isSupportStaff = false;
  bool mustChangePassword = false;
  std::optional<QString> bio{};
  std::optional<QString> websiteUrl{};
  Nested<Blog> blog{};
  std::optional<std::vector<PublishedWork>> publishedWorks;
  std::optional<std::vector<DiscussionPost>> discussionPosts;
  std::optional<std::vector<DiscussionComment>> discussionComments;
  // None or below 1 means no goal.
  std::optional<std::int64_t> dailyWordGoal{};
  std::optional<std::vector<Project>> projects;
  std::optional<std::vector<AuthorWordGoal>> wordGoals;
  std::optional<Uuid> currentProjectId{};
  Nested<Project> currentProject{};
  std::optional<std::vector<ActivityLog>> activities;
  std::optional<std::vector<AppNotification>> notifications;
  std::optional<std::vector<BookCollaborator>> collaborations;
  std::optional<std::vector<Team>> ownedTeams;
  std::optional<std::vector<TeamMember>> teamMemberships;
  std::optional<std::vector<CustomColorScheme>> colorSchemes;
  std::optional<std::vector<BookFormat>> bookFormats;
  bool questsEnabled = true;
  std::int64_t questLevel = 1;
  std::int64_t questPoints = 0;
  // 32-bit ARGB in a 64-bit field; decoded faithfully, masked where the studio applies it.
  std::optional<std::int64_t> accentColor{};
  std::optional<QString> themePalette{};
  // Decoded faithfully; the editors clamp it to 1..60 seconds where they start the timer.
  std::int64_t autoSaveDelaySeconds = 2;
  bool aiEnabled = true;
  // 4 means the first-run wizard is finished.
  std::int64_t setupStep = 4;
  std::optional<Timestamp> lastSeen{};
  bool marketingOptOut = false;
  std::optional<QString> unsubscribeToken{};
  std::optional<Timestamp> createdAt{};
  std::optional<Timestamp> updatedAt{};
};

}  // namespace qv

QV_RECORD(qv::AuthorProfile, "AuthorProfile", QV_DEF(id), QV_REQ(authUserId), QV_OPT(authUser), QV_OPT(penName),
          QV_OPT(avatarUrl), QV_DEF(isPublic), QV_DEF(isModerator), QV_DEF(isSupportStaff),
          QV_DEF(mustChangePassword), QV_OPT(bio), QV_OPT(websiteUrl), QV_OPT(blog), QV_OPT(publishedWorks),
          QV_OPT(discussionPosts), QV_OPT(discussionComments), QV_OPT(dailyWordGoal), QV_OPT(projects),
          QV_OPT(wordGoals), QV_OPT(currentProjectId), QV_OPT(currentProject), QV_OPT(activities),
          QV_OPT(notifications), QV_OPT(collaborations), QV_OPT(ownedTeams), QV_OPT(teamMemberships),
          QV_OPT(colorSchemes), QV_OPT(bookFormats), QV_DEF(questsEnabled), QV_DEF(questLevel),
          QV_DEF(questPoints), QV_OPT(accentColor), QV_OPT(themePalette), QV_DEF(autoSaveDelaySeconds),
          QV_DEF(aiEnabled), QV_DEF(setupStep), QV_OPT(lastSeen), QV_DEF(marketingOptOut),
          QV_OPT(unsubscribeToken), QV_OPT(createdAt), QV_OPT(updatedAt));

// Records of this group nest one another in both directions; the rest of the group completes the
// types held here, so this header alone is enough to copy, build and destroy these records.
#include "client/protocol/definitions/linked_records.h"
