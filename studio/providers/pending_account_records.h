#pragma once

// The part of the author profile that start-up, sign-in and appearance read, until the full account
// records arrive; the field names and wire form are the record's own.
// TODO: replace with client/protocol/definitions/author_profile.h once the account records land.

#include "client/protocol/record.h"

namespace qv {

struct AuthorProfile {
  Uuid id = Uuid::mint();
  Uuid authUserId;
  std::optional<QString> penName{};
  bool isModerator = false;
  bool isSupportStaff = false;
  bool mustChangePassword = false;
  std::optional<std::int64_t> accentColor{};
  std::optional<QString> themePalette{};
  std::int64_t autoSaveDelaySeconds = 2;
  bool aiEnabled = true;
  std::int64_t setupStep = 4;
};

}  // namespace qv

QV_RECORD(qv::AuthorProfile, "AuthorProfile", QV_DEF(id), QV_REQ(authUserId), QV_OPT(penName),
          QV_DEF(isModerator), QV_DEF(isSupportStaff), QV_DEF(mustChangePassword), QV_OPT(accentColor),
          QV_OPT(themePalette), QV_DEF(autoSaveDelaySeconds), QV_DEF(aiEnabled), QV_DEF(setupStep));
