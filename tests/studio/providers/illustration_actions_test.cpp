// The project's visual references and drafts, and the generation and reference writes, against the
// local server behind the double: what goes on the wire, what the server keeps, and which list each
// write reloads. Faults only: each write failed once with a 500.

#include "platform/core/errors.h"
#include "studio/providers/illustration_actions.h"
#include "studio/providers/illustration_providers.h"
#include "tests/studio/providers/illustration_fixture.h"
#include "tests/studio/providers/reload_log.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace qv::test::illustration_data {
namespace {

// Seeds the server before a test reads anything: two sheets, one bible and five pictures, of which
// only 1 and 5 have the exact status "draft". Watching is left to watchAll, so a test can first
// make writes whose reloads should stay out of the log.
struct Fixture : IllustrationFixture {
  ReloadLog log;
  Fixture() {
    setSheets({characterSheet(1, QStringLiteral("Pip")), characterSheet(2, QStringLiteral("Marrow"))});
    setBibles({styleBible(1, QStringLiteral("Chalk and Rain"))});
    setAssets({illustrationAsset(1, QStringLiteral("draft")), illustrationAsset(2, QStringLiteral("approved")),
               illustrationAsset(3, QStringLiteral("Draft")), illustrationAsset(4, std::nullopt),
               illustrationAsset(5, QStringLiteral("draft"))});
  }
  void watchAll() {
    log.watch(c(), "sheets", characterSheetsProvider(kProjectId));
    log.watch(c(), "bibles", styleBiblesProvider(kProjectId));
    log.watch(c(), "drafts", illustrationDraftsProvider(kProjectId));
    // Lets the first loads finish, so that what the log holds afterwards comes from the writes
    // under test.
    EXPECT_TRUE(log.settle());
  }
};

TEST(IllustrationProviders, NoProjectGivesEmptyListsWithoutACall) {
  Fixture f;
  // Compared with the count so far instead of zero, because setting up the fixture may already
  // have made calls.
  const auto before = f.server.calls().size();
  EXPECT_TRUE(await(f.c().future(characterSheetsProvider(std::nullopt))).empty());
  EXPECT_TRUE(await(f.c().future(styleBiblesProvider(std::nullopt))).empty());
  EXPECT_TRUE(await(f.c().future(illustrationDraftsProvider(std::nullopt))).empty());
  EXPECT_EQ(f.server.calls().size(), before);
}

TEST(IllustrationProviders, ListsKeepTheServersOrderAndDraftsOnlyTheExactStatus) {
  Fixture f;
  const std::vector<CharacterSheet> sheets = await(f.c().future(characterSheetsProvider(kProjectId)));
  ASSERT_EQ(sheets.size(), 2u);
  EXPECT_EQ(sheets[0].name, QStringLiteral("Pip"));
  EXPECT_EQ(sheets[1].name, QStringLiteral("Marrow"));
  EXPECT_EQ(await(f.c().future(styleBiblesProvider(kProjectId))).at(0).name, QStringLiteral("Chalk and Rain"));
  // "approved", "Draft" and a missing status are left out.
  const std::vector<IllustrationAsset> drafts = await(f.c().future(illustrationDraftsProvider(kProjectId)));
  ASSERT_EQ(drafts.size(), 2u);
  // The record is rebuilt just for its id, which follows from the number, so the empty status does
  // not matter.
  EXPECT_EQ(drafts[0].id, illustrationAsset(1, {}).id);
  EXPECT_EQ(drafts[1].id, illustrationAsset(5, {}).id);
}

TEST(IllustrationGenerationActions, GenerateSendsEveryParameterInOrderWithItsNullsAndEmptyLists) {
  Fixture f;
  f.watchAll();
  const IllustrationGenerationResult result = await(IllustrationGenerationActions::generate(
      f.ref(), kProjectId, QStringLiteral("A hare reading by lamplight"), QStringLiteral("portrait"), 2, {}, {}, {}));
  const QByteArray expected = "{\"projectId\":\"" + kProjectId.toString().toUtf8() +
                              "\",\"prompt\":\"A hare reading by lamplight\",\"aspectRatio\":\"portrait\",\"count\":2,"
                              "\"negativePrompt\":null,\"platform\":null,\"characterSheetIds\":[],\"styleBibleIds\":[],"
                              "\"referenceAssetIds\":[],\"sceneId\":null,\"method\":\"generate\"}";
  // The raw bytes are compared, not parsed JSON, so the order of the keys, the explicit nulls and
  // the empty arrays are all held fixed. A parsed comparison would not notice reordered keys.
  EXPECT_EQ(f.illustrationCalls("generate").at(0).raw, expected);
  // The candidates are the drafts the server keeps.
  ASSERT_EQ(result.assets.size(), 2u);
  const Json stored = f.books.assets();
  for (const IllustrationAsset& made : result.assets) {
    EXPECT_EQ(made.status, QStringLiteral("draft"));
    // Ids are compared as text, and the count must be exactly 1: each returned candidate is
    // stored, and stored once.
    EXPECT_EQ(std::count_if(stored.begin(), stored.end(),
                            [&](const Json& a) { return a["id"] == made.id.toString().toStdString(); }),
              1);
  }
  // Sheets and bibles are watched as well, so a needless reload of either would appear here.
  EXPECT_EQ(f.log.reloads, QStringList{"drafts"});

  // The id lists go out in the order given.
  const Uuid a = characterSheet(2, {}).id, b = characterSheet(1, {}).id, bible = styleBible(1, {}).id;
  const Uuid image = illustrationAsset(2, {}).id;
  await(IllustrationGenerationActions::generate(f.ref(), kProjectId, QStringLiteral("x"), QStringLiteral("square"), 1,
                                                {a, b}, {bible}, {image}));
  const Json sent = f.lastBody("generate");
  // Sheet 2 is passed before sheet 1, the reverse of the seeded order, so sorting the ids would
  // fail this check.
  EXPECT_EQ(sent.at("characterSheetIds"), Json::array({a.toString().toStdString(), b.toString().toStdString()}));
  EXPECT_EQ(sent.at("styleBibleIds"), Json::array({bible.toString().toStdString()}));
  EXPECT_EQ(sent.at("referenceAssetIds"), Json::array({image.toString().toStdString()}));
}

TEST(IllustrationGenerationActions, EachWriteReloadsTheDraftsOnlyAfterItSucceeded) {
  Fixture f;
  // Only a picture the server generated has variants, and only a candidate not approved is rejected.
  const std::vector<IllustrationAsset> made =
      await(IllustrationGenerationActions::generate(f.ref(), kProjectId, QStringLiteral("A lamp"), QStringLiteral("square"),
                                                    2, {}, {}, {}))
          .assets;
  ASSERT_EQ(made.size(), 2u);
  // Two candidates are needed because one gets approved and the other rejected in the same run.
  const Uuid draft = made[0].id, candidate = made[1].id;
  // Watching starts after the setup call to generate, whose own reload of the drafts would
  // otherwise be logged before the first case.
  f.watchAll();
  struct Case {
    const char* method;
    std::function<void()> call;
  };
  // The cases share one server and run in this order, each call twice: once to fail and once to
  // succeed. The failed run must leave the server unchanged, or the second rejection would no
  // longer find its candidate.
  const std::vector<Case> cases = {
      {"variant", [&] { await(IllustrationGenerationActions::variant(f.ref(), draft, kProjectId)); }},
      {"approveAsset", [&] { await(IllustrationGenerationActions::approveAsset(f.ref(), draft, kProjectId)); }},
      {"rejectAsset", [&] { await(IllustrationGenerationActions::rejectAsset(f.ref(), candidate, kProjectId)); }},
      {"generate",
       [&] {
         await(IllustrationGenerationActions::generate(f.ref(), kProjectId, QStringLiteral("x"), QStringLiteral("square"),
                                                       1, {}, {}, {}));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    // The failure is used up by one call, so the second c.call() below succeeds without a reset.
    f.books.failMethod(QString::fromLatin1(c.method));
    EXPECT_THROW(c.call(), Error);
    // A reload could still be queued when the error arrives. Running the pending events first
    // gives it the chance to show, so that the empty log means something.
    qvtest::flushEvents();
    EXPECT_TRUE(f.log.reloads.isEmpty()) << f.log.reloads.join(", ").toStdString();
    c.call();
    EXPECT_EQ(f.log.reloads, QStringList{"drafts"});
    // Finishes this case's reload and leaves the log empty for the next one, which starts by
    // expecting no entries.
    EXPECT_TRUE(f.log.settle());
  }
  // The server holds the approval and no longer the rejected candidate.
  const Json stored = f.books.assets();
  // Returns an iterator into stored, or its end when the id is absent. That is why the draft is
  // asserted to be present before its iterator is dereferenced.
  const auto of = [&](const Uuid& id) {
    return std::find_if(stored.begin(), stored.end(), [&](const Json& a) { return a["id"] == id.toString().toStdString(); });
  };
  ASSERT_NE(of(draft), stored.end());
  EXPECT_EQ((*of(draft))["status"], "approved");
  EXPECT_EQ(of(candidate), stored.end());
}

TEST(IllustrationReferenceActions, EachWriteReloadsOnlyItsOwnList) {
  Fixture f;
  f.watchAll();
  await(IllustrationReferenceActions::deleteCharacterSheet(f.ref(), kProjectId, characterSheet(1, {}).id));
  EXPECT_EQ(f.log.reloads, QStringList{"sheets"});
  EXPECT_TRUE(f.log.settle());
  // Read without awaiting, which works because settle has let the reload finish: two seeded sheets
  // less one leaves one.
  EXPECT_EQ(f.c().read(characterSheetsProvider(kProjectId)).value->size(), 1u);

  // The bible's id comes before the project's here, the reverse of deleteCharacterSheet. The body
  // check below pins which id goes under which key.
  await(IllustrationReferenceActions::deleteStyleBible(f.ref(), styleBible(1, {}).id, kProjectId));
  EXPECT_EQ(f.log.reloads, QStringList{"bibles"});
  EXPECT_TRUE(f.log.settle());
  EXPECT_EQ(f.lastBody("deleteStyleBible"),
            Json({{"projectId", kProjectId.toString().toStdString()},
                  {"bibleId", styleBible(1, {}).id.toString().toStdString()},
                  {"method", "deleteStyleBible"}}));

  // Number 7 is not among the seeded sheets, so this save creates a record, and the id chosen here
  // must come back unchanged. The trait is built with the same sheet id.
  CharacterSheet sheet = characterSheet(7, QStringLiteral("Thistle"));
  const CharacterSheet saved = await(IllustrationReferenceActions::saveCharacterSheet(
      f.ref(), kProjectId, sheet, {visualTrait(sheet.id, 1, QStringLiteral("Fur"), QStringLiteral("grey"))}));
  EXPECT_EQ(saved.id, sheet.id);
  EXPECT_EQ(f.log.reloads, QStringList{"sheets"});
  EXPECT_TRUE(f.log.settle());
  await(IllustrationReferenceActions::saveStyleBible(f.ref(), styleBible(3, QStringLiteral("Ink")), kProjectId));
  EXPECT_EQ(f.log.reloads, QStringList{"bibles"});
  EXPECT_TRUE(f.log.settle());

  // All four failures are armed at once, as each waits for its own method. The single check at the
  // end then covers the four failed writes together.
  for (const char* method : {"deleteCharacterSheet", "deleteStyleBible", "saveCharacterSheet", "saveStyleBible"})
    f.books.failMethod(QString::fromLatin1(method));
  EXPECT_THROW(await(IllustrationReferenceActions::deleteCharacterSheet(f.ref(), kProjectId, sheet.id)), Error);
  EXPECT_THROW(await(IllustrationReferenceActions::deleteStyleBible(f.ref(), sheet.id, kProjectId)), Error);
  EXPECT_THROW(await(IllustrationReferenceActions::saveCharacterSheet(f.ref(), kProjectId, sheet, {})), Error);
  EXPECT_THROW(await(IllustrationReferenceActions::saveStyleBible(f.ref(), styleBible(3, QStringLiteral("Ink")), kProjectId)),
               Error);
  qvtest::flushEvents();
  EXPECT_TRUE(f.log.reloads.isEmpty()) << f.log.reloads.join(", ").toStdString();
}

}  // namespace
}  // namespace qv::test::illustration_data
