#include "studio/screenplay/screenplay_actions.h"

#include "client/protocol/screenplay_revision_token.h"
#include "studio/providers/project_update_rules.h"
#include "tests/studio/screenplay/screenplay_fixture.h"

#include <QDir>

#include <gtest/gtest.h>

namespace qv::test {
namespace {

using qvtest::await;

TEST(ScreenplayStore, NullKeysAreEmptyWithoutAnyCall) {
  ScreenplayFixture f;
  EXPECT_FALSE(await(f.container->future(screenplayDocumentProvider(std::nullopt))).has_value());
  EXPECT_TRUE(await(f.container->future(screenplaySeasonsProvider(std::nullopt))).empty());
  EXPECT_TRUE(await(f.container->future(seasonBoardProvider(std::nullopt))).empty());
  EXPECT_TRUE(await(f.container->future(screenplayBibleEntriesProvider(std::nullopt))).empty());
  EXPECT_TRUE(f.server.callsOf("screenplay", "getDocument").isEmpty());
  EXPECT_EQ(f.calls("listSeasons") + f.calls("getSeasonBoard") + f.calls("listBibleEntries"), 0);
}

TEST(ScreenplayStore, ADocumentIsReadFromTheCacheFirstAndFromTheServerOnlyWhenNothingIsCached) {
  ScreenplayFixture f;
  const ScreenplayDocument onServer = screenplay({storedBlock("action", "Fog rolls in.", 0)}, "Server copy");
  f.server.handle("screenplay", "getDocument", [&](const auto&) { return ScreenplayFixture::Reply::json(recordText(onServer)); });

  EXPECT_EQ(f.load()->title, "Server copy");
  EXPECT_EQ(f.calls("getDocument"), 1);
  EXPECT_EQ(f.cached()->title, "Server copy");

  // A newer version on the server is not seen while the cache holds the document.
  f.cacheDocument(screenplay({}, "Cached copy"));
  f.restart();
  EXPECT_EQ(f.load()->title, "Cached copy");
  EXPECT_EQ(f.calls("getDocument"), 1);
}

TEST(ScreenplayStore, AReloadAsksTheServerUnlessAnOfflineSaveOfTheDocumentWaits) {
  ScreenplayFixture f;
  f.cacheDocument(screenplay({}, "Cached copy"));
  f.server.handle("screenplay", "getDocument",
                  [&](const auto&) { return ScreenplayFixture::Reply::json(recordText(screenplay({}, "Edited elsewhere"))); });
  EXPECT_EQ(f.load()->title, "Cached copy");

  // A live-reload notice for the document.
  f.ref().read(projectUpdateProvidersProvider)->invalidate(f.ref(), UpdateTarget::screenplayDocument, kDocumentId);
  EXPECT_EQ(f.load()->title, "Edited elsewhere");
  EXPECT_EQ(f.cached()->title, "Edited elsewhere");

  // Offline work on the document must not be replaced by the server's copy before it is sent.
  f.goOffline();
  await(ScreenplayActions::saveBlocks(f.ref(), {storedBlock("action", "Offline line.", 0)}, kDocumentId));
  reloadScreenplayDocument(f.ref(), std::nullopt);
  const auto loaded = f.load();
  ASSERT_TRUE(loaded && loaded->blocks);
  EXPECT_EQ(loaded->blocks->at(0).text, "Offline line.");
  EXPECT_EQ(f.calls("getDocument"), 1);
}

TEST(ScreenplayStore, AnUnreadableCacheEntryIsKeptAsideAndTheDocumentFetched) {
  ScreenplayFixture f;
  await(f.cache.put(CK::screenplayDocument(kDocumentId), QStringLiteral("[1, 2")));
  f.server.expect("screenplay", "getDocument", ScreenplayFixture::Reply::json(recordText(screenplay({}, "Fetched"))));
  EXPECT_EQ(f.load()->title, "Fetched");
  const QStringList aside = QDir(f.dir.path()).entryList({QStringLiteral("*.unreadable")}, QDir::Files);
  EXPECT_EQ(aside.size(), 1) << "the unreadable text is kept, not overwritten";
  EXPECT_EQ(f.cached()->title, "Fetched");
}

TEST(ScreenplayStore, AnOnlineSaveSendsTheTokenOfTheCachedBlocksAndCachesTheReplyWithoutReloading) {
  ScreenplayFixture f;
  f.echoSaves();
  const std::vector<ScreenplayBlock> before{storedBlock("sceneHeading", "EXT. PIER - NIGHT", 0),
                                            storedBlock("action", "Gulls.", 1, QStringLiteral(R"({"beatTag":"Hook"})"))};
  f.cacheDocument(screenplay(before, "Harbour Lights", 1'700'000'000'000));
  const auto shown = f.load();

  const std::vector<ScreenplayBlock> next{storedBlock("action", "Gulls scatter.", 0)};
  const ScreenplayDocument reply = await(ScreenplayActions::saveBlocks(f.ref(), next, kDocumentId));
  EXPECT_EQ(f.sent("saveBlocks")["expectedRevisionToken"], screenplayRevisionToken(before).toStdString());
  EXPECT_EQ(toJson(*f.cached()), toJson(reply));
  // The open editor keeps what it loaded: the provider was not dropped.
  EXPECT_EQ(toJson(*f.load()), toJson(*shown));

  // Nothing cached: no token to send.
  const Uuid other = Uuid::mint();
  await(ScreenplayActions::saveBlocks(f.ref(), next, other));
  EXPECT_TRUE(f.sent("saveBlocks")["expectedRevisionToken"].is_null());
  EXPECT_TRUE(f.stored().empty());
}

TEST(ScreenplayStore, AFailedSaveKeepsTheCacheAndARefusedOneLoadsTheServersScript) {
  ScreenplayFixture f;
  const ScreenplayDocument mine = screenplay({storedBlock("action", "Mine.", 0)}, "Harbour Lights", 1'700'000'000'000);
  f.cacheDocument(mine);
  f.load();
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
  f.connectivity->report({QStringLiteral("ethernet")});
  ASSERT_TRUE(pumpUntil([&] { return isOnlineNow(f.ref()); }));
  ASSERT_TRUE(callsAnswered(f.client));

  const ScreenplayDocument theirs = screenplay({storedBlock("action", "Theirs.", 0)}, "Harbour Lights", 1'700'000'500'000);
  f.server.handle("screenplay", "saveBlocks", [](const auto&) {
    return ScreenplayFixture::Reply::envelope(500, "ServerException", R"({"message":"stale revision"})");
  });
  f.server.expect("screenplay", "getDocument", ScreenplayFixture::Reply::json(recordText(theirs)));
  EXPECT_ANY_THROW(await(ScreenplayActions::saveBlocks(f.ref(), {storedBlock("action", "Mine, again.", 0)}, kDocumentId)));
  qInstallMessageHandler(previous);
  EXPECT_EQ(toJson(*f.cached()), toJson(theirs)) << "the next save is made over the server's script";
  EXPECT_EQ(toJson(*f.load()), toJson(theirs));
  EXPECT_EQ(logged.filter("Error saving screenplay blocks: ").size(), 2);
}

TEST(ScreenplayStore, AnOfflineSavePatchesTheCacheAndQueuesItsExactPayload) {
  ScreenplayFixture f;
  f.goOffline();
  const std::vector<ScreenplayBlock> blocks{storedBlock("action", "Rain on tin.", 0)};

  // Nothing cached: a placeholder document and no token key.
  const ScreenplayDocument placeholder = await(ScreenplayActions::saveBlocks(f.ref(), blocks, kDocumentId));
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
  EXPECT_EQ(parseJson(QByteArray::fromStdString(payload["blocksJson"].get<std::string>())), Json::array({toJson(blocks[0])}));
  EXPECT_EQ(payload["now"], f.clock.now().toIso().toStdString());
  EXPECT_FALSE(payload.contains("expectedRevisionToken"));

  // With cached blocks the token is that of the blocks before this save.
  const std::vector<ScreenplayBlock> next{storedBlock("action", "Rain stops.", 0)};
  await(ScreenplayActions::saveBlocks(f.ref(), next, kDocumentId));
  stored = f.stored();
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_EQ(stored[1].payloadJson()["expectedRevisionToken"], screenplayRevisionToken(blocks).toStdString());
  EXPECT_EQ(f.cached()->blocks->at(0).text, "Rain stops.");
  EXPECT_EQ(f.calls("saveBlocks"), 0);
}

TEST(ScreenplayStore, ImportingAScriptNumbersItsBlocksKeepsTheirMetadataAndSkipsTheSaveWhenEmpty) {
  ScreenplayFixture f;
  f.echoSaves("Pilot");
  const ScreenplayDocument created = screenplay({}, "Pilot");
  f.server.expect("screenplay", "createDocument", ScreenplayFixture::Reply::json(recordText(created)));
  const ScreenplayDocument empty =
      await(ScreenplayActions::importFountain(f.ref(), kProjectId, ScriptDocument(ScriptFormatProfile::screen, {}), "Pilot"));
  EXPECT_EQ(empty.id, kDocumentId);
  EXPECT_EQ(f.calls("saveBlocks"), 0);
  EXPECT_EQ(f.sent("createDocument")["title"], "Pilot");

  f.server.expect("screenplay", "createDocument", ScreenplayFixture::Reply::json(recordText(created)));
  Json tagged = Json::object();
  tagged["beatTag"] = "Hook";
  const ScriptDocument script(ScriptFormatProfile::screen,
                              {ScriptBlock("a", ScriptElementType::sceneHeading, "INT. LIGHTHOUSE - DAY", tagged),
                               ScriptBlock("b", ScriptElementType::character, "MARA"),
                               ScriptBlock("c", ScriptElementType::dialogue, "Keep the lamp lit.")});
  await(ScreenplayActions::importFountain(f.ref(), kProjectId, script, "Pilot"));
  const Json sent = f.sent("saveBlocks");
  EXPECT_TRUE(sent["expectedRevisionToken"].is_null());
  ASSERT_EQ(sent["blocks"].size(), 3u);
  const char* types[] = {"sceneHeading", "character", "dialogue"};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const Json& block = sent["blocks"][i];
    EXPECT_EQ(block["sortOrder"], i);
    EXPECT_EQ(block["elementType"], types[i]);
    EXPECT_EQ(block["documentId"], kDocumentId.toString().toStdString());
    // What the file carried beside the text (here a beat tag) is stored; a block without any sends none.
    if (i == 0) {
      ASSERT_TRUE(block["metadataJson"].is_string());
      EXPECT_EQ(parseJson(QByteArray::fromStdString(block["metadataJson"].get<std::string>())), tagged);
    } else {
      EXPECT_FALSE(block.contains("metadataJson") && !block["metadataJson"].is_null());
    }
  }
}

TEST(ScreenplayStore, ATitlePageSaveSendsNullToClearAndKeepsTheCachedScript) {
  ScreenplayFixture f;
  const ScreenplayDocument before = screenplay({storedBlock("action", "Dawn.", 0)});
  f.cacheDocument(before);
  ScreenplayDocument reply = screenplay({}, "Harbour Lights", 1'700'000'900'000);
  reply.blocks.reset();  // the server answers without the script
  f.server.expect("screenplay", "updateTitlePage", ScreenplayFixture::Reply::json(recordText(reply)));
  await(ScreenplayActions::saveTitlePage(f.ref(), kDocumentId, std::nullopt));
  EXPECT_TRUE(f.sent("updateTitlePage")["titlePageJson"].is_null());
  const auto cached = f.cached();
  ASSERT_TRUE(cached && cached->blocks);
  EXPECT_EQ(cached->blocks->at(0).text, "Dawn.");
  EXPECT_EQ(cached->updatedAt, reply.updatedAt);
}

TEST(ScreenplayStore, WritesRefreshTheirListsOnlyAfterTheServerAgreed) {
  ScreenplayFixture f;
  f.server.handle("screenplay", "listSeasons", [](const auto&) { return ScreenplayFixture::Reply::json("[]"); });
  f.server.handle("screenplay", "listBibleEntries", [](const auto&) { return ScreenplayFixture::Reply::json("[]"); });
  await(f.container->future(screenplaySeasonsProvider(std::optional<Uuid>(kProjectId))));
  await(f.container->future(screenplayBibleEntriesProvider(std::optional<Uuid>(kProjectId))));

  f.server.expect("screenplay", "deleteSeason", ScreenplayFixture::Reply::statusOnly(500, "{}"));
  EXPECT_ANY_THROW(await(ScreenplayActions::deleteSeason(f.ref(), kProjectId, Uuid::mint())));
  await(f.container->future(screenplaySeasonsProvider(std::optional<Uuid>(kProjectId))));
  EXPECT_EQ(f.calls("listSeasons"), 1);

  ScreenplaySeason season{};
  season.id = Uuid::mint();
  season.projectId = kProjectId;
  season.name = QStringLiteral("Season One");
  season.sortOrder = 0;
  f.server.expect("screenplay", "createSeason", ScreenplayFixture::Reply::json(dumpJson(toJson(season))));
  await(ScreenplayActions::createSeason(f.ref(), kProjectId, "Season One", 0));
  await(f.container->future(screenplaySeasonsProvider(std::optional<Uuid>(kProjectId))));
  EXPECT_EQ(f.calls("listSeasons"), 2);

  ScreenplayBibleEntry entry{};
  entry.id = Uuid::mint();
  entry.projectId = kProjectId;
  entry.kind = QStringLiteral("character");
  entry.name = QStringLiteral("Mara");
  f.server.expect("screenplay", "upsertBibleEntry", ScreenplayFixture::Reply::json(dumpJson(toJson(entry))));
  await(ScreenplayActions::upsertBibleEntry(f.ref(), kProjectId, "character", "Mara", "Keeper of the light."));
  const Json sent = f.sent("upsertBibleEntry");
  EXPECT_TRUE(sent["id"].is_null());
  EXPECT_TRUE(sent["episodeOriginId"].is_null());
  await(f.container->future(screenplayBibleEntriesProvider(std::optional<Uuid>(kProjectId))));
  EXPECT_EQ(f.calls("listBibleEntries"), 2);
}

// Replays one offline save made over a script the server has since replaced, with a save of another
// document queued behind it.
struct RefusedReplay {
  ScreenplayFixture f;
  const Uuid otherDocument = Uuid::mint();
  const ScreenplayDocument theirs =
      screenplay({storedBlock("action", "Their line.", 0)}, "Harbour Lights", 1'700'000'700'000);

