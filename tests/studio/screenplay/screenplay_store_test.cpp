/*
 * Follows screenplay documents, seasons and bible entries between the providers, the local cache,
 * the offline queue and the server. A load takes the cached document first and asks the server
 * when there is none or a reload was requested. A save carries a token computed from the blocks
 * cached before it, and the server refuses the save if its own script no longer matches. Saves
 * made offline change the cache at once and wait in the queue, and a refusal during replay becomes
 * a conflict that the author settles. Most tests therefore compare three places: what was loaded,
 * what is cached and what the server holds.
 */
#include "studio/screenplay/screenplay_actions.h"

#include "client/protocol/screenplay_revision_token.h"
#include "studio/providers/project_update_rules.h"
#include "tests/studio/screenplay/screenplay_fixture.h"

#include <QDir>

#include <gtest/gtest.h>

namespace qv::test {
namespace {

using qvtest::await;
// The local server keeps the documents, seasons and bible entries (screenplay_fixture.h). Faults only: a
// dropped save, a season delete answered 500, a title page answered without its script.

TEST(ScreenplayStore, NullKeysAreEmptyWithoutAnyCall) {
  ScreenplayFixture f;
  EXPECT_FALSE(await(f.container->future(screenplayDocumentProvider(std::nullopt))).has_value());
  EXPECT_TRUE(await(f.container->future(screenplaySeasonsProvider(std::nullopt))).empty());
  EXPECT_TRUE(await(f.container->future(seasonBoardProvider(std::nullopt))).empty());
  EXPECT_TRUE(await(f.container->future(screenplayBibleEntriesProvider(std::nullopt))).empty());
  EXPECT_TRUE(f.server.callsOf("screenplay", "getDocument").isEmpty());
  // Call counts cannot be negative, so a sum of 0 shows that none of the three methods was called.
  EXPECT_EQ(f.calls("listSeasons") + f.calls("getSeasonBoard") + f.calls("listBibleEntries"), 0);
}

TEST(ScreenplayStore, ADocumentIsReadFromTheCacheFirstAndFromTheServerOnlyWhenNothingIsCached) {
  ScreenplayFixture f;
  f.serveScreenplays();
  f.storeOnServer(screenplay({storedBlock("action", "Fog rolls in.", 0)}, "Server copy"));

  // With nothing cached the load goes to the server, and the fetched document is written to the
  // cache on the way.
  EXPECT_EQ(f.load()->title, "Server copy");
  EXPECT_EQ(f.calls("getDocument"), 1);
  EXPECT_EQ(f.cached()->title, "Server copy");

  // A newer version on the server is not seen while the cache holds the document.
  f.cacheDocument(screenplay({}, "Cached copy"));
  // A provider keeps what it has loaded, so without the restart the next load could return the
  // first result and say nothing about the cache.
  f.restart();
  EXPECT_EQ(f.load()->title, "Cached copy");
  EXPECT_EQ(f.calls("getDocument"), 1);
}

TEST(ScreenplayStore, AReloadAsksTheServerUnlessAnOfflineSaveOfTheDocumentWaits) {
  ScreenplayFixture f;
  f.serveScreenplays();
  f.cacheDocument(screenplay({}, "Cached copy"));
  f.storeOnServer(screenplay({}, "Edited elsewhere"));
  // The cache still wins here although the server holds another title, so the change seen after
  // the notice comes from the notice and not from the load itself.
  EXPECT_EQ(f.load()->title, "Cached copy");

  // A live-reload notice for the document.
  f.ref().read(projectUpdateProvidersProvider)->invalidate(f.ref(), UpdateTarget::screenplayDocument, kDocumentId);
  EXPECT_EQ(f.load()->title, "Edited elsewhere");
  EXPECT_EQ(f.cached()->title, "Edited elsewhere");

  // Offline work on the document must not be replaced by the server's copy before it is sent.
  f.goOffline();
  // This save is queued and also written to the cache, which is where the reload below has to find
  // it. The getDocument count stays at the 1 made by the live-reload notice.
  await(ScreenplayActions::saveBlocks(f.ref(), {storedBlock("action", "Offline line.", 0)}, kDocumentId));
  reloadScreenplayDocument(f.ref(), std::nullopt);
  const auto loaded = f.load();
  ASSERT_TRUE(loaded && loaded->blocks);
  EXPECT_EQ(loaded->blocks->at(0).text, "Offline line.");
  EXPECT_EQ(f.calls("getDocument"), 1);
}

TEST(ScreenplayStore, AnUnreadableCacheEntryIsKeptAsideAndTheDocumentFetched) {
  ScreenplayFixture f;
  // The array is cut off before its closing bracket, so the entry cannot be parsed as JSON.
  await(f.cache.put(CK::screenplayDocument(kDocumentId), QStringLiteral("[1, 2")));
  f.serveScreenplays();
  f.storeOnServer(screenplay({}, "Fetched"));
  EXPECT_EQ(f.load()->title, "Fetched");
  const QStringList aside = QDir(f.dir.path()).entryList({QStringLiteral("*.unreadable")}, QDir::Files);
  EXPECT_EQ(aside.size(), 1) << "the unreadable text is kept, not overwritten";
  EXPECT_EQ(f.cached()->title, "Fetched");
}

TEST(ScreenplayStore, AnOnlineSaveSendsTheTokenOfTheCachedBlocksAndCachesTheReplyWithoutReloading) {
  ScreenplayFixture f;
  f.serveScreenplays();
  const std::vector<ScreenplayBlock> before{storedBlock("sceneHeading", "EXT. PIER - NIGHT", 0),
                                            storedBlock("action", "Gulls.", 1, QStringLiteral(R"({"beatTag":"Hook"})"))};
  // Cache and server start with the same blocks, so the token computed from the cached ones
  // matches and the save is accepted.
  f.cacheDocument(screenplay(before, "Harbour Lights", 1'700'000'000'000));
  f.storeOnServer(screenplay(before, "Harbour Lights", 1'700'000'000'000));
  const auto shown = f.load();

  const std::vector<ScreenplayBlock> next{storedBlock("action", "Gulls scatter.", 0)};
  const ScreenplayDocument reply = await(ScreenplayActions::saveBlocks(f.ref(), next, kDocumentId));
  // The token describes the script being replaced, not the one being sent; computed from the new
  // blocks it would not match what the server holds.
  EXPECT_EQ(f.sent("saveBlocks")["expectedRevisionToken"], screenplayRevisionToken(before).toStdString());
  EXPECT_EQ(toJson(*f.cached()), toJson(reply));
  ASSERT_TRUE(f.onServer() && f.onServer()->blocks);
  EXPECT_EQ(f.onServer()->blocks->at(0).text, "Gulls scatter.");
  // The open editor keeps what it loaded: the provider was not dropped.
  EXPECT_EQ(toJson(*f.load()), toJson(*shown));

  // Nothing cached: no token to send.
  const Uuid other = Uuid::mint();
  // This document exists on the server but was never loaded or cached here. The save goes out with
  // a null token and the server accepts it without comparing scripts.
  ScreenplayDocument otherDocument = screenplay({storedBlock("action", "Elsewhere.", 0)}, "Low Tide");
  otherDocument.id = other;
  f.storeOnServer(otherDocument);
  await(ScreenplayActions::saveBlocks(f.ref(), next, other));
  EXPECT_TRUE(f.sent("saveBlocks")["expectedRevisionToken"].is_null());
  EXPECT_EQ(f.onServer(other)->blocks->at(0).text, "Gulls scatter.");
  EXPECT_TRUE(f.stored().empty());
}

TEST(ScreenplayStore, AFailedSaveKeepsTheCacheAndARefusedOneLoadsTheServersScript) {
  ScreenplayFixture f;
  f.serveScreenplays();
  // The cached and the stored script differ in text and in time, so a token computed from this one
  // cannot match the server's. The dropped save never gets as far as that comparison; the second
  // one does.
  const ScreenplayDocument mine = screenplay({storedBlock("action", "Mine.", 0)}, "Harbour Lights", 1'700'000'000'000);
  f.cacheDocument(mine);
  // Someone else replaced the script on the server since this copy was loaded.
  const ScreenplayDocument theirs = screenplay({storedBlock("action", "Theirs.", 0)}, "Harbour Lights", 1'700'000'500'000);
  f.storeOnServer(theirs);
  f.load();
  // Static, because a message handler must be a plain function pointer and the lambda may
  // therefore capture nothing. It outlives the test, so it is cleared before use in case the test
  // runs again in the same process.
  static QStringList logged;
  logged.clear();
  const auto previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) { logged << text; });

