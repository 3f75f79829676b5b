// Two authors, each with a studio showing the collaboration page, on the local server in this process:
// what one author does to a team or a shared book shows on the other's page without a reload, the
// inviter hears of the answer to an invitation, and a notification opens the page it is about.

#include "studio/collaboration/collaboration_live.h"
#include "studio/collaboration/collaboration_section.h"
#include "studio/frame/notifications/notification_panel.h"
#include "studio/providers/collaborator_provider.h"
#include "studio/providers/navigation_providers.h"
#include "studio/providers/notification_provider.h"
#include "studio/providers/notification_stream_provider.h"
#include "studio/providers/task_providers.h"
#include "studio/providers/team_provider.h"
#include "tests/studio/project/studio_over_local_server.h"

#include "client/protocol/definitions/app_notification.h"
#include "client/protocol/definitions/book.h"
#include "client/protocol/definitions/book_collaborator.h"
#include "client/protocol/definitions/event_component.h"
#include "client/protocol/definitions/task.h"
#include "client/protocol/definitions/team.h"
#include "client/protocol/definitions/team_member.h"
#include "client/protocol/definitions/team_member_role.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace qvtest {
namespace {

using namespace qv;

// Used both to sign Ada up and to invite her, so the invitations find her account. The part before
// the @ is the name the expected notification titles use for her.
constexpr const char* kAdaEmail = "ada.lindqvist@example.test";

// Runs two studios against one server. Wren is the author the base fixture provides and Ada is
// signed up here. Each test acts through one studio's Ref, then pumps events until the other
// studio's cards or notifications show the result, and often reads the server's stored rows as a
// last check.
class CollaborationLiveOverLocalServer : public StudioOverLocalServer {
 protected:
  // One author's studio with the collaboration page shown and the notification stream open, as the
  // home page keeps them.
  struct Studio {
    // The container is built from the members above it, so they are declared first and outlive it.
    QTemporaryDir cacheDir;
    MemoryPreferences prefs;
    std::shared_ptr<test::SwitchableConnectivity> network = std::make_shared<test::SwitchableConnectivity>();
    std::shared_ptr<test::NoTabs> tabList = std::make_shared<test::NoTabs>();
    std::shared_ptr<project_tree::RecordingOpener> tabOpener = std::make_shared<project_tree::RecordingOpener>();
    std::unique_ptr<state::Container> container;
    std::unique_ptr<QWidget> window;
    // Owned by the window through Qt parenting, so it is never deleted directly and is dangling
    // once the window is reset.
    CollaborationSection* section = nullptr;
    state::Subscription stream;

    explicit Studio(StudioSession& session) {
      container = std::make_unique<state::Container>(
          studioOverrides(session, cacheDir.path(), prefs, network, tabList, tabOpener));
      // The callback does nothing; the subscription itself is what matters, because listening
      // keeps the stream provider active for as long as the handle lives.
      stream = container->listen(notificationStreamProvider, [](const auto*, const auto&) {});
      window = std::make_unique<QWidget>();
      window->resize(1000, 900);
      section = new CollaborationSection(container->ref(), nullptr, window.get());
      // The section sits in no layout, so it is given the window's size by hand.
      section->resize(window->size());
      window->show();
    }
    // The order matters. The widgets go first because they use the container's Ref, then the
    // subscription, and the container last.
    ~Studio() {
      window.reset();
      stream = {};
      container.reset();
    }
    state::Ref& ref() { return container->ref(); }

