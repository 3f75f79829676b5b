// The seasons of a series as the server lists them: each with its episodes in board order, and each
// episode with the record of its script (never the script itself), for the author and no one else.

#include "tests/server/server_fixture.h"

#include "client/protocol/definitions/screenplay_block.h"
#include "client/protocol/definitions/screenplay_document.h"
#include "client/protocol/definitions/screenplay_episode.h"
#include "client/protocol/definitions/screenplay_season.h"
#include "client/protocol/remote_call_exception.h"

namespace qv {
namespace {

using namespace qvtest;

// Builds seasons and episodes through the client and reads them back as lists. One fixture
// supplies the author and project; the first test creates records in reverse, saves a block into
// one script, then holds the season list and the season board to the same expectations. The second
// asks for the list as a different author and expects a refusal.
const Timestamp kSeasonTime = Timestamp::fromMillis(1'750'000'000'000);

class ScreenplaySeasons : public LocalServerTest {
 protected:
  void SetUp() override {
    maren = signUp(QStringLiteral("maren@tidewater.test"));
    project = projectWithBook(*maren, QStringLiteral("Tidewater"));
  }
  // Reaches into maren's session, so it can be used from the end of the sign-up in SetUp onwards.
  Client& client() { return *maren->client; }

  std::unique_ptr<StudioSession> maren;
  Project project;
};

TEST_F(ScreenplaySeasons, ListsEachSeasonWithItsEpisodesAndTheirScriptsRecords) {
  // Made out of order: the list follows the stored order, not the order of creation.
  const ScreenplaySeason second = await(client().screenplay.createSeason(project.id, QStringLiteral("Season Two"), 1, kSeasonTime));
  const ScreenplaySeason first = await(client().screenplay.createSeason(project.id, QStringLiteral("Season One"), 0, kSeasonTime));
  const ScreenplayDocument lowTide = await(
      client().screenplay.createEpisodeDocument(first.id, QStringLiteral("S1E2"), QStringLiteral("Low Tide"), 1, kSeasonTime));
  const ScreenplayDocument pilot = await(
      client().screenplay.createEpisodeDocument(first.id, QStringLiteral("S1E1"), QStringLiteral("Pilot"), 0, kSeasonTime));
  // Gives the pilot a real script, so that finding no blocks in the lists below means they were
  // left out, not that there were none.
  ScreenplayBlock heading{};
  heading.documentId = pilot.id;
  heading.sortOrder = 0;
  heading.elementType = QStringLiteral("sceneHeading");
  heading.text = QStringLiteral("EXT. SALT MARSH - DAWN");
  heading.createdAt = kSeasonTime;
  await(client().screenplay.saveBlocks(pilot.id, {heading}, kSeasonTime, std::nullopt));

  const std::vector<ScreenplaySeason> seasons = await(client().screenplay.listSeasons(project.id));
  ASSERT_EQ(seasons.size(), 2u);
  EXPECT_EQ(seasons[0].id, first.id);
  EXPECT_EQ(seasons[1].id, second.id);
  EXPECT_EQ(seasons[0].projectId, project.id);
  ASSERT_TRUE(seasons[0].episodes.has_value());
  ASSERT_TRUE(seasons[1].episodes.has_value());
  // The list must be present and empty, which differs from an optional that was never filled.
  EXPECT_TRUE(seasons[1].episodes->empty()) << "a season without episodes lists an empty board";

  // The board of the season lists the same episodes the same way.
  const std::vector<ScreenplayEpisode> board = await(client().screenplay.getSeasonBoard(first.id));
  // Goes through pointers, so both lists meet the same checks without being copied.
  for (const auto* listed : {&*seasons[0].episodes, &board}) {
    const std::vector<ScreenplayEpisode>& episodes = *listed;
    // Also keeps the index into expected, which has two entries, in range.
    ASSERT_EQ(episodes.size(), 2u);
    // The pilot has position 0 and comes first, although it was created after "Low Tide" at
    // position 1.
    const std::pair<const ScreenplayDocument*, const char*> expected[] = {{&pilot, "S1E1"}, {&lowTide, "S1E2"}};
    for (std::size_t i = 0; i < episodes.size(); ++i) {
      SCOPED_TRACE(expected[i].second);
      EXPECT_EQ(episodes[i].code, QString::fromLatin1(expected[i].second));
      EXPECT_EQ(episodes[i].seasonId, first.id);
      // Must hold before the document is dereferenced below.
      ASSERT_TRUE(episodes[i].document);
      EXPECT_EQ(episodes[i].document->id, expected[i].first->id);
      EXPECT_EQ(episodes[i].document->title, expected[i].first->title);
      EXPECT_FALSE(episodes[i].document->blocks.has_value()) << "the script is read when it opens";
    }
  }
}

TEST_F(ScreenplaySeasons, AnotherAuthorCannotListTheSeasonsOfAProjectTheyHaveNoPartIn) {
  // With a season in place, the refusal cannot be mistaken for a project that has nothing to list.
  await(client().screenplay.createSeason(project.id, QStringLiteral("Season One"), 0, kSeasonTime));
  const auto wren = signUp(QStringLiteral("wren@gull.test"));
  // Stays 200 when nothing is thrown, so a list handed to the wrong author fails the check at the
  // end.
  int status = 200;
  try {
    await(wren->client->screenplay.listSeasons(project.id));
  } catch (const RemoteCallException& e) {
    status = e.statusCode();
  }
  EXPECT_EQ(status, 404);
}

}  // namespace
}  // namespace qv