  // Every attempt is dropped: should the connection be tried again, the retry may not take the refusal
  // scripted for the next save.
  f.server.handle("screenplay", "saveBlocks", [](const auto&) { return ScreenplayFixture::Reply::dropped(); });
  EXPECT_ANY_THROW(await(ScreenplayActions::saveBlocks(f.ref(), {storedBlock("action", "Lost?", 0)}, kDocumentId)));
  EXPECT_EQ(toJson(*f.cached()), toJson(mine)) << "a transport failure changes nothing";
  EXPECT_EQ(f.calls("getDocument"), 0);
  // The dropped connection may have marked the server unreachable; a change of network tries it again,
  // so that the next save is sent rather than queued.
  ASSERT_TRUE(callsAnswered(f.client));
  // The order matters: pending calls are answered first, then the network change is reported, then
  // the test waits until the app counts as online. A save made before that would go into the queue
  // and could not be refused here.
  f.connectivity->report({QStringLiteral("ethernet")});
  ASSERT_TRUE(pumpUntil([&] { return isOnlineNow(f.ref()); }));
  ASSERT_TRUE(callsAnswered(f.client));

  // The server refuses the save over the script it no longer holds.
  f.serveScreenplays();
  EXPECT_ANY_THROW(await(ScreenplayActions::saveBlocks(f.ref(), {storedBlock("action", "Mine, again.", 0)}, kDocumentId)));
  // The earlier handler is put back once both failing saves are over, before the checks that
  // follow.
  qInstallMessageHandler(previous);
  EXPECT_EQ(toJson(*f.cached()), toJson(theirs)) << "the next save is made over the server's script";
  EXPECT_EQ(toJson(*f.load()), toJson(theirs));
  EXPECT_EQ(f.onServer()->blocks->at(0).text, "Theirs.");
  // One line for the dropped save and one for the refused one. Filtering by the prefix leaves out
  // whatever else was logged meanwhile.
  EXPECT_EQ(logged.filter("Error saving screenplay blocks: ").size(), 2);
}

