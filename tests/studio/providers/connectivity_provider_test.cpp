/*
 * Checks how lists of network kinds become an online flag: a list means offline when it is exactly
 * "none", and the provider takes its first value from the source and later ones from its reports.
 * A fake source is injected through the container's override, except where the system source is
 * checked directly.
 */
#include "studio/providers/connectivity_provider.h"

#include "platform/state/container.h"

#include "tests/support/fake_connectivity.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

using qvtest::FakeConnectivity;

TEST(Connectivity, OfflineOnlyForExactlyNone) {
  struct Case {
    QStringList kinds;
    bool connected;
  };
  const Case cases[] = {{{"none"}, false}, {{"none", "wifi"}, true}, {{"wifi"}, true}, {{}, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kinds.join(",").toStdString());
    EXPECT_EQ(_hasConnection(c.kinds), c.connected);
  }
}

TEST(Connectivity, OnlineUntilTheFirstResultThenFollowsChangesOncePerList) {
  auto fake = std::make_shared<FakeConnectivity>();
  state::Container c({connectivitySourceProvider.overrideWithValue(fake)});
  std::vector<bool> values;
  auto sub = c.listen(connectivityProvider, [&](const auto*, const state::AsyncValue<bool>& next) {
    if (next.hasData()) values.push_back(*next.value);
  });
  EXPECT_TRUE(c.read(connectivityProvider).isLoading());
  // Still loading counts as online.
  EXPECT_TRUE(isOnlineNow(c.ref()));

  fake->report({"none"});
  EXPECT_FALSE(isOnlineNow(c.ref()));
  fake->report({"none"});
  fake->report({"wifi"});
  fake->report({"ethernet"});
  // Four reports give three values: the repeated "none" list is dropped, while "wifi" and
  // "ethernet" are different lists and each publish true.
  EXPECT_EQ(values, (std::vector<bool>{false, true, true}));
  EXPECT_TRUE(isOnlineNow(c.ref()));
}

TEST(Connectivity, FirstValueIsTheCheckAtSubscriptionAndAViewWatchFollowsIt) {
  auto fake = std::make_shared<FakeConnectivity>();
  fake->current = QStringList{"none"};
  state::Container c({connectivitySourceProvider.overrideWithValue(fake)});
  const state::Provider<QString> banner([](state::Ref& ref) {
    return isOnline(ref) ? QStringLiteral("") : QStringLiteral("offline");
  });
  // The subscription keeps the banner watched, so the report below recomputes it.
  auto sub = c.listen(banner, [](const QString*, const QString&) {});
  EXPECT_EQ(c.read(banner), "offline");
  fake->report({"wifi"});
  EXPECT_EQ(c.read(banner), "");
}

TEST(Connectivity, SystemSourceAnswersWithOrWithoutABackend) {
  SystemConnectivitySource source;
  const auto kinds = source.check();
  ASSERT_TRUE(kinds.has_value());  // no backend gives [], which counts as online
}

}  // namespace
}  // namespace qv