    // Gives one string per visible card with this object name: its visible, non-empty labels
    // joined by '|'. A team card therefore reads like "Lantern Street Writers|…", which lets a
    // test pick a card by its title followed by the bar.
    QStringList texts(const char* cardName) const {
      QStringList out;
      for (auto* card : section->findChildren<QWidget*>(QString::fromLatin1(cardName))) {
        if (!card->isVisibleTo(section)) continue;
        QStringList parts;
        for (auto* label : card->findChildren<QLabel*>())
          if (label->isVisibleTo(card) && !label->text().isEmpty()) parts << label->text();
        out << parts.join(u'|');
      }
      return out;
    }
    // The match is by substring within a single card, so "Pending" is also found in "Invite
    // Pending".
    bool shows(const char* cardName, const QString& text) const {
      for (const QString& card : texts(cardName))
        if (card.contains(text)) return true;
      return false;
    }
    // Presses the button of the visible card that shows `text`.
    bool press(const char* cardName, const QString& text, const QString& button) {
      for (auto* card : section->findChildren<QWidget*>(QString::fromLatin1(cardName))) {
        if (!card->isVisibleTo(section)) continue;
        bool match = false;
        for (auto* label : card->findChildren<QLabel*>()) match = match || label->text().contains(text);
        if (!match) continue;
        // The button's text must match exactly, while the card is matched by substring. The method
        // returns straight after the click, since a click may rebuild the page and the widget
        // pointers collected above may no longer be valid.
        for (auto* b : card->findChildren<QPushButton*>()) {
          if (b->text() == button && b->isVisibleTo(card)) {
            QTest::mouseClick(b, Qt::LeftButton);
            return true;
          }
        }
      }
      // False when no card or button matches, so a wait can call this repeatedly until the card
      // has arrived.
      return false;
    }
    // The team task rows of the board's "All Team Tasks" column, as "title|status".
    QStringList teamTaskRows() const {
      QStringList out;
      for (auto* column : section->findChildren<QWidget*>(QStringLiteral("allTeamTasks"))) {
        if (!column->isVisibleTo(section)) continue;
        // Rows are read from their dynamic properties and not from labels. Rows of every visible
        // column are collected, so an exact comparison also shows that no other task is listed.
        for (auto* row : column->findChildren<QWidget*>(QStringLiteral("teamTaskRow")))
          out << row->property("taskTitle").toString() + u'|' + row->property("statusLabel").toString();
      }
      return out;
    }
    QStringList notificationTitles() {
      QStringList out;
      // While the list is loading or has failed there is no data and the result is empty, so a
      // wait simply tries again.
      const auto& list = ref().read(notificationsProvider);
      if (list.hasData())
        for (const AppNotification& n : *list.value) out << n.title;
      return out;
    }
  };

  std::unique_ptr<StudioSession> ada;
  void SetUp() override {
    // The base set-up has to run first, since signing Ada up needs the running server.
    StudioOverLocalServer::SetUp();
    ada = signUp(QString::fromLatin1(kAdaEmail));
  }

  // Waits until both studios hold their notification streams open, so that nothing pushed is missed.
  bool streamsOpen(Studio& a, Studio& b) {
    return pumpUntil([&] {
      // A loaded list doesn't prove that a stream is connected, so the server's own count is
      // checked too: two studios need at least two open streams.
      return a.ref().read(notificationsProvider).hasData() && b.ref().read(notificationsProvider).hasData() &&
             server.hub().openStreams() >= 2;
    });
  }

