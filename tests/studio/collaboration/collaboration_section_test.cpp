// The collaboration page against the server double: the teams list and its cards, the team dialogs,
// the view and manage sheets, the two book-sharing lists and the team tasks board.

#include "studio/collaboration/collaboration_section.h"

#include "platform/async/user_action.h"
#include "studio/collaboration/collaboration_sheets.h"
#include "studio/collaboration/collaboration_texts.h"
#include "studio/collaboration_panels/shown_text.h"
#include "studio/components/dialogs/confirm_delete_dialog.h"
#include "studio/components/dialogs/dialog_host.h"
#include "studio/components/dialogs/task_details_dialog.h"
#include "studio/components/snack_bar_host.h"
#include "studio/providers/collaboration_hub_provider.h"
#include "studio/providers/navigation_providers.h"
#include "studio/providers/notification_stream_provider.h"
#include "studio/providers/team_provider.h"
#include "tests/studio/collaboration_panels/collaboration_fixture.h"
#include "tests/support/qstring_print.h"
#include "client/protocol/streams/method_stream_manager.h"

#include <QDateTime>
#include <QEnterEvent>
#include <QImage>
#include <QVariantAnimation>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QNetworkReply>
#include <QPushButton>
#include <QTest>
#include <QScrollArea>
#include <QScrollBar>
#include <QWindow>
#include <QToolButton>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace qvtest {
namespace {
using namespace qv;

constexpr const char* kInvitedAt = "2026-03-04T10:00:00.000Z";

// A profile; no pen name at all when `penName` is null.
QByteArray profileJson(const char* id, const char* penName) {
  QByteArray out = QByteArray("{\"id\":\"") + id + "\",\"authUserId\":\"00000000-0000-4000-8000-000000000001\"";
  if (penName) out += QByteArray(",\"penName\":\"") + penName + "\"";
  return out + "}";
}

QByteArray memberJson(const char* id, const char* teamId, const char* role, bool accepted, const QByteArray& extra = {}) {
  QByteArray out = QByteArray("{\"id\":\"") + id + "\",\"teamId\":\"" + teamId + "\",\"role\":\"" + role +
                   "\",\"invitedAt\":\"" + kInvitedAt + "\"";
  if (accepted) out += QByteArray(",\"acceptedAt\":\"") + kInvitedAt + "\"";
  if (!extra.isEmpty()) out += "," + extra;
  return out + "}";
}

QByteArray teamJson(const char* id, const char* name, const QByteArray& members, const QByteArray& extra = {}) {
  QByteArray out = QByteArray("{\"id\":\"") + id + "\",\"ownerId\":\"" + kOtherId + "\",\"name\":\"" + name + "\"";
  if (!members.isNull()) out += ",\"members\":[" + members + "]";
  if (!extra.isEmpty()) out += "," + extra;
  return out + "}";
}

QByteArray projectJson(const char* id, const char* name) {
  return QByteArray("{\"id\":\"") + id + "\",\"name\":\"" + name + "\",\"createdAt\":\"" + kInvitedAt +
         "\",\"authorId\":\"" + kMeId + "\"}";
}

QByteArray bookJson(const char* id, const char* title, const QByteArray& extra = {}) {
  return QByteArray("{\"id\":\"") + id + "\",\"projectId\":\"55555555-5555-4555-8555-555555555551\",\"title\":\"" + title +
         "\",\"status\":\"draft\",\"sortOrder\":0,\"createdAt\":\"" + kInvitedAt + "\"" + (extra.isEmpty() ? QByteArray() : "," + extra) + "}";
}

// Visible label texts under a widget, in creation order.
QStringList visibleTexts(QWidget* root) {
  QStringList out;
  for (auto* label : root->findChildren<QLabel*>())
    if (label->isVisibleTo(root) && !label->text().isEmpty()) out << label->text();
  return out;
}

struct PageFixture : CollaborationFixture {
  QWidget window;
  CollaborationSection* section = nullptr;

