// The comic book providers and writes against the local server behind the double (VisualBookServer).
// Faults only: a save and an asset delete failed with a 500.

#include "platform/core/errors.h"
#include "studio/providers/comic_book_actions.h"
#include "studio/providers/comic_book_providers.h"
#include "tests/studio/providers/manuscript_fixture.h"
#include "tests/studio/providers/reload_log.h"
#include "tests/support/server_double/visual_book_server.h"

#include <gtest/gtest.h>

namespace qv::test {
namespace {

const Uuid kComicId = fixedId("c0c0c0c0-0000-4000-8000-00000000000c");
const Uuid kAssetId = fixedId("a5a5a5a5-0000-4000-8000-00000000000a");

// Sets no updatedAt, so a test can tell from the returned document that a save stamped it.
ComicBookDocument sampleComic() {
  ComicBookDocument d;
  d.id = kComicId;
  d.projectId = kProjectId;
  d.title = QStringLiteral("The Lantern Keepers");
  d.trimWidthPt = 477;
  d.trimHeightPt = 738;
  d.createdAt = Timestamp::fromMillis(1'700'000'000'000);
  return d;
}

// The page list is present but empty. A test that adds a second spread has to change sortOrder,
// which is 0 here.
ComicBookSpread sampleSpread() {
  ComicBookSpread s;
  s.documentId = kComicId;
  s.sortOrder = 0;
  s.createdAt = Timestamp::fromMillis(1'700'000'000'000);
  s.pages = std::vector<ComicBookPage>{};
  return s;
}

IllustrationAsset sampleAsset() {
  IllustrationAsset a{};
  a.id = kAssetId;
  a.projectId = kProjectId;
  a.storagePath = QStringLiteral("illustrations/harbour.png");
  a.originalFileName = QStringLiteral("harbour.png");
  a.mimeType = QStringLiteral("image/png");
  a.byteSize = 2048;
  a.pixelWidth = 800;
  a.pixelHeight = 600;
  a.createdAt = Timestamp::fromMillis(1'700'000'000'000);
  return a;
}

// Adds a comic server on top of the manuscript fixture's own server, a log of provider reloads,
// and a record of each progress refresh as "kind id".
struct ComicFixture : ManuscriptFixture {
  qvtest::VisualBookServer comics{server};
  ReloadLog log;
  QStringList progressRefreshes;

  ComicFixture() {
    // The base fixture is already constructed at this point, so the extra override takes effect
    // through the restart() that follows it. The refresh is recorded instead of carried out.
    extraOverrides.push_back(creativeProgressRefreshProvider.overrideWithValue(
        [this](state::Ref&, const QString& kind, const Uuid& id) { progressRefreshes << kind + " " + id.toString(); }));
    restart();
    // One comic, one spread and one asset are stored; the tests' counts start from these.
    comics.setComicDocuments(Json::array({toJson(sampleComic())}));
    comics.setComicSpreads(kComicId.toString(), Json::array({toJson(sampleSpread())}));
    comics.setAssets(Json::array({toJson(sampleAsset())}));
  }

