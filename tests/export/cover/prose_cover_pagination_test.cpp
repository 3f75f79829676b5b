/*
 * Checks how a prose cover gets the page count that its spine depends on. A fingerprint over the
 * interior's inputs tells whether a stored count still holds: it must change with each input that
 * shapes the pages, and must not change with the order of a hash map or with the book record. The
 * cover's pagination settings then choose between the calculated count and one entered by hand,
 * and a fresh calculation replaces the stored entry without touching that choice. The last test
 * takes the whole composition to text and back. Fingerprint tests start from orchardInput, the
 * status and cache tests from paginated.
 */
#include "export/cover/prose_cover_pagination.h"

#include "export/cover/prose_interior_input.h"
#include "platform/core/errors.h"
#include "platform/json/json.h"
#include "tests/export/cover/cover_composition_support.h"
#include "tests/export/cover/cover_pdf_test_support.h"
#include "tests/export/prose_book_support.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>

namespace qv {
namespace {

// Lower case on purpose: stored draft ids are normalised to lower case, and the last test compares
// against this text.
const QString kDraftId = QStringLiteral("5d7e9f10-2a3b-4c4d-8e5f-60718293a4b5");

// A draft of two chapters (three scenes), one enabled matter page and one part.
ProseInteriorInput orchardInput() {
  ProseInteriorInput in;
  in.book = test::proseBook();
  in.draft.id = Uuid::parse(kDraftId);
  in.draft.bookId = in.book.id;
  in.draft.name = QStringLiteral("First draft");
  in.draft.isActive = true;
  in.draft.createdAt = Timestamp::fromMillis(1'700'000'000'000);
  // The scenes are kept in locals because each gets a new id when made. Those ids are needed again
  // below as the keys of sceneContent.
  std::vector<Scene> first{test::proseScene(0), test::proseScene(1)};
  std::vector<Scene> second{test::proseScene(0)};
  in.chapters = {test::proseChapter(QStringLiteral("The Well"), 0, first),
                 test::proseChapter(QStringLiteral("The Gate"), 1, second)};
  in.sceneContent[first[0].id] = QStringLiteral(R"([{"insert":"Rain on the orchard.\n"}])");
  // A scene without any text is a different input from one whose text is an empty list; a row of
  // the change table below relies on this.
  in.sceneContent[first[1].id] = std::nullopt;
  // Quotes, a slash, a tab and a line break put characters that need care in JSON text into the
  // fingerprint's input.
  in.sceneContent[second[0].id] = QStringLiteral(R"([{"insert":"The gate \"creaked\"/opened.\t\n"}])");
  in.frontMatter = {test::matterPage(FrontMatterPageType::dedication, std::nullopt, QStringLiteral("For Ada"), 0)};
  in.parts = {test::prosePart(QStringLiteral("Spring"))};
  in.authorName = QStringLiteral("Mara Vell");
  return in;
}

TEST(ProseInteriorFingerprint, IsTheSameForTheSameInputsWhateverOrderTheContentsArrivedIn) {
  const ProseInteriorInput in = orchardInput();
  const QString fingerprint = proseInteriorFingerprint(in);
  EXPECT_EQ(fingerprint.size(), 64);
  EXPECT_EQ(fingerprint, fingerprint.toLower());
  // fromHex skips characters that are not hex digits, so 32 bytes from 64 characters shows that
  // each character is one.
  EXPECT_TRUE(QByteArray::fromHex(fingerprint.toLatin1()).size() == 32);

  ProseInteriorInput reordered = in;
  reordered.sceneContent.clear();
  // The map is unordered, so its iteration order can depend on insertion order and bucket count.
  // Filling it backwards and rehashing disturbs both, which would change the fingerprint if the
  // entries were hashed as they come.
  std::vector<std::pair<Uuid, std::optional<QString>>> entries(in.sceneContent.begin(), in.sceneContent.end());
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) reordered.sceneContent.insert(*it);
  reordered.sceneContent.rehash(64);
  EXPECT_EQ(proseInteriorFingerprint(reordered), fingerprint);
}

