// The picture book providers and writes against the local server, and the project tree's page commands
// built on them. Faults only: the double fails a write with a 500.

#include "platform/core/errors.h"
#include "studio/providers/comic_book_providers.h"
#include "studio/providers/picture_book_actions.h"
#include "studio/providers/picture_book_providers.h"
#include "tests/studio/providers/manuscript_fixture.h"
#include "tests/studio/providers/reload_log.h"
#include "server/local/store.h"
#include "tests/support/server_double/local_backing.h"
#include "tests/support/picture_host.h"

#include <QBuffer>
#include <QImage>
#include <QSqlQuery>

#include <gtest/gtest.h>

// A namespace of its own: compiled together with other suites, these names must not shadow theirs.
namespace qv::test::picture_book_data {
namespace {

// Hides the manuscript fixture's kBookId inside this namespace; kProjectId is still the fixture's,
// so the picture book belongs to the sample project.
const Uuid kBookId = fixedId("b00cb00c-0000-4000-8000-0000000000b0");
const Uuid kSpreadId = fixedId("5b5b5b5b-0000-4000-8000-000000000005");
const Uuid kPageA = fixedId("9a9a9a9a-0000-4000-8000-00000000000a");
const Uuid kPageB = fixedId("9b9b9b9b-0000-4000-8000-00000000000b");
const Uuid kAssetId = fixedId("a5a5a5a5-0000-4000-8000-00000000000a");
const Timestamp kMade = Timestamp::fromMillis(1'700'000'000'000);

PictureBookDocument sampleBook() {
  PictureBookDocument d{};
  d.id = kBookId;
  d.projectId = kProjectId;
  d.title = QStringLiteral("The Moth Who Kept the Lamp");
  d.trimWidthPt = 576;
  d.trimHeightPt = 576;
  // Pages added by appendPage take this colour as their background, which the page command test
  // checks.
  d.defaultBackground = QStringLiteral("#FFF8E7");
  d.createdAt = kMade;
  return d;
}

PictureBookPage page(const Uuid& id, std::int64_t sortOrder) {
  PictureBookPage p{};
  p.id = id;
  p.spreadId = kSpreadId;
  p.sortOrder = sortOrder;
  p.createdAt = kMade;
  p.elements = std::vector<PictureBookPageElement>{};
  return p;
}

// One facing spread of two pages.
PictureBookSpread sampleSpread() {
  PictureBookSpread s{};
  s.id = kSpreadId;
  s.documentId = kBookId;
  s.sortOrder = 0;
  s.layout = QStringLiteral("facing");
  s.createdAt = kMade;
  // Sort orders 0 and 1 go with the "facing" layout. When one page goes, the layout is expected to
  // become "single".
  s.pages = std::vector<PictureBookPage>{page(kPageA, 0), page(kPageB, 1)};
  return s;
}

IllustrationAsset sampleAsset() {
  IllustrationAsset a{};
  a.id = kAssetId;
  a.projectId = kProjectId;
  a.storagePath = QStringLiteral("illustrations/moth.png");
  a.originalFileName = QStringLiteral("moth.png");
  a.mimeType = QStringLiteral("image/png");
  a.byteSize = 2048;
  a.pixelWidth = 800;
  a.pixelHeight = 800;
  a.createdAt = kMade;
  return a;
}


// Adds a picture book to the manuscript fixture. The base constructor has already set up the
// server and built a container, so this one seeds the records and builds the container again with
// its own override.
struct PictureBookFixture : ManuscriptFixture {
  qvtest::LocalBacking& backing = qvtest::LocalBacking::of(server);
  ReloadLog log;
  QStringList progressRefreshes;

