// Pure editing of a picture book's layout: removing pages, placing illustrations, counting and
// replacing an illustration's placements.

#include "export/fixed_layout/picture_book_editing.h"
#include "platform/core/errors.h"
#include "platform/json/json.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace qv::test {
namespace {

// Ids whose text ends in the given number, so their text order is their numeric order.
Uuid idOf(int n) { return Uuid::parse(QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QChar(u'0'))); }
// Reads back what idOf wrote: idOf(11) ends in 000000000011, and the last 12 characters give 11
// again.
int numberOf(const Uuid& id) { return id.toString().right(12).toInt(); }

const Uuid kAsset = Uuid::parse(QStringLiteral("aaaaaaaa-0000-4000-8000-000000000001"));
const Uuid kOtherAsset = Uuid::parse(QStringLiteral("bbbbbbbb-0000-4000-8000-000000000002"));
const Uuid kReplacement = Uuid::parse(QStringLiteral("cccccccc-0000-4000-8000-000000000003"));
const Timestamp kTime = Timestamp::fromMillis(1'790'000'000'000);

// The page id is 900 whichever page holds the element. The frame and the 12 degree turn are unlike
// those insertIllustration writes, so an edit that rebuilt the geometry instead of copying it
// would show. updatedAt stays unset.
PictureBookPageElement element(int id, std::int64_t sortOrder, QString type, QString payload) {
  return {.id = idOf(id),
          .pageId = idOf(900),
          .type = std::move(type),
          .sortOrder = sortOrder,
          .geometryJson = QStringLiteral(R"({"x":0.2,"y":0.3,"width":0.4,"height":0.5,"rotationDegrees":12.0})"),
          .payloadJson = std::move(payload),
          .createdAt = kTime};
}
// Tests compare payloads as text, so the key order and the spelling 0.0 matter here. The crop is
// the whole picture, written just as insertIllustration writes it.
QString imagePayload(const Uuid& asset) {
  return QStringLiteral(R"({"assetId":"%1","crop":{"x":0.0,"y":0.0,"width":1.0,"height":1.0}})").arg(asset.toString());
}

PictureBookPage page(int id, std::int64_t sortOrder, std::vector<PictureBookPageElement> elements = {}) {
  return {.id = idOf(id), .spreadId = idOf(800), .sortOrder = sortOrder, .createdAt = kTime,
          .elements = std::move(elements)};
}
// Passing std::nullopt for pages gives a spread that carries no page list, which is a different
// input from an empty list; the tests use both.
PictureBookSpread spread(int id, std::int64_t sortOrder, QString layout,
                         std::optional<std::vector<PictureBookPage>> pages) {
  return {.id = idOf(id), .documentId = idOf(700), .sortOrder = sortOrder, .layout = std::move(layout),
          .createdAt = kTime, .pages = std::move(pages)};
}

// "s1 0 single [p11 0]; s2 1 facing [p21 0, p22 1]": spread id, sortOrder, layout, pages with sortOrders.
QString describe(const std::vector<PictureBookSpread>& spreads) {
  QStringList parts;
  for (const auto& s : spreads) {
    QStringList pages;
    // A missing page list and an empty one both come out as "[]", so a test that must tell them
    // apart has to look at pages itself.
    for (const auto& p : s.pages.value_or(std::vector<PictureBookPage>{})) {
      pages << QStringLiteral("p%1 %2").arg(numberOf(p.id)).arg(p.sortOrder);
    }
    parts << QStringLiteral("s%1 %2 %3 [%4]").arg(numberOf(s.id)).arg(s.sortOrder).arg(s.layout, pages.join(u", "));
  }
  return parts.join(u"; ");
}

// "e3 0; e1 1": element ids with their layers, in list order.
QString layers(const std::vector<PictureBookPageElement>& elements) {
  QStringList parts;
  for (const auto& e : elements) parts << QStringLiteral("e%1 %2").arg(numberOf(e.id)).arg(e.sortOrder);
  return parts.join(u"; ");
}