  // Watches the providers a comic studio shows and logs each reload from here on.
  void watchAll() {
    log.watch(c(), "document", comicBookDocumentProvider(kComicId));
    log.watch(c(), "spreads", comicBookSpreadsProvider(kComicId));
    log.watch(c(), "list", comicBookDocumentsProvider(kProjectId));
    log.watch(c(), "assets", comicBookAssetsProvider(kProjectId));
    log.watch(c(), "tree", initialLoadProvider);
    // The first loads have to be over before a test acts, or they could be mistaken for reloads
    // caused by its write.
    EXPECT_TRUE(log.settle());
  }
};

// Returns the message of an Error and lets other exceptions through to the test. The marker text
// makes a call that unexpectedly succeeds fail the caller's comparison with something readable.
QString comicErrorText(const std::function<void()>& call) {
  try {
    call();
  } catch (const Error& error) {
    return error.message();
  }
  return QStringLiteral("(no error)");
}

TEST(ComicBookProviders, NoIdMeansNoCallAndAnEmptyValue) {
  ComicFixture f;
  // Taken after the fixture is set up, so that calls made while building it do not count.
  const auto before = f.server.calls().size();
  EXPECT_TRUE(await(f.c().future(comicBookDocumentsProvider(std::nullopt))).empty());
  EXPECT_FALSE(await(f.c().future(comicBookDocumentProvider(std::nullopt))));
  EXPECT_TRUE(await(f.c().future(comicBookSpreadsProvider(std::nullopt))).empty());
  EXPECT_TRUE(await(f.c().future(comicBookAssetsProvider(std::nullopt))).empty());
  EXPECT_EQ(f.server.calls().size(), before);

  // The same providers with an id return the stored records, which shows that the empty values
  // above come from the absent id and not from an empty server.
  EXPECT_EQ(await(f.c().future(comicBookDocumentProvider(kComicId)))->title, sampleComic().title);
  EXPECT_EQ(await(f.c().future(comicBookSpreadsProvider(kComicId))).size(), 1u);
  EXPECT_EQ(await(f.c().future(comicBookAssetsProvider(kProjectId))).at(0).id, kAssetId);
}

TEST(ComicBookActions, ASaveReloadsTheComicButNotTheProjectTree) {
  ComicFixture f;
  f.watchAll();
  // The outer dereference chain goes through the loaded value and then the optional document
  // inside it. Both are filled because watchAll() has waited for the loads.
  ComicBookDocument document = **f.c().read(comicBookDocumentProvider(kComicId)).value;
  std::vector<ComicBookSpread> spreads = *f.c().read(comicBookSpreadsProvider(kComicId)).value;
  spreads.push_back(sampleSpread());
  spreads.back().sortOrder = 1;

  const ComicBookDocument saved = await(ComicBookActions::saveLayout(f.ref(), document, spreads));
  ASSERT_TRUE(saved.updatedAt);
  // "tree" and "assets" are watched too, so their absence here is part of the check.
  EXPECT_EQ(f.log.reloads, (QStringList{"document", "spreads", "list"}));
  EXPECT_EQ(f.progressRefreshes, QStringList{"comicBook " + kComicId.toString()});
  // A reload is logged before its answer need be in, so the count is read once loading has ended:
  // the seeded spread plus the added one make 2.
  EXPECT_TRUE(pumpUntil([&] { return !f.c().read(comicBookSpreadsProvider(kComicId)).isLoading(); }));
  EXPECT_EQ(f.c().read(comicBookSpreadsProvider(kComicId)).value->size(), 2u);

  // The copy loaded before that save is now stale: refused, and nothing reloads.
  f.log.reloads.clear();
  // `document` still carries the marks from before the first save, which is why the server refuses
  // it.
  EXPECT_TRUE(comicErrorText([&] { await(ComicBookActions::saveLayout(f.ref(), document, spreads)); })
                  .contains(QStringLiteral("changed elsewhere")));
  // The stored version's marks overcome it.
  document.updatedAt = saved.updatedAt;
  // Both marks are copied from the saved document; the title and spreads stay those of the local
  // copy, which then replaces the stored one.
  document.revision = saved.revision;
  await(ComicBookActions::saveLayout(f.ref(), document, spreads));
  EXPECT_EQ(f.log.reloads, (QStringList{"document", "spreads", "list"}));
}

TEST(ComicBookActions, AFailedWriteChangesNoProvider) {
  ComicFixture f;
  f.watchAll();
  const ComicBookDocument document = **f.c().read(comicBookDocumentProvider(kComicId)).value;
  f.comics.failMethod(QStringLiteral("saveDocumentLayout"));
  f.comics.failMethod(QStringLiteral("deleteAsset"));
  EXPECT_THROW(await(ComicBookActions::saveLayout(f.ref(), document, {})), Error);
  EXPECT_THROW(await(ComicBookActions::deleteAsset(f.ref(), sampleAsset())), Error);
  // Lets queued events run, so that a reload or refresh started late would show up in the checks
  // below.
  flushEvents();
  EXPECT_TRUE(f.log.reloads.isEmpty()) << f.log.reloads.join(", ").toStdString();
  EXPECT_TRUE(f.progressRefreshes.isEmpty());
  // The failed save sent an empty spread list; the one seeded spread is still there, so nothing
  // was partly written.
  EXPECT_EQ(f.comics.comicSpreads(kComicId.toString()).size(), 1u);
}

TEST(ComicBookActions, CreateReloadsTheListAndTreeAndAssetWritesReloadOnlyTheAssets) {
  ComicFixture f;
  f.watchAll();
  ComicBookDocument fresh = sampleComic();
  // A new id keeps this comic apart from the seeded one, whose "document" and "spreads" providers
  // do not reload.
  fresh.id = Uuid::mint();
  fresh.title = QStringLiteral("Tidewater");
  EXPECT_EQ(await(ComicBookActions::createDocument(f.ref(), fresh)).title, fresh.title);
  EXPECT_EQ(f.log.reloads, (QStringList{"list", "tree"}));

  f.log.reloads.clear();
  const IllustrationAsset updated =
      await(ComicBookActions::updateAssetAltText(f.ref(), sampleAsset(), QStringLiteral("Gulls at dusk")));
  EXPECT_EQ(updated.altText, QStringLiteral("Gulls at dusk"));
  await(ComicBookActions::deleteAsset(f.ref(), sampleAsset()));
  // One entry per write: the first from the changed alt text, the second from the delete.
  EXPECT_EQ(f.log.reloads, (QStringList{"assets", "assets"}));
  EXPECT_TRUE(f.comics.assets().empty());
}

TEST(ComicBookActions, FetchLatestOfADeletedComicMakesOneCall) {
  ComicFixture f;
  const ComicBookSnapshot latest = await(ComicBookActions::fetchLatest(f.ref(), kComicId));
  EXPECT_EQ(latest.document.id, kComicId);
  EXPECT_EQ(latest.spreads.size(), 1u);

  f.comics.removeComicDocument(kComicId.toString());
  const auto before = f.server.calls().size();
  EXPECT_EQ(comicErrorText([&] { await(ComicBookActions::fetchLatest(f.ref(), kComicId)); }),
            QStringLiteral("Comic book not found."));
  // One call is enough to learn that the comic is gone; nothing further, such as its spreads, is
  // requested.
  EXPECT_EQ(f.server.calls().size(), before + 1);
}

}  // namespace
}  // namespace qv::test
