#include "studio/frame/notifications/notification_panel.h"
#include "studio/frame/title_bar/notification_bell.h"
#include "studio/frame/title_bar/refresh_button.h"
#include "studio/frame/title_bar/top_window_bar.h"
#include "studio/providers/cache_warming_notifier.h"
#include "studio/providers/navigation_providers.h"
#include "studio/providers/notification_provider.h"
#include "tests/studio/frame/title_bar/frame_fixture.h"

#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace qv;
using namespace qvtest;
using namespace std::chrono_literals;

namespace {

// `unread` unread notifications and one read one, as the server lists them.
QByteArray notificationListJson(int unread) {
  QStringList items;
  for (int i = 0; i <= unread; ++i) {
    items << QStringLiteral(R"({"id":"d0000000-0000-4000-8000-%1","authorId":"%2","component":"task","title":"n",)"
                            R"("isRead":%3,"createdAt":"2026-01-01T00:00:00.000Z"})")
                 .arg(i, 12, 10, QLatin1Char('0'))
                 .arg(QString::fromLatin1(kMeId), i == unread ? QStringLiteral("true") : QStringLiteral("false"));
  }
  return ("[" + items.join(',') + "]").toUtf8();
}

struct BellFixture : FrameFixture {
  int unread = 0;
  BellFixture() {
    server.handle("notifications", "getNotifications",
                  [this](const FakeServer::Call&) { return FakeServer::Reply::json(notificationListJson(unread)); });
    signIn(profileNamed(kMeId, "Me"));
  }
  TitleBarServices services() {
    TitleBarServices s;
    s.notificationPanel = [](QWidget* parent, std::function<void()>) -> QWidget* {
      auto* panel = new QLabel(QStringLiteral("panel"), parent);
      panel->setObjectName(QStringLiteral("fakePanel"));
      panel->setFixedSize(120, 80);
      return panel;
    };
    return s;
  }
};

}  // namespace

TEST(NotificationBell, BadgeReadsTheUnreadCountUpTo99) {
  BellFixture f;
  NotificationBell bell(f.container.ref(), f.services());
  const struct {
    int unread;
    QString badge;
  } cases[] = {{0, QString()}, {7, "7"}, {99, "99"}, {100, "99+"}, {250, "99+"}, {0, QString()}, {3, "3"}};
  for (const auto& c : cases) {
    f.unread = c.unread;
    f.container.invalidate(notificationsProvider);
    ASSERT_TRUE(pumpUntil([&] { return bell.badgeText() == c.badge; })) << c.unread << " gave " << bell.badgeText().toStdString();
  }
}

TEST(NotificationBell, TogglesThePanelAndATapOutsideClosesIt) {
  BellFixture f;
  QWidget window;
  window.resize(900, 600);
  auto* bell = new NotificationBell(f.container.ref(), f.services(), &window);
  bell->move(700, 10);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

  bell->click();
  ASSERT_TRUE(bell->isPanelShown());
  auto* panel = window.findChild<QWidget*>(QStringLiteral("fakePanel"));
  ASSERT_NE(panel, nullptr);
  // Right edges aligned, 6 px under the bell.
  const QPoint panelTopRight = panel->mapTo(&window, QPoint(panel->width(), 0));
  EXPECT_EQ(panelTopRight.x(), 700 + bell->width());
  EXPECT_EQ(panelTopRight.y(), 10 + bell->height() + 6);

  // A tap inside the panel keeps it; one outside closes it.
  QTest::mouseClick(panel, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_TRUE(bell->isPanelShown());
  auto* layer = window.findChild<QWidget*>(QStringLiteral("notificationPanelLayer"));
  ASSERT_NE(layer, nullptr);
  QTest::mouseClick(layer, Qt::LeftButton, {}, QPoint(20, 500));
  EXPECT_FALSE(bell->isPanelShown());

  bell->click();
  EXPECT_TRUE(bell->isPanelShown());
  bell->_toggle();
  EXPECT_FALSE(bell->isPanelShown());

  // Escape closes it as well, wherever in the panel the keyboard is.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  bell->click();
  ASSERT_TRUE(bell->isPanelShown());
  QTest::keyClick(window.findChild<QWidget*>(QStringLiteral("fakePanel")), Qt::Key_Escape);
  EXPECT_FALSE(bell->isPanelShown());
}

// The real panel in the bell: a notification that opens the page it is about closes the panel with the
// switch, also while the home page takes the request at once (and clears it); one that opens nothing
// keeps it, and a switch asked for elsewhere (the search, a command) closes it too.
TEST(NotificationBell, APanelThatSwitchesTheSectionCloses) {
  FrameFixture f;
  f.server.handle("notifications", "getNotifications", [](const FakeServer::Call&) {
    const auto item = [](const char* id, const char* component, const char* title) {
      return QByteArray(R"({"id":"d0000000-0000-4000-8000-00000000000)") + id + R"(","authorId":")" + kMeId +
             R"(","component":")" + component + R"(","title":")" + title + R"(","isRead":true,"createdAt":"2026-01-01T00:00:00.000Z"})";
    };
    return FakeServer::Reply::json("[" + item("1", "book", "Book saved") + "," + item("2", "collaboration", "Team news") +
                                   "]");
  });
  f.signIn(profileNamed(kMeId, "Me"));
  TitleBarServices services;
  services.notificationPanel = [&f](QWidget* parent, std::function<void()>) -> QWidget* {
    return new NotificationPanel(f.container.ref(), parent);
  };
  QWidget window;
  window.resize(900, 600);
  auto* bell = new NotificationBell(f.container.ref(), services, &window);
  bell->move(700, 10);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  std::vector<QuorvantaSection> taken;
  bool homeTakesAtOnce = false;
  auto home = f.container.listen(requestedSectionProvider, [&](const auto*, const std::optional<QuorvantaSection>& next) {
    if (!next) return;
    taken.push_back(*next);
    if (homeTakesAtOnce) f.container.ref().notifier(requestedSectionProvider).clear();
  });
  auto tileOf = [&](const QString& title) -> QWidget* {
    for (auto* tile : window.findChildren<QWidget*>(QStringLiteral("notificationTile"))) {
      for (auto* label : tile->findChildren<QLabel*>())
        if (label->text() == title && tile->isVisible()) return tile;
    }
    return nullptr;
  };

  for (const bool atOnce : {false, true}) {
    SCOPED_TRACE(atOnce ? "the home page clears the request" : "the request stays");
    homeTakesAtOnce = atOnce;
    f.container.ref().notifier(requestedSectionProvider).clear();
    taken.clear();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    bell->click();
    ASSERT_TRUE(bell->isPanelShown());
    QWidget* tile = nullptr;
    ASSERT_TRUE(pumpUntil([&] { return (tile = tileOf(QStringLiteral("Book saved"))) != nullptr; }));
    QTest::mouseClick(tile, Qt::LeftButton);
    flushEvents();
    EXPECT_TRUE(bell->isPanelShown()) << "a notification that opens nothing keeps the panel";
    ASSERT_TRUE(pumpUntil([&] { return (tile = tileOf(QStringLiteral("Team news"))) != nullptr; }));
    QTest::mouseClick(tile, Qt::LeftButton);
    ASSERT_TRUE(pumpUntil([&] { return !taken.empty(); }));
    EXPECT_EQ(taken, std::vector<QuorvantaSection>{QuorvantaSection::collaboration});
    EXPECT_FALSE(bell->isPanelShown());
    EXPECT_TRUE(pumpUntil([&] { return !window.findChild<QWidget*>(QStringLiteral("notificationPanelLayer")); }));
  }

  bell->click();
  ASSERT_TRUE(bell->isPanelShown());
  f.container.ref().notifier(requestedSectionProvider).set(QuorvantaSection::tasks);
  EXPECT_FALSE(bell->isPanelShown());
}