// The results pin the steps of removePage: the page goes, spreads left without pages go, the rest
// are sorted by sortOrder and numbered from 0, and the layout is set from the page count. One page
// gives single, two give facing, and three or four give custom here, whatever layout was stored.
TEST(PictureBookEditing, RemovePageRewritesEverySpread) {
  // The spreads are listed with sortOrders 7, 2, 8, 5, 6 and 3, so the result has to be sorted
  // into s1, s2, s3, s4; s5 and s6 have no pages and drop out in each case. Pages are not sorted:
  // s2 lists p22 before p21 although their sortOrders are 1 and 0, and they are renumbered by
  // place in the list, p22 to 0 and p21 to 1.
  const std::vector<PictureBookSpread> book = {
      spread(3, 7, QStringLiteral("custom"), std::vector{page(31, 4), page(32, 9)}),
      spread(1, 2, QStringLiteral("single"), std::vector{page(11, 0)}),
      spread(4, 8, QStringLiteral("single"), std::vector{page(41, 0), page(42, 1), page(43, 2)}),
      spread(5, 5, QStringLiteral("facing"), std::nullopt),
      spread(6, 6, QStringLiteral("single"), std::vector<PictureBookPage>{}),
      spread(2, 3, QStringLiteral("facing"), std::vector{page(22, 1), page(21, 0), page(23, 2), page(24, 3)}),
  };
  const struct {
    const char* name;
    int pageId;
    const char* result;
  } cases[] = {
      {"the only page of a spread takes the spread with it and the rest move up", 11,
       "s2 0 custom [p22 0, p21 1, p23 2, p24 3]; s3 1 facing [p31 0, p32 1]; s4 2 custom [p41 0, p42 1, p43 2]"},
      {"an unknown page still drops empty spreads and recomputes order and layout", 999,
       "s1 0 single [p11 0]; s2 1 custom [p22 0, p21 1, p23 2, p24 3]; s3 2 facing [p31 0, p32 1]; "
       "s4 3 custom [p41 0, p42 1, p43 2]"},
      {"one page of three leaves a facing spread numbered 0 and 1", 42,
       "s1 0 single [p11 0]; s2 1 custom [p22 0, p21 1, p23 2, p24 3]; s3 2 facing [p31 0, p32 1]; "
       "s4 3 facing [p41 0, p43 1]"},
      {"one page of two leaves a single spread", 31,
       "s1 0 single [p11 0]; s2 1 custom [p22 0, p21 1, p23 2, p24 3]; s3 2 single [p32 0]; "
       "s4 3 custom [p41 0, p42 1, p43 2]"},
  };
  // Taken before the loop because all the cases share one book, and a call that changed it would
  // also spoil the cases after it.
  const QString before = describe(book);
  for (const auto& c : cases) {
    EXPECT_EQ(describe(PictureBookEditing::removePage(book, idOf(c.pageId))), QString::fromUtf8(c.result)) << c.name;
  }
  EXPECT_EQ(describe(book), before) << "the input is left as it was";
}

// The expected spread is the original with only the numbering, the layout and the page list
// changed by hand, so a field that removePage dropped or altered makes the JSON differ. Both
// updatedAt values must survive as well: removing a page does not stamp a new time on what stays.
TEST(PictureBookEditing, RemovePageKeepsEveryOtherFieldOfSpreadsPagesAndElements) {
  PictureBookPage kept = page(12, 5, {element(1, 0, QStringLiteral("text"), QStringLiteral(R"({"delta":[]})"))});
  kept.backgroundColor = QStringLiteral("#FFEECC");
  kept.updatedAt = Timestamp::fromMillis(1'790'000'100'000);
  PictureBookSpread original = spread(1, 4, QStringLiteral("facing"), std::vector{page(11, 0), kept});
  original.updatedAt = Timestamp::fromMillis(1'790'000'200'000);

  const auto result = PictureBookEditing::removePage({original}, idOf(11));
  ASSERT_EQ(result.size(), 1u);
  // With page 11 gone one page is left, so facing becomes single, the spread moves from 4 to 0 and
  // the kept page from 5 to 0.
  PictureBookSpread expected = original;
  expected.sortOrder = 0;
  expected.layout = QStringLiteral("single");
  kept.sortOrder = 0;
  expected.pages = std::vector{kept};
  EXPECT_EQ(toJson(result[0]), toJson(expected));
}