  PictureBookFixture() {
    for (const char* method : {"getDocumentsForProject", "getDocument", "getSpreads", "createDocument",
                               "saveDocumentLayout", "getAssetsForProject", "updateAssetAltText", "deleteAsset"})
      backing.route(QStringLiteral("pictureBook"), QString::fromLatin1(method), {});
    backing.route(QStringLiteral("fileUpload"), QStringLiteral("uploadPictureBookIllustration"), {});
    // Records the kind and id of a progress refresh as one string, such as "pictureBook " followed
    // by the book id, in place of the real refresh.
    extraOverrides.push_back(creativeProgressRefreshProvider.overrideWithValue(
        [this](state::Ref&, const QString& kind, const Uuid& id) { progressRefreshes << kind + " " + id.toString(); }));
    // Overrides are read only when a container is built, and the base built its container before
    // this one was added.
    restart();
    // The book and its spread are made through the server's own calls; the asset is stored as an upload
    // of the project left it.
    Json create = Json::object();
    // The document has to exist before its layout is saved, because the layout save below starts
    // from the stored record.
    create["document"] = toJson(sampleBook());
    EXPECT_TRUE(backing.call(QStringLiteral("pictureBook"), QStringLiteral("createDocument"), create));
    Json layout = Json::object();
    // Sends the record as the server now holds it, not sampleBook() again, since a save made from
    // an outdated copy is refused.
    layout["document"] = backing.store().record(QStringLiteral("PictureBookDocument"), kBookId.toString())->json();
    layout["spreads"] = Json::array({toJson(sampleSpread())});
    EXPECT_TRUE(backing.call(QStringLiteral("pictureBook"), QStringLiteral("saveDocumentLayout"), layout));
    backing.putRecords(QStringLiteral("IllustrationAsset"), kProjectId.toString(), Json::array({toJson(sampleAsset())}),
                       "projectId");
  }
  void failMethod(const char* method) {
    // Illustration uploads belong to another endpoint than the other writes. The string_view makes
    // this compare text; two plain char pointers would be compared by address.
    const char* endpoint = std::string_view(method) == "uploadPictureBookIllustration" ? "fileUpload" : "pictureBook";
    server.expect(QString::fromLatin1(endpoint), QString::fromLatin1(method), qvtest::FakeServer::Reply::statusOnly(500));
  }