TEST(ScreenplayStore, AnOfflineSavePatchesTheCacheAndQueuesItsExactPayload) {
  ScreenplayFixture f;
  f.goOffline();
  const std::vector<ScreenplayBlock> blocks{storedBlock("action", "Rain on tin.", 0)};

  // Nothing cached: a placeholder document and no token key.
  const ScreenplayDocument placeholder = await(ScreenplayActions::saveBlocks(f.ref(), blocks, kDocumentId));
  // Offline with an empty cache, neither project nor title is known, so the placeholder has a nil
  // project id and an empty title. It is cached all the same, which gives the next save blocks to
  // compute a token from.
  EXPECT_TRUE(placeholder.projectId.isNil());
  EXPECT_EQ(placeholder.profile, "screen");
  EXPECT_EQ(placeholder.status, "draft");
  EXPECT_TRUE(placeholder.title.isEmpty());
  EXPECT_EQ(toJson(*f.cached()), toJson(placeholder));
  auto stored = f.stored();
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_TRUE(stored[0].id.endsWith("_save_screenplay"));
  EXPECT_EQ(stored[0].type, OpType::saveScreenplayBlocks);
  const Json& payload = stored[0].payloadJson();
  EXPECT_EQ(payload["documentId"], kDocumentId.toString().toStdString());
  // The blocks travel as JSON text inside the payload, so the text is parsed before comparing and
  // its spacing or key order does not matter.
  EXPECT_EQ(parseJson(QByteArray::fromStdString(payload["blocksJson"].get<std::string>())), Json::array({toJson(blocks[0])}));
  EXPECT_EQ(payload["now"], f.clock.now().toIso().toStdString());
  // The queued payload leaves the key out altogether when there is no token, rather than holding a
  // null.
  EXPECT_FALSE(payload.contains("expectedRevisionToken"));

  // With cached blocks the token is that of the blocks before this save.
  const std::vector<ScreenplayBlock> next{storedBlock("action", "Rain stops.", 0)};
  // The first save put its blocks in the cache, so this one is made over them. The two saves stay
  // separate entries in the queue, and the second token fits the script the first will have left
  // on the server.
  await(ScreenplayActions::saveBlocks(f.ref(), next, kDocumentId));
  stored = f.stored();
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_EQ(stored[1].payloadJson()["expectedRevisionToken"], screenplayRevisionToken(blocks).toStdString());
  EXPECT_EQ(f.cached()->blocks->at(0).text, "Rain stops.");
  EXPECT_EQ(f.calls("saveBlocks"), 0);
}