TEST(ProseInteriorFingerprint, ChangesWithEveryInputThatShapesTheInteriorAndOnlyThose) {
  using Change = std::function<void(ProseInteriorInput&)>;
  // Each row alters one input. Records count as a whole, so an update time or a word count changes
  // the fingerprint even though the text stays the same. The first row takes whichever scene the
  // map yields first; none of them holds "[]", so it is a change in any case.
  const std::pair<const char*, Change> changing[] = {
      {"a scene's text", [](auto& in) { in.sceneContent.begin()->second = QStringLiteral("[]"); }},
      {"a scene gaining text", [](auto& in) {
         for (auto& [id, text] : in.sceneContent) {
           // Only the scene without text is filled, which separates absent text from an empty
           // list.
           if (!text) text = QStringLiteral("[]");
         }
       }},
      {"a chapter's title", [](auto& in) { in.chapters[0].title = QStringLiteral("The Old Well"); }},
      {"a chapter's update time", [](auto& in) { in.chapters[1].updatedAt = Timestamp::fromMillis(1); }},
      {"a scene's record", [](auto& in) { (*in.chapters[0].scenes)[1].wordCount = 812; }},
      {"the chapters' order", [](auto& in) { std::swap(in.chapters[0], in.chapters[1]); }},
      {"a matter page", [](auto& in) { in.frontMatter[0].content = QStringLiteral("For Ada, always"); }},
      {"a matter page fewer", [](auto& in) { in.frontMatter.clear(); }},
      {"a part", [](auto& in) { in.parts[0].subtitle = QStringLiteral("Blossom"); }},
      {"the draft record", [](auto& in) { in.draft.name = QStringLiteral("Second draft"); }},
      {"the pen name", [](auto& in) { in.authorName = QStringLiteral("M. Vell"); }},
      {"no pen name", [](auto& in) { in.authorName.reset(); }},
      {"the body size", [](auto& in) { in.format.baseFontSizePt = 11.5; }},
      {"the trim size", [](auto& in) { in.format.trimSize = TrimSize::s6x9; }},
      {"a margin", [](auto& in) { in.format.marginOutsidePt = 54; }},
      {"recto chapter starts", [](auto& in) { in.format.chapterStartsRecto = true; }},
      {"the background picture", [](auto& in) { in.format.backgroundImagePath = QStringLiteral("bg.png"); }},
      {"the drop-cap font", [](auto& in) { in.format.dropCapFont = FontLibrary::defaultFont(); }},
  };
  // Records mint their ids: one input, copied for each change.
  const ProseInteriorInput base = orchardInput();
  const QString before = proseInteriorFingerprint(base);
  // A plain copy gives the same fingerprint, so a difference in the loop comes from the change and
  // not from copying.
  EXPECT_EQ(proseInteriorFingerprint(ProseInteriorInput(base)), before);
  for (const auto& [name, change] : changing) {
    SCOPED_TRACE(name);
    // Each change starts from a new copy, so changes do not pile up and hide one that has no
    // effect.
    ProseInteriorInput in = base;
    change(in);
    EXPECT_NE(proseInteriorFingerprint(in), before);
  }

  // The book record is not an input of the interior's page count.
  ProseInteriorInput retitled = base;
  // Title and ISBN can be edited without making a stored page count stale.
  retitled.book.title = QStringLiteral("The Lantern Orchard, Revised");
  retitled.book.isbn = QStringLiteral("978-0-306-40615-7");
  EXPECT_EQ(proseInteriorFingerprint(retitled), before);
}

