#pragma once

// An author's own colour scheme: the seventeen palette colours under a name, shareable in the public gallery.
// Each slot is a 32-bit ARGB value written as a non-negative JSON integer.

#include "client/protocol/record.h"

namespace qv {

struct AuthorProfile;

struct CustomColorScheme {
  Uuid id = Uuid::mint();
  Nested<AuthorProfile> author{};
  Uuid authorId;
  QString name;
  bool isPublic = false;
  std::int64_t inkBlack;
  std::int64_t deepInk;
  std::int64_t surface1;
  std::int64_t surface2;
  std::int64_t surface3;
  std::int64_t editorBackground;
  std::int64_t editorAlt;
  std::int64_t midnight;
  std::int64_t interfaceBlue;
  std::int64_t interfaceSecondary;
  std::int64_t storm;
  std::int64_t deepSlate;
  std::int64_t mist;
  std::int64_t ink;
  std::int64_t softInk;
  std::int64_t info;
  std::int64_t gunmetal;
  std::int64_t usageCount = 0;
  std::optional<Timestamp> createdAt{};
  std::optional<Timestamp> updatedAt{};
};

}  // namespace qv

QV_RECORD(qv::CustomColorScheme, "CustomColorScheme", QV_DEF(id), QV_OPT(author), QV_REQ(authorId),
          QV_REQ(name), QV_DEF(isPublic), QV_REQ(inkBlack), QV_REQ(deepInk), QV_REQ(surface1),
          QV_REQ(surface2), QV_REQ(surface3), QV_REQ(editorBackground), QV_REQ(editorAlt), QV_REQ(midnight),
          QV_REQ(interfaceBlue), QV_REQ(interfaceSecondary), QV_REQ(storm), QV_REQ(deepSlate), QV_REQ(mist),
          QV_REQ(ink), QV_REQ(softInk), QV_REQ(info), QV_REQ(gunmetal), QV_DEF(usageCount), QV_OPT(createdAt),
          QV_OPT(updatedAt));

// Records of this group nest one another in both directions; the rest of the group completes the
// types held here, so this header alone is enough to copy, build and destroy these records.
#include "client/protocol/definitions/linked_records.h"
