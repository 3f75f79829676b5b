// A book's matter pages in printing order, parted into front and back.

#include "export/format/book_matter_pages.h"

#include <gtest/gtest.h>

namespace qv::test {
namespace {

// Checks that splitBookMatterPages parts a mixed list of pages by placement and orders each part
// by sort order, then creation time, then id. matterPage builds the input pages, and ids reduces a
// list to its ids so that a case needs to state only the expected order. The same input is
// compared again after the call.
FrontMatterPage matterPage(BookMatterPlacement placement, std::int64_t sortOrder, std::int64_t createdMillis,
                           const char* id, bool enabled = true) {
  FrontMatterPage p{};
  p.id = Uuid::parse(std::string_view(id));
  p.placement = placement;
  p.pageType = FrontMatterPageType::dedication;
  p.sortOrder = sortOrder;
  p.isEnabled = enabled;
  p.createdAt = Timestamp::fromMillis(createdMillis);
  return p;
}

std::vector<Uuid> ids(const std::vector<FrontMatterPage>& pages) {
  std::vector<Uuid> out;
  for (const FrontMatterPage& p : pages) out.push_back(p.id);
  return out;
}

TEST(BookMatterPages, SplitOrdersByPlacementSortOrderCreationAndId) {
  using P = BookMatterPlacement;
  // The ids differ only in their last digit, so their text order is a, b, c, d and the id
  // tie-break can be read off the names.
  const char* a = "00000000-0000-4000-8000-00000000000a";
  const char* b = "00000000-0000-4000-8000-00000000000b";
  const char* c = "00000000-0000-4000-8000-00000000000c";
  const char* d = "00000000-0000-4000-8000-00000000000d";
  const auto id = [](const char* text) { return Uuid::parse(std::string_view(text)); };
  // In the last case b comes before a because sort order 1 beats 2, although b was created later
  // (99 against 1). Likewise c at -1 comes before d at 0, so negative sort orders count.
  const struct {
    const char* name;
    std::vector<FrontMatterPage> pages;
    std::vector<Uuid> front;
    std::vector<Uuid> back;
  } cases[] = {
      {"nothing", {}, {}, {}},
      {"equal order: creation time", {matterPage(P::front, 1, 20, a), matterPage(P::front, 1, 10, b)}, {id(b), id(a)}, {}},
      {"equal order and time: id text",
       {matterPage(P::back, 0, 5, c), matterPage(P::back, 0, 5, a), matterPage(P::back, 0, 5, b)},
       {},
       {id(a), id(b), id(c)}},
      {"sort order before time, back after front, disabled pages kept",
       {matterPage(P::back, 0, 1, d), matterPage(P::front, 2, 1, a), matterPage(P::front, 1, 99, b, false),
        matterPage(P::back, -1, 50, c)},
       {id(b), id(a)},
       {id(c), id(d)}},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    const std::vector<FrontMatterPage> input = tc.pages;
    const BookMatterPageSections sections = splitBookMatterPages(input);
    EXPECT_EQ(ids(sections.front), tc.front);
    EXPECT_EQ(ids(sections.back), tc.back);
    EXPECT_EQ(ids(input), ids(tc.pages));  // the input is left as it was
  }
}

}  // namespace
}  // namespace qv::test