  PageFixture() {
    window.resize(1280, 800);
    server.handle("team", "getTeamsIOwnWithMembers", [this](const FakeServer::Call&) { return FakeServer::Reply::json(owned); });
    server.handle("team", "getMyTeamMemberships", [this](const FakeServer::Call&) { return FakeServer::Reply::json(memberships); });
    server.handle("collaborator", "getMyBooksWithCollaborators", [this](const FakeServer::Call&) { return FakeServer::Reply::json(sharing); });
    server.handle("collaborator", "getSharedWithMe", [this](const FakeServer::Call&) { return FakeServer::Reply::json(sharedWithMe); });
  }
  void open() {
    signIn(profileNamed(kMeId, "Me"));
    section = new CollaborationSection(container.ref(), nullptr, &window);
    section->resize(window.size());
    window.show();
  }
  QWidget* teams() const { return section->lists()[0]; }
  OverlayDialog* top() { return DialogHost::of(&window)->topDialog(); }
  template <class T>
  T* waitForTop() {
    T* found = nullptr;
    pumpUntil([&] { return (found = qobject_cast<T*>(top())) != nullptr; });
    return found;
  }
  QPushButton* button(QWidget* root, const QString& text) {
    for (auto* b : root->findChildren<QPushButton*>())
      if (b->text() == text && b->isVisibleTo(root)) return b;
    return nullptr;
  }
  // Presses a button once it is on screen (a list may be between two builds).
  void press(QWidget* root, const QString& text) {
    QPushButton* found = nullptr;
    ASSERT_TRUE(pumpUntil([&] { return (found = button(root, text)) != nullptr; })) << text.toStdString();
    found->click();
  }
  // The card of a team in the teams list, by name.
  QWidget* teamCard(const QString& name) {
    for (auto* c : teams()->findChildren<QWidget*>(QStringLiteral("teamCard")))
      if (c->property("teamName").toString() == name) return c;
    return nullptr;
  }
  int callCount(const char* endpoint, const char* method) const {
    return int(server.callsOf(QString::fromLatin1(endpoint), QString::fromLatin1(method)).size());
  }
  QByteArray owned = "[]";
  QByteArray memberships = "[]";
  QByteArray sharing = "[]";
  QByteArray sharedWithMe = "[]";
};

TEST(CollaborationTexts, MemberLineCountsAcceptedMembersAndPendingInvitations) {
  const auto member = [](bool accepted) {
    TeamMember m;
    m.role = TeamMemberRole::member;
    if (accepted) m.acceptedAt = Timestamp::fromDateTime(QDateTime::currentDateTimeUtc());
    return m;
  };
  const std::vector<std::tuple<std::optional<std::vector<bool>>, const char*>> cases{
      {std::nullopt, "0 members"},
      {std::vector<bool>{}, "0 members"},
      {std::vector<bool>{true}, "1 member"},
      {std::vector<bool>{true, true, false}, "2 members · 1 pending"},
      {std::vector<bool>{false}, "0 members · 1 pending"},
  };
  for (const auto& [accepted, expected] : cases) {
    Team team;
    if (accepted) {
      team.members.emplace();
      for (bool a : *accepted) team.members->push_back(member(a));
    }
    EXPECT_EQ(teamMemberLine(team), QString::fromUtf8(expected));
  }
}

TEST(CollaborationSection, OnlyInvitationsShowPendingInvitesAndNoEmptyState) {
  PageFixture f;
  f.memberships = "[" + memberJson("44444444-4444-4444-8444-444444444441", kTeamId, "admin", false,
                                   "\"team\":" + teamJson(kTeamId, "Harbor Scribes", QByteArray(), "\"owner\":" + profileJson(kOtherId, nullptr))) +
                  "]";
  f.open();
  ASSERT_TRUE(pumpUntil([&] { return visibleTexts(f.teams()).contains("PENDING INVITES"); }));
  const QStringList texts = visibleTexts(f.teams());
  EXPECT_TRUE(texts.contains("Harbor Scribes"));
  EXPECT_TRUE(texts.contains("Invited by Unknown · Admin")) << texts.join('|').toStdString();
  EXPECT_FALSE(f.teams()->findChild<QWidget*>(QStringLiteral("emptyState")));
}


constexpr const char* kTeamB = "33333333-3333-4333-8333-333333333334";
constexpr const char* kMemberA = "44444444-4444-4444-8444-444444444442";
constexpr const char* kMemberB = "44444444-4444-4444-8444-444444444443";
constexpr const char* kProjectA = "55555555-5555-4555-8555-555555555551";
constexpr const char* kProjectB = "55555555-5555-4555-8555-555555555552";

TEST(CollaborationSection, EmptyStateOnlyOnceBothListsLoadedEmptyAndOwnedFailureShowsItsError) {
  struct Case {
    const char* name;
    std::optional<FakeServer::Reply> owned;  // none: answers "[]"
    bool empty;
    const char* shown;
  };
  const std::vector<Case> cases{
      {"both empty", std::nullopt, true, nullptr},
      {"owned still loading", FakeServer::Reply::hanging(), false, nullptr},
      {"owned failed", FakeServer::Reply::statusOnly(400, "teams are resting"), false, "Error: Bad request: teams are resting"},
  };
  for (const Case& c : cases) {
    PageFixture f;
    if (c.owned) f.server.expect("team", "getTeamsIOwnWithMembers", *c.owned);
    f.open();
    ASSERT_TRUE(pumpUntil([&] { return f.callCount("team", "getMyTeamMemberships") == 1; })) << c.name;
    if (c.empty) {
      // The empty state is made, then shown once the list lays out: wait for its text to be seen.
      EXPECT_TRUE(pumpUntil([&] {
        return visibleTexts(f.teams()).contains(
            "You haven't created or joined any teams yet.\nCreate a team to collaborate with other authors.");
      })) << c.name << visibleTexts(f.teams()).join('|').toStdString();
    } else if (c.shown) {
      ASSERT_TRUE(pumpUntil([&] { return visibleTexts(f.teams()).contains(QString::fromLatin1(c.shown)); }))
          << c.name << visibleTexts(f.teams()).join('|').toStdString();
    } else {
      ASSERT_TRUE(pumpUntil([&] { return f.teams()->findChild<QWidget*>(QStringLiteral("loadingState")) != nullptr; }));
      flushEvents();
    }
    EXPECT_EQ(f.teams()->findChild<QWidget*>(QStringLiteral("emptyState")) != nullptr, c.empty) << c.name;
  }
}

TEST(CollaborationSection, AfterReloadsThePageMeasuresAsTallAsAFreshOneAtEveryWidth) {
  PageFixture f;
  const auto teams = [](int count) {
    QByteArray out = "[";
    for (int i = 0; i < count; ++i) {
      const QByteArray id = "33333333-3333-4333-8333-33333333330" + QByteArray::number(i);
      out += (i ? "," : "") + teamJson(id.constData(), ("Circle " + QByteArray::number(i)).constData(), QByteArray(""),
                                       "\"description\":\"Drafts, critique and a long evening of reading aloud to one another\"");
    }
    return out + "]";
  };
  f.owned = teams(2);
  f.sharing = "[" + bookJson("77777777-7777-4777-8777-777777777771", "The Salt Road",
                             R"("collaborators":[{"id":"88888888-8888-4888-8888-888888888881","bookId":"77777777-7777-4777-8777-777777777771","role":"editor","invitedAt":"2026-03-04T10:00:00.000Z","inviteEmail":"ivy@example.test"}])") +
              "]";
  f.open();
  ASSERT_TRUE(pumpUntil([&] { return f.teamCard("Circle 1") && f.section->lists()[2]->findChild<QWidget*>(QStringLiteral("collaboratorChip")); }));
  QWidget* page = f.section->scrollArea()->widget();
  const std::vector<int> widths{360, 520, 900, 1200};
  // Asked at several widths, then reloaded twice with a list that grows and shrinks.
  for (int w : widths) page->heightForWidth(w);
  for (int count : {5, 3}) {
    f.owned = teams(count);
    const int builds = f.section->buildCounts()[0];
    f.section->refresh();
    ASSERT_TRUE(pumpUntil([&] { return f.section->buildCounts()[0] >= builds + 2 && visibleTexts(f.teams()).count() > 0; }));
    flushEvents();
    for (int w : widths) page->heightForWidth(w);
  }
  ASSERT_TRUE(pumpUntil([&] { return visibleTexts(f.teams()).contains("Circle 2") && !visibleTexts(f.teams()).contains("Circle 3"); }));

  auto* fresh = new CollaborationSection(f.container.ref(), nullptr, &f.window);
  fresh->resize(f.window.size());
  fresh->show();
  ASSERT_TRUE(pumpUntil([&] {
    return fresh->lists()[0]->findChildren<QWidget*>(QStringLiteral("teamCard")).size() == 3 &&
           fresh->lists()[2]->findChild<QWidget*>(QStringLiteral("collaboratorChip"));
  }));
  flushEvents();
  QWidget* freshPage = fresh->scrollArea()->widget();
  for (int w : widths) {
    EXPECT_EQ(page->layout()->totalHeightForWidth(w), freshPage->layout()->totalHeightForWidth(w)) << w;
    EXPECT_EQ(page->layout()->totalMinimumHeightForWidth(w), freshPage->layout()->totalMinimumHeightForWidth(w)) << w;
  }
  EXPECT_EQ(page->height(), freshPage->height());
}

TEST(CollaborationSection, AcceptingMovesTheInvitationToJoinedTeamsAndCardsOpenTheRightSheet) {
  PageFixture f;
  const QByteArray team = teamJson(kTeamId, "Harbor Scribes", memberJson(kMemberA, kTeamId, "member", true),
                                   "\"owner\":" + profileJson(kOtherId, "Wren Alder"));
  f.memberships = "[" + memberJson(kMemberA, kTeamId, "admin", false, "\"team\":" + team) + "]";
  f.owned = "[" + teamJson(kTeamB, "Night Owls", QByteArray("")) + "]";
  f.server.handle("team", "acceptInvite", [&](const FakeServer::Call&) {
    f.memberships = "[" + memberJson(kMemberA, kTeamId, "admin", true, "\"team\":" + team) + "]";
    return FakeServer::Reply::json(memberJson(kMemberA, kTeamId, "admin", true));
  });
  f.open();
  ASSERT_TRUE(pumpUntil([&] { return f.button(f.teams(), "Accept") != nullptr; }));
  f.press(f.teams(), "Accept");
  ASSERT_TRUE(pumpUntil([&] { return visibleTexts(f.teams()).contains("TEAMS I'VE JOINED"); }));
  EXPECT_FALSE(visibleTexts(f.teams()).contains("PENDING INVITES"));
  EXPECT_TRUE(f.server.callsOf("team", "acceptInvite").first().raw.contains(kMemberA));

  // The owned team: "Owner", never a role pill, and "Manage"; the joined admin: "Admin" and "View".
  QWidget* mine = f.teamCard("Night Owls");
  QWidget* joined = f.teamCard("Harbor Scribes");
  ASSERT_TRUE(mine && joined);
  EXPECT_TRUE(mine->findChild<QLabel*>(QStringLiteral("ownerBadge")));
  EXPECT_FALSE(mine->findChild<QLabel*>(QStringLiteral("roleBadge")));
  EXPECT_EQ(joined->findChild<QLabel*>(QStringLiteral("roleBadge"))->text(), "Admin");
  EXPECT_EQ(joined->findChild<QLabel*>(QStringLiteral("memberLine"))->text(), "1 member");
  EXPECT_FALSE(f.button(joined, "Manage"));
  f.press(joined, "View");
  auto* sheet = f.waitForTop<TeamSheet>();
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->objectName(), "teamViewSheet");
  EXPECT_DOUBLE_EQ(sheet->heightShare(), 0.65);
  EXPECT_TRUE(visibleTexts(sheet).contains("Owned by Wren Alder"));
  EXPECT_FALSE(sheet->findChild<QComboBox*>(QStringLiteral("roleDropdown")));
  EXPECT_FALSE(sheet->findChild<QToolButton*>(QStringLiteral("removeMember")));
  sheet->closeWithoutResult();
  ASSERT_TRUE(pumpUntil([&] { return f.top() == nullptr; }));
  f.press(mine, "Manage");
  sheet = f.waitForTop<TeamSheet>();
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->objectName(), "teamManageSheet");
  EXPECT_DOUBLE_EQ(sheet->heightShare(), 0.75);
  EXPECT_TRUE(visibleTexts(sheet).contains("No members yet. Invite someone below."));
  // The handle drags the sheet only within its limits.
  sheet->setHeightShare(2.0);
  EXPECT_DOUBLE_EQ(sheet->heightShare(), 0.95);
  sheet->setHeightShare(0.0);
  EXPECT_DOUBLE_EQ(sheet->heightShare(), 0.40);
}

