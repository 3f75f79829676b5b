// The comic studio's illustration commands and Story Assist against the comic the local server keeps:
// upload and placement, alt text, deleting with placements replaced or removed (and the server's refusal
// to delete one another book still shows), and accepted proposals appended as spreads.

#include "export/fixed_layout/comic_book_editing.h"
#include "studio/components/dialogs/layout_dialogs.h"
#include "tests/studio/comic_book/comic_book_fixture.h"

#include <gtest/gtest.h>

namespace qv::test::comic {
namespace {

// Runs the upload, alt text, delete and Story Assist commands and compares the working layout with
// what the local server holds afterwards. Dialogs are replaced by the fixture's answers, such as
// pickedFile, inUseAnswer and storyAnswer, which must be set before the command that asks is
// awaited. Counts rest on the fixture's start: two stored illustrations, of which the harbour is
// placed twice in the sample layout and the lighthouse nowhere. failMethod is called right before
// the command whose server call should fail.
TEST(ComicStudioIllustrations, TheInUseTextCountsPlacements) {
  const std::pair<int, const char*> cases[] = {{1, "This illustration appears 1 time in this comic."},
                                               {2, "This illustration appears 2 times in this comic."},
                                               {11, "This illustration appears 11 times in this comic."}};
  for (const auto& [count, text] : cases) EXPECT_EQ(illustrationInUseText(count, QStringLiteral("comic")), text);
}

TEST(ComicStudioIllustrations, AnUploadIsPlacedOnTheCurrentPageInsideTheSelectedPanel) {
  ComicFixture f;
  f.open();
  f.s->choosePanel(kPanel1);
  f.pickedFile = std::make_pair(QStringLiteral("storm.png"), qvtest::pngBytes(Qt::darkGray));
  await(f.s->_uploadIllustration());
  EXPECT_FALSE(f.s->uploading());
  // The streamed message is evaluated only when the check fails, which is when the status holds a
  // value to dereference.
  EXPECT_FALSE(f.s->status()) << f.s->status()->toStdString();
  const std::vector<Uuid> held = f.storedAssets();
  // The fixture's two uploads plus this one.
  ASSERT_EQ(held.size(), 3u);
  const ComicElement* placed = f.elementOf(kPageA, *f.s->selectedElementId());
  ASSERT_NE(placed, nullptr);
  EXPECT_EQ(placed->type, QStringLiteral("artwork"));
  EXPECT_EQ(placed->panelId, kPanel1);
  const Uuid uploaded = Uuid::parse(jsonToQString(parseJson(placed->payloadJson.toUtf8()).at("assetId").get<std::string>()));
  // The stored list also contains the two older pictures, so finding the id in it is not enough;
  // the next two checks rule those out.
  EXPECT_NE(std::find(held.begin(), held.end(), uploaded), held.end()) << "the placed picture is the stored upload";
  EXPECT_NE(uploaded, f.harbour.id);
  EXPECT_NE(uploaded, f.lighthouse.id);
  EXPECT_TRUE(f.s->history().canUndo());
}

TEST(ComicStudioIllustrations, AnUploadWithoutAPageOnlyJoinsTheLibrary) {
  // Without spreads there is no page to place the picture on. The upload still reaches the server,
  // and since the layout did not change, the comic is neither dirty nor undoable.
  ComicFixture f(false);
  f.open();
  f.pickedFile = std::make_pair(QStringLiteral("storm.png"), qvtest::pngBytes(Qt::darkGray));
  await(f.s->_uploadIllustration());
  EXPECT_EQ(f.storedAssets().size(), 3u);
  EXPECT_TRUE(f.s->spreads().empty());
  EXPECT_FALSE(f.s->dirty());
  EXPECT_FALSE(f.s->history().canUndo());
}

TEST(ComicStudioIllustrations, FailedAndRefusedUploadsSayWhyAndEndTheUpload) {
  struct Case {
    const char* name;
    QByteArray bytes;
    bool serverFails;
    const char* says;
  };
  // Three ways to fail: the server answers 500, the server refuses bytes that are no picture, and
  // the file is one byte over kUploadLimit. Messages are compared by their beginning, so the first
  // case leaves the wording of the server error open.
  const Case cases[] = {
      {"storm.png", qvtest::pngBytes(Qt::darkGray), true, "Illustration upload failed: "},
      {"notes.png", QByteArray("plain words, no picture"), false,
       "Illustration upload failed: Bad request: The file is not a picture"},
      {"huge.png", QByteArray(ComicBookStudioState::kUploadLimit + 1, 'x'), false,
       "Illustration upload failed: “huge.png” is larger than 40 MB."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh fixture for each case keeps the stored count at two and the history empty.
    ComicFixture f;
    f.open();
    // The failure is set up after open(), just before the upload that should meet it.
    if (c.serverFails) f.failMethod("uploadPictureBookIllustration");
    f.pickedFile = std::make_pair(QString::fromLatin1(c.name), c.bytes);
    await(f.s->_uploadIllustration());
    ASSERT_TRUE(f.s->status());
    // The expected text holds curly quotes, so it is read as UTF-8.
    EXPECT_TRUE(f.s->status()->startsWith(QString::fromUtf8(c.says))) << f.s->status()->toStdString();
    EXPECT_EQ(f.s->uploadError(), f.s->status()) << "the Art panel shows it too";
    EXPECT_FALSE(f.s->uploading());
    EXPECT_EQ(f.storedAssets().size(), 2u);
    EXPECT_FALSE(f.s->history().canUndo()) << "nothing was placed";
  }
  // Any other message stays out of the Art panel.
  ComicFixture f;
  f.open();
  // uploadError() repeats the status only for upload failures, so this message must not show up
  // there.
  f.s->setStatus(QStringLiteral("Could not save alt text: offline"));
  EXPECT_FALSE(f.s->uploadError());
  // Nothing picked: nothing starts.
  f.pickedFile.reset();
  await(f.s->_uploadIllustration());
  EXPECT_EQ(f.storedAssets().size(), 2u);
}

TEST(ComicStudioIllustrations, AltTextIsStoredAsTyped) {
  ComicFixture f;
  f.open();
  // Asks the server through the client instead of reading the state's own list, so the checks see
  // what was really stored. The two returns must have the same type, hence the explicit empty
  // optional at the end.
  const auto storedAltText = [&] {
    for (const IllustrationAsset& a : await(f.client.pictureBook.getAssetsForProject(kProjectId)))
      if (a.id == f.harbour.id) return a.altText;
    return std::optional<QString>();
  };
  // The spaces at both ends are there to prove that the text is not trimmed.
  f.altTextAnswer = QStringLiteral("  A gull on the lamp  ");
  await(f.s->_editIllustrationAltText(f.harbour));
  EXPECT_EQ(storedAltText(), QStringLiteral("  A gull on the lamp  "));
  EXPECT_FALSE(f.s->status());
  // Emptied: stored empty. A failed save says so and leaves the stored text.
  f.altTextAnswer = QString();
  await(f.s->_editIllustrationAltText(f.harbour));
  EXPECT_EQ(storedAltText(), QString());
  // Only updateAssetAltText is made to fail, so reading the assets back afterwards still works.
  f.failMethod("updateAssetAltText");
  f.altTextAnswer = QStringLiteral("A lighthouse");
  await(f.s->_editIllustrationAltText(f.harbour));
  ASSERT_TRUE(f.s->status());
  EXPECT_TRUE(f.s->status()->startsWith(QStringLiteral("Could not save alt text: ")));
  EXPECT_EQ(storedAltText(), QString());
}

TEST(ComicStudioIllustrations, ReplacingAnIllustrationUsedTwiceSavesThenDeletesIt) {
  ComicFixture f;
  f.open();
  // Two questions are answered in turn: what to do with an illustration in use, then which one
  // takes its place.
  f.inUseAnswer = QStringLiteral("replace");
  f.replacement = f.lighthouse.id;
  await(f.s->_deleteIllustration(f.harbour, f.s->assets()));
  // The harbour is placed on page A and on page C.
  EXPECT_EQ(f.inUseCount, 2);
  EXPECT_EQ(f.offeredReplace, true);
  // The new layout has to be saved before the deletion, because the server refuses to delete an
  // illustration that a stored book still shows.
  EXPECT_EQ(f.saves(), 1);
  EXPECT_FALSE(f.s->dirty());
  EXPECT_FALSE(f.s->status()) << f.s->status()->toStdString();
  // Both placements now point to the lighthouse, which had none before, so its count goes from 0
  // to 2 in the stored comic.
  EXPECT_EQ(ComicBookEditing::countAssetReferences(f.stored(), f.lighthouse.id), 2);
  EXPECT_EQ(ComicBookEditing::countAssetReferences(f.stored(), f.harbour.id), 0);
  EXPECT_EQ(f.storedAssets(), std::vector<Uuid>{f.lighthouse.id});
  // The save and the deletion leave the undo history in place.
  EXPECT_TRUE(f.s->history().canUndo());
}

TEST(ComicStudioIllustrations, ReplaceIsOfferedOnlyWithAnotherIllustration) {
  ComicFixture f;
  // Deleted on the server before open() loads the assets, so the state knows only the harbour and
  // has nothing to offer as a replacement.
  ASSERT_TRUE(f.elsewhere("pictureBook", "deleteAsset", Json{{"assetId", f.lighthouse.id.toString().toStdString()}}));
  f.open();
  f.inUseAnswer.reset();  // Cancel
  await(f.s->_deleteIllustration(f.harbour, f.s->assets()));
  EXPECT_EQ(f.offeredReplace, false);
  EXPECT_FALSE(f.s->history().canUndo()) << "cancel changes nothing";
  EXPECT_EQ(f.storedAssets(), std::vector<Uuid>{f.harbour.id});
  EXPECT_EQ(f.saves(), 0);
}

TEST(ComicStudioIllustrations, RemovingWhilePausedChangesTheLayoutButKeepsTheIllustration) {
  ComicFixture f;
  f.open();
  // Moves the stored version past the one the studio opened, so the studio's next save meets a
  // conflict.
  f.savedElsewhere();
  f.s->_addSpread();
  // Moves the fake clock far enough for the autosave of the added spread to run. idle() then waits
  // until that save has ended and left the studio paused.
  f.clock.advance(900ms);
  ASSERT_TRUE(f.idle());
  ASSERT_TRUE(f.s->paused());
  f.inUseAnswer = QStringLiteral("remove");
  await(f.s->_deleteIllustration(f.harbour, f.s->assets()));
  // Both placements leave the working layout, but while paused it is not saved. The stored comic
  // still shows the harbour, so the illustration has to stay on the server too.
  EXPECT_EQ(ComicBookEditing::countAssetReferences(f.s->spreads(), f.harbour.id), 0);
  EXPECT_EQ(f.elementOf(kPageA, kArt), nullptr);
  EXPECT_TRUE(f.s->dirty());
  EXPECT_EQ(f.storedAssets().size(), 2u);
  EXPECT_EQ(ComicBookEditing::countAssetReferences(f.stored(), f.harbour.id), 2) << "the stored comic still shows it";
}

TEST(ComicStudioIllustrations, AnUnusedIllustrationIsDeletedAfterConfirmationAndOneAnotherBookShowsIsKept) {
  ComicFixture f;
  f.open();
  // The lighthouse is placed nowhere in this comic, so a plain confirmation is enough and no
  // layout save is needed before the deletion.
  await(f.s->_deleteIllustration(f.lighthouse, f.s->assets()));
  EXPECT_EQ(f.confirmed, QStringList{QStringLiteral("Delete illustration?")});
  EXPECT_EQ(f.storedAssets(), std::vector<Uuid>{f.harbour.id});
  EXPECT_EQ(f.saves(), 0);

  // A picture book of the project shows the gull; this comic does not.
  const IllustrationAsset gull = f.upload(QStringLiteral("gull.png"), qvtest::pngBytes(Qt::white));
  PictureBookDocument book{};
  book.id = Uuid::mint();
  book.projectId = kProjectId;
  book.title = QStringLiteral("Gull Patrol");
  book.trimWidthPt = 576;
  book.trimHeightPt = 576;
  book.createdAt = kMade;
  const std::optional<Json> made = f.elsewhere("pictureBook", "createDocument", Json{{"document", toJson(book)}});
  ASSERT_TRUE(made);
  PictureBookSpread spread{};
  spread.documentId = book.id;
  spread.sortOrder = 0;
  spread.createdAt = kMade;
  PictureBookPage page{};
  page.spreadId = spread.id;
  page.sortOrder = 0;
  page.createdAt = kMade;
  PictureBookPageElement image{};
  image.pageId = page.id;
  image.type = QStringLiteral("image");
  image.geometryJson = QStringLiteral(R"({"x":0,"y":0,"width":1,"height":1,"rotationDegrees":0})");
  image.payloadJson = artPayload(gull.id);
  image.createdAt = kMade;
  page.elements = std::vector<PictureBookPageElement>{image};
  spread.pages = std::vector<PictureBookPage>{page};
  // The document sent is the one the server returned on creation, not the local book, so the save
  // builds on the version the server holds.
  ASSERT_TRUE(f.elsewhere("pictureBook", "saveDocumentLayout", Json{{"document", *made}, {"spreads", Json::array({toJson(spread)})}}));

  // Clears the lighthouse's question, so the next check sees only the one asked for the gull.
  f.confirmed.clear();
  // The state counts placements in its own comic only, finds none for the gull and asks the plain
  // question. The use in the picture book comes to light when the server refuses, and the status
  // passes on the name of that book.
  await(f.s->_deleteIllustration(gull, f.s->assets()));
  EXPECT_EQ(f.confirmed, QStringList{QStringLiteral("Delete illustration?")});
  ASSERT_TRUE(f.s->status());
  EXPECT_EQ(*f.s->status(), QStringLiteral("The illustration is still used by another book: Bad request: Used by “Gull Patrol”"));
  // The harbour and the gull remain; the lighthouse was deleted above.
  EXPECT_EQ(f.storedAssets().size(), 2u);
  EXPECT_FALSE(f.s->dirty());
}

// Builds one spread per page, each with sortOrder 0 and no documentId set, so the tests can see
// that accepting a proposal numbers the spreads and ties them to the comic.
ComicSpreads proposal(int pages) {
  ComicSpreads out;
  for (int i = 0; i < pages; ++i) {
    ComicBookSpread spread{};
    spread.sortOrder = 0;
    spread.createdAt = kMade;
    ComicBookPage p = page(Uuid::mint(), spread.id, 0);
    p.panels = std::vector<ComicPanel>{};
    p.elements = std::vector<ComicElement>{};
    spread.pages = std::vector<ComicBookPage>{p};
    out.push_back(spread);
  }
  return out;
}

TEST(ComicStudioStoryAssist, AcceptedPagesAreAppendedAsSpreadsAndCounted) {
  const std::pair<int, const char*> cases[] = {{3, "Inserted 3 pages."}, {1, "Inserted 1 page."}};
  for (const auto& [pages, notice] : cases) {
    ComicFixture f;
    f.open();
    // A lambda cannot capture a structured binding before C++20, so it gets a plain copy.
    const int count = pages;
    f.storyAnswer = [count](std::function<void(ComicSpreads)> accept) { accept(proposal(count)); };
    await(f.s->_openStoryAssist());
    ASSERT_EQ(f.s->spreads().size(), std::size_t(2 + pages));
    // The proposals all arrive with order 0. Three of them after the two existing spreads must
    // come out as 2, 3 and 4, without gaps or duplicates.
    for (std::size_t i = 0; i < f.s->spreads().size(); ++i) EXPECT_EQ(f.s->spreads()[i].sortOrder, std::int64_t(i));
    EXPECT_EQ(f.s->spreads().back().documentId, kComicId);
    // The selection goes to the last spread appended, not the first, and to its first page.
    EXPECT_EQ(f.s->selectedSpreadId(), f.s->spreads().back().id);
    EXPECT_EQ(f.s->selectedPageId(), f.s->spreads().back().pages->at(0).id);
    EXPECT_EQ(f.notices, QStringList{QString::fromLatin1(notice)});
    // The whole batch is one step, so a single undo takes back all inserted pages.
    EXPECT_EQ(f.s->history().undoDepth(), 1u);
    EXPECT_TRUE(f.s->dirty());
  }
}

TEST(ComicStudioStoryAssist, TheRequestFailuresAndAClosedReview) {
  ComicFixture f;
  f.open();
  // An empty list stands for a closed review: no step is taken and no notice appears.
  f.storyAnswer = [](std::function<void(ComicSpreads)> accept) { accept({}); };  // closed without accepting
  await(f.s->_openStoryAssist());
  ASSERT_TRUE(f.storyRequest);
  // sampleComic has a safeMarginPt of 0, which the request replaces with 36; the trim width is
  // passed on unchanged.
  EXPECT_EQ(f.storyRequest->safeMarginPt, 36) << "a book without a safe margin lays pages out with 36 points";
  EXPECT_EQ(f.storyRequest->trimWidthPt, 477);
  EXPECT_EQ(f.storyRequest->title, QStringLiteral("The Lantern Keepers"));
  EXPECT_FALSE(f.s->history().canUndo());
  EXPECT_TRUE(f.notices.isEmpty());

  // The exception leaves the storyAssist coroutine and reaches the command awaiting it, which
  // turns it into a status message instead of letting it escape to the caller.
  f.storyAnswer = [](std::function<void(ComicSpreads)>) { throw Error(QStringLiteral("the model is busy")); };
  await(f.s->_openStoryAssist());
  EXPECT_EQ(f.s->status(), QStringLiteral("Story assist failed: the model is busy"));

  // Without Story Assist installed it says so instead of failing.
  ComicBookStudioQuestions none = f.questions();
  none.storyAssist = {};
  // A second state built directly, without spreads. Its questions still write to f, so f must
  // outlive it, which the order of declaration ensures.
  ComicBookStudioState bare(f.ref(), f.clock, sampleComic(), {}, std::move(none));
  await(bare._openStoryAssist());
  // The missing feature is reported as a notice, and the status stays empty. The list holds this
  // one entry because neither earlier run added a notice.
  EXPECT_EQ(f.notices, QStringList{QStringLiteral("Story Assist is not available yet.")});
  EXPECT_FALSE(bare.status());
}

}  // namespace
}  // namespace qv::test::comic
