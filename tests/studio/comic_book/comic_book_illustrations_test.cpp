// The comic studio's illustration commands and Story Assist against the comic store behind the server
// double: upload and placement, alt text, deleting with placements replaced or removed, and accepted
// proposals appended as spreads.

#include "export/fixed_layout/comic_book_editing.h"
#include "studio/components/dialogs/layout_dialogs.h"
#include "tests/studio/comic_book/comic_book_fixture.h"

#include <gtest/gtest.h>

namespace qv::test::comic {
namespace {

std::vector<Uuid> storedAssets(const ComicFixture& f) {
  std::vector<Uuid> out;
  for (const Json& j : f.comics.assets()) out.push_back(fromJson<IllustrationAsset>(j).id);
  return out;
}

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
  f.pickedFile = std::make_pair(QStringLiteral("storm.png"), QByteArray("\x89PNG-bytes"));
  await(f.s->_uploadIllustration());
  EXPECT_FALSE(f.s->uploading());
  EXPECT_EQ(f.comics.assets().size(), 3u);
  const ComicElement* placed = f.elementOf(kPageA, *f.s->selectedElementId());
  ASSERT_NE(placed, nullptr);
  EXPECT_EQ(placed->type, QStringLiteral("artwork"));
  EXPECT_EQ(placed->panelId, kPanel1);
  EXPECT_EQ(parseJson(placed->payloadJson.toUtf8()).at("assetId"), f.comics.assets()[2].at("id"));
  EXPECT_TRUE(f.s->history().canUndo());
}

TEST(ComicStudioIllustrations, AnUploadWithoutAPageOnlyJoinsTheLibrary) {
  ComicFixture f(false);
  f.open();
  f.pickedFile = std::make_pair(QStringLiteral("storm.png"), QByteArray("\x89PNG-bytes"));
  await(f.s->_uploadIllustration());
  EXPECT_EQ(f.comics.assets().size(), 3u);
  EXPECT_TRUE(f.s->spreads().empty());
  EXPECT_FALSE(f.s->dirty());
  EXPECT_FALSE(f.s->history().canUndo());
}

TEST(ComicStudioIllustrations, FailedAndRefusedUploadsSayWhyAndEndTheUpload) {
  struct Case {
    const char* name;
    QByteArray bytes;
    bool serverFails;
    const char* startsWith;
  };
  const Case cases[] = {
      {"storm.png", QByteArray("png"), true, "Illustration upload failed: "},
      {"huge.png", QByteArray(ComicBookStudioState::kUploadLimit + 1, 'x'), false,
       "Illustration upload failed: “huge.png” is larger than 40 MB."},
  };
  for (const Case& c : cases) {
    ComicFixture f;
    f.open();
    if (c.serverFails) f.comics.failMethod(QStringLiteral("uploadPictureBookIllustration"));
    f.pickedFile = std::make_pair(QString::fromLatin1(c.name), c.bytes);
    await(f.s->_uploadIllustration());
    ASSERT_TRUE(f.s->status()) << c.name;
    EXPECT_TRUE(f.s->status()->startsWith(QString::fromUtf8(c.startsWith))) << f.s->status()->toStdString();
    EXPECT_EQ(f.s->uploadError(), f.s->status()) << "the Art panel shows it too";
    EXPECT_FALSE(f.s->uploading());
    EXPECT_EQ(f.comics.assets().size(), 2u);
  }
  // Any other message stays out of the Art panel.
  ComicFixture f;
  f.open();
  f.s->setStatus(QStringLiteral("Could not save alt text: offline"));
  EXPECT_FALSE(f.s->uploadError());
  // Nothing picked: nothing starts.
  f.pickedFile.reset();
  await(f.s->_uploadIllustration());
  EXPECT_EQ(f.comics.assets().size(), 2u);
}

TEST(ComicStudioIllustrations, AltTextIsSentAsTyped) {
  ComicFixture f;
  f.open();
  f.altTextAnswer = QStringLiteral("  A gull on the lamp  ");
  await(f.s->_editIllustrationAltText(asset(kAsset1, "harbour.png")));
  EXPECT_EQ(f.comics.assets()[0].at("altText"), "  A gull on the lamp  ");
  f.comics.failMethod(QStringLiteral("updateAssetAltText"));
  f.altTextAnswer = QString();
  await(f.s->_editIllustrationAltText(asset(kAsset1, "harbour.png")));
  ASSERT_TRUE(f.s->status());
  EXPECT_TRUE(f.s->status()->startsWith(QStringLiteral("Could not save alt text: ")));
}

TEST(ComicStudioIllustrations, ReplacingAnIllustrationUsedTwiceSavesThenDeletesIt) {
  ComicFixture f;
  f.open();
  f.inUseAnswer = QStringLiteral("replace");
  f.replacement = kAsset2;
  await(f.s->_deleteIllustration(asset(kAsset1, "harbour.png"), f.s->assets()));
  EXPECT_EQ(f.inUseCount, 2);
  EXPECT_EQ(f.offeredReplace, true);
  EXPECT_EQ(f.saves(), 1);
  EXPECT_FALSE(f.s->dirty());
  EXPECT_EQ(ComicBookEditing::countAssetReferences(f.stored(), kAsset2), 2);
  EXPECT_EQ(storedAssets(f), std::vector<Uuid>{kAsset2});
  EXPECT_TRUE(f.s->history().canUndo());
}

TEST(ComicStudioIllustrations, ReplaceIsOfferedOnlyWithAnotherIllustration) {
  ComicFixture f;
  f.comics.setAssets(Json::array({toJson(asset(kAsset1, "harbour.png"))}));
  f.open();
  f.inUseAnswer.reset();  // Cancel
  await(f.s->_deleteIllustration(asset(kAsset1, "harbour.png"), f.s->assets()));
  EXPECT_EQ(f.offeredReplace, false);
  EXPECT_FALSE(f.s->history().canUndo()) << "cancel changes nothing";
  EXPECT_EQ(f.comics.assets().size(), 1u);
}

TEST(ComicStudioIllustrations, RemovingWhilePausedChangesTheLayoutButKeepsTheIllustration) {
  ComicFixture f;
  f.open();
  f.savedElsewhere();
  f.s->_addSpread();
  f.clock.advance(900ms);
  ASSERT_TRUE(f.idle());
  ASSERT_TRUE(f.s->paused());
  f.inUseAnswer = QStringLiteral("remove");
  await(f.s->_deleteIllustration(asset(kAsset1, "harbour.png"), f.s->assets()));
  EXPECT_EQ(ComicBookEditing::countAssetReferences(f.s->spreads(), kAsset1), 0);
  EXPECT_EQ(f.elementOf(kPageA, kArt), nullptr);
  EXPECT_TRUE(f.s->dirty());
  EXPECT_EQ(f.comics.assets().size(), 2u) << "the stored comic still shows it";
}

TEST(ComicStudioIllustrations, AnUnusedIllustrationIsDeletedAfterConfirmationAndARefusalIsShown) {
  ComicFixture f;
  f.open();
  await(f.s->_deleteIllustration(asset(kAsset2, "lighthouse.png"), f.s->assets()));
  EXPECT_EQ(f.confirmed, QStringList{QStringLiteral("Delete illustration?")});
  EXPECT_EQ(storedAssets(f), std::vector<Uuid>{kAsset1});
  EXPECT_EQ(f.saves(), 0);

  f.server.expect(QStringLiteral("pictureBook"), QStringLiteral("deleteAsset"),
                  qvtest::FakeServer::Reply::statusOnly(400, "\"used by Gull Patrol\""));
  f.comics.setAssets(Json::array({toJson(asset(kAsset1, "harbour.png")), toJson(asset(kAsset2, "lighthouse.png"))}));
  await(f.s->_deleteIllustration(asset(kAsset2, "lighthouse.png"), f.s->assets()));
  ASSERT_TRUE(f.s->status());
  EXPECT_TRUE(f.s->status()->startsWith(QStringLiteral("The illustration is still used by another book: ")))
      << f.s->status()->toStdString();
}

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
    const int count = pages;
    f.storyAnswer = [count](std::function<void(ComicSpreads)> accept) { accept(proposal(count)); };
    await(f.s->_openStoryAssist());
    ASSERT_EQ(f.s->spreads().size(), std::size_t(2 + pages));
    for (std::size_t i = 0; i < f.s->spreads().size(); ++i) EXPECT_EQ(f.s->spreads()[i].sortOrder, std::int64_t(i));
    EXPECT_EQ(f.s->spreads().back().documentId, kComicId);
    EXPECT_EQ(f.s->selectedSpreadId(), f.s->spreads().back().id);
    EXPECT_EQ(f.s->selectedPageId(), f.s->spreads().back().pages->at(0).id);
    EXPECT_EQ(f.notices, QStringList{QString::fromLatin1(notice)});
    EXPECT_EQ(f.s->history().undoDepth(), 1u);
    EXPECT_TRUE(f.s->dirty());
  }
}