  // Reads the server's state, not a page. A team that isn't found and a team without members both
  // give an empty list.
  std::vector<TeamMember> storedMembers(const Uuid& teamId) {
    for (const Team& t : await(client().team.getTeamsIOwnWithMembers()))
      if (t.id == teamId) return t.members.value_or(std::vector<TeamMember>{});
    return {};
  }
};

TEST_F(CollaborationLiveOverLocalServer, InvitationsAndMembershipsFollowTheOtherAuthorLive) {
  Studio wren(*author);
  Studio adas(*ada);
  // Has to come before the first action: the pages are never reloaded, so they depend on what is
  // pushed to them.
  ASSERT_TRUE(streamsOpen(wren, adas));
  const Team team = await(TeamActions::createTeam(wren.ref(), QStringLiteral("Lantern Street Writers"), std::nullopt));
  const Team other = await(TeamActions::createTeam(wren.ref(), QStringLiteral("Quayside Circle"), std::nullopt));
  for (const Uuid& id : {team.id, other.id})
    await(TeamActions::inviteMember(wren.ref(), id, QString::fromLatin1(kAdaEmail), TeamMemberRole::member));

  // Both invitations reach Ada's page by themselves; Wren's cards count them pending.
  ASSERT_TRUE(pumpUntil([&] {
    return adas.shows("teamInviteCard", QStringLiteral("Lantern Street Writers")) &&
           adas.shows("teamInviteCard", QStringLiteral("Quayside Circle"));
  })) << adas.texts("teamInviteCard").join(u'\n').toStdString();
  // An invited author isn't counted as a member until she accepts.
  ASSERT_TRUE(pumpUntil([&] { return wren.shows("teamCard", QStringLiteral("0 members · 1 pending")); }));

  // Ada accepts one and declines the other; Wren's page and notifications follow.
  ASSERT_TRUE(adas.press("teamInviteCard", QStringLiteral("Lantern Street Writers"), QStringLiteral("Accept")));
  ASSERT_TRUE(adas.press("teamInviteCard", QStringLiteral("Quayside Circle"), QStringLiteral("Decline")));
  EXPECT_TRUE(pumpUntil([&] {
    // Filtering on the name plus '|' isolates one team's card, and joining the result gives an
    // empty string when the card is missing, so the check fails without indexing. Lantern Street
    // Writers must reach 1 member, Quayside Circle must stay at 0, and neither may still say
    // "pending".
    const QStringList cards = wren.texts("teamCard");
    return cards.size() == 2 && cards.filter(QStringLiteral("Lantern Street Writers|")).join("").contains("1 member") &&
           cards.filter(QStringLiteral("Quayside Circle|")).join("").contains("0 members") &&
           !cards.join("").contains("pending");
  })) << wren.texts("teamCard").join(u'\n').toStdString();
  EXPECT_TRUE(pumpUntil([&] {
    const QStringList titles = wren.notificationTitles();
    return titles.contains("ada.lindqvist accepted your invitation to the team Lantern Street Writers") &&
           titles.contains("ada.lindqvist declined your invitation to the team Quayside Circle");
  })) << wren.notificationTitles().join(u'\n').toStdString();
  EXPECT_TRUE(pumpUntil([&] { return adas.shows("teamCard", QStringLiteral("Lantern Street Writers")); }));
  EXPECT_TRUE(adas.texts("teamInviteCard").isEmpty());
  const std::vector<TeamMember> members = storedMembers(team.id);
  // Stops the test before members[0] is read from an empty list.
  ASSERT_EQ(members.size(), 1u);
  EXPECT_TRUE(members[0].acceptedAt.has_value());
  // A declined invitation leaves no member row behind, where an accepted one keeps its row and
  // gains an acceptedAt.
  EXPECT_TRUE(storedMembers(other.id).empty());

  // Wren removes Ada: her page drops the team and she is told.
  await(TeamActions::removeMember(wren.ref(), members[0].id));
  EXPECT_TRUE(pumpUntil([&] { return !adas.shows("teamCard", QStringLiteral("Lantern Street Writers")); }))
      << adas.texts("teamCard").join(u'\n').toStdString();
  EXPECT_TRUE(pumpUntil(
      [&] { return adas.notificationTitles().contains("You were removed from the team Lantern Street Writers"); }));
}

TEST_F(CollaborationLiveOverLocalServer, ASharedBookArrivesAndItsAcceptanceReachesTheOwner) {
  const Project project = currentProject();
  // The invitation uses the project's first book; the later checks expect its title to be The
  // Ferry Log.
  const std::vector<Book> books = await(client().projects.getBooksForProject(project.id));
  ASSERT_FALSE(books.empty());
  Studio wren(*author);
  Studio adas(*ada);
  ASSERT_TRUE(streamsOpen(wren, adas));
  await(CollaboratorActions::invite(wren.ref(), books[0].id, QString::fromLatin1(kAdaEmail), BookCollaboratorRole::editor,
                                    books[0].title));
  ASSERT_TRUE(pumpUntil([&] { return adas.shows("sharedWithMeCard", QStringLiteral("Invite Pending")); }))
      << adas.texts("sharedWithMeCard").join(u'\n').toStdString();
  // Both sides show the invitation as open before it is answered, so the later loss of "Pending"
  // on Wren's card is a real change.
  ASSERT_TRUE(pumpUntil([&] { return wren.shows("sharedByMeCard", QStringLiteral("Pending")); }));

  ASSERT_TRUE(adas.press("sharedWithMeCard", QStringLiteral("The Ferry Log"), QStringLiteral("Accept")));
  EXPECT_TRUE(pumpUntil([&] {
    return wren.shows("sharedByMeCard", QStringLiteral("Editor")) && !wren.shows("sharedByMeCard", QStringLiteral("Pending"));
  })) << wren.texts("sharedByMeCard").join(u'\n').toStdString();
  EXPECT_TRUE(pumpUntil([&] {
    return wren.notificationTitles().contains("ada.lindqvist accepted your invitation to the book The Ferry Log");
  })) << wren.notificationTitles().join(u'\n').toStdString();
  // Besides proving the acceptance was stored, this supplies the collaborator record that the role
  // change needs.
  const std::vector<BookCollaborator> stored = await(client().collaborator.getCollaboratorsForBook(books[0].id));
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_TRUE(stored[0].acceptedAt.has_value());

  // Wren makes Ada a co-author: her card follows.
  const BookCollaborator raised =
      await(CollaboratorActions::updateRole(wren.ref(), stored[0], BookCollaboratorRole::coAuthor, books[0].title));
  EXPECT_TRUE(pumpUntil([&] { return adas.shows("sharedWithMeCard", QStringLiteral("Co-Author")); }))
      << adas.texts("sharedWithMeCard").join(u'\n').toStdString();

  // Wren withdraws the book: it leaves Ada's list and she is told.
  EXPECT_TRUE(pumpUntil([&] {
    return adas.texts("sharedWithMeCard").size() == 1 && !adas.shows("sharedWithMeCard", QStringLiteral("Invite Pending"));
  }));
  ASSERT_TRUE(await(CollaboratorActions::remove(wren.ref(), raised, books[0].title)));
  EXPECT_TRUE(pumpUntil([&] { return adas.texts("sharedWithMeCard").isEmpty(); }))
      << adas.texts("sharedWithMeCard").join(u'\n').toStdString();
  EXPECT_TRUE(pumpUntil(
      [&] { return adas.notificationTitles().contains("You no longer have access to the book The Ferry Log"); }));
}

TEST_F(CollaborationLiveOverLocalServer, ANotificationOpensThePageItIsAboutAndIsMarkedRead) {
  Studio wren(*author);
  Studio adas(*ada);
  ASSERT_TRUE(streamsOpen(wren, adas));
  const Team team = await(TeamActions::createTeam(wren.ref(), QStringLiteral("Lantern Street Writers"), std::nullopt));
  await(TeamActions::inviteMember(wren.ref(), team.id, QString::fromLatin1(kAdaEmail), TeamMemberRole::member));
  // The invitation is the one thing Ada has been told of so far, so the panel opened next has a
  // single tile to click.
  ASSERT_TRUE(pumpUntil([&] { return !adas.notificationTitles().isEmpty(); }));

  // The panel is a local with a parent widget. It is declared after the studio, so it is destroyed
  // first and leaves its parent before the window is deleted.
  NotificationPanel panel(adas.ref(), adas.window.get());
  panel.show();
  QWidget* tile = nullptr;
  // The wait also captures the tile: the pointer is assigned on each try and the loop ends once it
  // isn't null.
  ASSERT_TRUE(pumpUntil([&] { return (tile = panel.findChild<QWidget*>(QStringLiteral("notificationTile"))) != nullptr; }));
  QTest::mouseClick(tile, Qt::LeftButton);
  EXPECT_TRUE(pumpUntil([&] {
    // A click navigates by setting the requested section in a provider, so the test reads that and
    // needs no home page.
    return adas.ref().read(requestedSectionProvider) == std::optional<QuorvantaSection>(QuorvantaSection::collaboration);
  }));
  ASSERT_TRUE(pumpUntil([&] {
    const auto& list = adas.ref().read(notificationsProvider);
    return list.hasData() && list.value->size() == 1 && list.value->front().isRead;
  }));
  // Asks through Ada's own client, because the notification is hers; this shows that the read mark
  // reached the server and not just her page.
  const std::vector<AppNotification> stored = await(ada->client->notifications.getNotifications(ada->profile.id));
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_TRUE(stored[0].isRead);
}

TEST_F(CollaborationLiveOverLocalServer, ATeamTaskAnotherMemberAddsAndCompletesShowsOnTheBoardLive) {
  Studio wren(*author);
  Studio adas(*ada);
  ASSERT_TRUE(streamsOpen(wren, adas));
  const Team team = await(TeamActions::createTeam(wren.ref(), QStringLiteral("Lantern Street Writers"), std::nullopt));
  await(TeamActions::inviteMember(wren.ref(), team.id, QString::fromLatin1(kAdaEmail), TeamMemberRole::member));
  // Pressing inside the wait retries until the invitation card appears. The first successful press
  // returns true and ends the wait, so Accept is clicked once.
  ASSERT_TRUE(pumpUntil([&] { return adas.press("teamInviteCard", QStringLiteral("Lantern Street Writers"), QStringLiteral("Accept")); }));
  ASSERT_TRUE(pumpUntil([&] { return wren.shows("teamCard", QStringLiteral("1 member")); }));
  // Both boards show the team, still without tasks.
  ASSERT_TRUE(pumpUntil([&] {
    return wren.shows("teamTasksCard", QStringLiteral("Lantern Street Writers")) &&
           adas.shows("teamTasksCard", QStringLiteral("Lantern Street Writers"));
  }));
  EXPECT_TRUE(wren.teamTaskRows().isEmpty());
  // Wren may already have notifications from the invitation, so the check at the end counts from
  // here and not from zero.
  const int wrenNotesBefore = wren.notificationTitles().size();

  Task task;
  task.title = QStringLiteral("Map the harbour");
  task.status = QStringLiteral("waiting");
  task.priority = QStringLiteral("high");
  task.teamId = team.id;
  Task made = await(TaskActions::createTask(adas.ref(), task));
  // The board shows a label for the stored status: "waiting" appears as "To Do", and further down
  // "completed" appears as "Done".
  EXPECT_TRUE(pumpUntil([&] { return wren.teamTaskRows() == QStringList{"Map the harbour|To Do"}; }))
      << wren.teamTaskRows().join(u'\n').toStdString();
  EXPECT_TRUE(pumpUntil([&] {
    return wren.notificationTitles().contains("ada.lindqvist added the task Map the harbour to the team Lantern Street Writers");
  })) << wren.notificationTitles().join(u'\n').toStdString();

  made.status = QStringLiteral("completed");
  // The update takes the status before the change as well, so "waiting" is passed next to a task
  // that already says "completed".
  ASSERT_TRUE(await(TaskActions::updateTask(adas.ref(), made, QStringLiteral("waiting"))).has_value());
  EXPECT_TRUE(pumpUntil([&] { return wren.teamTaskRows() == QStringList{"Map the harbour|Done"}; }))
      << wren.teamTaskRows().join(u'\n').toStdString();
  EXPECT_TRUE(pumpUntil([&] {
    return wren.notificationTitles().contains("ada.lindqvist completed the task Map the harbour in the team Lantern Street Writers");
  })) << wren.notificationTitles().join(u'\n').toStdString();
  // Exactly two more: one for adding the task and one for completing it.
  EXPECT_EQ(wren.notificationTitles().size(), wrenNotesBefore + 2);

  // What the server holds: the team's one task, completed; Ada, who acted, was told nothing of it.
  const std::vector<Task> stored = await(client().task.getTeamTasks(team.id));
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].status, "completed");
  EXPECT_EQ(stored[0].authorProfileId, ada->profile.id);
  // Ada may hold other notifications, such as the team invitation, so only those about tasks are
  // ruled out.
  for (const AppNotification& n : await(ada->client->notifications.getNotifications(ada->profile.id)))
    EXPECT_NE(n.component, EventComponent::task) << n.title.toStdString();
}

}  // namespace
}  // namespace qvtest