TEST(ScreenplayStore, ImportingAScriptNumbersItsBlocksKeepsTheirMetadataAndSkipsTheSaveWhenEmpty) {
  ScreenplayFixture f;
  f.serveScreenplays();
  // A script without blocks still creates its document with the given title; only the call that
  // would store blocks is left out.
  const ScreenplayDocument empty =
      await(ScreenplayActions::importFountain(f.ref(), kProjectId, ScriptDocument(ScriptFormatProfile::screen, {}), "Pilot"));
  EXPECT_EQ(f.calls("saveBlocks"), 0);
  EXPECT_EQ(f.sent("createDocument")["title"], "Pilot");
  ASSERT_TRUE(f.onServer(empty.id));
  EXPECT_EQ(f.onServer(empty.id)->title, "Pilot");

  Json tagged = Json::object();
  tagged["beatTag"] = "Hook";
  const ScriptDocument script(ScriptFormatProfile::screen,
                              {ScriptBlock("a", ScriptElementType::sceneHeading, "INT. LIGHTHOUSE - DAY", tagged),
                               ScriptBlock("b", ScriptElementType::character, "MARA"),
                               ScriptBlock("c", ScriptElementType::dialogue, "Keep the lamp lit.")});
  const ScreenplayDocument imported = await(ScreenplayActions::importFountain(f.ref(), kProjectId, script, "Pilot"));
  const auto kept = f.onServer(imported.id);
  ASSERT_TRUE(kept && kept->blocks);
  ASSERT_EQ(kept->blocks->size(), 3u);
  EXPECT_EQ(kept->blocks->at(2).text, "Keep the lamp lit.");
  const Json sent = f.sent("saveBlocks");
  // The document has just been created by the import, so there is no earlier script to compare
  // with and no token.
  EXPECT_TRUE(sent["expectedRevisionToken"].is_null());
  ASSERT_EQ(sent["blocks"].size(), 3u);
  const char* types[] = {"sceneHeading", "character", "dialogue"};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const Json& block = sent["blocks"][i];
    // The position in the script becomes the sort order, so the three blocks are numbered 0, 1 and
    // 2, and each carries the id of the document created for it.
    EXPECT_EQ(block["sortOrder"], i);
    EXPECT_EQ(block["elementType"], types[i]);
    EXPECT_EQ(block["documentId"], imported.id.toString().toStdString());
    // What the file carried beside the text (here a beat tag) is stored; a block without any sends none.
    if (i == 0) {
      ASSERT_TRUE(block["metadataJson"].is_string());
      EXPECT_EQ(parseJson(QByteArray::fromStdString(block["metadataJson"].get<std::string>())), tagged);
    } else {
      // A missing key and a null value both count as no metadata.
      EXPECT_FALSE(block.contains("metadataJson") && !block["metadataJson"].is_null());
    }
  }
}

