/*
 * Checks the records for comics, picture books, screenplays, illustrations and story sources by
 * decoding JSON, writing it again and comparing keys, values or text. One sweep covers the whole
 * VisualRecords list, and table-driven tests then run the same assertions over several record
 * types. The last test leaves JSON aside and checks how numberBlocksForSave matches edited
 * screenplay blocks against the saved ones to settle their ids, positions and creation times.
 */
#include "story_records_fixture.h"
#include "client/protocol/definitions/cover_art_generator_history.h"
#include "client/protocol/definitions/illustration_generation_result.h"
#include "client/protocol/definitions/name_generator_history.h"
#include "client/protocol/definitions/visual_records.h"

#include <set>

namespace qvtest {
namespace {

// Loaded once, on first use; tests edit copies and leave this object as it is.
const Json& visualSamples() {
  static const Json json = loadSamples("visual_samples.json");
  return json;
}

Json visualMinimal(const char* record) { return visualSamples()["minimal"][record]; }

TEST(VisualRecords, EverySampleRoundTripsAndMinimalOnesNeedEachKey) { checkAllSamples(VisualRecords{}, visualSamples()); }

TEST(VisualRecords, BookDocumentsFromTheirRequiredKeysWriteTheGoldenKeys) {
  struct Case {
    const char* record;
    // A pointer to one instantiation of the fixture's template, which lets a single loop drive
    // records of unrelated types.
    Json (*roundTrip)(const Json&);
    // Listed in the order the record writes them, because the comparison is sensitive to order.
    std::vector<std::string> keys;
  };
  const Case cases[] = {
      {"ComicBookDocument", &roundTrip<ComicBookDocument>,
       {"__className__", "id", "projectId", "title", "language", "trimWidthPt", "trimHeightPt", "bleedPt",
        "safeMarginPt", "defaultBackground", "readingDirection", "revision", "createdAt"}},
      {"PictureBookDocument", &roundTrip<PictureBookDocument>,
       {"__className__", "id", "projectId", "title", "language", "trimWidthPt", "trimHeightPt", "bleedPt",
        "safeMarginPt", "defaultBackground", "createdAt"}},
      {"ScreenplayDocument", &roundTrip<ScreenplayDocument>,
       {"__className__", "id", "projectId", "profile", "title", "status", "pageCount", "createdAt"}},
      {"IllustrationGenerationResult", &roundTrip<IllustrationGenerationResult>,
       {"__className__", "generationId", "assets", "totalCostEstimateUsd", "basesCredited"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.record);
    Json in = visualMinimal(c.record);
    EXPECT_EQ(keysOf(c.roundTrip(in)), c.keys);
    if (std::string(c.record) == "PictureBookDocument") {
      // A picture book has no reading direction or revision of its own: such keys are dropped.
      in["readingDirection"] = "rightToLeft";
      in["revision"] = 4;
    }
    // For the picture book this runs with the two extra keys in the input. For the other records
    // the input has not changed, so it repeats the first check.
    EXPECT_EQ(keysOf(c.roundTrip(in)), c.keys);
  }

  // Searching the text checks several things at once: the default values, their number form (0.0
  // for points, 0 for the revision) and which keys stand next to each other.
  const std::string comic = roundTrip<ComicBookDocument>(visualMinimal("ComicBookDocument")).dump();
  for (const char* piece : {R"("language":"en")", R"("bleedPt":0.0,"safeMarginPt":0.0,"defaultBackground":"#FFFFFF")",
                            R"("readingDirection":"leftToRight","revision":0)"}) {
    EXPECT_NE(comic.find(piece), std::string::npos) << piece;
  }
  const std::string script = roundTrip<ScreenplayDocument>(visualMinimal("ScreenplayDocument")).dump();
  EXPECT_NE(script.find(R"("profile":"screen","title":"","status":"draft","pageCount":0)"), std::string::npos);
}

TEST(VisualRecords, WholeNumbersInPointAndCostFieldsAreWrittenAsDoubles) {
  struct Case {
    const char* record;
    const char* key;
    Json (*roundTrip)(const Json&);
  };
  const Case cases[] = {
      {"ComicBookDocument", "trimWidthPt", &roundTrip<ComicBookDocument>},
      {"PictureBookDocument", "trimWidthPt", &roundTrip<PictureBookDocument>},
      {"PictureBookDocument", "bleedPt", &roundTrip<PictureBookDocument>},
      {"IllustrationGenerationResult", "totalCostEstimateUsd", &roundTrip<IllustrationGenerationResult>},
      {"IllustrationProvenance", "costEstimateUsd", &roundTrip<IllustrationProvenance>},
      {"IllustrationGenerationHistory", "totalCostEstimateUsd", &roundTrip<IllustrationGenerationHistory>},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.record) + "." + c.key);
    Json in = visualMinimal(c.record);
    // Goes in as an integer and must come out as "432.0", which shows that the field holds a
    // double.
    in[c.key] = 432;
    EXPECT_EQ(c.roundTrip(in)[c.key].dump(), "432.0");
  }
  const Json provenance = roundTrip<IllustrationProvenance>(visualMinimal("IllustrationProvenance"));
  // Optional numbers that were not given are left out instead of being written as zero.
  EXPECT_FALSE(provenance.contains("seed"));
  EXPECT_FALSE(provenance.contains("costEstimateUsd"));
}

TEST(VisualRecords, SpreadsPagesAndElementsKeepTheirDefaultsAndLists) {
  EXPECT_EQ(roundTrip<ComicBookSpread>(visualMinimal("ComicBookSpread"))["layout"], "single");
  EXPECT_EQ(roundTrip<PictureBookSpread>(visualMinimal("PictureBookSpread"))["layout"], "single");
  EXPECT_EQ(roundTrip<ComicBookPage>(visualMinimal("ComicBookPage"))["backgroundColor"], "#FFFFFF");
  EXPECT_EQ(roundTrip<PictureBookPage>(visualMinimal("PictureBookPage"))["backgroundColor"], "#FFFFFF");

  // Covers both states of an optional list: a missing key stays missing, and an empty list is
  // written as [].
  Json page = visualMinimal("ComicBookPage");
  EXPECT_FALSE(roundTrip<ComicBookPage>(page).contains("panels"));
  page["panels"] = Json::array();
  EXPECT_EQ(roundTrip<ComicBookPage>(page)["panels"].dump(), "[]");
  EXPECT_FALSE(roundTrip<ComicBookPage>(page).contains("elements"));

  // The studio edits layouts in place: new lists and layout on the records it holds.
  ComicBookSpread spread = fromJson<ComicBookSpread>(visualMinimal("ComicBookSpread"));
  spread.layout = "facing";
  spread.pages = std::vector<ComicBookPage>{fromJson<ComicBookPage>(visualMinimal("ComicBookPage"))};
  // Writes the edited spread, reads it back and writes it again, so lists assigned in memory have
  // to survive decoding too. The nested page still shows its default background.
  EXPECT_EQ(roundTrip<ComicBookSpread>(toJson(spread))["pages"][0]["backgroundColor"], "#FFFFFF");

  ComicElement element = fromJson<ComicElement>(visualSamples()["full"]["ComicElement"]);
  ComicElement loose = element;
  // Detaches the copy from its panel; the original element must keep its panelId.
  loose.panelId.reset();
  EXPECT_FALSE(toJson(loose).contains("panelId"));
  EXPECT_TRUE(toJson(element).contains("panelId"));

  const Json asset = roundTrip<IllustrationAsset>(visualMinimal("IllustrationAsset"));
  for (const char* key : {"altText", "status", "updatedAt", "provenance"}) EXPECT_FALSE(asset.contains(key)) << key;

  Json result = visualMinimal("IllustrationGenerationResult");
  // The asset list has no default, so a result without it is rejected instead of read as empty.
  result.erase("assets");
  EXPECT_EQ(failureOf([&] { fromJson<IllustrationGenerationResult>(result); }), "TypeError");
}

TEST(VisualRecords, NestedChainsDecodeAsDeepAsTheJsonGoes) {
  // The chain is built from the inside out. Assigning JSON copies it, so an inner level has to be
  // complete before it is placed in the outer one.
  Json sheet = visualMinimal("CharacterSheet");
  sheet["__className__"] = "CharacterSheet";
  Json trait = visualMinimal("VisualTrait");
  trait["__className__"] = "VisualTrait";
  Json innerSheet = sheet;
  Json innerTrait = trait;
  // At this point sheet has no traits yet, and this bare copy ends the chain.
  innerTrait["characterSheet"] = sheet;
  innerSheet["traits"] = Json::array({innerTrait});
  trait["characterSheet"] = innerSheet;
  // The result nests sheet, trait, innerSheet, innerTrait and a bare sheet.
  sheet["traits"] = Json::array({trait});
  const Json out = roundTrip<CharacterSheet>(sheet);
  EXPECT_EQ(out, roundTrip<CharacterSheet>(out));
  // Steps through both traits to the innermost sheet, whose name equals the outer one because both
  // come from the same sample.
  EXPECT_EQ(out["traits"][0]["characterSheet"]["traits"][0]["characterSheet"]["name"], sheet["name"]);
  EXPECT_FALSE(roundTrip<CharacterSheet>(visualMinimal("CharacterSheet")).contains("traits"));

  Json episode = visualMinimal("ScreenplayEpisode");
  Json document = visualMinimal("ScreenplayDocument");
  Json innerEpisode = visualMinimal("ScreenplayEpisode");
  // A code of its own marks the inner episode, which sits inside the document of the outer one.
  innerEpisode["code"] = "S01E02";
  document["episode"] = innerEpisode;
  episode["document"] = document;
  const ScreenplayEpisode decoded = fromJson<ScreenplayEpisode>(episode);
  EXPECT_EQ(decoded.document->episode->code, "S01E02");
  ScreenplayEpisode copy = decoded;
  // The edit passes through two nested records, so the check below fails if copying shares either
  // of them.
  copy.document->episode->code = "changed";
  EXPECT_EQ(decoded.document->episode->code, "S01E02");
  EXPECT_EQ(decoded.title, "");
  EXPECT_EQ(decoded.status, "draft");
  EXPECT_EQ(fromJson<ScreenplayBibleEntry>(visualMinimal("ScreenplayBibleEntry")).body, "");

  Json blocks = visualMinimal("ScreenplayDocument");
  blocks["blocks"] = Json::array();
  EXPECT_EQ(roundTrip<ScreenplayDocument>(blocks)["blocks"].dump(), "[]");
  EXPECT_FALSE(roundTrip<ScreenplayBlock>(visualMinimal("ScreenplayBlock")).contains("metadataJson"));
}

TEST(VisualRecords, StorySourcesAndHistoriesReadAsSent) {
  Json beat = visualMinimal("StoryBeat");
  // Integer fields are stricter than the point and cost fields: 2.0 is refused although it is
  // whole, while 2 is read.
  beat["sortOrder"] = 2.0;
  EXPECT_EQ(failureOf([&] { fromJson<StoryBeat>(beat); }), "TypeError");
  beat["sortOrder"] = 2;
  EXPECT_EQ(fromJson<StoryBeat>(beat).sortOrder, 2);
  const Json plainBeat = roundTrip<StoryBeat>(beat);
  for (const char* key : {"actor", "bodyJson", "sourceSpanJson"}) EXPECT_FALSE(plainBeat.contains(key)) << key;

  Json source = visualMinimal("StorySource");
  EXPECT_FALSE(roundTrip<StorySource>(source).contains("beats"));
  source["beats"] = Json::array({beat});
  source["updatedAt"] = "2024-01-02T03:04:05.000Z";
  const Json written = roundTrip<StorySource>(source);
  const auto keys = keysOf(written);
  // Keys follow the record's field order, not the input's, so the list of beats comes last, after
  // updatedAt. Taking end() - 2 relies on at least two keys being written.
  EXPECT_EQ(std::vector<std::string>(keys.end() - 2, keys.end()), (std::vector<std::string>{"updatedAt", "beats"}));
  EXPECT_EQ(written["beats"][0]["__className__"], "StoryBeat");

  Json cover = visualMinimal("CoverArtGeneratorHistory");
  // Null reads as false here, and the flag is still written.
  cover["isBackCover"] = nullptr;
  const Json coverOut = roundTrip<CoverArtGeneratorHistory>(cover);
  EXPECT_EQ(coverOut["isBackCover"], false);
  EXPECT_FALSE(coverOut.contains("createdAt"));
  EXPECT_FALSE(roundTrip<NameGeneratorHistory>(visualMinimal("NameGeneratorHistory")).contains("createdAt"));
}

// Saving keeps the ids of blocks the last saved copy holds, so review threads stay on their blocks.
TEST(VisualRecords, SavedBlocksKeepTheirIdsAndOnlyNewOnesMint) {
  // Blocks start with then as their creation time and the save is given now, so the time on a
  // result tells whether the block was kept or treated as new.
  const Timestamp then = Timestamp::fromMillis(1'700'000'000'000);
  const Timestamp now = Timestamp::fromMillis(1'800'000'000'000);
  const auto block = [&](const char* text) {
    // All blocks start at position 7, so the 0, 1, 2 expected later must come from the save. The
    // id is left to the record's default, which has to differ between blocks for the uniqueness
    // check to hold.
    return ScreenplayBlock{.documentId = Uuid::mint(), .sortOrder = 7, .elementType = "action", .text = text,
                           .createdAt = then};
  };
  const std::vector<ScreenplayBlock> saved{block("a"), block("b"), block("c")};

  struct Case {
    const char* name;
    std::vector<ScreenplayBlock> edited;
    std::vector<bool> keepsId;  // per block of the result
  };
  // This block already has an id, but the saved list does not hold it, so the save must replace
  // it.
  const ScreenplayBlock fresh = block("new");
  // Copies the id of block "b" along with its content, as the duplicated case needs. The first
  // block with that id keeps it and the later one gets a new id, hence true, true, false, true.
  ScreenplayBlock pasted = saved[1];
  pasted.text = "b again";
  const Case cases[] = {
      {"unchanged", saved, {true, true, true}},
      {"reordered", {saved[2], saved[0], saved[1]}, {true, true, true}},
      {"inserted", {saved[0], fresh, saved[1], saved[2]}, {true, false, true, true}},
      {"deleted", {saved[0], saved[2]}, {true, true}},
      {"duplicated", {saved[0], saved[1], pasted, saved[2]}, {true, true, false, true}},
      {"nothing saved yet", {saved[0], saved[1]}, {false, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // With an empty saved list, the same blocks that keep their ids elsewhere must receive new
    // ones. The conditional yields a temporary, and binding it to a const reference keeps it alive
    // for the loop body.
    const auto& known = std::string(c.name) == "nothing saved yet" ? std::vector<ScreenplayBlock>{} : saved;
    const auto result = numberBlocksForSave(c.edited, known, now);
    // Stops the test on a size mismatch, since the loop uses the result's index on edited and
    // keepsId as well.
    ASSERT_EQ(result.size(), c.edited.size());
    std::set<Uuid> ids;
    for (std::size_t i = 0; i < result.size(); ++i) {
      SCOPED_TRACE(i);
      // Positions are renumbered from 0 without gaps; after deleting "b", block "c" moves to 1.
      EXPECT_EQ(result[i].sortOrder, std::int64_t(i));
      EXPECT_EQ(result[i].text, c.edited[i].text);
      // Comparing the equality with the flag tests both directions: a kept id must match and a new
      // one must differ.
      EXPECT_EQ(result[i].id == c.edited[i].id, c.keepsId[i]);
      // In the inserted case the expected times are then, now, then, then.
      EXPECT_EQ(result[i].createdAt, c.keepsId[i] ? then : now);
      // A set drops repeats, so the duplicated case, with four blocks but three distinct ids going
      // in, must yield four.
      ids.insert(result[i].id);
    }
    EXPECT_EQ(ids.size(), result.size()) << "ids are unique within the script";
  }
}

}  // namespace
}  // namespace qvtest