  RefusedReplay() {
    f.cacheDocument(screenplay({storedBlock("action", "Shared line.", 0)}));
    f.goOffline();
    f.queue();
    await(ScreenplayActions::saveBlocks(f.ref(), {storedBlock("action", "My offline line.", 0)}, kDocumentId));
    await(ScreenplayActions::saveBlocks(f.ref(), {storedBlock("action", "Elsewhere.", 0)}, otherDocument));
    f.server.expect("screenplay", "saveBlocks",
                    ScreenplayFixture::Reply::envelope(500, "ServerException", R"({"message":"revision changed"})"));
    f.server.expect("screenplay", "getDocument", ScreenplayFixture::Reply::json(recordText(theirs)));
    f.echoSaves();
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
  EXPECT_EQ(conflict.sceneId, kDocumentId);
  EXPECT_EQ(conflict.title, std::optional<QString>("Harbour Lights"));
  EXPECT_EQ(f.calls("saveBlocks"), 2) << "the other document's save went out";
  EXPECT_EQ(f.sent("saveBlocks", 1)["documentId"], r.otherDocument.toString().toStdString());
  ASSERT_EQ(f.stored().size(), 1u);

  // Keeping the offline script sends it again without the check.
  await(f.queue().resolveConflict(true));
  ASSERT_TRUE(qvtest::pumpUntil([&] { return f.calls("saveBlocks") == 3; }));
  ASSERT_TRUE(f.settled());
  const Json resent = f.sent("saveBlocks");
  EXPECT_TRUE(resent["expectedRevisionToken"].is_null());
  EXPECT_EQ(resent["blocks"][0]["text"], "My offline line.");
  EXPECT_TRUE(f.stored().empty());
  EXPECT_FALSE(f.queueState().pendingConflict.has_value());
}

TEST(ScreenplayStore, TakingTheServersScriptDropsTheQueuedSavesAndReloadsTheDocument) {
  RefusedReplay r;
  ScreenplayFixture& f = r.f;
  ASSERT_TRUE(f.settled());
  ASSERT_TRUE(f.queueState().pendingConflict.has_value());
  f.server.expect("screenplay", "getDocument", ScreenplayFixture::Reply::json(recordText(r.theirs)));
  await(f.queue().resolveConflict(false));
  ASSERT_TRUE(f.settled());
  EXPECT_TRUE(f.stored().empty());
  EXPECT_EQ(f.calls("saveBlocks"), 2);
  EXPECT_EQ(toJson(*f.load()), toJson(r.theirs));
  EXPECT_EQ(toJson(*f.cached()), toJson(r.theirs));
}

}  // namespace
}  // namespace qv::test