TEST(CollaborationSection, LeavingAJoinedTeamClosesItsSheetAndAWheelPastTheTopReloadsTheLists) {
  PageFixture f;
  f.memberships = "[" + memberJson(kMemberA, kTeamId, "member", true, "\"team\":" + teamJson(kTeamId, "Fog Bell Society", QByteArray())) + "]";
  FakeServer::Reply slow = FakeServer::Reply::json("null");
  slow.delayMs = 300;
  f.server.expect("team", "leaveTeam", slow);
  f.open();
  ASSERT_TRUE(pumpUntil([&] { return f.teamCard("Fog Bell Society") != nullptr; }));

  f.press(f.teamCard("Fog Bell Society"), "View");
  QPointer<TeamSheet> sheet = f.waitForTop<TeamSheet>();
  ASSERT_TRUE(sheet);
  f.press(sheet, "Leave Team");
  auto* confirm = f.waitForTop<ConfirmDeleteDialog>();
  ASSERT_TRUE(confirm);
  EXPECT_TRUE(visibleTexts(confirm).contains("Leave \"Fog Bell Society\"? You will lose access to shared projects."));
  EXPECT_EQ(confirm->confirmButton()->text(), "Leave");
  confirm->confirmButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return f.callCount("team", "leaveTeam") == 1; }));
  EXPECT_TRUE(sheet && !sheet->isFinished());
  ASSERT_TRUE(pumpUntil([&] { return !sheet || sheet->isFinished(); }));

  const int loads = f.callCount("collaborator", "getSharedWithMe");
  QWidget* viewport = f.section->scrollArea()->viewport();
  QWheelEvent wheel(QPointF(20, 20), viewport->mapToGlobal(QPointF(20, 20)), QPoint(), QPoint(0, 120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(viewport, &wheel);
  ASSERT_TRUE(pumpUntil([&] { return f.callCount("collaborator", "getSharedWithMe") > loads; }));
}

// The stream connection is cut and comes back (the double cuts only the socket; every call goes on
// answering): what changed meanwhile shows, since every list and the notifications load again.
TEST(CollaborationSection, AfterTheStreamConnectionComesBackEveryListLoadsAgain) {
  PageFixture f;
  f.server.handle("notifications", "getNotifications", [](const FakeServer::Call&) { return FakeServer::Reply::json("[]"); });
  f.open();
  auto stream = f.container.listen(notificationStreamProvider, [](const auto*, const auto&) {});
  ASSERT_TRUE(pumpUntil([&] { return f.opensOf("notificationUpdates").size() == 1 && f.server.websocketOpen(); }));
  ASSERT_TRUE(pumpUntil([&] { return f.callCount("notifications", "getNotifications") == 1; }));
  const std::pair<const char*, const char*> lists[] = {{"team", "getTeamsIOwnWithMembers"},
                                                       {"team", "getMyTeamMemberships"},
                                                       {"collaborator", "getMyBooksWithCollaborators"},
                                                       {"collaborator", "getSharedWithMe"},
                                                       {"notifications", "getNotifications"}};
  std::vector<int> before;
  for (const auto& [endpoint, method] : lists) before.push_back(f.callCount(endpoint, method));
  EXPECT_EQ(f.teamCard("Harbor Scribes"), nullptr);

  f.owned = "[" + teamJson(kTeamId, "Harbor Scribes", QByteArray()) + "]";
  f.server.closeSocket();
  ASSERT_TRUE(pumpUntil([&] { return !f.client.streams().isConnected(); }));
  flushEvents();
  EXPECT_EQ(f.callCount("team", "getTeamsIOwnWithMembers"), before[0]) << "nothing loads before the connection is back";
  f.advance(std::chrono::seconds(1));  // the stream's first wait before it opens again
  ASSERT_TRUE(pumpUntil([&] { return f.opensOf("notificationUpdates").size() == 2; }));
  for (std::size_t i = 0; i < std::size(lists); ++i) {
    SCOPED_TRACE(lists[i].second);
    EXPECT_TRUE(pumpUntil([&] { return f.callCount(lists[i].first, lists[i].second) == before[i] + 1; }));
  }
  EXPECT_TRUE(pumpUntil([&] { return f.teamCard("Harbor Scribes") != nullptr; }));
}

// Unbounded names on the page: a card shows the beginning of a team's name, description and a book's
// title on one line, with the same bounded text in the tooltip.
TEST(CollaborationSection, HugeNamesAndTitlesShowTheirBeginningOnOneLine) {
  PageFixture f;
  const QByteArray huge = QByteArray("Harbor Scribes of the long coast\\n") + QByteArray(300'000, 'h');
  f.owned = "[" + teamJson(kTeamId, huge.constData(), QByteArray(), "\"description\":\"" + huge + "\"") + "]";
  f.sharing = "[" + bookJson("66666666-6666-4666-8666-666666666661", huge.constData(), "\"collaborators\":[]") + "]";
  f.open();
  ASSERT_TRUE(pumpUntil([&] { return f.section->findChild<QWidget*>(QStringLiteral("teamCard")) != nullptr &&
                                     f.section->findChild<QWidget*>(QStringLiteral("sharedByMeCard")) != nullptr; }));
  // The labels on screen that show the long texts (a list between two builds holds hidden ones too).
  auto longLabels = [&] {
    QList<QLabel*> out;
    for (auto* label : f.section->findChildren<QLabel*>())
      if (label->isVisibleTo(f.section) && label->text().startsWith("Harbor Scribes")) out << label;
    return out;
  };
  ASSERT_TRUE(pumpUntil([&] { return longLabels().size() == 4; })) << longLabels().size();
  QStringList long_;
  for (QLabel* label : longLabels()) {
    long_ << label->text();
    EXPECT_LE(label->text().size(), kShownLineChars);
    EXPECT_FALSE(label->text().contains(u'\n'));
    EXPECT_TRUE(label->text().endsWith(u'…'));
    EXPECT_LE(label->toolTip().size(), kShownTextChars);
  }
  EXPECT_EQ(long_.size(), 4) << "the team card's name and description, the team's tasks card and the book's title";
}

// Pull-to-refresh, through the window as a user's input arrives: each step sends its events and says
// whether the lists reload (once at most; a reload fetches every list again).
TEST(CollaborationSection, PullingTheListDownPastItsTopReloadsItOncePerGesture) {
  PageFixture f;
  QByteArray teams = "[";
  for (int t = 0; t < 12; ++t) {
    const QByteArray id = QStringLiteral("33333333-3333-4333-8333-%1").arg(t, 12, 10, QChar('0')).toUtf8();
    teams += (t ? "," : "") + teamJson(id.constData(), QStringLiteral("Lantern Circle %1").arg(t).toUtf8().constData(), QByteArray());
  }
  f.owned = teams + "]";
  f.open();
  ASSERT_TRUE(pumpUntil([&] { return f.teamCard("Lantern Circle 0") != nullptr; }));
  QWindow* window = f.window.windowHandle();
  ASSERT_TRUE(window);
  QScrollBar* bar = f.section->scrollArea()->verticalScrollBar();
  ASSERT_TRUE(pumpUntil([&] { return bar->maximum() > 100; }));
  QWidget* viewport = f.section->scrollArea()->viewport();

  const auto wheel = [&](QPoint pixels, QPoint angle, Qt::ScrollPhase phase, quint64 at) {
    QWheelEvent event(QPointF(40, 40), viewport->mapToGlobal(QPointF(40, 40)), pixels, angle, Qt::NoButton, Qt::NoModifier, phase, false);
    event.setTimestamp(at);
    QCoreApplication::sendEvent(viewport, &event);
  };
  // A drag from a point on a team card (the card leaves the press to the list), `distances` below it.
  const auto drag = [&](std::vector<int> distances) {
    // The card on screen: a reload builds the rows in a new container and deletes the old one later,
    // so until then the old, hidden card is found too.
    qvtest::flushEvents();  // the rebuild's layouts and deferred deletes first
    QLabel* name = nullptr;
    const bool shown = pumpUntil([&] {
      for (auto* card : f.teams()->findChildren<QWidget*>(QStringLiteral("teamCard"))) {
        if (card->property("teamName").toString() == u"Lantern Circle 0" && card->isVisible())
          name = card->findChild<QLabel*>(QStringLiteral("teamName"));
      }
      return name != nullptr && name->isVisible();
    });
    if (!shown) {
      ADD_FAILURE() << "the team card is not on screen";
      return;
    }
    const QPoint from = name->mapTo(&f.window, QPoint(4, 4));
    QTest::mousePress(window, Qt::LeftButton, {}, from);
    for (int d : distances) QTest::mouseMove(window, from + QPoint(0, d));
    QTest::mouseRelease(window, Qt::LeftButton, {}, from + QPoint(0, distances.back()));
  };
  struct Step {
    const char* what;
    std::function<void()> send;
    bool reloads;
  };
  const std::vector<Step> steps = {
      {"a drag of 60", [&] { drag({20, 40, 60}); }, false},
      {"a drag on to 200", [&] { drag({40, 90, 140, 200}); }, true},
      {"a drag with the list scrolled down", [&] { bar->setValue(bar->minimum() + 60); drag({40, 90, 200}); bar->setValue(bar->minimum()); }, false},
      {"a touchpad scroll that adds up past the distance",
       [&] {
         wheel({}, {}, Qt::ScrollBegin, 10);
         for (int i = 0; i < 6; ++i) wheel({0, 30}, {0, 15}, Qt::ScrollUpdate, 20 + i);
         wheel({}, {}, Qt::ScrollEnd, 30);
       },
       true},
      {"coasting after the fingers left", [&] { for (int i = 0; i < 6; ++i) wheel({0, 40}, {0, 20}, Qt::ScrollMomentum, 40 + i); }, false},
      {"a touchpad scroll that stops short", [&] { wheel({}, {}, Qt::ScrollBegin, 50); wheel({0, 50}, {0, 25}, Qt::ScrollUpdate, 51); wheel({}, {}, Qt::ScrollEnd, 52); }, false},
      {"three notches of one wheel turn", [&] { for (quint64 at : {1000, 1100, 1200}) wheel({}, {0, 120}, Qt::NoScrollPhase, at); }, true},
      {"a notch downwards (it scrolls the list)", [&] { wheel({}, {0, -120}, Qt::NoScrollPhase, 3000); bar->setValue(bar->minimum()); }, false},
      {"a notch upwards on a later turn", [&] { wheel({}, {0, 120}, Qt::NoScrollPhase, 5000); }, true},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    const int before = f.callCount("collaborator", "getSharedWithMe");
    step.send();
    // A step that must not reload is followed by one that must: had the first reloaded too, the
    // count would go up by two.
    if (!step.reloads) wheel({}, {0, 120}, Qt::NoScrollPhase, 100000 + 1000 * quint64(before));
    ASSERT_TRUE(pumpUntil([&] { return f.callCount("collaborator", "getSharedWithMe") > before; }));
    ASSERT_TRUE(pumpUntil([&] { return f.container.read(sharedWithMeProvider).hasData() && f.container.read(teamsIOwnProvider).hasData(); }));
    EXPECT_EQ(f.callCount("collaborator", "getSharedWithMe"), before + 1);
    EXPECT_EQ(bar->value(), bar->minimum());
  }
}

TEST(TeamDialogs, CheckOnSubmitSendWhatWasTypedAndSendOnceWhileBusy) {
  struct Case {
    TeamFormDialog::Kind kind;
    const char* first;
    const char* description;
    const char* refusal;     // the field message, or null when it is sent
    const char* sentFirst;   // as it must reach the server
    bool descriptionSent;
  };
  const std::vector<Case> cases{
      {TeamFormDialog::Kind::create, "   ", "", "Please enter a name", nullptr, false},
      {TeamFormDialog::Kind::create, "  Quill Circle ", "   ", nullptr, "\"  Quill Circle \"", false},
      {TeamFormDialog::Kind::edit, "Quill Circle", " for drafts ", nullptr, "\"Quill Circle\"", true},
      {TeamFormDialog::Kind::invite, " ", nullptr, "Enter an email or pen name", nullptr, false},
      {TeamFormDialog::Kind::invite, "  ivy@example.test  ", nullptr, nullptr, "\"ivy@example.test\"", false},
  };
  for (const Case& c : cases) {
    PageFixture f;
    f.open();
    const char* method = c.kind == TeamFormDialog::Kind::create ? "createTeam"
                         : c.kind == TeamFormDialog::Kind::edit ? "updateTeam"
                                                                : "inviteMember";
    f.server.expect("team", method, FakeServer::Reply::hanging());
    Team team;
    team.id = Uuid::parse(QString::fromLatin1(kTeamId));
    team.name = QStringLiteral("Old Name");
    team.description = QStringLiteral("old");
    auto* dialog = new TeamFormDialog(f.container.ref(), c.kind, &team);
    startUserAction(&f.window, QStringLiteral("testing"), showOverlayDialog(&f.window, dialog));
    ASSERT_TRUE(pumpUntil([&] { return f.top() == dialog; }));
    if (c.kind == TeamFormDialog::Kind::edit) {
      EXPECT_EQ(dialog->descriptionField()->text(), "old");
    }
    QLineEdit* field = c.kind == TeamFormDialog::Kind::invite ? dialog->identifierField() : dialog->nameField();
    field->setText(QString::fromLatin1(c.first));
    if (c.description) dialog->descriptionField()->setText(QString::fromLatin1(c.description));
    QTest::keyClick(field, Qt::Key_Return);
    if (c.refusal) {
      flushEvents();
      EXPECT_EQ(dialog->fieldError()->text(), c.refusal);
      EXPECT_TRUE(dialog->fieldError()->isVisibleTo(dialog));
      EXPECT_FALSE(dialog->isBusy());
      EXPECT_EQ(f.callCount("team", method), 0);
      continue;
    }
    ASSERT_TRUE(pumpUntil([&] { return f.callCount("team", method) == 1; }));
    // Busy: a second Enter or press sends nothing, and nothing can be changed.
    EXPECT_TRUE(dialog->isBusy());
    EXPECT_FALSE(dialog->cancelButton()->isEnabled());
    EXPECT_FALSE(field->isEnabled());
    if (dialog->roleField()) {
      EXPECT_FALSE(dialog->roleField()->isEnabled());
    }
    ASSERT_TRUE(pumpUntil([&] { return f.callCount("team", method) >= 1; }));
    const QList<QNetworkReply*> inFlight = f.client.findChildren<QNetworkReply*>();
    dialog->submit();
    QTest::keyClick(field, Qt::Key_Return);
    flushEvents();
    for (QNetworkReply* reply : f.client.findChildren<QNetworkReply*>())
      EXPECT_TRUE(inFlight.contains(reply)) << "a second call went out";
    EXPECT_EQ(f.callCount("team", method), 1);
    const QByteArray raw = f.server.callsOf("team", method).first().raw;
    EXPECT_TRUE(raw.contains(c.sentFirst)) << raw.toStdString();
    if (c.kind == TeamFormDialog::Kind::invite) {
      EXPECT_TRUE(raw.contains("\"member\"")) << raw.toStdString();
    }
    if (c.kind != TeamFormDialog::Kind::invite) {
      EXPECT_EQ(raw.contains(c.description ? QByteArray(c.description) : QByteArray("\x01")), c.descriptionSent)
          << raw.toStdString();
    }
  }
}

TEST(TeamDialogs, FailuresKeepTheDialogOpenAndOnlyTheInviteDropsTheExceptionPrefix) {
  const std::vector<std::tuple<TeamFormDialog::Kind, const char*, const char*>> cases{
      {TeamFormDialog::Kind::invite, "Exception: nobody by that name", "Bad request: nobody by that name"},
      {TeamFormDialog::Kind::invite, "nobody here", "Bad request: nobody here"},
      {TeamFormDialog::Kind::create, "Exception: name taken", "Bad request: Exception: name taken"},
  };
  for (const auto& [kind, message, shown] : cases) {
    PageFixture f;
    f.open();
    const char* method = kind == TeamFormDialog::Kind::create ? "createTeam" : "inviteMember";
    f.server.expect("team", method, FakeServer::Reply::statusOnly(400, message));
    Team team;
    team.name = QStringLiteral("Quill Circle");
    auto* dialog = new TeamFormDialog(f.container.ref(), kind, &team);
    startUserAction(&f.window, QStringLiteral("testing"), showOverlayDialog(&f.window, dialog));
    ASSERT_TRUE(pumpUntil([&] { return f.top() == dialog; }));
    (kind == TeamFormDialog::Kind::invite ? dialog->identifierField() : dialog->nameField())->setText(QStringLiteral("Ivy"));
    dialog->primaryButton()->click();
    ASSERT_TRUE(pumpUntil([&] { return !dialog->isBusy(); }));
    EXPECT_EQ(SnackBarHost::of(&f.window)->currentText(), shown);
    EXPECT_EQ(f.top(), dialog);
    EXPECT_TRUE(dialog->cancelButton()->isEnabled());
  }
}

QByteArray manageTeam() {
  // An accepted member, an invitation by e-mail with no account, and an invitation addressed to the owner.
  const QByteArray members = memberJson(kMemberA, kTeamId, "member", true, "\"profileId\":\"" + QByteArray(kMeId) +
                                                                               "\",\"profile\":" + profileJson(kMeId, "Sable Reed")) +
                             "," + memberJson(kMemberB, kTeamId, "admin", false, R"("inviteEmail":"ivy@example.test")") + "," +
                             memberJson("44444444-4444-4444-8444-444444444444", kTeamId, "member", false,
                                        "\"profileId\":\"" + QByteArray(kOtherId) + "\",\"profile\":" + profileJson(kOtherId, "Wren Alder"));
  return "[" + teamJson(kTeamId, "Harbor Scribes", members) + "]";
}

struct ManageFixture : PageFixture {
  TeamSheet* sheet = nullptr;
  QByteArray links = "[]";
  QByteArray ownProjects = "[]";
  ManageFixture() {
    owned = manageTeam();
    server.handle("team", "getTeamProjects", [this](const FakeServer::Call&) { return FakeServer::Reply::json(links); });
    server.handle("team", "getMyOwnedProjects", [this](const FakeServer::Call&) { return FakeServer::Reply::json(ownProjects); });
    server.handle("team", "getTeamSharedProjects", [](const FakeServer::Call&) { return FakeServer::Reply::json("[]"); });
  }
  void openSheet() {
    open();
    pumpUntil([&] { return teamCard("Harbor Scribes") != nullptr; });
    button(teamCard("Harbor Scribes"), "Manage")->click();
    sheet = waitForTop<TeamSheet>();
  }
  QList<QWidget*> tiles() const { return sheet->findChildren<QWidget*>(QStringLiteral("memberTile")); }
  QWidget* tileOf(const QString& name) const {
    for (QWidget* t : tiles())
      if (t->findChild<QLabel*>(QStringLiteral("memberName"))->text() == name) return t;
    return nullptr;
  }
};

TEST(TeamManageSheet, MemberRowsOfferRemovalByTheRulesAndARefusedRoleChangeSnapsBack) {
  ManageFixture f;
  f.server.expect("team", "updateMemberRole", FakeServer::Reply::envelope(500, "ServerException", R"({"message":"no"})"));
  f.openSheet();
  ASSERT_TRUE(f.sheet);
  ASSERT_EQ(f.tiles().size(), 3);
  QWidget* joined = f.tileOf("Sable Reed");
  QWidget* byMail = f.tileOf("ivy@example.test");
  QWidget* toOwner = f.tileOf("Wren Alder");
  ASSERT_TRUE(joined && byMail && toOwner);
  EXPECT_TRUE(joined->findChild<QLabel*>(QStringLiteral("memberState"))->text().startsWith("Joined Mar "));
  EXPECT_TRUE(byMail->findChild<QLabel*>(QStringLiteral("memberState"))->text().endsWith(" — awaiting sign-up"));
  EXPECT_EQ(byMail->findChild<QLabel*>(QStringLiteral("memberInitial"))->text(), "I");
  EXPECT_TRUE(toOwner->findChild<QLabel*>(QStringLiteral("memberState"))->text().endsWith(" — pending"));
  EXPECT_TRUE(joined->findChild<QToolButton*>(QStringLiteral("removeMember")));
  EXPECT_TRUE(byMail->findChild<QToolButton*>(QStringLiteral("removeMember")));
  EXPECT_FALSE(toOwner->findChild<QToolButton*>(QStringLiteral("removeMember")));

  auto* role = joined->findChild<QComboBox*>(QStringLiteral("roleDropdown"));
  ASSERT_EQ(role->currentText(), "Member");
  role->setCurrentIndex(0);
  emit role->activated(0);
  ASSERT_TRUE(pumpUntil([&] { return f.callCount("team", "updateMemberRole") == 1; }));
  EXPECT_TRUE(f.server.callsOf("team", "updateMemberRole").first().raw.contains("\"admin\""));
  ASSERT_TRUE(pumpUntil([&] { return role->currentText() == "Member"; }));

  // Removing asks first, naming the member and the team; "Cancel" sends nothing.
  joined->findChild<QToolButton*>(QStringLiteral("removeMember"))->click();
  auto* confirm = f.waitForTop<ConfirmDeleteDialog>();
  ASSERT_TRUE(confirm);
  EXPECT_TRUE(visibleTexts(confirm).contains("Remove \"Sable Reed\" from Harbor Scribes?")) << visibleTexts(confirm).join('|').toStdString();
  confirm->cancelButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return f.top() == f.sheet; }));
  byMail->findChild<QToolButton*>(QStringLiteral("removeMember"))->click();
  confirm = f.waitForTop<ConfirmDeleteDialog>();
  ASSERT_TRUE(confirm);
  EXPECT_TRUE(visibleTexts(confirm).contains("Remove \"this member\" from Harbor Scribes?"));
  confirm->confirmButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return f.callCount("team", "removeMember") == 1; }));
  EXPECT_TRUE(f.server.callsOf("team", "removeMember").first().raw.contains(kMemberB));
}

