#include "studio/providers/author_activity_log_provider.h"

#include "client/protocol/client.h"
#include "platform/async/fake_clock.h"
#include "platform/state/container.h"
#include "studio/events/manuscript_events.h"
#include "studio/providers/author_profile_provider.h"
#include "studio/providers/server_client_provider.h"
#include "tests/support/await_task.h"
#include "tests/support/server_double/fake_server.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

using qvtest::FakeServer;

QCoro::Task<AuthorProfile> theAuthor() {
  AuthorProfile profile{};
  profile.id = Uuid::mint();
  co_return profile;
}

// The feed asks the server again after every fired event, and not otherwise.
TEST(AuthorActivityLog, ReloadsAfterEachFiredEvent) {
  FakeServer server;
  server.handle("activityLog", "getActivitiesForAuthor", [](const FakeServer::Call&) {
    return FakeServer::Reply::json("[]");
  });
  FakeClock clock;
  Client client{server.apiUrl().toString(), &clock};
  state::Container c({serverClientProvider.overrideWithValue(&client),
                      authorProfileProvider.overrideWith([](state::Ref&) { return theAuthor(); })});
  auto feed = c.listen(authorActivityLogProvider, [](const auto*, const auto&) {});
  const auto loads = [&] { return server.callsOf("activityLog", "getActivitiesForAuthor").size(); };
  ASSERT_TRUE(test::pumpUntil([&] { return c.ref().read(authorActivityLogProvider).hasData(); }));
  EXPECT_EQ(loads(), 1);

  AppEvent::fire(c.ref(), std::make_shared<const SceneDeletedEvent>(QStringLiteral("Dawn")));
  ASSERT_TRUE(test::pumpUntil([&] { return loads() == 2 && c.ref().read(authorActivityLogProvider).hasData(); }));
  AppEvent::fire(c.ref(), std::make_shared<const SceneDeletedEvent>(QStringLiteral("Dusk")));
  ASSERT_TRUE(test::pumpUntil([&] { return loads() == 3 && c.ref().read(authorActivityLogProvider).hasData(); }));
}

}  // namespace
}  // namespace qv