TEST(RefreshButton, ReloadsOnceAtATimeAndComesToRestUpright) {
  FrameFixture f;
  f.signIn(profileNamed(kMeId, "Me"));
  QWidget window;
  auto* button = new RefreshButton(f.container.ref(), &window);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  EXPECT_FALSE(button->isBusy());

  button->click();
  EXPECT_TRUE(button->isBusy());
  EXPECT_EQ(f.profileReloads, 1);
  EXPECT_EQ(f.tabReloads, 1);
  button->click();  // ignored while busy
  EXPECT_EQ(f.profileReloads, 1);

  // The reloads' retries run on the fake clock; the icon still finishes its turn before the
  // button rests.
  auto settled = [&] {
    f.clock.advance(1s);
    return !button->isBusy();
  };
  double turned = 0.0;
  ASSERT_TRUE(pumpUntil([&] {
    turned = std::max(turned, button->turn());
    return settled();
  }, 10s));
  EXPECT_GT(turned, 0.5);  // it did turn
  EXPECT_DOUBLE_EQ(button->turn(), 0.0);
  EXPECT_EQ(f.profileReloads, 1);

  button->click();
  EXPECT_EQ(f.profileReloads, 2);
  ASSERT_TRUE(pumpUntil(settled, 10s));
}

TEST(TitleBar, CachingMarkerShowsOnlyWhileOnlineAndWarming) {
  FrameFixture f;
  TopWindowBar bar(f.container.ref(), {});
  flushEvents();
  EXPECT_FALSE(bar.isCachingShown());
  // Online and not warming: neither marker is built yet.
  EXPECT_EQ(bar.findChild<QWidget*>(QStringLiteral("cachingMarker")), nullptr);
  EXPECT_EQ(bar.findChild<QWidget*>(QStringLiteral("offlineLabel")), nullptr);
  f.container.notifier(cacheWarmingProvider).setState(WarmingState{.total = 10, .done = 3, .active = true});
  ASSERT_TRUE(pumpUntil([&] { return bar.isCachingShown(); }));
  EXPECT_TRUE(bar.isSaveLabelShown());
  EXPECT_EQ(bar.cachingToolTip(), QStringLiteral("Caching offline content (3/10 scenes)"));

  // Offline shows only "Offline": no save age, no caching marker.
  f.connectivity->report({"none"});
  ASSERT_TRUE(pumpUntil([&] { return bar.isOfflineShown(); }));
  EXPECT_FALSE(bar.isSaveLabelShown());
  EXPECT_FALSE(bar.isCachingShown());
  f.connectivity->report({"wifi"});
  ASSERT_TRUE(pumpUntil([&] { return !bar.isOfflineShown(); }));
  EXPECT_TRUE(bar.isSaveLabelShown());
  EXPECT_TRUE(bar.isCachingShown());
}