TEST(PictureBookEditing, InsertIllustrationStacksTheNewImageOnTopWithItsExactTexts) {
  // On an empty page the new image gets layer 0, the same number that renumbering would give it.
  const auto onEmpty = PictureBookEditing::insertIllustration(kAsset, kTime, idOf(50), {}, idOf(901));
  ASSERT_EQ(onEmpty.size(), 1u);
  const PictureBookPageElement& added = onEmpty[0];
  EXPECT_EQ(added.id, idOf(50));
  EXPECT_EQ(added.pageId, idOf(901));
  EXPECT_EQ(added.type, QStringLiteral("image"));
  EXPECT_EQ(added.sortOrder, 0);
  EXPECT_EQ(added.createdAt, kTime);
  // The time passed in goes to createdAt only; a new element counts as never updated.
  EXPECT_FALSE(added.updatedAt.has_value());
  // Pins the stored text and not just its values: the key order, and doubles written with a
  // decimal point. A size of 0.8 at 0.1 leaves a tenth of the page free on each side.
  EXPECT_EQ(added.geometryJson, QStringLiteral(R"({"x":0.1,"y":0.1,"width":0.8,"height":0.8,"rotationDegrees":0.0})"));
  EXPECT_EQ(added.payloadJson,
            QStringLiteral(R"({"assetId":"aaaaaaaa-0000-4000-8000-000000000001","crop":{"x":0.0,"y":0.0,"width":1.0,"height":1.0}})"));

  // Layers 3, 3 and 7: the tie goes to the lower id text, the gaps close, the new image goes on top.
  const std::vector<PictureBookPageElement> existing = {
      element(2, 3, QStringLiteral("text"), QStringLiteral("{}")),
      element(3, 7, QStringLiteral("image"), imagePayload(kOtherAsset)),
      element(1, 3, QStringLiteral("image"), imagePayload(kOtherAsset)),
  };
  const auto stacked = PictureBookEditing::insertIllustration(kAsset, kTime, idOf(50), existing, idOf(900));
  EXPECT_EQ(layers(stacked), QStringLiteral("e1 0; e2 1; e3 2; e50 3"));
  // Index 1 is e2, which came first in the input; sorting put e1 ahead of it.
  EXPECT_EQ(stacked[1].payloadJson, QStringLiteral("{}")) << "existing elements are otherwise unchanged";
  EXPECT_EQ(layers(existing), QStringLiteral("e2 3; e3 7; e1 3")) << "the input is left as it was";
}