TEST(TeamManageSheet, AReloadKeepsTheCardsThatLookTheSameAndTheyOpenTheReloadedTeam) {
  ManageFixture f;
  const auto owned = [](const char* email, const char* otherName) {
    return "[" + teamJson(kTeamId, "Harbor Scribes", memberJson(kMemberA, kTeamId, "member", true, "\"inviteEmail\":\"" + QByteArray(email) + "\"")) +
           "," + teamJson(kTeamB, otherName, QByteArray("")) + "]";
  };
  f.owned = owned("ivy@example.test", "Night Owls");
  f.open();
  ASSERT_TRUE(pumpUntil([&] { return f.teamCard("Night Owls") && f.teamCard("Night Owls")->isVisible(); }));
  QWidget* scribes = f.teamCard("Harbor Scribes");
  QWidget* owls = f.teamCard("Night Owls");
  ASSERT_TRUE(scribes);

  // The same member count under another member, and a renamed team.
  f.owned = owned("juniper@example.test", "Night Herons");
  const int builds = f.section->buildCounts()[0];
  f.section->refresh();
  ASSERT_TRUE(pumpUntil([&] { return f.section->buildCounts()[0] >= builds + 2 && visibleTexts(f.teams()).contains("Night Herons"); }));
  EXPECT_FALSE(visibleTexts(f.teams()).contains("Night Owls"));
  EXPECT_EQ(f.teamCard("Harbor Scribes"), scribes) << "a card that looks the same is kept";
  EXPECT_TRUE(scribes->isVisible());
  EXPECT_NE(f.teamCard("Night Herons"), owls);
  EXPECT_EQ(visibleTexts(f.teams()).count("Harbor Scribes"), 1);

  f.press(scribes, "Manage");
  f.sheet = f.waitForTop<TeamSheet>();
  ASSERT_TRUE(f.sheet);
  ASSERT_TRUE(pumpUntil([&] { return f.tileOf("juniper@example.test") != nullptr; }));
  EXPECT_FALSE(f.tileOf("ivy@example.test"));
}