TEST(ProseInteriorFingerprint, TheFormatGivesItsThirtyOneFieldsInOrder) {
  FormatSpec format;
  format.trimSize = TrimSize::s55x85;
  format.baseFontSizePt = 12;
  const Json fields = formatFingerprint(format);
  // The keys are gathered in the order they are stored and compared as a sequence, so a key that
  // is added, dropped, renamed or moved fails the test.
  std::vector<std::string> keys;
  for (const auto& item : fields.items()) keys.push_back(item.key());
  EXPECT_EQ(keys, (std::vector<std::string>{
                      "bodyFont", "headingFont", "baseFontSizePt", "lineHeight", "textAlign", "firstLineIndent",
                      "blockParagraphs", "chapterHeadingStyle", "chapterHeadingAlign", "chapterNumberFormat",
                      "chapterStartsRecto", "dropCapEnabled", "dropCapLines", "dropCapFont",
                      "firstLineSmallCapsWords", "sceneBreakStyle", "sceneBreakGlyph", "sceneBreakOrnamentKey",
                      "sceneBreakCustomImagePath", "trimSize", "marginTopPt", "marginBottomPt", "marginInsidePt",
                      "marginOutsidePt", "mirrorMargins", "runningHeaderEnabled", "runningHeaderContent",
                      "pageNumbersEnabled", "pageNumberPosition", "frontMatterRomanNumerals",
                      "backgroundImagePath"}));
  EXPECT_EQ(fields["bodyFont"], "liberationSerif");
  EXPECT_EQ(fields["trimSize"], "5.5x8.5");
  EXPECT_EQ(fields["textAlign"], "justify");
  // The size was set from the integer 12 and must still be a float, while a count of lines stays
  // an integer; otherwise the same format could be written as 12 in one place and 12.0 in another.
  EXPECT_TRUE(fields["baseFontSizePt"].is_number_float());
  EXPECT_TRUE(fields["dropCapLines"].is_number_integer());
  // An option without a value keeps its key with null, so the number of fields does not vary.
  EXPECT_TRUE(fields["dropCapFont"].is_null());
  EXPECT_TRUE(fields["backgroundImagePath"].is_null());
}

CoverComposition paginated(std::optional<ProseCoverPagination> pagination) {
  CoverComposition c = test::blankComposition();
  c.prosePagination = std::move(pagination);
  return c;
}

