#pragma once

// One entry of an author's activity feed.

#include "client/protocol/definitions/event_component.h"
#include "client/protocol/record.h"

namespace qv {

struct AuthorProfile;

struct ActivityLog {
  Uuid id = Uuid::mint();
  EventComponent component;
  std::optional<Timestamp> timestamp{};
  QString description;
  std::optional<QString> subDescription{};
  Uuid authorId;
  Nested<AuthorProfile> author{};
};

}  // namespace qv

QV_RECORD(qv::ActivityLog, "ActivityLog", QV_DEF(id), QV_REQ(component), QV_OPT(timestamp),
          QV_REQ(description), QV_OPT(subDescription), QV_REQ(authorId), QV_OPT(author));

// Records of this group nest one another in both directions; the rest of the group completes the
// types held here, so this header alone is enough to copy, build and destroy these records.
#include "client/protocol/definitions/linked_records.h"