TEST(TeamManageSheet, AnInviteShowsAfterTheReloadAndDeleteClosesOnlyWhenConfirmedAndDone) {
  ManageFixture f;
  f.owned = "[" + teamJson(kTeamId, "Harbor Scribes", QByteArray("")) + "]";
  f.server.handle("team", "inviteMember", [&](const FakeServer::Call&) {
    f.owned = "[" + teamJson(kTeamId, "Harbor Scribes", memberJson(kMemberB, kTeamId, "member", false, R"("inviteEmail":"ivy@example.test")")) + "]";
    return FakeServer::Reply::json(memberJson(kMemberB, kTeamId, "member", false));
  });
  f.openSheet();
  ASSERT_TRUE(f.sheet);
  EXPECT_TRUE(f.tiles().isEmpty());
  f.press(f.sheet, "Invite Member");
  auto* dialog = f.waitForTop<TeamFormDialog>();
  ASSERT_TRUE(dialog);
  EXPECT_EQ(dialog->kind(), TeamFormDialog::Kind::invite);
  dialog->identifierField()->setText(QStringLiteral("ivy@example.test"));
  dialog->primaryButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return f.top() == f.sheet && f.tileOf("ivy@example.test") != nullptr; }));

  QPointer<TeamSheet> sheet = f.sheet;
  f.press(sheet, "Delete Team");
  auto* confirm = f.waitForTop<ConfirmDeleteDialog>();
  ASSERT_TRUE(confirm);
  EXPECT_TRUE(visibleTexts(confirm).contains(
      "Permanently delete \"Harbor Scribes\"? All members will lose access to shared projects."));
  confirm->cancelButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return f.top() == sheet; }));
  EXPECT_EQ(f.callCount("team", "deleteTeam"), 0);

  FakeServer::Reply slow = FakeServer::Reply::json("null");
  slow.delayMs = 300;
  f.server.expect("team", "deleteTeam", slow);
  f.press(sheet, "Delete Team");
  confirm = f.waitForTop<ConfirmDeleteDialog>();
  ASSERT_TRUE(confirm);
  confirm->confirmButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return f.callCount("team", "deleteTeam") == 1; }));
  EXPECT_TRUE(sheet && !sheet->isFinished());  // still waiting for the server
  ASSERT_TRUE(pumpUntil([&] { return !sheet || sheet->isFinished(); }));
  EXPECT_TRUE(f.server.callsOf("team", "deleteTeam").first().raw.contains(kTeamId));
}

