#pragma once

// One page of the public blog sitemap. The studio never builds or reads it.

#include "client/protocol/definitions/public_blog_sitemap_entry.h"
#include "client/protocol/record.h"

namespace qv {

struct PublicBlogSitemapEntry;

struct PublicBlogSitemapPage {
  std::vector<PublicBlogSitemapEntry> items;
  // Asks for the next page.
  std::optional<QString> nextCursor{};
};

}  // namespace qv

QV_RECORD(qv::PublicBlogSitemapPage, "PublicBlogSitemapPage", QV_REQ(items), QV_OPT(nextCursor));
