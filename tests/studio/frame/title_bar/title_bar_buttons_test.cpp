#include "client/protocol/definitions/app_notification.h"
#include "client/protocol/definitions/event_component.h"
#include "platform/json/json.h"
#include "studio/frame/notifications/notification_panel.h"
#include "studio/frame/title_bar/notification_bell.h"
#include "studio/frame/title_bar/refresh_button.h"
#include "studio/frame/title_bar/top_window_bar.h"
#include "studio/providers/cache_warming_notifier.h"
#include "studio/providers/navigation_providers.h"
#include "studio/providers/notification_provider.h"
#include "tests/studio/frame/title_bar/frame_fixture.h"
#include "tests/support/server_double/local_backing.h"

#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace qv;
using namespace qvtest;
using namespace std::chrono_literals;

namespace {

// The author's notifications on the local server, in place of those it held, each made by its own call:
// one per (title, component, read) in order, so the newest is the last.
struct Notice {
  const char* title;
  EventComponent component;
  bool read;
};
void serveNotifications(FrameFixture& f, const std::vector<Notice>& notes) {
  LocalBacking& backing = LocalBacking::of(f.server);
  backing.actAs(QString::fromLatin1(kMeId));
  backing.removeKind(QStringLiteral("AppNotification"));
  for (const Notice& note : notes) {
    AppNotification n;
    n.authorId = Uuid::parse(QString::fromLatin1(kMeId));
    n.component = note.component;
    n.title = QString::fromLatin1(note.title);
    n.isRead = note.read;
    n.createdAt = Timestamp::fromMillis(1'767'225'600'000);
    Json args = Json::object();
    args["notification"] = toJson(n);
    EXPECT_TRUE(backing.call(QStringLiteral("notifications"), QStringLiteral("createNotification"), args)) << note.title;
  }
  backing.route(QStringLiteral("notifications"), QStringLiteral("getNotifications"), {});
}

// `unread` unread notifications and one read one.
void serveUnread(FrameFixture& f, int unread) {
  std::vector<Notice> notes{{"n", EventComponent::task, true}};
  notes.insert(notes.end(), std::size_t(unread), Notice{"n", EventComponent::task, false});
  serveNotifications(f, notes);
}

struct BellFixture : FrameFixture {
  BellFixture() {
    serveUnread(*this, 0);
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

// The badge counts the unread ones of the list the server sends, its newest 20 (the badge's own "99+"
// is the texts' test's).
TEST(NotificationBell, BadgeCountsTheUnreadOfTheListTheServerSends) {
  BellFixture f;
  NotificationBell bell(f.container.ref(), f.services());
  const struct {
    int unread;
    QString badge;
  } cases[] = {{0, QString()}, {7, "7"}, {19, "19"}, {20, "20"}, {45, "20"}, {0, QString()}, {3, "3"}};
  for (const auto& c : cases) {
    serveUnread(f, c.unread);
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
  serveNotifications(f, {{"Team news", EventComponent::collaboration, true}, {"Book saved", EventComponent::book, true}});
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