TEST(TeamManageSheet, ProjectsAreNamedFromTheOwnListAndTheAddRowOffersOnlyUnsharedOnes) {
  struct Case {
    const char* name;
    QByteArray links;
    QByteArray own;
    QStringList tiles;
    QStringList offered;  // empty: no add row
  };
  const QByteArray own = "[" + projectJson(kProjectA, "Tidewater") + "," + projectJson(kProjectB, "Lantern Hill") + "]";
  const auto link = [](const char* project) {
    return QByteArray("{\"id\":\"66666666-6666-4666-8666-") + QByteArray(project).right(12) + "\",\"teamId\":\"" + kTeamId +
           "\",\"projectId\":\"" + project + "\"}";
  };
  const std::vector<Case> cases{
      {"none shared", "[]", own, {}, {"Tidewater", "Lantern Hill"}},
      {"all shared", "[" + link(kProjectA) + "," + link(kProjectB) + "]", own, {"Tidewater", "Lantern Hill"}, {}},
      {"unknown name", "[" + link("55555555-5555-4555-8555-555555555559") + "]", own, {"…"}, {"Tidewater", "Lantern Hill"}},
  };
  for (const Case& c : cases) {
    ManageFixture f;
    f.links = c.links;
    f.ownProjects = c.own;
    f.openSheet();
    ASSERT_TRUE(f.sheet) << c.name;
    ASSERT_TRUE(pumpUntil([&] { return f.callCount("team", "getMyOwnedProjects") >= 1 && f.callCount("team", "getTeamProjects") >= 1; }));
    ASSERT_TRUE(pumpUntil([&] {
      const bool listed = c.tiles.isEmpty() ? f.sheet->findChild<QLabel*>(QStringLiteral("noProjects")) != nullptr
                                            : f.sheet->findChildren<QWidget*>(QStringLiteral("teamProjectTile")).size() == c.tiles.size();
      QWidget* row = f.sheet->findChild<QWidget*>(QStringLiteral("addProjectRow"));
      return listed && (c.offered.isEmpty() || (row && row->isVisibleTo(f.sheet)));
    })) << c.name << visibleTexts(f.sheet).join('|').toStdString();
    flushEvents();
    QStringList tiles;
    for (auto* label : f.sheet->findChildren<QLabel*>(QStringLiteral("projectName"))) tiles << label->text();
    EXPECT_EQ(tiles, c.tiles) << c.name;
    QWidget* row = f.sheet->findChild<QWidget*>(QStringLiteral("addProjectRow"));
    EXPECT_EQ(row && row->isVisibleTo(f.sheet), !c.offered.isEmpty()) << c.name;
    if (!c.offered.isEmpty()) {
      auto* choice = row->findChild<QComboBox*>(QStringLiteral("projectChoice"));
      QStringList offered;
      for (int i = 0; i < choice->count(); ++i) offered << choice->itemText(i);
      EXPECT_EQ(offered, c.offered) << c.name;
      EXPECT_EQ(choice->currentIndex(), 0) << c.name;
    }
  }
}

TEST(TeamManageSheet, AfterAShareTheNextChoiceIsStillAListedProject) {
  ManageFixture f;
  f.ownProjects = "[" + projectJson(kProjectA, "Tidewater") + "," + projectJson(kProjectB, "Lantern Hill") + "]";
  f.server.handle("team", "addProjectToTeam", [&](const FakeServer::Call& call) {
    const QByteArray link = QByteArray("{\"id\":\"66666666-6666-4666-8666-000000000001\",\"teamId\":\"") + kTeamId +
                            "\",\"projectId\":\"" + kProjectB + "\"}";
    if (call.raw.contains(kProjectB)) f.links = "[" + link + "]";
    return FakeServer::Reply::json(link);
  });
  f.openSheet();
  ASSERT_TRUE(f.sheet);
  QWidget* row = nullptr;
  ASSERT_TRUE(pumpUntil([&] {
    row = f.sheet->findChild<QWidget*>(QStringLiteral("addProjectRow"));
    return row && row->isVisibleTo(f.sheet);
  }));
  auto* choice = row->findChild<QComboBox*>(QStringLiteral("projectChoice"));
  choice->setCurrentIndex(1);
  row->findChild<QPushButton*>(QStringLiteral("shareProject"))->click();
  ASSERT_TRUE(pumpUntil([&] { return SnackBarHost::of(&f.window)->currentText() == "Project shared with team"; }))
      << SnackBarHost::of(&f.window)->currentText().toStdString();
  EXPECT_EQ(SnackBarHost::of(&f.window)->width(), 280) << "its own narrow strip";
  ASSERT_TRUE(pumpUntil([&] { return choice->count() == 1; }));
  EXPECT_EQ(choice->currentText(), "Tidewater");
  EXPECT_TRUE(row->findChild<QPushButton*>(QStringLiteral("shareProject"))->isEnabled());
}

