#pragma once

// A book's front- and back-matter pages in printing order. The data layer lists them in this order and
// every prose writer prints them so.

#include "client/protocol/definitions/front_matter_page.h"

#include <QString>

#include <vector>

namespace qv {

struct BookMatterPageSections {
  std::vector<FrontMatterPage> front;
  std::vector<FrontMatterPage> back;
};

// A sorted copy: placement (front first), then sort order, creation time and id text.
std::vector<FrontMatterPage> orderBookMatterPages(const std::vector<FrontMatterPage>& pages);
// The sorted pages parted by placement. Nothing is filtered (disabled pages and every page type stay):
// the caller passes the pages to print. The input is left as it is.
BookMatterPageSections splitBookMatterPages(const std::vector<FrontMatterPage>& pages);

// The name a page of this type goes by where it has no title of its own ("Title Page", "About the Author").
QString frontMatterPageTypeLabel(FrontMatterPageType type);

}  // namespace qv