TEST(CoverPaginationStatus, FollowsTheModeAndTheManualCount) {
  using Kind = CoverPaginationStatusKind;
  struct Case {
    const char* name;
    std::optional<ProseCoverPagination> pagination;
    CoverPaginationStatus status;
  };
  // The interior has 212 pages in each case. A count entered by hand wins even when it differs:
  // 240 gives a mismatch with 240 as the page count and 212 kept beside it. No pagination at all
  // behaves like the default, automatic.
  const Case cases[] = {
      {"no pagination", std::nullopt, {Kind::automatic, 212, std::nullopt}},
      {"automatic", ProseCoverPagination{}, {Kind::automatic, 212, std::nullopt}},
      {"manual, equal", ProseCoverPagination{.mode = CoverPageCountMode::manual, .manualPageCount = 212},
       {Kind::manual, 212, 212}},
      {"manual, different", ProseCoverPagination{.mode = CoverPageCountMode::manual, .manualPageCount = 240},
       {Kind::mismatch, 240, 212}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CoverComposition composition = paginated(c.pagination);
    EXPECT_EQ(paginationStatusFor(composition, 212), c.status);
    // The short form must agree with the full status on the number used for the cover.
    EXPECT_EQ(coverPageCount(composition, 212), c.status.pageCount);
  }
}

TEST(CoverPaginationCache, IsUsedOnlyForTheSameFingerprint) {
  const QString fingerprint = QString(64, QLatin1Char('a'));
  // Only the fingerprint decides whether the entry is used; the lookup is given no time to compare
  // with.
  const CoverPaginationCache entry{fingerprint, 188, Timestamp::fromMillis(1'700'000'000'000)};
  EXPECT_EQ(cachedPageCount(paginated(std::nullopt), fingerprint), std::nullopt);
  EXPECT_EQ(cachedPageCount(paginated(ProseCoverPagination{}), fingerprint), std::nullopt);  // missing
  EXPECT_EQ(cachedPageCount(paginated(ProseCoverPagination{.lastCalculated = entry}), QString(64, QLatin1Char('b'))),
            std::nullopt);  // stale
  EXPECT_EQ(cachedPageCount(paginated(ProseCoverPagination{.lastCalculated = entry}), fingerprint), 188);
}

TEST(CoverPaginationCache, AFreshEntryKeepsTheModeAndTakesTheDraft) {
  const QString fingerprint = QString(64, QLatin1Char('c'));
  const Timestamp now = Timestamp::fromMillis(1'760'000'000'123);
  const CoverPaginationCache entry{fingerprint, 212, now};

  // With no earlier settings, default ones are created, and the mode is therefore automatic.
  const CoverComposition fromNone = withFreshPagination(paginated(std::nullopt), kDraftId, fingerprint, 212, now);
  EXPECT_EQ(fromNone.prosePagination,
            (ProseCoverPagination{.draftId = kDraftId, .lastCalculated = entry}));

  // Starts from another draft and an old entry, so the result shows what is kept, the manual mode
  // and its 240 pages, and what is replaced, the draft and the entry.
  const ProseCoverPagination manual{.mode = CoverPageCountMode::manual,
                                    .draftId = QStringLiteral("0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d"),
                                    .manualPageCount = 240,
                                    .lastCalculated = CoverPaginationCache{QString(64, QLatin1Char('d')), 9, {}}};
  EXPECT_EQ(withFreshPagination(paginated(manual), kDraftId, fingerprint, 212, now).prosePagination,
            (ProseCoverPagination{.mode = CoverPageCountMode::manual, .draftId = kDraftId, .manualPageCount = 240,
                                  .lastCalculated = entry}));

  // The result is validated: a fingerprint in capitals is stored in lower case; a bad one is refused.
  EXPECT_EQ(withFreshPagination(paginated(std::nullopt), kDraftId, fingerprint.toUpper(), 212, now)
                .prosePagination->lastCalculated->inputFingerprint,
            fingerprint);
  // Three characters cannot be a fingerprint of 64 hex digits. The error comes from the call
  // itself, so no composition with a bad entry is returned.
  EXPECT_THROW(withFreshPagination(paginated(std::nullopt), kDraftId, QStringLiteral("abc"), 212, now), ArgumentError);
}

TEST(ProseCoverText, ReadsAndWritesTheStoredCover) {
  // No text and blank text both mean that no cover is stored, which is not an error.
  EXPECT_EQ(decodeComposition(std::nullopt), std::nullopt);
  EXPECT_EQ(decodeComposition(QStringLiteral(" \n\t")), std::nullopt);
  // Text that is cut short or is not an object gives FormatError, whereas a proper object with a
  // value of the wrong kind gives ArgumentError.
  EXPECT_THROW(decodeComposition(QStringLiteral("[1, 2]")), FormatError);
  EXPECT_THROW(decodeComposition(QStringLiteral("{\"version\": 2,")), FormatError);
  EXPECT_THROW(decodeComposition(QStringLiteral(R"({"version": 2, "bleedPt": "wide"})")), ArgumentError);

  CoverComposition c = paginated(ProseCoverPagination{.draftId = kDraftId.toUpper()});
  c.elements = {test::textElement(test::elementId(1), CoverSurface::front, 0)};
  const QString text = encodeComposition(c);
  EXPECT_TRUE(text.startsWith(QStringLiteral("{\"version\":2,")));
  // The comparison is with the validated composition because the draft id was put in with capitals
  // and comes back in lower case.
  EXPECT_EQ(decodeComposition(text), c.validated());
  EXPECT_EQ(decodeComposition(text)->prosePagination->draftId, kDraftId);
}

}  // namespace
}  // namespace qv