TEST(BookSharing, ChipsNameTheCollaboratorAndSharedBooksOfferTheirActions) {
  PageFixture f;
  const auto collaborator = [](const char* id, const char* book, const char* role, bool accepted, const QByteArray& extra) {
    QByteArray out = QByteArray("{\"id\":\"") + id + "\",\"bookId\":\"" + book + "\",\"role\":\"" + role + "\",\"invitedAt\":\"" +
                     kInvitedAt + "\"";
    if (accepted) out += QByteArray(",\"acceptedAt\":\"") + kInvitedAt + "\"";
    return out + (extra.isEmpty() ? QByteArray() : "," + extra) + "}";
  };
  constexpr const char* kBookA = "77777777-7777-4777-8777-777777777771";
  constexpr const char* kBookB = "77777777-7777-4777-8777-777777777773";
  f.sharing = "[" + bookJson(kBookA, "The Salt Road",
                             "\"collaborators\":[" +
                                 collaborator("88888888-8888-4888-8888-888888888881", kBookA, "editor", false,
                                              R"("inviteEmail":"ivy@example.test")") +
                                 "," + collaborator("88888888-8888-4888-8888-888888888882", kBookA, "viewer", true, {}) + "]") +
              "]";
  f.sharedWithMe = "[" + collaborator("88888888-8888-4888-8888-888888888883", "77777777-7777-4777-8777-777777777772", "coAuthor", false, {}) +
                   "," + collaborator("88888888-8888-4888-8888-888888888884", kBookB, "editor", true, "\"book\":" + bookJson(kBookB, "Glass Orchard")) +
                   "]";
  f.server.expect("collaborator", "removeCollaborator", FakeServer::Reply::json("true"));
  f.open();
  QWidget* sharing = f.section->lists()[2];
  QWidget* withMe = f.section->lists()[3];
  ASSERT_TRUE(pumpUntil([&] { return sharing->findChildren<QWidget*>(QStringLiteral("collaboratorChip")).size() == 2; }))
      << visibleTexts(sharing).join('|').toStdString();
  auto chips = sharing->findChildren<QWidget*>(QStringLiteral("collaboratorChip"));
  EXPECT_EQ(chips[0]->findChild<QLabel*>(QStringLiteral("chipName"))->text(), "ivy@example.test");
  EXPECT_EQ(chips[0]->findChild<QLabel*>(QStringLiteral("chipTag"))->text(), "Pending");
  EXPECT_EQ(chips[1]->findChild<QLabel*>(QStringLiteral("chipName"))->text(), "Unknown");
  EXPECT_EQ(chips[1]->findChild<QLabel*>(QStringLiteral("chipTag"))->text(), "Viewer");
  chips[1]->findChild<QToolButton*>(QStringLiteral("removeCollaborator"))->click();
  auto* confirm = f.waitForTop<ConfirmDeleteDialog>();
  ASSERT_TRUE(confirm);
  EXPECT_TRUE(visibleTexts(confirm).contains("This collaborator will lose access to \"The Salt Road\"."));
  confirm->cancelButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return f.top() == nullptr; }));
  chips[0]->findChild<QToolButton*>(QStringLiteral("removeCollaborator"))->click();
  confirm = f.waitForTop<ConfirmDeleteDialog>();
  ASSERT_TRUE(confirm);
  EXPECT_TRUE(visibleTexts(confirm).contains("ivy@example.test will lose access to \"The Salt Road\"."));
  const int loads = f.callCount("collaborator", "getMyBooksWithCollaborators");
  confirm->confirmButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return f.callCount("collaborator", "getMyBooksWithCollaborators") > loads; }));

  // Shared with me: a pending record without its book, and an accepted one.
  ASSERT_TRUE(pumpUntil([&] { return withMe->findChildren<QWidget*>(QStringLiteral("sharedWithMeCard")).size() == 2; }));
  auto cards = withMe->findChildren<QWidget*>(QStringLiteral("sharedWithMeCard"));
  EXPECT_EQ(cards[0]->findChild<QLabel*>(QStringLiteral("bookTitle"))->text(), "Unknown Book");
  EXPECT_FALSE(cards[0]->findChild<QLabel*>(QStringLiteral("bookAuthor")));
  EXPECT_TRUE(cards[0]->findChild<QLabel*>(QStringLiteral("pendingPill")));
  EXPECT_TRUE(f.button(cards[0], "Accept"));
  EXPECT_FALSE(f.button(cards[0], "Open"));
  EXPECT_FALSE(f.button(cards[0], "Leave"));
  EXPECT_EQ(cards[1]->findChild<QLabel*>(QStringLiteral("rolePill"))->text(), "Editor");
  EXPECT_FALSE(f.button(cards[1], "Accept"));
  f.press(cards[1], "Open");
  const auto& active = f.container.read(activeSharedCollaborationProvider);
  ASSERT_TRUE(active.has_value());
  EXPECT_EQ(active->id.toString(), "88888888-8888-4888-8888-888888888884");
  EXPECT_EQ(f.container.read(requestedSectionProvider), std::optional<QuorvantaSection>(QuorvantaSection::workspace));
}

