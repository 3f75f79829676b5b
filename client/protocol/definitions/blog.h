#pragma once

// An author's blog; an author has at most one.

#include "client/protocol/record.h"

namespace qv {

struct AuthorProfile;
struct BlogPost;

struct Blog {
  Uuid id = Uuid::mint();
  Nested<AuthorProfile> author{};
  Uuid authorId;
  QString title;
  std::optional<QString> description{};
  QString slug;
  bool isPublic = false;
  std::optional<std::vector<BlogPost>> posts;
  std::optional<Timestamp> createdAt{};
  std::optional<Timestamp> updatedAt{};
};

}  // namespace qv

QV_RECORD(qv::Blog, "Blog", QV_DEF(id), QV_OPT(author), QV_REQ(authorId), QV_REQ(title), QV_OPT(description),
          QV_REQ(slug), QV_DEF(isPublic), QV_OPT(posts), QV_OPT(createdAt), QV_OPT(updatedAt));

// Records of this group nest one another in both directions; the rest of the group completes the
// types held here, so this header alone is enough to copy, build and destroy these records.
#include "client/protocol/definitions/linked_records.h"