TEST(ScreenplayStore, ATitlePageSaveSendsNullToClearAndNeverLeavesTheCacheWithoutAScript) {
  ScreenplayFixture f;
  f.serveScreenplays();
  const ScreenplayDocument before = screenplay({storedBlock("action", "Dawn.", 0)});
  f.cacheDocument(before);
  // The server's script differs from the cached one, so the comparison below can tell a cache
  // replaced by the reply (Dusk) from one where only the title page was changed (Dawn).
  ScreenplayDocument elsewhere = screenplay({storedBlock("action", "Dusk.", 0)});
  elsewhere.titlePageJson = QStringLiteral(R"({"title":"Harbour Lights"})");
  f.storeOnServer(elsewhere);
  await(ScreenplayActions::saveTitlePage(f.ref(), kDocumentId, std::nullopt));
  EXPECT_TRUE(f.sent("updateTitlePage")["titlePageJson"].is_null());
  const auto kept = f.onServer();
  ASSERT_TRUE(kept);
  EXPECT_FALSE(kept->titlePageJson.has_value()) << "null clears the title page";
  // The server answers with its whole document, which the cache then holds.
  EXPECT_EQ(toJson(*f.cached()), toJson(*kept));

  // A reply without the script (which the local server never sends) keeps the cached one.
  ScreenplayDocument bare = *kept;
  bare.blocks.reset();
  bare.titlePageJson = QStringLiteral(R"({"title":"Low Tide"})");
  // The scripted reply answers the next call in place of the local server, with a new title page
  // and no blocks.
  f.server.expect("screenplay", "updateTitlePage", ScreenplayFixture::Reply::json(recordText(bare)));
  await(ScreenplayActions::saveTitlePage(f.ref(), kDocumentId, bare.titlePageJson));
  const auto cached = f.cached();
  ASSERT_TRUE(cached && cached->blocks);
  // The result is a merge: the script comes from the cache as the previous reply left it, the
  // title page from this reply.
  EXPECT_EQ(cached->blocks->at(0).text, "Dusk.");
  EXPECT_EQ(cached->titlePageJson, bare.titlePageJson);
}

TEST(ScreenplayStore, WritesRefreshTheirListsOnlyAfterTheServerAgreed) {
  ScreenplayFixture f;
  f.serveScreenplays();
  // Both lists are loaded once before any write, so the counts start at 1 and a second call can
  // only come from a refresh.
  await(f.container->future(screenplaySeasonsProvider(std::optional<Uuid>(kProjectId))));
  await(f.container->future(screenplayBibleEntriesProvider(std::optional<Uuid>(kProjectId))));

  f.server.expect("screenplay", "deleteSeason", ScreenplayFixture::Reply::statusOnly(500, "{}"));
  EXPECT_ANY_THROW(await(ScreenplayActions::deleteSeason(f.ref(), kProjectId, Uuid::mint())));
  // The list is read again after the failed delete, and the count of 1 shows that the loaded list
  // was still in use.
  await(f.container->future(screenplaySeasonsProvider(std::optional<Uuid>(kProjectId))));
  EXPECT_EQ(f.calls("listSeasons"), 1);

  await(ScreenplayActions::createSeason(f.ref(), kProjectId, "Season One", 0));
  // The successful write dropped the loaded list, so this read makes the second call and brings
  // the new season.
  const auto seasons = await(f.container->future(screenplaySeasonsProvider(std::optional<Uuid>(kProjectId))));
  EXPECT_EQ(f.calls("listSeasons"), 2);
  ASSERT_EQ(seasons.size(), 1u);
  EXPECT_EQ(seasons[0].name, "Season One");

  await(ScreenplayActions::upsertBibleEntry(f.ref(), kProjectId, "character", "Mara", "Keeper of the light."));
  const Json sent = f.sent("upsertBibleEntry");
  // No id is given, which makes this a new entry and not a change to an existing one.
  EXPECT_TRUE(sent["id"].is_null());
  EXPECT_TRUE(sent["episodeOriginId"].is_null());
  const auto entries = await(f.container->future(screenplayBibleEntriesProvider(std::optional<Uuid>(kProjectId))));
  EXPECT_EQ(f.calls("listBibleEntries"), 2);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, "Mara");
}

// Replays one offline save made over a script the server has since replaced (the server refuses it for
// its token), with a save of another document queued behind it.
struct RefusedReplay {
  ScreenplayFixture f;
  const Uuid otherDocument = Uuid::mint();
  const ScreenplayDocument theirs =
      screenplay({storedBlock("action", "Their line.", 0)}, "Harbour Lights", 1'700'000'700'000);