TEST(TeamTasksBoard, ColumnsSplitAt500AndTasksShowTheirStatusPriorityAndAssignee) {
  PageFixture f;
  f.owned = "[" + teamJson(kTeamId, "Harbor Scribes", QByteArray("")) + "]";
  // The same team also listed as a membership: it is shown once.
  f.memberships = "[" + memberJson(kMemberA, kTeamId, "member", true, "\"team\":" + teamJson(kTeamId, "Harbor Scribes", QByteArray()));
  f.memberships += "]";
  const auto task = [](const char* id, const char* title, const char* status, const char* priority, const QByteArray& extra) {
    return QByteArray("{\"id\":\"") + id + "\",\"title\":\"" + title + "\",\"description\":\"\",\"status\":\"" + status +
           "\",\"priority\":\"" + priority + "\",\"authorProfileId\":\"" + kOtherId + "\",\"createdAt\":\"" + kInvitedAt + "\"" +
           extra + "}";
  };
  const QByteArray tasks = "[" +
                           task("99999999-9999-4999-8999-999999999991", "Map the coast", "completed", "high",
                                QByteArray(",\"dueDate\":\"2026-05-01T23:30:00.000Z\",\"assignedToProfileId\":\"") + kMeId +
                                    "\",\"assignedToProfile\":" + profileJson(kMeId, "Sable Reed")) +
                           "," + task("99999999-9999-4999-8999-999999999992", "Name the ship", "in_progress", "medium", "") + "," +
                           task("99999999-9999-4999-8999-999999999993", "Draft the prologue", "waiting", "low", "") + "]";
  f.server.handle("task", "getTeamTasks", [&](const FakeServer::Call&) { return FakeServer::Reply::json(tasks); });
  f.open();
  QWidget* board = f.section->lists()[1];
  ASSERT_TRUE(pumpUntil([&] { return board->findChildren<QWidget*>(QStringLiteral("teamTaskRow")).size() == 4; }));
  EXPECT_EQ(board->findChildren<QWidget*>(QStringLiteral("teamTasksCard")).size(), 1);
  auto* all = board->findChild<QWidget*>(QStringLiteral("allTeamTasks"));
  auto* mine = board->findChild<QWidget*>(QStringLiteral("assignedToMe"));
  EXPECT_EQ(all->findChild<QLabel*>(QStringLiteral("taskCount"))->text(), "3");
  EXPECT_EQ(mine->findChild<QLabel*>(QStringLiteral("taskCount"))->text(), "1");

  struct Row {
    const char* title;
    const char* status;
    QRgb dot;
    bool struck;
  };
  const std::vector<Row> rows{{"Map the coast", "Done", 0xFF6366F1u, true},
                              {"Name the ship", "In Progress", 0xFF6366F1u, false},
                              {"Draft the prologue", "To Do", 0xFF6F8A7Au, false}};
  const auto rowWidgets = all->findChildren<QWidget*>(QStringLiteral("teamTaskRow"));
  ASSERT_EQ(rowWidgets.size(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(rowWidgets[i]->property("taskTitle").toString(), rows[i].title);
    EXPECT_EQ(rowWidgets[i]->accessibleName(), rows[i].title);
    EXPECT_EQ(rowWidgets[i]->property("titleStruck").toBool(), rows[i].struck) << rows[i].title;
    EXPECT_EQ(rowWidgets[i]->property("statusLabel").toString(), rows[i].status);
    EXPECT_EQ(rowWidgets[i]->property("dotColor").value<QColor>().rgba(), rows[i].dot);
  }
  // The due date as stored (UTC), whatever the local zone.
  EXPECT_EQ(rowWidgets[0]->property("taskDue").toString(), "May 1");
  EXPECT_EQ(rowWidgets[0]->property("taskAssignee").toString(), "Sable Reed");
  EXPECT_EQ(rowWidgets[0]->accessibleDescription(), "Done · Sable Reed · May 1");
  EXPECT_EQ(rowWidgets[1]->accessibleDescription(), "In Progress");
  EXPECT_FALSE(rowWidgets[1]->property("taskDue").isValid());
  EXPECT_FALSE(rowWidgets[1]->property("taskAssignee").isValid());

  auto* columns = board->findChild<QWidget*>(QStringLiteral("taskColumns"));
  for (const auto& [width, side] : std::vector<std::pair<int, bool>>{{499, false}, {500, true}}) {
    // The page's margins depend on the window's width, so the window is narrowed until the card's
    // content is exactly as wide as wanted.
    for (int tries = 0; tries < 6 && columns->width() != width; ++tries) {
      f.window.resize(f.window.width() + width - columns->width(), f.window.height());
      f.section->resize(f.window.size());
      pumpUntil([&] { return columns->width() != 0; });
      flushEvents();
    }
    ASSERT_EQ(columns->width(), width);
    EXPECT_EQ(all->y() == mine->y(), side) << width;
    EXPECT_EQ(all->x() == mine->x(), !side) << width;
  }
}

TEST(TeamTasksBoard, ARowShadesWhileHoveredAndOpensTheTaskFromAClickOrTheKeyboard) {
  PageFixture f;
  f.owned = "[" + teamJson(kTeamId, "Harbor Scribes", QByteArray("")) + "]";
  f.server.handle("task", "getTeamTasks", [&](const FakeServer::Call&) {
    return FakeServer::Reply::json(QByteArray("[{\"id\":\"99999999-9999-4999-8999-999999999991\",\"title\":\"Chart <the> reefs\",") +
                                   "\"description\":\"\",\"status\":\"todo\",\"priority\":\"high\",\"authorProfileId\":\"" + kOtherId +
                                   "\",\"createdAt\":\"" + kInvitedAt + "\"}]");
  });
  f.open();
  QWidget* board = f.section->lists()[1];
  QWidget* row = nullptr;
  ASSERT_TRUE(pumpUntil([&] { return (row = board->findChild<QWidget*>(QStringLiteral("teamTaskRow"))) && row->isVisible(); }));
  EXPECT_EQ(row->focusPolicy(), Qt::StrongFocus);
  flushEvents();

  // The shade and chevron fade in over 120 ms and out again when the pointer leaves.
  auto* fade = row->findChild<QVariantAnimation*>();
  ASSERT_NE(fade, nullptr);
  EXPECT_EQ(fade->duration(), 120);
  const QImage resting = row->grab().toImage();
  QEnterEvent enter(QPointF(4, 4), QPointF(4, 4), QPointF(4, 4));
  QCoreApplication::sendEvent(row, &enter);
  ASSERT_TRUE(pumpUntil([&] { return fade->state() == QAbstractAnimation::Stopped && fade->currentValue().toDouble() == 1.0; }));
  const QImage hovered = row->grab().toImage();
  EXPECT_NE(hovered, resting);
  const QColor chevronArea = hovered.pixelColor(hovered.width() - 16 * hovered.devicePixelRatio(), hovered.height() / 2);
  EXPECT_NE(chevronArea, resting.pixelColor(resting.width() - 16 * resting.devicePixelRatio(), resting.height() / 2));
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(row, &leave);
  ASSERT_TRUE(pumpUntil([&] { return fade->state() == QAbstractAnimation::Stopped && fade->currentValue().toDouble() == 0.0; }));
  EXPECT_EQ(row->grab().toImage(), resting);

  const auto opensDetails = [&](const std::function<void()>& act) {
    act();
    auto* details = f.waitForTop<TaskDetailsDialog>();
    ASSERT_NE(details, nullptr);
    EXPECT_EQ(details->titleEdit()->text(), "Chart <the> reefs");
    details->closeWithoutResult();
    ASSERT_TRUE(pumpUntil([&] { return f.top() == nullptr; }));
  };
  opensDetails([&] { QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(row->width() / 2, row->height() / 2)); });
  f.window.activateWindow();
  row->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(pumpUntil([&] { return row->hasFocus(); }));
  opensDetails([&] { QTest::keyClick(row, Qt::Key_Return); });
  opensDetails([&] { QTest::keyClick(row, Qt::Key_Space); });
}

TEST(TeamTasksBoard, WithoutAKnownAuthorNothingIsAssignedToMeAndNoTeamsHideTheBoard) {
  PageFixture f;
  f.owned = "[" + teamJson(kTeamId, "Harbor Scribes", QByteArray("")) + "]";
  f.server.handle("task", "getTeamTasks", [&](const FakeServer::Call&) {
    return FakeServer::Reply::json(QByteArray("[{\"id\":\"99999999-9999-4999-8999-999999999991\",\"title\":\"Map the coast\",\"description\":\"\",") +
                                   "\"status\":\"todo\",\"priority\":\"high\",\"authorProfileId\":\"" + kOtherId + "\",\"createdAt\":\"" +
                                   kInvitedAt + "\",\"assignedToProfileId\":\"" + kMeId + "\"}]");
  });
  f.open();
  f.appContextAuthor.reset();
  QWidget* board = f.section->lists()[1];
  ASSERT_TRUE(pumpUntil([&] { return board->findChild<QWidget*>(QStringLiteral("assignedToMe")) != nullptr; }));
  auto* mine = board->findChild<QWidget*>(QStringLiteral("assignedToMe"));
  EXPECT_EQ(mine->findChild<QLabel*>(QStringLiteral("emptyColumn"))->text(), "No tasks assigned to you.");
  EXPECT_EQ(mine->findChild<QLabel*>(QStringLiteral("taskCount"))->text(), "0");
  EXPECT_EQ(board->findChildren<QWidget*>(QStringLiteral("teamTaskRow")).size(), 1);

  // Refreshing reloads every list; with no team left the board goes.
  f.owned = "[]";
  const int loads = f.callCount("collaborator", "getSharedWithMe");
  f.section->refresh();
  ASSERT_TRUE(pumpUntil([&] { return !board->isVisibleTo(f.section) && f.callCount("collaborator", "getSharedWithMe") > loads; }));
}

TEST(TeamTasksBoard, StatusAndPriorityTables) {
  const std::vector<std::tuple<const char*, const char*, QRgb>> statuses{
      {"completed", "Done", 0xFF6F8A7Au}, {"in_progress", "In Progress", 0xFF6366F1u}, {"todo", "To Do", 0xFF9698B4u}, {"", "To Do", 0xFF9698B4u}};
  for (const auto& [status, label, color] : statuses) {
    EXPECT_EQ(teamTaskStatusLabel(QString::fromLatin1(status)), label);
    EXPECT_EQ(teamTaskStatusColor(QString::fromLatin1(status)).rgba(), color);
  }
  const std::vector<std::pair<const char*, QRgb>> priorities{
      {"high", 0xFF6366F1u}, {"medium", 0xFF6366F1u}, {"low", 0xFF6F8A7Au}, {"urgent", 0xFF6F8A7Au}};
  for (const auto& [priority, color] : priorities) EXPECT_EQ(teamTaskPriorityColor(QString::fromLatin1(priority)).rgba(), color);
  EXPECT_EQ(withoutExceptionPrefix("Exception: Exception: twice"), "Exception: twice");
}

}  // namespace
}  // namespace qvtest
