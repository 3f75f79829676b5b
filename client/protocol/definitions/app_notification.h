#pragma once

// An in-app notification of one author.

#include "client/protocol/definitions/event_component.h"
#include "client/protocol/record.h"

namespace qv {

struct AuthorProfile;

struct AppNotification {
  Uuid id = Uuid::mint();
  Uuid authorId;
  Nested<AuthorProfile> author{};
  EventComponent component;
  QString title;
  std::optional<QString> body{};
  bool isRead = false;
  Timestamp createdAt;
};

}  // namespace qv

QV_RECORD(qv::AppNotification, "AppNotification", QV_DEF(id), QV_REQ(authorId), QV_OPT(author),
          QV_REQ(component), QV_REQ(title), QV_OPT(body), QV_DEF(isRead), QV_REQ(createdAt));

// Records of this group nest one another in both directions; the rest of the group completes the
// types held here, so this header alone is enough to copy, build and destroy these records.
#include "client/protocol/definitions/linked_records.h"
