#pragma once

// Task: a to-do item of an author, optionally shared with a team, linked to a project item and assigned to another
// author.

#include "client/protocol/definitions/author_profile.h"
#include "client/protocol/definitions/team.h"
#include "client/protocol/record.h"

namespace qv {

struct AuthorProfile;
struct Team;

struct Task {
  Uuid id = Uuid::mint();
  QString title;
  QString description;
  QString status;
  QString priority;
  std::optional<Timestamp> startTime{};
  std::optional<Timestamp> endTime{};
  std::optional<Timestamp> dueDate{};
  std::optional<Uuid> linkedEntityId{};
  std::optional<QString> linkedEntityType{};
  Uuid authorProfileId;
  Nested<AuthorProfile> authorProfile{};
  std::optional<Uuid> teamId{};
  Nested<Team> team{};
  std::optional<Uuid> assignedToProfileId{};
  Nested<AuthorProfile> assignedToProfile{};
  Timestamp createdAt;
  std::optional<Timestamp> updatedAt{};
};

}  // namespace qv

QV_RECORD(qv::Task, "Task", QV_DEF(id), QV_REQ(title), QV_REQ(description), QV_REQ(status), QV_REQ(priority),
          QV_OPT(startTime), QV_OPT(endTime), QV_OPT(dueDate), QV_OPT(linkedEntityId), QV_OPT(linkedEntityType),
          QV_REQ(authorProfileId), QV_OPT(authorProfile), QV_OPT(teamId), QV_OPT(team), QV_OPT(assignedToProfileId),
          QV_OPT(assignedToProfile), QV_REQ(createdAt), QV_OPT(updatedAt));
