#pragma once

// A published blog post as the public web shows it. The studio never builds or reads it.

#include "client/protocol/record.h"

namespace qv {

struct PublicBlogPost {
  Uuid id;
  QString blogSlug;
  QString slug;
  QString title;
  QString body;
  std::optional<QString> excerpt{};
  std::vector<QString> tags;
  QString authorName;
  std::optional<QString> authorAvatarUrl{};
  Timestamp publishedAt;
  std::optional<Timestamp> updatedAt{};
};

}  // namespace qv

QV_RECORD(qv::PublicBlogPost, "PublicBlogPost", QV_REQ(id), QV_REQ(blogSlug), QV_REQ(slug), QV_REQ(title),
          QV_REQ(body), QV_OPT(excerpt), QV_REQ(tags), QV_REQ(authorName), QV_OPT(authorAvatarUrl),
          QV_REQ(publishedAt), QV_OPT(updatedAt));