  // The steps depend on their order. The shared script must be cached before the first save, whose
  // token is computed from it and cannot match the server's script. Both saves are made offline so
  // that they queue, the refused one in front. The other document is not cached, so its save has
  // no token and can be accepted. Going online last starts the replay, and a test has only to wait
  // until the fixture has settled.
  RefusedReplay() {
    f.serveScreenplays();
    f.storeOnServer(theirs);
    ScreenplayDocument other = screenplay({}, "Low Tide");
    other.id = otherDocument;
    f.storeOnServer(other);
    f.cacheDocument(screenplay({storedBlock("action", "Shared line.", 0)}));
    f.goOffline();
    f.queue();
    await(ScreenplayActions::saveBlocks(f.ref(), {storedBlock("action", "My offline line.", 0)}, kDocumentId));
    await(ScreenplayActions::saveBlocks(f.ref(), {storedBlock("action", "Elsewhere.", 0)}, otherDocument));
    f.goOnline();
  }
};

TEST(ScreenplayStore, AReplayedSaveRefusedForItsTokenWaitsForTheAuthorWhileTheRestOfTheQueueGoesOut) {
  RefusedReplay r;
  ScreenplayFixture& f = r.f;
  ASSERT_TRUE(f.settled());
  ASSERT_TRUE(f.queueState().pendingConflict.has_value());
  const ConflictEntry conflict = *f.queueState().pendingConflict;
  EXPECT_TRUE(conflict.screenplay);
  // For a screenplay conflict the scene id field holds the document's id.
  EXPECT_EQ(conflict.sceneId, kDocumentId);
  EXPECT_EQ(conflict.title, std::optional<QString>("Harbour Lights"));
  // Two calls were made: the first was refused, the second accepted. The one entry left in storage
  // is the refused save, kept until the author decides.
  EXPECT_EQ(f.calls("saveBlocks"), 2) << "the other document's save went out";
  EXPECT_EQ(f.sent("saveBlocks", 1)["documentId"], r.otherDocument.toString().toStdString());
  ASSERT_EQ(f.stored().size(), 1u);
  EXPECT_EQ(f.onServer(r.otherDocument)->blocks->at(0).text, "Elsewhere.");
  EXPECT_EQ(f.onServer()->blocks->at(0).text, "Their line.");

  // Keeping the offline script sends it again without the check.
  await(f.queue().resolveConflict(true));
  // The save is sent again after the conflict is resolved, so the test waits for the third call
  // before it checks what was sent.
  ASSERT_TRUE(qvtest::pumpUntil([&] { return f.calls("saveBlocks") == 3; }));
  ASSERT_TRUE(f.settled());
  const Json resent = f.sent("saveBlocks");
  // Without a token the server does not compare scripts, so the offline text replaces the one it
  // refused to overwrite before.
  EXPECT_TRUE(resent["expectedRevisionToken"].is_null());
  EXPECT_EQ(resent["blocks"][0]["text"], "My offline line.");
  EXPECT_EQ(f.onServer()->blocks->at(0).text, "My offline line.");
  EXPECT_TRUE(f.stored().empty());
  EXPECT_FALSE(f.queueState().pendingConflict.has_value());
}

TEST(ScreenplayStore, TakingTheServersScriptDropsTheQueuedSavesAndReloadsTheDocument) {
  RefusedReplay r;
  ScreenplayFixture& f = r.f;
  ASSERT_TRUE(f.settled());
  ASSERT_TRUE(f.queueState().pendingConflict.has_value());
  await(f.queue().resolveConflict(false));
  ASSERT_TRUE(f.settled());
  EXPECT_TRUE(f.stored().empty());
  // The count stays at the two calls of the replay, so the refused save was dropped from the queue
  // without being sent again.
  EXPECT_EQ(f.calls("saveBlocks"), 2);
  // The offline line had been written to the cache when it was saved, so both the loaded document
  // and the cached one must change back to the server's script.
  EXPECT_EQ(toJson(*f.load()), toJson(r.theirs));
  EXPECT_EQ(toJson(*f.cached()), toJson(r.theirs));
  EXPECT_EQ(toJson(*f.onServer()), toJson(r.theirs)) << "nothing of the offline script reached the server";
}

}  // namespace
}  // namespace qv::test
