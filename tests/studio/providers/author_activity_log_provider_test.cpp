/*
 * Runs the author's activity feed against a server double and checks that it loads once at the
 * start and once more for each event fired. Entries are written straight into the double's
 * backing, so the feed can learn of them only by asking again. The test counts the requests that
 * reach the double and compares the descriptions the feed then holds.
 */
#include "studio/providers/author_activity_log_provider.h"

#include "client/protocol/client.h"
#include "client/protocol/definitions/activity_log.h"
#include "client/protocol/record_codec.h"
#include "platform/async/fake_clock.h"
#include "platform/state/container.h"
#include "studio/events/manuscript_events.h"
#include "studio/providers/author_profile_provider.h"
#include "studio/providers/server_client_provider.h"
#include "tests/support/await_task.h"
#include "tests/support/server_double/fake_server.h"
#include "tests/support/server_double/local_backing.h"
#include "platform/json/json.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

using qvtest::FakeServer;
using qvtest::LocalBacking;

// The acting user, the overridden profile and the logged entries share this id; with differing ids
// the feed would be asked for an author who has no entries.
const char* const kAuthor = "11111111-1111-4111-8111-111111111111";

QCoro::Task<AuthorProfile> theAuthor() {
  AuthorProfile profile{};
  profile.id = Uuid::parse(QString::fromLatin1(kAuthor));
  co_return profile;
}

// An entry of the author's feed the server logs, as it does for what the author did.
void logged(LocalBacking& backing, const QString& description) {
  ActivityLog entry;
  entry.component = EventComponent::scene;
  entry.description = description;
  entry.authorId = Uuid::parse(QString::fromLatin1(kAuthor));
  // A failed ASSERT returns from this helper only, so the test itself would go on and fail later
  // at the feed's contents.
  ASSERT_TRUE(backing.call(QStringLiteral("activityLog"), QStringLiteral("logActivity"), Json{{"log", toJson(entry)}}));
}

// Sorted, so the comparisons do not depend on the order in which the feed lists its entries.
QStringList descriptions(const std::vector<ActivityLog>& feed) {
  QStringList out;
  for (const ActivityLog& entry : feed) out << entry.description;
  out.sort();
  return out;
}

// The feed asks the server again after every fired event, and not otherwise, and shows what the server
// holds then.
TEST(AuthorActivityLog, ReloadsAfterEachFiredEvent) {
  FakeServer server;
  LocalBacking& backing = LocalBacking::of(server);
  backing.actAs(QString::fromLatin1(kAuthor));
  backing.route(QStringLiteral("activityLog"), QStringLiteral("getActivitiesForAuthor"), {});
  FakeClock clock;
  Client client{server.apiUrl().toString(), &clock};
  // Declared after the client and the server because it holds a pointer to the client: locals are
  // destroyed in reverse, so the container goes first.
  state::Container c({serverClientProvider.overrideWithValue(&client),
                      authorProfileProvider.overrideWith([](state::Ref&) { return theAuthor(); })});
  auto feed = c.listen(authorActivityLogProvider, [](const auto*, const auto&) {});
  const auto loads = [&] { return server.callsOf("activityLog", "getActivitiesForAuthor").size(); };
  ASSERT_TRUE(test::pumpUntil([&] { return c.ref().read(authorActivityLogProvider).hasData(); }));
  EXPECT_EQ(loads(), 1);
  EXPECT_TRUE(c.ref().read(authorActivityLogProvider).value->empty());

  // The entry is stored before the event is fired, so the reload the event sets off is sure to
  // find it.
  logged(backing, QStringLiteral("Deleted scene Dawn"));
  AppEvent::fire(c.ref(), std::make_shared<const SceneDeletedEvent>(QStringLiteral("Dawn")));
  // The count can rise while the answer is still on its way, so the wait also asks for data before
  // the value is read.
  ASSERT_TRUE(test::pumpUntil([&] { return loads() == 2 && c.ref().read(authorActivityLogProvider).hasData(); }));
  EXPECT_EQ(descriptions(*c.ref().read(authorActivityLogProvider).value), QStringList({"Deleted scene Dawn"}));
  logged(backing, QStringLiteral("Deleted scene Dusk"));
  AppEvent::fire(c.ref(), std::make_shared<const SceneDeletedEvent>(QStringLiteral("Dusk")));
  // A third load shows that the feed still reacts after its first reload.
  ASSERT_TRUE(test::pumpUntil([&] { return loads() == 3 && c.ref().read(authorActivityLogProvider).hasData(); }));
  EXPECT_EQ(descriptions(*c.ref().read(authorActivityLogProvider).value),
            QStringList({"Deleted scene Dawn", "Deleted scene Dusk"}));
}

}  // namespace
}  // namespace qv