// An element that cannot be read gives no id instead of an error, so one broken payload does not
// stop a search through a whole book. This is looser than PictureBookElementData::fromStorage,
// which raises FormatError for a numeric assetId. The id comes back as plain text: "moon-7" is no
// UUID and is still returned.
TEST(PictureBookEditing, AssetIdForReadsOnlyTextIdsOfWellFormedImagePayloads) {
  const struct {
    const char* name;
    const char* type;
    const char* payload;
    std::optional<QString> assetId;
  } cases[] = {
      {"an image", "image", R"({"crop":{},"assetId":"moon-7"})", QStringLiteral("moon-7")},
      {"a text block never has an asset", "text", R"({"assetId":"moon-7"})", std::nullopt},
      {"not JSON", "image", R"({"assetId":)", std::nullopt},
      {"empty payload", "image", "", std::nullopt},
      {"a list", "image", R"(["moon-7"])", std::nullopt},
      {"an id that is a number", "image", R"({"assetId":7})", std::nullopt},
      {"no id", "image", R"({"crop":{}})", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto e = element(1, 0, QString::fromUtf8(c.type), QString::fromUtf8(c.payload));
    EXPECT_EQ(PictureBookEditing::_assetIdFor(e), c.assetId) << c.name;
  }
}

TEST(PictureBookEditing, CountsPlacementsAcrossTheBookSkippingTextAndMalformedPayloads) {
  // Each way of not being a placement appears once: e3 is a text block with an image payload, e5
  // is not JSON, page 12 has no elements and spread 2 has no page list.
  const std::vector<PictureBookSpread> book = {
      spread(1, 0, QStringLiteral("facing"),
             std::vector{page(11, 0,
                              {element(1, 0, QStringLiteral("image"), imagePayload(kAsset)),
                               element(2, 1, QStringLiteral("image"), imagePayload(kAsset)),
                               element(3, 2, QStringLiteral("text"), imagePayload(kAsset))}),
                         page(12, 1)}),
      spread(2, 1, QStringLiteral("single"), std::nullopt),
      spread(3, 2, QStringLiteral("single"),
             std::vector{page(31, 0,
                              {element(4, 0, QStringLiteral("image"), imagePayload(kOtherAsset)),
                               element(5, 1, QStringLiteral("image"), QStringLiteral("{not json")),
                               element(6, 2, QStringLiteral("image"), imagePayload(kAsset))})}),
  };
  // The three are e1 and e2 on page 11, where two placements on the same page count separately,
  // and e6 on page 31.
  EXPECT_EQ(PictureBookEditing::countAssetReferences(book, kAsset), 3);
  EXPECT_EQ(PictureBookEditing::countAssetReferences(book, kOtherAsset), 1);
  EXPECT_EQ(PictureBookEditing::countAssetReferences(book, kReplacement), 0);
}

// Passing no replacement removes the placements. Unlike removePage, this leaves spreads and pages
// alone: page 22 stays although it loses its only element, and the sortOrders 9, 3, 4 and 5 are
// not closed up. Only the elements within a page are sorted and renumbered.
TEST(PictureBookEditing, RemovingPlacementsClosesTheGapsAndChangesOnlyElementLists) {
  const std::vector<PictureBookSpread> book = {
      spread(2, 9, QStringLiteral("custom"),
             std::vector{page(21, 4,
                              {element(3, 2, QStringLiteral("text"), imagePayload(kAsset)),
                               element(2, 1, QStringLiteral("image"), imagePayload(kAsset)),
                               element(1, 0, QStringLiteral("image"), QStringLiteral("[broken"))}),
                         page(22, 5, {element(4, 0, QStringLiteral("image"), imagePayload(kAsset))})}),
      spread(1, 3, QStringLiteral("single"), std::nullopt),
  };
  const auto result = PictureBookEditing::replaceAssetReferences(book, kAsset, std::nullopt);
  EXPECT_EQ(describe(result), QStringLiteral("s2 9 custom [p21 4, p22 5]; s1 3 single []"))
      << "spreads and pages keep their order, sortOrder and layout";
  ASSERT_EQ(result[0].pages->size(), 2u);
  const auto& first = *(*result[0].pages)[0].elements;
  // The layers were e1 0, e2 1 and e3 2. Taking out e2 moves e3 from 2 to 1, and the list now
  // follows the layers although the input had e3 first.
  EXPECT_EQ(layers(first), QStringLiteral("e1 0; e3 1"));
  EXPECT_EQ(first[0].payloadJson, QStringLiteral("[broken")) << "a malformed payload is copied unchanged";
  EXPECT_EQ(first[1].payloadJson, imagePayload(kAsset)) << "a text block is no placement";
  // Losing its last element leaves the page with an empty list, not a missing one.
  EXPECT_TRUE((*result[0].pages)[1].elements->empty());
  // Needs its own check, since describe above prints "[]" for an empty list too.
  EXPECT_FALSE(result[1].pages.has_value());
}

TEST(PictureBookEditing, ReplacingPointsPlacementsAtTheNewAssetKeepingEverythingElse) {
  // The asset id sits between other keys, and extra holds both 1 and 2.0, so a rewrite that
  // reordered keys or changed how a number is spelled would be noticed. The crop is not the
  // default one, so resetting it would be noticed too.
  const QString placed = QStringLiteral(R"({"note":"moon","assetId":"%1","crop":{"x":0.25,"y":0.0,"width":0.5,"height":1.0},"extra":[1,2.0]})");
  const std::vector<PictureBookSpread> book = {spread(
      1, 0, QStringLiteral("single"),
      std::vector{page(11, 0,
                       {element(2, 5, QStringLiteral("image"), placed.arg(kAsset.toString())),
                        element(1, 5, QStringLiteral("image"), imagePayload(kOtherAsset))})})};
  const auto result = PictureBookEditing::replaceAssetReferences(book, kAsset, kReplacement);
  const auto& elements = *(*result[0].pages)[0].elements;
  // Both elements are on layer 5, so the lower id text goes first. The changed placement therefore
  // moves from index 0 in the book to index 1 in the result, which is why the geometry check below
  // compares different indexes.
  EXPECT_EQ(layers(elements), QStringLiteral("e1 0; e2 1"));
  EXPECT_EQ(elements[0].payloadJson, imagePayload(kOtherAsset));
  EXPECT_EQ(elements[1].payloadJson, placed.arg(kReplacement.toString()));
  EXPECT_EQ(elements[1].geometryJson, book[0].pages->at(0).elements->at(0).geometryJson);
  EXPECT_EQ(PictureBookEditing::countAssetReferences(result, kReplacement), 1);
  EXPECT_EQ(PictureBookEditing::countAssetReferences(book, kAsset), 1) << "the input is left as it was";
}

// The second argument only names the text in the error message. Valid JSON of another kind and
// text that is no JSON at all must both raise FormatError; another exception type would escape the
// catch and fail the test.
TEST(PictureBookEditing, JsonObjectNamesWhatIsNotAnObject) {
  // b stays ahead of a: the keys keep the order they were written in, which the edits that write
  // payloads back depend on.
  EXPECT_EQ(PictureBookEditing::_jsonObject(QStringLiteral(R"({"b":1,"a":2})"), QStringLiteral("payload")).dump(),
            R"({"b":1,"a":2})");
  for (const char* text : {"[1]", "3", "null", "{oops"}) {
    try {
      PictureBookEditing::_jsonObject(QString::fromUtf8(text), QStringLiteral("payload"));
      ADD_FAILURE() << text << " was accepted";
    } catch (const FormatError& error) {
      // For text that is not JSON only the error type is checked, and the wording is left open.
      if (QByteArray(text) != "{oops") {
        EXPECT_EQ(error.message(), QStringLiteral("payload must be a JSON object.")) << text;
      }
    }
  }
}

}  // namespace
}  // namespace qv::test
