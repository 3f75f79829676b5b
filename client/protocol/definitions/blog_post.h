#pragma once

// One post of a blog.

#include "client/protocol/definitions/blog_post_status.h"
#include "client/protocol/record.h"

namespace qv {

struct Blog;

struct BlogPost {
  Uuid id = Uuid::mint();
  Uuid blogId;
  Nested<Blog> blog{};
  QString title;
  std::optional<QString> slug{};
  // The JSON text of a rich-text document; empty on a new post.
  QString body;
  std::optional<QString> excerpt{};
  std::vector<QString> tags;
  BlogPostStatus status = BlogPostStatus::draft;
  std::optional<Timestamp> publishedAt{};
  std::optional<Timestamp> createdAt{};
  std::optional<Timestamp> updatedAt{};
};

}  // namespace qv

QV_RECORD(qv::BlogPost, "BlogPost", QV_DEF(id), QV_REQ(blogId), QV_OPT(blog), QV_REQ(title), QV_OPT(slug),
          QV_REQ(body), QV_OPT(excerpt), QV_REQ(tags), QV_DEF(status), QV_OPT(publishedAt), QV_OPT(createdAt),
          QV_OPT(updatedAt));

// Records of this group nest one another in both directions; the rest of the group completes the
// types held here, so this header alone is enough to copy, build and destroy these records.
#include "client/protocol/definitions/linked_records.h"
