#pragma once

// A blog as the public web shows it. The studio never builds or reads it.

#include "client/protocol/record.h"

namespace qv {

struct PublicBlogPage {
  QString slug;
  QString title;
  std::optional<QString> description{};
  QString authorName;
  std::optional<QString> authorAvatarUrl{};
  std::optional<Timestamp> updatedAt{};
};

}  // namespace qv

QV_RECORD(qv::PublicBlogPage, "PublicBlogPage", QV_REQ(slug), QV_REQ(title), QV_OPT(description),
          QV_REQ(authorName), QV_OPT(authorAvatarUrl), QV_OPT(updatedAt));
