#pragma once

// One post in the public blog sitemap.

#include "client/protocol/record.h"

namespace qv {

struct PublicBlogSitemapEntry {
  QString blogSlug;
  QString postSlug;
  Timestamp updatedAt;
};

}  // namespace qv

QV_RECORD(qv::PublicBlogSitemapEntry, "PublicBlogSitemapEntry", QV_REQ(blogSlug), QV_REQ(postSlug),
          QV_REQ(updatedAt));