TEST(ComicStudioStoryAssist, TheRequestFailuresAndAClosedReview) {
  ComicFixture f;
  f.open();
  f.storyAnswer = [](std::function<void(ComicSpreads)> accept) { accept({}); };  // closed without accepting
  await(f.s->_openStoryAssist());
  ASSERT_TRUE(f.storyRequest);
  EXPECT_EQ(f.storyRequest->safeMarginPt, 36) << "a book without a safe margin lays pages out with 36 points";
  EXPECT_EQ(f.storyRequest->trimWidthPt, 477);
  EXPECT_EQ(f.storyRequest->title, QStringLiteral("The Lantern Keepers"));
  EXPECT_FALSE(f.s->history().canUndo());
  EXPECT_TRUE(f.notices.isEmpty());

  f.storyAnswer = [](std::function<void(ComicSpreads)>) { throw Error(QStringLiteral("the model is busy")); };
  await(f.s->_openStoryAssist());
  EXPECT_EQ(f.s->status(), QStringLiteral("Story assist failed: the model is busy"));

  // Without Story Assist installed it says so instead of failing.
  ComicBookStudioQuestions none = f.questions();
  none.storyAssist = {};
  ComicBookStudioState bare(f.ref(), f.clock, sampleComic(), {}, std::move(none));
  await(bare._openStoryAssist());
  EXPECT_EQ(f.notices, QStringList{QStringLiteral("Story Assist is not available yet.")});
  EXPECT_FALSE(bare.status());
}

}  // namespace
}  // namespace qv::test::comic
