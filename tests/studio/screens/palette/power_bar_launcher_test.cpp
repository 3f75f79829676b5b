/*
 * Checks the services that powerBarServices builds from the state container, and the launcher that
 * shows the palette over a window. The fixture points a real Client at the fake server and
 * overrides the client, clock and profile providers. signIn then puts an author into both the
 * session and the profile provider. One test follows that author through the command flags and a
 * search request; the other opens the palette and closes it from the keyboard.
 */
#include "studio/screens/palette/power_bar_launcher.h"

#include "client/protocol/client.h"
#include "client/protocol/record_codec.h"
#include "platform/async/fake_clock.h"
#include "platform/json/json.h"
#include "platform/state/container.h"
#include "studio/providers/app_session.h"
#include "studio/providers/author_profile_provider.h"
#include "platform/state/clock_provider.h"
#include "studio/providers/server_client_provider.h"
#include "tests/support/await_task.h"
#include "tests/support/server_double/fake_server.h"
#include "tests/support/server_double/local_backing.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace qv {
namespace {

using qvtest::FakeServer;

// Kept outside the fixture because the provider override captures nothing. TearDown clears it so
// that one test's author does not reach the next.
std::optional<AuthorProfile> currentProfile;
QCoro::Task<AuthorProfile> profileTask() {
  if (!currentProfile) throw Error(QStringLiteral("no profile"));
  co_return *currentProfile;
}

// The palette over the double, which hands its searches to the local server.
class PowerBarLauncherTest : public ::testing::Test {
 protected:
  // Order matters: the client is built from the server's address and the clock, and the container
  // holds pointers to the client and clock, so it must be destroyed before them.
  FakeServer server;
  FakeClock clock;
  Client client{server.apiUrl().toString(), &clock};
  state::Container container{{serverClientProvider.overrideWithValue(&client),
                              clockProvider.overrideWithValue(&clock),
                              authorProfileProvider.overrideWith([](state::Ref&) { return profileTask(); })}};
  QWidget home;

  void SetUp() override { home.resize(900, 700); }
  void TearDown() override { currentProfile.reset(); }
  AuthorProfile signIn(bool moderator) {
    AuthorProfile p{};
    p.id = Uuid::mint();
    p.authUserId = Uuid::mint();
    p.isModerator = moderator;
    p.aiEnabled = true;
    p.questsEnabled = true;
    auto session = std::make_shared<AppSession>();
    session->appContext.profile = p;
    container.ref().notifier(appSessionProvider).set(session);
    currentProfile = p;
    // The provider may already hold the earlier failure or profile; invalidating makes it ask
    // profileTask again, and the await lets the new value settle before the test goes on.
    container.ref().invalidate(authorProfileProvider);
    qvtest::await(container.future(authorProfileProvider));
    return p;
  }
};

TEST_F(PowerBarLauncherTest, TheAuthorInUseDecidesTheSearchAndTheFlaggedCommands) {
  // Built before anyone signs in and kept: the checks after signIn use this same object, so its
  // callbacks must look up the author at each call.
  PowerBarServices services = powerBarServices(container.ref(), &home);
  EXPECT_EQ(services.clock, &clock);
  EXPECT_FALSE(services.authorId());  // no session yet: the palette makes no server search
  EXPECT_FALSE(services.availability().isModerator);

  const AuthorProfile author = signIn(true);
  ASSERT_EQ(services.authorId(), author.id);
  const CommandAvailability availability = services.availability();
  EXPECT_TRUE(availability.isModerator);
  EXPECT_TRUE(availability.aiEnabled);
  EXPECT_EQ(_availableCommands(availability).size(), 45u);

  // The local server searches a project of the author's that holds the scenes "The Ford" and "Weir".
  qvtest::LocalBacking& backing = qvtest::LocalBacking::of(server);
  backing.actAs(author.id.toString());
  // Holds the fields the records share; `key` differs because projects and drafts are called by
  // "name", the others by "title".
  auto record = [](const char* id, const char* key, const char* text) {
    Json json = Json::object();
    json["id"] = id;
    json[key] = text;
    json["createdAt"] = "2026-01-01T00:00:00.000Z";
    return json;
  };
  const char* fordId = "5ce00000-0000-4000-8000-0000000000f0";
  Json chapter = record("c4a00000-0000-4000-8000-0000000000f0", "title", "Crossings");
  // The tree is built from the inside out, so each parent receives a child that is already filled.
  chapter["scenes"] = Json::array({record(fordId, "title", "The Ford"), record("5ce00000-0000-4000-8000-0000000000f1", "title", "Weir")});
  Json draft = record("d4a00000-0000-4000-8000-0000000000f0", "name", "First draft");
  draft["chapters"] = Json::array({chapter});
  Json book = record("b00c0000-0000-4000-8000-0000000000f0", "title", "Reed Country");
  book["drafts"] = Json::array({draft});
  Json project = record("90000000-0000-4000-8000-0000000000f0", "name", "Marsh Lanterns");
  project["books"] = Json::array({book});
  backing.putProjectTree(project);
  backing.route(QStringLiteral("search"), QStringLiteral("search"), {});
  // The blank at the end shows that the text is not trimmed on its way: the request body below
  // must still carry it, and "The Ford" is found all the same.
  const auto hits = qvtest::await(services.search(author.id, QStringLiteral("ford ")));
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].title, "The Ford");
  EXPECT_EQ(hits[0].id.toString(), QString::fromLatin1(fordId));
  EXPECT_EQ(hits[0].resultType, "scene");
  const Json body = parseJson(server.callsOf("search", "search").at(0).raw);
  EXPECT_EQ(body.at("authorId"), author.id.toString().toStdString());
  EXPECT_EQ(body.at("query"), "ford ");  // as typed
}

TEST_F(PowerBarLauncherTest, ShowsThePaletteOverTheHomeWindowUntilEscape) {
  signIn(false);
  PowerBarLauncher launcher(container.ref());
  // The task is held, not awaited: it ends when the palette closes, and the Escape that closes it
  // is sent further down.
  auto shown = launcher.show(&home);
  auto* overlay = home.findChild<PowerBarOverlay*>();
  ASSERT_TRUE(overlay);
  EXPECT_EQ(overlay->state().results().size(), 44u);  // no moderator queue
  QTest::keyClick(overlay->queryField(), Qt::Key_Escape);
  // Returns only once the closing has completed the launcher's task.
  qvtest::await(std::move(shown));
}

}  // namespace
}  // namespace qv
