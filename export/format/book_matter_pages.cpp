#include "export/format/book_matter_pages.h"

#include <algorithm>

namespace qv {

std::vector<FrontMatterPage> orderBookMatterPages(const std::vector<FrontMatterPage>& pages) {
  std::vector<FrontMatterPage> out = pages;
  std::sort(out.begin(), out.end(), [](const FrontMatterPage& a, const FrontMatterPage& b) {
    if (a.placement != b.placement) return int(a.placement) < int(b.placement);
    if (a.sortOrder != b.sortOrder) return a.sortOrder < b.sortOrder;
    if (a.createdAt != b.createdAt) return a.createdAt < b.createdAt;
    return a.id.toString() < b.id.toString();
  });
  return out;
}

BookMatterPageSections splitBookMatterPages(const std::vector<FrontMatterPage>& pages) {
  BookMatterPageSections sections;
  for (FrontMatterPage& page : orderBookMatterPages(pages)) {
    (page.placement == BookMatterPlacement::front ? sections.front : sections.back).push_back(std::move(page));
  }
  return sections;
}

}  // namespace qv