  // Watches what a picture book studio and the tree show and logs each reload from here on.
  void watchAll() {
    // The comic asset family is watched for the same project as the picture book one, so a write
    // that reloads the wrong family shows up in the log.
    log.watch(c(), "document", pictureBookDocumentProvider(kBookId));
    log.watch(c(), "spreads", pictureBookSpreadsProvider(kBookId));
    log.watch(c(), "list", pictureBookDocumentsProvider(kProjectId));
    log.watch(c(), "assets", pictureBookAssetsProvider(kProjectId));
    log.watch(c(), "comic assets", comicBookAssetsProvider(kProjectId));
    log.watch(c(), "tree", initialLoadProvider);
    // Tests dereference the loaded values straight after this call without awaiting them, so the
    // first loads have to be finished here.
    EXPECT_TRUE(log.settle());
  }
  // The book's spreads as the server holds them, in their order.
  std::vector<PictureBookSpread> storedSpreads() {
    // Reads the store directly, so assertions see what the server kept and not what a provider has
    // cached.
    std::vector<PictureBookSpread> out;
    for (const auto& row : backing.store().children(QStringLiteral("PictureBookSpread"), kBookId.toString()))
      out.push_back(fromJson<PictureBookSpread>(row.json()));
    return out;
  }
  std::vector<IllustrationAsset> storedAssets() {
    std::vector<IllustrationAsset> out;
    for (const auto& row : backing.store().ofKind(QStringLiteral("IllustrationAsset")))
      out.push_back(fromJson<IllustrationAsset>(row.json()));
    return out;
  }
};

// Compare two readings around an action rather than relying on the total.
qsizetype savesIn(const qvtest::FakeServer& server) {
  return server.callsOf(QStringLiteral("pictureBook"), QStringLiteral("saveDocumentLayout")).size();
}

// Returns the message of a thrown Error, or a fixed text when nothing is thrown, so that a missing
// error fails the comparison readably. Exceptions of other types pass through.
QString errorText(const std::function<void()>& call) {
  try {
    call();
  } catch (const Error& error) {
    return error.message();
  }
  return QStringLiteral("(no error)");
}

TEST(PictureBookProviders, NoIdMeansNoCallAndAnEmptyValue) {
  PictureBookFixture f;
  // Counted after the fixture's own setup, so only calls made by the four reads without an id
  // could raise the number.
  const auto before = f.server.calls().size();
  EXPECT_TRUE(await(f.c().future(pictureBookDocumentsProvider(std::nullopt))).empty());
  EXPECT_FALSE(await(f.c().future(pictureBookDocumentProvider(std::nullopt))));
  EXPECT_TRUE(await(f.c().future(pictureBookSpreadsProvider(std::nullopt))).empty());
  EXPECT_TRUE(await(f.c().future(pictureBookAssetsProvider(std::nullopt))).empty());
  EXPECT_EQ(f.server.calls().size(), before);

  // The same four families with real ids, to show that the empty results above come from the
  // missing id and not from missing data.
  EXPECT_EQ(await(f.c().future(pictureBookDocumentsProvider(kProjectId))).at(0).title, sampleBook().title);
  EXPECT_EQ(await(f.c().future(pictureBookDocumentProvider(kBookId)))->defaultBackground, QStringLiteral("#FFF8E7"));
  EXPECT_EQ(await(f.c().future(pictureBookSpreadsProvider(kBookId))).at(0).pages->size(), 2u);
  EXPECT_EQ(await(f.c().future(pictureBookAssetsProvider(kProjectId))).at(0).id, kAssetId);
}

TEST(PictureBookActions, ASaveReloadsTheBookTheListTheTreeAndTheProgressInThatOrder) {
  PictureBookFixture f;
  f.watchAll();
  // The first dereference takes the loaded value, the second the document itself, which is
  // optional because the provider may yield none.
  PictureBookDocument document = **f.c().read(pictureBookDocumentProvider(kBookId)).value;
  std::vector<PictureBookSpread> spreads = *f.c().read(pictureBookSpreadsProvider(kBookId)).value;
  // Drops the second page, leaving one, and the layout is changed to match. The store must then
  // show one page where it held two.
  spreads.front().pages->pop_back();
  spreads.front().layout = QStringLiteral("single");

  const PictureBookDocument saved = await(PictureBookActions::saveLayout(f.ref(), document, spreads));
  ASSERT_TRUE(saved.updatedAt);
  // The exact list also proves what stays untouched: both asset families are watched, yet neither
  // appears.
  EXPECT_EQ(f.log.reloads, (QStringList{"document", "spreads", "list", "tree"}));
  EXPECT_EQ(f.progressRefreshes, QStringList{"pictureBook " + kBookId.toString()});
  EXPECT_EQ(f.storedSpreads().at(0).pages->size(), 1u);

  // The copy loaded before that save is stale now: refused with the server's words, nothing reloads.
  f.log.reloads.clear();
  EXPECT_TRUE(errorText([&] { await(PictureBookActions::saveLayout(f.ref(), document, spreads)); })
                  .contains(QStringLiteral("changed elsewhere"), Qt::CaseInsensitive));
  // Lets events still queued run first, so a late reload would be in the log before it is checked
  // for being empty.
  flushEvents();
  EXPECT_TRUE(f.log.reloads.isEmpty());
}

TEST(PictureBookActions, AFailedWriteChangesNoProvider) {
  PictureBookFixture f;
  f.watchAll();
  const PictureBookDocument document = **f.c().read(pictureBookDocumentProvider(kBookId)).value;
  for (const char* method : {"saveDocumentLayout", "createDocument", "uploadPictureBookIllustration", "deleteAsset",
                             "updateAssetAltText"})
    f.failMethod(method);
  // Sends no spreads at all. The two pages still found in the store at the end show that nothing
  // of this save was kept.
  EXPECT_THROW(await(PictureBookActions::saveLayout(f.ref(), document, {})), Error);
  EXPECT_THROW(await(PictureBookActions::createDocument(f.ref(), sampleBook())), Error);
  EXPECT_THROW(await(PictureBookActions::uploadIllustration(f.ref(), QByteArray("png"), QStringLiteral("a.png"), kProjectId)),
               Error);
  EXPECT_THROW(await(PictureBookActions::deleteAsset(f.ref(), sampleAsset())), Error);
  EXPECT_THROW(await(PictureBookActions::updateAssetAltText(f.ref(), sampleAsset(), QStringLiteral("x"))), Error);
  // Any reload set off by the failed writes gets its chance to run before the log is checked.
  flushEvents();
  EXPECT_TRUE(f.log.reloads.isEmpty()) << f.log.reloads.join(", ").toStdString();
  EXPECT_TRUE(f.progressRefreshes.isEmpty());
  EXPECT_EQ(f.storedSpreads().at(0).pages->size(), 2u);
  EXPECT_EQ(f.storedAssets().size(), 1u);
}

TEST(PictureBookActions, CreateReloadsListAndTreeAndAssetWritesOnlyThePictureBookAssets) {
  PictureBookFixture f;
  f.watchAll();
  PictureBookDocument fresh = sampleBook();
  // The fixture already stored a book under the sample id, so the new one needs its own.
  fresh.id = Uuid::mint();
  fresh.title = QStringLiteral("Puddle Parade");
  EXPECT_EQ(await(PictureBookActions::createDocument(f.ref(), fresh)).title, fresh.title);
  // A new book changes what the list and the tree show; the open book's document and spreads are
  // not reloaded.
  EXPECT_EQ(f.log.reloads, (QStringList{"list", "tree"}));

  f.log.reloads.clear();
  const IllustrationAsset uploaded =
      await(PictureBookActions::uploadIllustration(f.ref(), qvtest::pngBytes(Qt::darkCyan), QStringLiteral("rain.png"), kProjectId));
  EXPECT_EQ(uploaded.originalFileName, QStringLiteral("rain.png"));
  EXPECT_EQ(await(PictureBookActions::updateAssetAltText(f.ref(), sampleAsset(), QStringLiteral("A moth by a lamp")))
                .altText,
            QStringLiteral("A moth by a lamp"));
  await(PictureBookActions::deleteAsset(f.ref(), sampleAsset()));
  // One reload for each of the three asset writes: upload, alt text and delete.
  EXPECT_EQ(f.log.reloads, (QStringList{"assets", "assets", "assets"})) << "the comic studio's family is left alone";
  const std::vector<IllustrationAsset> held = f.storedAssets();
  // One asset from the fixture, plus one uploaded, minus one deleted leaves one, and it must be
  // the upload.
  ASSERT_EQ(held.size(), 1u);
  EXPECT_EQ(held[0].id, uploaded.id);
  EXPECT_EQ(held[0].originalFileName, QStringLiteral("rain.png"));
  const auto made = f.backing.store().record(QStringLiteral("PictureBookDocument"), fresh.id.toString());
  ASSERT_TRUE(made);
  EXPECT_EQ(made->json().value("title", std::string()), "Puddle Parade");
}

TEST(PictureBookActions, FetchLatestOfADeletedBookMakesOneCall) {
  PictureBookFixture f;
  const PictureBookSnapshot latest = await(PictureBookActions::fetchLatest(f.ref(), kBookId));
  EXPECT_EQ(latest.document.id, kBookId);
  EXPECT_EQ(latest.spreads.size(), 1u);

  // Deleted from another device.
  f.backing.store().run(QStringLiteral("DELETE FROM records WHERE kind = ? AND id = ?"),
                        {QStringLiteral("PictureBookDocument"), kBookId.toString()});
  // Taken after the successful fetch above, so just the failing fetch is counted.
  const auto before = f.server.calls().size();
  EXPECT_EQ(errorText([&] { await(PictureBookActions::fetchLatest(f.ref(), kBookId)); }),
            QStringLiteral("Picture book not found."));
  // Once the document is not found the fetch stops, with no further call for the spreads.
  EXPECT_EQ(f.server.calls().size(), before + 1);
}

TEST(PictureBookActions, TheTreesPageCommandsEditAndSaveTheLatestLayout) {
  PictureBookFixture f;
  // The new page does not join the existing spread. It gets a single spread of its own after it,
  // with sort order 1 following 0, and the returned id is that page's.
  const Uuid added = await(PictureBookActions::appendPage(f.ref(), kBookId));
  std::vector<PictureBookSpread> stored = f.storedSpreads();
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_EQ(stored[1].sortOrder, 1);
  EXPECT_EQ(stored[1].layout, QStringLiteral("single"));
  ASSERT_EQ(stored[1].pages->size(), 1u);
  EXPECT_EQ(stored[1].pages->at(0).id, added);
  EXPECT_EQ(stored[1].pages->at(0).spreadId, stored[1].id);
  EXPECT_EQ(stored[1].pages->at(0).backgroundColor, QStringLiteral("#FFF8E7"));

  // Each command works on the server's newest version, so the second save is not refused as stale.
  EXPECT_EQ(await(PictureBookActions::removePage(f.ref(), kBookId, kPageA)), std::optional<std::optional<Uuid>>(kPageB));
  stored = f.storedSpreads();
  ASSERT_EQ(stored.size(), 2u);
  // With the first page gone, the spread turns from "facing" to "single" and the remaining page is
  // renumbered from 1 to 0.
  EXPECT_EQ(stored[0].layout, QStringLiteral("single"));
  EXPECT_EQ(stored[0].pages->at(0).sortOrder, 0);

  const qsizetype saves = savesIn(f.server);
  // The result has two levels. An empty outer optional means the page was not found and nothing
  // was saved; otherwise the inner one names a remaining page, as kPageB after kPageA was removed,
  // or is empty when no page is left.
  EXPECT_EQ(await(PictureBookActions::removePage(f.ref(), kBookId, Uuid::mint())), std::nullopt);
  EXPECT_EQ(savesIn(f.server), saves) << "nothing to save";

  await(PictureBookActions::removePage(f.ref(), kBookId, kPageB));
  // This removes the last page, so the outer optional is set and the inner one empty.
  // std::in_place is needed to build that, as a plain std::nullopt would leave the outer one empty
  // and mean "not found".
  EXPECT_EQ(await(PictureBookActions::removePage(f.ref(), kBookId, added)), std::optional<std::optional<Uuid>>(std::in_place, std::nullopt));
  // A spread goes together with its last page, so no empty spreads stay behind.
  EXPECT_TRUE(f.storedSpreads().empty());
}

}  // namespace
}  // namespace qv::test::picture_book_data
