// The typed view of a comic book's records and the pure editing operations on them.

#include "client/protocol/definitions/comic_book_document.h"
#include "client/protocol/definitions/comic_book_page.h"
#include "client/protocol/definitions/comic_book_spread.h"
#include "client/protocol/definitions/comic_element.h"
#include "client/protocol/definitions/comic_panel.h"
#include "export/fixed_layout/comic_book_editing.h"
#include "export/fixed_layout/comic_book_layout.h"
#include "platform/async/fake_clock.h"
#include "platform/core/errors.h"
#include "platform/json/json.h"

#include <gtest/gtest.h>

#include <set>

namespace qv::test {
namespace {

// Checks how stored comic records become typed layout data and how the editing operations change
// records or typed elements. The small builders make panels, elements and pages with geometry and
// payload as JSON text; tests then shape them, pass them to ComicBookLayout, its storage reader or
// ComicBookEditing, and compare the result with the input by id. Two numberings run through the
// tests: sortOrder, the paint order from the bottom up, and readingOrder, which may differ from
// it. Frames are fractions of their owner, either a panel or the page, so a change of owner means
// converting them.
const Timestamp kCreated = Timestamp::parseIso(std::string_view("2026-03-01T10:00:00Z"));

// The arguments fill the placeholders in turn, so geometry(0.5, 0, 1, 1) starts with
// "x":0.5,"y":0. QString::arg writes a plain %1 number with a decimal point whatever the locale,
// which keeps the text valid JSON.
QString geometry(double x, double y, double w, double h) {
  return QStringLiteral(R"({"x":%1,"y":%2,"width":%3,"height":%4,"rotationDegrees":0})").arg(x).arg(y).arg(w).arg(h);
}

// The panel's own id is left to the record's default; tests read it afterwards to tie elements to
// the panel.
ComicPanel panel(const Uuid& pageId, double x, double y, double w, double h) {
  ComicPanel p;
  p.pageId = pageId;
  p.sortOrder = 0;
  p.readingOrder = 0;
  p.geometryJson = geometry(x, y, w, h);
  p.styleJson = QStringLiteral("{}");
  p.createdAt = kCreated;
  return p;
}

// Both orders start out equal, so a test that must tell them apart overwrites readingOrder. The
// frame {0, 0, 1, 1} fills the owner, which makes the expected frame after a change of owner
// simply the old panel's frame.
ComicElement element(const Uuid& pageId, std::int64_t sortOrder, std::optional<Uuid> panelId = std::nullopt,
                     QString payload = QStringLiteral(R"({"text":"Hey","style":{}})"),
                     QString type = QStringLiteral("caption")) {
  ComicElement e;
  e.pageId = pageId;
  e.panelId = panelId;
  e.type = type;
  e.sortOrder = sortOrder;
  e.readingOrder = sortOrder;
  e.geometryJson = geometry(0, 0, 1, 1);
  e.payloadJson = payload;
  e.createdAt = kCreated;
  return e;
}

// The asset id sits between two other keys on purpose: the repointing test checks that "note"
// still comes before it in the rewritten text.
ComicElement artwork(const Uuid& pageId, std::int64_t sortOrder, const Uuid& assetId) {
  return element(pageId, sortOrder, std::nullopt,
                 QStringLiteral(R"({"note":"n","assetId":"%1","crop":{"x":0,"y":0,"width":1,"height":1}})")
                     .arg(assetId.toString()),
                 QStringLiteral("artwork"));
}

// Both lists are optional in the record. They are set to empty vectors here because the tests push
// into them through the optional, which is undefined while it holds no value.
ComicBookPage page(const Uuid& spreadId) {
  ComicBookPage p;
  p.spreadId = spreadId;
  p.sortOrder = 0;
  p.createdAt = kCreated;
  p.panels = std::vector<ComicPanel>{};
  p.elements = std::vector<ComicElement>{};
  return p;
}

// Converting between panel and page fractions multiplies and divides doubles, so the sides are
// compared within 1e-9 instead of exactly.
void expectFrame(const NormalizedRect& actual, const NormalizedRect& expected) {
  EXPECT_NEAR(actual.x, expected.x, 1e-9);
  EXPECT_NEAR(actual.y, expected.y, 1e-9);
  EXPECT_NEAR(actual.width, expected.width, 1e-9);
  EXPECT_NEAR(actual.height, expected.height, 1e-9);
}

TEST(ComicBookLayout, ReadsPagesIntoPanelsAndPageElements) {
  ComicBookSpread spread;
  spread.sortOrder = 0;
  spread.createdAt = kCreated;
  ComicBookPage p = page(spread.id);
  ComicPanel a = panel(p.id, 0.5, 0.5, 0.5, 0.5);
  // A rotation that is text instead of a number does not refuse the panel; it reads as 0. The
  // unknown "halftone" key in the style is likewise no obstacle to reading the gutter.
  a.geometryJson = QStringLiteral(R"({"x":0.5,"y":0.5,"width":0.5,"height":0.5,"rotationDegrees":"tilt"})");
  a.styleJson = QStringLiteral(R"({"gutter":4,"halftone":true})");
  p.panels->push_back(a);
  const Uuid elsewhere = Uuid::mint();  // a panel of another page
  p.elements->push_back(element(p.id, 0, a.id));
  p.elements->push_back(element(p.id, 1));
  // This element names a panel the page lacks, so it must appear neither under panel a nor among
  // the page elements. Of the four, a receives those with orders 0 and 3, and the page keeps only
  // order 1.
  p.elements->push_back(element(p.id, 2, elsewhere));
  p.elements->push_back(element(p.id, 3, a.id));
  spread.pages = std::vector<ComicBookPage>{p};

  ComicBookDocument document;
  document.title = QStringLiteral("The Lantern Keepers");
  const ComicBookLayout layout = ComicBookLayout::fromStorage(document, {spread});
  EXPECT_EQ(layout.title, document.title);
  ASSERT_EQ(layout.spreads.size(), 1u);
  const ComicPageData& data = layout.spreads[0].pages.at(0);
  ASSERT_EQ(data.panels.size(), 1u);
  EXPECT_EQ(data.panels[0].rotationDegrees, 0);
  EXPECT_EQ(data.panels[0].style.gutter, 4);
  ASSERT_EQ(data.panels[0].elements.size(), 2u);
  EXPECT_EQ(data.panels[0].elements[0].id, (*p.elements)[0].id.toString());
  EXPECT_EQ(data.panels[0].elements[1].id, (*p.elements)[3].id.toString());
  ASSERT_EQ(data.elements.size(), 1u);
  EXPECT_EQ(data.elements[0].id, (*p.elements)[1].id.toString());

  // A page with neither panels nor elements reads as empty lists.
  ComicBookPage bare = page(spread.id);
  bare.panels.reset();
  bare.elements.reset();
  EXPECT_TRUE(comic_layout::_pageFromStorage(bare).panels.empty());
}

// Each case breaks one of the two texts and expects the message that names it. A payload that is
// an object but holds a member of the wrong type, such as a number for "text", raises TypeError
// instead of FormatError.
TEST(ComicBookLayout, RefusesPanelTextsThatAreNotObjects) {
  struct Case {
    const char* geometry;
    const char* style;
    const char* message;
  };
  const Case cases[] = {
      {"[1]", "{}", "panel geometry must be a JSON object."},
      {"{}", "\"plain\"", "panel style must be a JSON object."},
  };
  for (const Case& c : cases) {
    ComicBookPage p = page(Uuid::mint());
    ComicPanel a = panel(p.id, 0, 0, 1, 1);
    a.geometryJson = QString::fromUtf8(c.geometry);
    a.styleJson = QString::fromUtf8(c.style);
    p.panels->push_back(a);
    try {
      comic_layout::_pageFromStorage(p);
      // Reached only when the call above did not throw; without it a reader that accepts the bad
      // text would pass unnoticed.
      ADD_FAILURE() << c.message;
    } catch (const FormatError& error) {
      EXPECT_EQ(error.message(), QString::fromUtf8(c.message));
    }
  }
  ComicBookPage p = page(Uuid::mint());
  p.elements->push_back(element(p.id, 0, std::nullopt, QStringLiteral(R"({"text":3})")));
  EXPECT_THROW(comic_layout::_pageFromStorage(p), TypeError);
}

TEST(ComicBookEditing, MovesAnElementInPaintOrderAndRenumbersOnlyTheSortOrder) {
  const Uuid pageId = Uuid::mint();
  std::vector<ComicElement> elements = {element(pageId, 5), element(pageId, 2), element(pageId, 9)};
  // Set apart from its sort order 9 so that a move which also renumbers the reading order is
  // caught.
  elements[2].readingOrder = 42;
  struct Case {
    std::size_t moved;
    std::int64_t target;
    std::vector<std::size_t> order;  // indexes of `elements`, bottom first
  };
  // Sort orders 5, 2, 9 paint as indexes 1, 0, 2. The target is a position in the list without the
  // moved element, held within its ends: moving index 1 to 99 leaves 0, 2 and appends it, giving
  // 0, 2, 1, while moving index 0 to -3 puts it first.
  const Case cases[] = {{2, 0, {2, 1, 0}}, {1, 99, {0, 2, 1}}, {0, -3, {0, 1, 2}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    const auto result = ComicBookEditing::moveElementLayer(elements, elements[c.moved].id, c.target);
    ASSERT_EQ(result.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(result[i].id, elements[c.order[i]].id);
      EXPECT_EQ(result[i].sortOrder, std::int64_t(i));
      EXPECT_EQ(result[i].readingOrder, elements[c.order[i]].readingOrder);
    }
  }
  // An unknown id gives the list in paint order with its orders as they were.
  const auto unknown = ComicBookEditing::moveElementLayer(elements, Uuid::mint(), 0);
  EXPECT_EQ(unknown[0].sortOrder, 2);
  EXPECT_EQ(unknown[2].sortOrder, 9);
}

// The second and third arguments are the old and new owner, and a null pointer stands for the
// page. The frame goes through page coordinates: filling panel a becomes {0.5, 0.5, 0.5, 0.5} on
// the page, and going back to a gives {0, 0, 1, 1} again.
TEST(ComicBookEditing, ReparentingKeepsTheElementWhereItIsOnThePage) {
  ComicPanelData a;
  a.id = QStringLiteral("a");
  a.frame = {0.5, 0.5, 0.5, 0.5};
  ComicPanelData b;
  b.id = QStringLiteral("b");
  b.frame = {0.25, 0.25, 0.5, 0.5};
  ComicElementData inA;
  inA.id = QStringLiteral("e");
  inA.panelId = a.id;
  inA.frame = {0, 0, 1, 1};

  const ComicElementData onPage = ComicBookEditing::reparentElementOwner(inA, &a, nullptr);
  EXPECT_FALSE(onPage.panelId);
  expectFrame(onPage.frame, {0.5, 0.5, 0.5, 0.5});

  const ComicElementData backInA = ComicBookEditing::reparentElementOwner(onPage, nullptr, &a);
  EXPECT_EQ(backInA.panelId, a.id);
  expectFrame(backInA.frame, {0, 0, 1, 1});

  // Fits inside b: same place on the page. Half of it stuck out of b, so it is pulled inside.
  ComicElementData small = inA.copyWith({.frame = NormalizedRect{0, 0, 0.5, 0.5}});
  // The small element covers {0.5, 0.5, 0.25, 0.25} on the page. Relative to b that is (0.5 -
  // 0.25) / 0.5 = 0.5 for the position and 0.25 / 0.5 = 0.5 for the size, so it ends exactly at
  // b's edge.
  const ComicElementData inB = ComicBookEditing::reparentElementOwner(small, &a, &b);
  EXPECT_EQ(inB.panelId, b.id);
  expectFrame(inB.frame.toParent(b.frame), small.frame.toParent(a.frame));
  // Here the frame relative to b would be {0.5, 0.5, 1, 1}, reaching 1.5. The size still fits, so
  // only the position moves back to 0.
  expectFrame(ComicBookEditing::reparentElementOwner(inA, &a, &b).frame, {0, 0, 1, 1});

  // With the same owner on both sides the element comes back equal, with no rounding from a round
  // trip.
  EXPECT_EQ(ComicBookEditing::reparentElementOwner(inA, &a, &a), inA);
}

TEST(ComicBookEditing, AppliesReadingOrdersWithALaterEntryWinning) {
  ComicBookPage p = page(Uuid::mint());
  p.panels->push_back(panel(p.id, 0, 0, 1, 1));
  p.elements->push_back(element(p.id, 0, (*p.panels)[0].id));
  p.elements->push_back(element(p.id, 1));
  ComicPageData data = comic_layout::_pageFromStorage(p);
  data.panels[0].readingOrder = 7;
  data.elements[0].readingOrder = 3;                         // the page element
  data.panels[0].elements[0].readingOrder = 5;               // the panel's element
  // The same element now appears twice, with 1 in the page list and 5 in its panel. The expected 5
  // shows that panel entries are applied after page entries.
  data.elements.push_back(data.panels[0].elements[0].copyWith({.readingOrder = 1}));  // then overridden by the panel
  data.elements.push_back(data.elements[0].copyWith({}));
  // An id that matches no record on the page must be ignored and must not add an element.
  data.elements.back().id = QStringLiteral("not-on-this-page");

  const ComicBookPage result = ComicBookEditing::applyReadingOrder(p, data);
  EXPECT_EQ((*result.panels)[0].readingOrder, 7);
  EXPECT_EQ((*result.elements)[0].readingOrder, 5);
  EXPECT_EQ((*result.elements)[1].readingOrder, 3);
  EXPECT_EQ((*result.elements)[1].sortOrder, 1);
  EXPECT_EQ((*result.elements)[0].geometryJson, (*p.elements)[0].geometryJson);
}

// The pair holds the reading order first and the sort order second, each taken from its own
// maximum over page and panel elements alike: 12 gives 13 and 7 gives 8. For a single -4 the next
// value would be -3, which is raised to 0, the same start as for an empty list.
TEST(ComicBookEditing, NextOrdersArePastTheLargestAndNeverNegative) {
  const Uuid pageId = Uuid::mint();
  EXPECT_EQ(ComicBookEditing::nextElementOrders({}), (ComicElementOrders{0, 0}));
  std::vector<ComicElement> elements = {element(pageId, 0), element(pageId, 1, Uuid::mint()), element(pageId, 7)};
  elements[1].readingOrder = 12;
  EXPECT_EQ(ComicBookEditing::nextElementOrders(elements), (ComicElementOrders{13, 8}));
  EXPECT_EQ(ComicBookEditing::nextElementOrders({element(pageId, -4)}), (ComicElementOrders{0, 0}));
}

TEST(ComicBookEditing, RemovesOrRepointsAnAssetAndRenumbersEveryPage) {
  const Uuid asset = Uuid::mint();
  const Uuid other = Uuid::mint();
  ComicBookSpread spread;
  spread.sortOrder = 0;
  spread.createdAt = kCreated;
  ComicBookPage first = page(spread.id);
  // Listed out of paint order: by sort order the indexes run 1, 0, 3, 2. Removing the asset drops
  // 0 and 2, leaving 1 and then 3, which are renumbered 0 and 1.
  first.elements = std::vector<ComicElement>{artwork(first.id, 4, asset), element(first.id, 1),
                                              artwork(first.id, 9, asset), artwork(first.id, 6, other)};
  ComicBookPage second = page(spread.id);
  second.elements = std::vector<ComicElement>{element(second.id, 3), artwork(second.id, 8, other)};
  spread.pages = std::vector<ComicBookPage>{first, second};
  const std::vector<ComicBookSpread> spreads = {spread};

  EXPECT_EQ(ComicBookEditing::countAssetReferences(spreads, asset), 2);

  const auto removed = ComicBookEditing::replaceAssetReferences(spreads, asset, std::nullopt);
  const auto& removedFirst = *(*removed[0].pages)[0].elements;
  ASSERT_EQ(removedFirst.size(), 2u);
  EXPECT_EQ(removedFirst[0].id, (*first.elements)[1].id);
  EXPECT_EQ(removedFirst[1].id, (*first.elements)[3].id);
  // The second page never used the asset, yet its orders 3 and 8 must also become 0 and 1.
  for (const auto& p : *removed[0].pages) {
    for (std::size_t i = 0; i < p.elements->size(); ++i) {
      EXPECT_EQ((*p.elements)[i].sortOrder, std::int64_t(i));
      EXPECT_EQ((*p.elements)[i].readingOrder, std::int64_t(i));
    }
  }
  EXPECT_EQ(ComicBookEditing::countAssetReferences(removed, asset), 0);

  const Uuid replacement = Uuid::mint();
  const auto replaced = ComicBookEditing::replaceAssetReferences(spreads, asset, replacement);
  // The result is in paint order, so position 1 checked below is the artwork that had sort order
  // 4.
  const auto& replacedFirst = *(*replaced[0].pages)[0].elements;
  ASSERT_EQ(replacedFirst.size(), 4u);
  EXPECT_EQ(ComicBookEditing::countAssetReferences(replaced, replacement), 2);
  // The replaced key keeps its place and the other keys stay.
  EXPECT_TRUE(replacedFirst[1].payloadJson.startsWith(QStringLiteral(R"({"note":"n","assetId":")") +
                                                       replacement.toString()));
  // The inputs are untouched.
  EXPECT_EQ(ComicBookEditing::countAssetReferences(spreads, asset), 2);

  std::vector<ComicBookSpread> broken = spreads;
  (*(*broken[0].pages)[1].elements)[0].payloadJson = QStringLiteral("[]");
  // The broken payload belongs to a caption on the page without the asset, so a payload that is
  // not an object is refused even where nothing would be replaced.
  EXPECT_THROW(ComicBookEditing::replaceAssetReferences(broken, asset, std::nullopt), FormatError);
}

TEST(ComicBookEditing, DetachesAPanelsElementsOntoThePage) {
  const Uuid pageId = Uuid::mint();
  const Uuid panelId = Uuid::mint();
  std::vector<ComicElement> elements = {
      element(pageId, 3, panelId, QStringLiteral(R"({"style":{},"extra":1,"text":"Boo"})")), element(pageId, 1)};
  // Reading order 0 would put this element before the other one; the expected 1 shows that
  // detaching renumbers reading by paint order too.
  elements[0].readingOrder = 0;
  elements[0].geometryJson = QStringLiteral(R"({"x":0,"y":0,"width":1,"height":1,"rotationDegrees":15})");
  const auto result = ComicBookEditing::detachPanelElements(elements, {0.25, 0.25, 0.5, 0.5}, panelId);
  ASSERT_EQ(result.size(), 2u);
  EXPECT_EQ(result[0].id, elements[1].id);
  const ComicElement& detached = result[1];
  EXPECT_EQ(detached.id, elements[0].id);
  EXPECT_FALSE(detached.panelId);
  EXPECT_EQ(detached.sortOrder, 1);
  EXPECT_EQ(detached.readingOrder, 1);
  // The payload is written anew here: the unknown "extra" key survives and comes first, followed
  // by the known keys in a fixed order.
  EXPECT_EQ(detached.payloadJson, QStringLiteral(R"({"extra":1,"text":"Boo","style":{}})"));
  const ComicElementData data = ComicElementData::fromRecord(detached);
  // An element that filled its panel takes over the panel's frame on the page, and its own
  // rotation of 15 degrees is kept.
  expectFrame(data.frame, {0.25, 0.25, 0.5, 0.5});
  EXPECT_EQ(data.rotationDegrees, 15);
}

TEST(ComicBookEditing, DuplicatesAPageWithNewIdsAndTheClocksTime) {
  ComicBookPage source = page(Uuid::mint());
  source.backgroundColor = QStringLiteral("#FAFAF0");
  source.panels->push_back(panel(source.id, 0, 0, 0.5, 1));
  source.panels->push_back(panel(source.id, 0.5, 0, 0.5, 1));
  // Three kinds of owner are covered: the second panel, the page itself, and a panel that is not
  // on the page. The odd spacing in the payload would vanish if the text were parsed and written
  // again.
  source.elements->push_back(
      element(source.id, 0, (*source.panels)[1].id, QStringLiteral(R"({ "text" : "as typed" })")));
  source.elements->push_back(element(source.id, 1));
  source.elements->push_back(element(source.id, 2, Uuid::mint()));

  FakeClock clock;
  // A fixed time different from kCreated, so a creation time copied from the source would show up.
  clock.setNow(Timestamp::parseIso(std::string_view("2026-05-05T08:30:00Z")));
  const Uuid spreadId = Uuid::mint();
  const ComicBookPage copy = ComicBookEditing::duplicatePage(source, 4, spreadId, clock);

  // Gathers the ids of the page, its panels and its elements together, so a copy that reuses an id
  // from any of these fails.
  std::set<Uuid> sourceIds = {source.id};
  for (const auto& p : *source.panels) sourceIds.insert(p.id);
  for (const auto& e : *source.elements) sourceIds.insert(e.id);
  EXPECT_FALSE(sourceIds.contains(copy.id));
  for (const auto& p : *copy.panels) EXPECT_FALSE(sourceIds.contains(p.id));
  for (const auto& e : *copy.elements) EXPECT_FALSE(sourceIds.contains(e.id));

  EXPECT_EQ(copy.spreadId, spreadId);
  EXPECT_EQ(copy.sortOrder, 4);
  EXPECT_EQ(copy.backgroundColor, source.backgroundColor);
  EXPECT_EQ(copy.createdAt, clock.now());
  EXPECT_FALSE(copy.updatedAt);
  // The link must follow the panel to its new id; keeping the old one would tie the copy to a
  // panel of the source page.
  EXPECT_EQ((*copy.elements)[0].panelId, (*copy.panels)[1].id);
  EXPECT_EQ((*copy.elements)[0].payloadJson, (*source.elements)[0].payloadJson);  // as text, not re-encoded
  EXPECT_FALSE((*copy.elements)[1].panelId);
  EXPECT_FALSE((*copy.elements)[2].panelId);  // its panel is not on the page
  EXPECT_EQ((*copy.elements)[2].pageId, copy.id);
  EXPECT_EQ((*copy.panels)[0].createdAt, clock.now());
}

}  // namespace
}  // namespace qv::test
