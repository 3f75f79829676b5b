// The collaboration page against the local server: the teams list and its cards, the team dialogs,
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
#include "tests/support/server_double/local_backing.h"
#include "client/protocol/definitions/new_book_request.h"
#include "client/protocol/definitions/new_project_request.h"
#include "client/protocol/definitions/task.h"
#include "client/protocol/record_codec.h"
#include "platform/json/json.h"
#include "server/local/store.h"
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

// Visible label texts under a widget, in creation order.
QStringList visibleTexts(QWidget* root) {
  // The test is visibility relative to the root, so a root that is itself hidden still yields its
  // texts, while labels hidden inside it and labels with no text are left out. Callers compare
  // against the whole list, so an absent string means nobody looking at this root could read it.
  QStringList out;
  for (auto* label : root->findChildren<QLabel*>())
    if (label->isVisibleTo(root) && !label->text().isEmpty()) out << label->text();
  return out;
}

// A third author, for the lists that name more than one other.
constexpr const char* kThirdId = "22222222-2222-4222-8222-222222222223";

// The page over the local server: the author ("Sable Reed"), another author ("Wren Alder") and a third
// ("Juniper Vale") with accounts of their own, whose teams, invitations, shared books and tasks are made
// through the server's own calls. Faults only, for what the server does not do on request: the double
// holds a call back or fails it (4xx, 5xx), answers the first lists with names longer than the
// server takes, answers a team's projects with a link to a project the server no longer holds, and cuts
// the stream socket.
struct PageFixture : CollaborationFixture {
  // The page is given this window as its parent. The window belongs to the derived fixture, so it
  // is destroyed, and its child widgets with it, before the inherited container, client and server
  // that the page works with.
  QWidget window;
  CollaborationSection* section = nullptr;
  LocalBacking& backing = LocalBacking::of(server);

  PageFixture() {
    window.resize(1280, 800);
    // The acting author is set before anything else because later calls without an explicit
    // author, such as the first pen name below, apply to whoever is acting. The two others must be
    // added as authors before their pen names can be set.
    backing.actAs(QString::fromLatin1(kMeId));
    backing.addAuthor(QString::fromLatin1(kOtherId));
    backing.addAuthor(QString::fromLatin1(kThirdId));
    EXPECT_TRUE(backing.setPenName(QStringLiteral("Sable Reed")));
    EXPECT_TRUE(backing.setPenName(QStringLiteral("Wren Alder"), QString::fromLatin1(kOtherId)));
    EXPECT_TRUE(backing.setPenName(QStringLiteral("Juniper Vale"), QString::fromLatin1(kThirdId)));
    // Each method the page and the tests use is registered by endpoint and name before any page
    // exists. Tests that want a fault for one of these calls put it in later, either as a one-time
    // answer with expect or by routing the method again with a delay.
    for (const char* method : {"getTeamsIOwnWithMembers", "getMyTeamMemberships", "createTeam", "updateTeam", "deleteTeam",
                               "inviteMember", "acceptInvite", "declineInvite", "updateMemberRole", "removeMember",
                               "leaveTeam", "getTeamProjects", "getMyOwnedProjects", "getTeamSharedProjects",
                               "addProjectToTeam", "removeProjectFromTeam"})
      backing.route(QStringLiteral("team"), QString::fromLatin1(method), {});
    for (const char* method : {"getMyBooksWithCollaborators", "getSharedWithMe", "removeCollaborator", "acceptInvite",
                               "updateRole", "getCollaboratorsForBook"})
      backing.route(QStringLiteral("collaborator"), QString::fromLatin1(method), {});
    for (const char* method : {"getTeamTasks", "updateTask"}) backing.route(QStringLiteral("task"), QString::fromLatin1(method), {});
    backing.route(QStringLiteral("notifications"), QStringLiteral("getNotifications"), {});
  }
  // Opening is kept apart from construction so that a test can first fill the server and queue
  // faulty answers; the page's first loads then meet them. Signing in comes before the section is
  // built, and the section is sized by hand because no layout in the window does it.
  void open() {
    signIn(profileNamed(kMeId, "Me"));
    section = new CollaborationSection(container.ref(), nullptr, &window);
    section->resize(window.size());
    window.show();
  }

  // One call as the author (`as` empty) or as another author; the answer, which must come.
  Json call(const char* endpoint, const char* method, Json args, const char* as = nullptr) {
    // A null `as` goes through the acting author, and any other value names the author to act as
    // for this one call, so the acting author stays the same afterwards.
    const auto answer = as ? backing.callAs(QString::fromLatin1(as), QString::fromLatin1(endpoint), QString::fromLatin1(method), std::move(args))
                           : backing.call(QString::fromLatin1(endpoint), QString::fromLatin1(method), std::move(args));
    // An EXPECT is used because gtest's ASSERT macros return without a value and cannot stand in a
    // function that returns one. A call without an answer therefore marks the test as failed and
    // hands back an empty Json.
    EXPECT_TRUE(answer) << endpoint << "." << method;
    return answer.value_or(Json());
  }
  // A record without an id gives an empty string, not a missing value, so a caller that needs to
  // tell the two apart has to check the record first.
  static QString idOf(const Json& record) { return jsonToQString(record.value("id", std::string())); }
  // A team of the author's (or of `as`); its id.
  QString team(const QString& name, const char* as = nullptr, const std::optional<QString>& description = std::nullopt) {
    // The description key is sent in both cases, with an explicit null when the caller gave none.
    // An empty string would be a different request from no description.
    Json args = Json::object();
    args["name"] = name.toStdString();
    args["description"] = description ? Json(description->toStdString()) : Json();
    return idOf(call("team", "createTeam", args, as));
  }
  // An invitation to the team by its owner (the author, or `as`), of an address or a pen name; its id.
  QString invite(const QString& teamId, const QString& identifier, const char* role, const char* as = nullptr) {
    // The caller has to be the team's owner, so a team made with `as` needs the same `as` here.
    // The identifier may be a pen name of one of the fixture's authors, or an address that no
    // account has, which gives an invitation without a profile.
    Json args = Json::object();
    args["teamId"] = teamId.toStdString();
    args["identifier"] = identifier.toStdString();
    args["role"] = role;
    return idOf(call("team", "inviteMember", args, as));
  }
  // Here `as` is the author who was invited, not the team's owner. An invitation the other author
  // sent to "Sable Reed" is accepted with no `as`, and one the author sent to "Wren Alder" is
  // accepted with kOtherId.
  void accept(const QString& memberId, const char* as = nullptr) { call("team", "acceptInvite", Json{{"memberId", memberId.toStdString()}}, as); }
  // A project of the author's (or of `as`) with one book; the project's and the book's ids.
  std::pair<QString, QString> projectWithBook(const QString& name, const QString& title, const char* as = nullptr) {
    // The request carries the whole author profile, so it is read back from the store and not put
    // together here; it therefore holds the pen name set in the constructor. The id must be one of
    // the authors added there, since the record is dereferenced without a check.
    const QString profileId = QString::fromLatin1(as ? as : kMeId);
    NewProjectRequest request;
    request.authorProfile = fromJson<AuthorProfile>(backing.store().record(QStringLiteral("AuthorProfile"), profileId)->json());
    request.name = name;
    const Json project = call("projects", "createProject", Json{{"req", toJson(request)}}, as);
    NewBookRequest book;
    // The book request needs the project as the server returned it, with the id it was given, so
    // the project has to be created first and its answer decoded.
    book.project = fromJson<Project>(project);
    book.title = title;
    const Json made = call("projects", "createBook", Json{{"req", toJson(book)}}, as);
    return {idOf(project), idOf(made)};
  }
  // The book shared by its owner (the author, or `as`) with an address or a pen name; the collaboration's id.
  QString share(const QString& bookId, const QString& identifier, const char* role, const char* as = nullptr) {
    // The caller must be the book's owner. The returned id is that of the collaboration, which is
    // what accepting takes and what the store keeps under BookCollaborator; it is not the book's
    // id.
    Json args = Json::object();
    args["bookId"] = bookId.toStdString();
    args["identifier"] = identifier.toStdString();
    args["role"] = role;
    return idOf(call("collaborator", "inviteCollaborator", args, as));
  }
  // A task of the team, written by the other author.
  void teamTask(const QString& teamId, const QString& title, const char* status, const char* priority,
                std::optional<Timestamp> due = std::nullopt, std::optional<Uuid> assignee = std::nullopt) {
    // The task is created in the name of the other author, both in the record and as the caller.
    // Tests that use this first make that author an accepted member of the team. Leaving out the
    // due date or the assignee gives a task whose row has neither.
    Task task;
    task.title = title;
    task.status = QString::fromLatin1(status);
    task.priority = QString::fromLatin1(priority);
    task.teamId = Uuid::parse(teamId);
    task.dueDate = due;
    task.assignedToProfileId = assignee;
    task.authorProfileId = Uuid::parse(QString::fromLatin1(kOtherId));
    call("task", "createTask", Json{{"task", toJson(task)}, {"authorProfileId", kOtherId}}, kOtherId);
  }
  // A record as the server holds it, if it does.
  std::optional<Json> stored(const char* kind, const QString& id) {
    // This reads the store directly, not through a call of the client, so it shows what the server
    // really kept, whatever the page displays. An empty result is how the tests prove that
    // something was deleted.
    const auto row = backing.store().record(QString::fromLatin1(kind), id);
    return row ? std::optional<Json>(row->json()) : std::nullopt;
  }
  // The positions in lists() are fixed and used throughout: 0 is the teams list, 1 the team tasks
  // board, 2 the books the author shares with others and 3 the books shared with the author.
  QWidget* teams() const { return section->lists()[0]; }
  OverlayDialog* top() { return DialogHost::of(&window)->topDialog(); }
  template <class T>
  T* waitForTop() {
    // The cast is repeated on each round, so a sheet already open does not end the wait when the
    // test is after the confirmation that will cover it. If the wanted kind of dialog does not
    // come in time the result is null, which the caller has to assert.
    T* found = nullptr;
    pumpUntil([&] { return (found = qobject_cast<T*>(top())) != nullptr; });
    return found;
  }
  QPushButton* button(QWidget* root, const QString& text) {
    // The text must match exactly and the button must be visible within the root. Null is a normal
    // answer here: several tests use it to prove that an action is not offered.
    for (auto* b : root->findChildren<QPushButton*>())
      if (b->text() == text && b->isVisibleTo(root)) return b;
    return nullptr;
  }
  // Presses a button once it is on screen (a list may be between two builds).
  void press(QWidget* root, const QString& text) {
    // The button is searched for again on each round and not kept from before, since a rebuild can
    // replace it. The assertion leaves only this helper, so after a failed press the calling test
    // goes on to its next line.
    QPushButton* found = nullptr;
    ASSERT_TRUE(pumpUntil([&] { return (found = button(root, text)) != nullptr; })) << text.toStdString();
    found->click();
  }
  // The card of a team in the teams list, by name.
  QWidget* teamCard(const QString& name) {
    // Cards are matched by their teamName property, and visibility is not considered. Shortly
    // after a reload this can find a card in a container that is hidden and waiting to be deleted,
    // so a test that needs the card on screen has to check that as well.
    for (auto* c : teams()->findChildren<QWidget*>(QStringLiteral("teamCard")))
      if (c->property("teamName").toString() == name) return c;
    return nullptr;
  }
  int callCount(const char* endpoint, const char* method) const {
    return int(server.callsOf(QString::fromLatin1(endpoint), QString::fromLatin1(method)).size());
  }
};

TEST(CollaborationTexts, MemberLineCountsAcceptedMembersAndPendingInvitations) {
  // A membership counts as accepted only through its acceptedAt; the role is the same in both
  // kinds. The time itself does not matter to the line, so the current one will do.
  const auto member = [](bool accepted) {
    TeamMember m;
    m.role = TeamMemberRole::member;
    if (accepted) m.acceptedAt = Timestamp::fromDateTime(QDateTime::currentDateTimeUtc());
    return m;
  };
  // The cases tell a team without a member list from a team with an empty one, and both read "0
  // members". In the fourth case two members carry an acceptance and one does not, which gives "2
  // members · 1 pending". The pending part is left out when there are none, and one member is
  // singular.
  const std::vector<std::tuple<std::optional<std::vector<bool>>, const char*>> cases{
      {std::nullopt, "0 members"},
      {std::vector<bool>{}, "0 members"},
      {std::vector<bool>{true}, "1 member"},
      {std::vector<bool>{true, true, false}, "2 members · 1 pending"},
      {std::vector<bool>{false}, "0 members · 1 pending"},
  };
  for (const auto& [accepted, expected] : cases) {
    Team team;
    // The list is created only when the case has one, so the first case really passes a team whose
    // members are absent and not merely empty.
    if (accepted) {
      team.members.emplace();
      for (bool a : *accepted) team.members->push_back(member(a));
    }
    EXPECT_EQ(teamMemberLine(team), QString::fromUtf8(expected));
  }
}

TEST(CollaborationSection, OnlyInvitationsShowPendingInvitesAndNoEmptyState) {
  PageFixture f;
  // The inner call runs first and gives the id of a team owned by the other author; the invitation
  // then goes out in that owner's name. The author thus owns no team and has joined none, which
  // leaves the invitation as the only thing to list.
  f.invite(f.team(QStringLiteral("Harbor Scribes"), kOtherId), QStringLiteral("Sable Reed"), "admin", kOtherId);
  f.open();
  ASSERT_TRUE(pumpUntil([&] { return visibleTexts(f.teams()).contains("PENDING INVITES"); }));
  const QStringList texts = visibleTexts(f.teams());
  EXPECT_TRUE(texts.contains("Harbor Scribes"));
  EXPECT_TRUE(texts.contains("Invited by Wren Alder · Admin")) << texts.join('|').toStdString();
  // The empty state is looked for as a widget, not as visible text, so even a hidden one would
  // fail. An invitation alone is enough for the list to count as not empty.
  EXPECT_FALSE(f.teams()->findChild<QWidget*>(QStringLiteral("emptyState")));
}



TEST(CollaborationSection, EmptyStateOnlyOnceBothListsLoadedEmptyAndOwnedFailureShowsItsError) {
  struct Case {
    const char* name;
    std::optional<FakeServer::Reply> owned;  // none: answers "[]"
    bool empty;
    const char* shown;
  };
  // The memberships answer normally in each case, so only the owned teams' load decides. Still
  // loading means nobody knows yet whether the list is empty, and a failure is not emptiness
  // either, so neither may show the empty state. In the failed case the status 400 adds "Bad
  // request: " and the list puts "Error: " in front.
  const std::vector<Case> cases{
      {"both empty", std::nullopt, true, nullptr},
      {"owned still loading", FakeServer::Reply::hanging(), false, nullptr},
      {"owned failed", FakeServer::Reply::statusOnly(400, "teams are resting"), false, "Error: Bad request: teams are resting"},
  };
  for (const Case& c : cases) {
    PageFixture f;
    // The faulty answer is queued before the page opens because the page's first load has to be
    // the one that takes it.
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
      // The loading state can be there before the memberships have been dealt with. Letting the
      // waiting events run gives a premature empty state the chance to appear before the check
      // below looks for it.
      flushEvents();
    }
    EXPECT_EQ(f.teams()->findChild<QWidget*>(QStringLiteral("emptyState")) != nullptr, c.empty) << c.name;
  }
}

TEST(CollaborationSection, AfterReloadsThePageMeasuresAsTallAsAFreshOneAtEveryWidth) {
  PageFixture f;
  QStringList made;  // the author's teams, in the order made
  // Brings the server to exactly `count` teams by removing the newest or adding more, numbered
  // from the current size. Going from 2 to 5 adds Circle 2, 3 and 4, and going on to 3 removes
  // Circle 4 and then Circle 3, so Circle 0, 1 and 2 remain.
  const auto teams = [&](int count) {
    while (made.size() > count) f.call("team", "deleteTeam", Json{{"teamId", made.takeLast().toStdString()}});
    while (made.size() < count)
      made << f.team(QStringLiteral("Circle %1").arg(made.size()), nullptr,
                     QStringLiteral("Drafts, critique and a long evening of reading aloud to one another"));
  };
  teams(2);
  f.share(f.projectWithBook(QStringLiteral("Salt Works"), QStringLiteral("The Salt Road")).second,
          QStringLiteral("ivy@example.test"), "editor");
  f.open();
  ASSERT_TRUE(pumpUntil([&] { return f.teamCard("Circle 1") && f.section->lists()[2]->findChild<QWidget*>(QStringLiteral("collaboratorChip")); }));
  QWidget* page = f.section->scrollArea()->widget();
  const std::vector<int> widths{360, 520, 900, 1200};
  // Asked at several widths, then reloaded twice with a list that grows and shrinks.
  for (int w : widths) page->heightForWidth(w);
  // Asking for heights between the reloads lets the layouts store measurements for rows that are
  // then replaced. If any of those outlived the rebuild, this page would measure differently from
  // one that never had other rows.
  for (int count : {5, 3}) {
    teams(count);
    // The build count is taken before the refresh so that the wait below sees only builds that
    // came after it. It asks for at least two more, so the first rebuild alone is not taken for
    // the finished reload.
    const int builds = f.section->buildCounts()[0];
    f.section->refresh();
    ASSERT_TRUE(pumpUntil([&] { return f.section->buildCounts()[0] >= builds + 2 && visibleTexts(f.teams()).count() > 0; }));
    flushEvents();
    for (int w : widths) page->heightForWidth(w);
  }
  ASSERT_TRUE(pumpUntil([&] { return visibleTexts(f.teams()).contains("Circle 2") && !visibleTexts(f.teams()).contains("Circle 3"); }));

  // The second page shares the container and the window with the first and gets the same size, so
  // both show the same three teams and the same shared book. The history of rebuilds is then the
  // only difference that could change a height.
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
    // The layouts are asked directly and for both the preferred and the minimum height, since
    // either one could hold an old value by itself. The last comparison then covers the height the
    // page was really given.
    EXPECT_EQ(page->layout()->totalHeightForWidth(w), freshPage->layout()->totalHeightForWidth(w)) << w;
    EXPECT_EQ(page->layout()->totalMinimumHeightForWidth(w), freshPage->layout()->totalMinimumHeightForWidth(w)) << w;
  }
  EXPECT_EQ(page->height(), freshPage->height());
}

TEST(CollaborationSection, AcceptingMovesTheInvitationToJoinedTeamsAndCardsOpenTheRightSheet) {
  PageFixture f;
  const QString member = f.invite(f.team(QStringLiteral("Harbor Scribes"), kOtherId), QStringLiteral("Sable Reed"), "admin", kOtherId);
  f.team(QStringLiteral("Night Owls"));
  f.open();
  ASSERT_TRUE(pumpUntil([&] { return f.button(f.teams(), "Accept") != nullptr; }));
  f.press(f.teams(), "Accept");
  ASSERT_TRUE(pumpUntil([&] { return visibleTexts(f.teams()).contains("TEAMS I'VE JOINED"); }));
  EXPECT_FALSE(visibleTexts(f.teams()).contains("PENDING INVITES"));
  // The request must carry the id of the invitation, which is the membership record, and not the
  // id of the team.
  EXPECT_TRUE(f.server.callsOf("team", "acceptInvite").first().raw.contains(member.toUtf8()));
  ASSERT_TRUE(f.stored("TeamMember", member));
  EXPECT_TRUE(f.stored("TeamMember", member)->contains("acceptedAt")) << "the server holds the invitation accepted";

  // The owned team: "Owner", never a role pill, and "Manage"; the joined admin: "Admin" and "View".
  QWidget* mine = f.teamCard("Night Owls");
  QWidget* joined = f.teamCard("Harbor Scribes");
  ASSERT_TRUE(mine && joined);
  EXPECT_TRUE(mine->findChild<QLabel*>(QStringLiteral("ownerBadge")));
  EXPECT_FALSE(mine->findChild<QLabel*>(QStringLiteral("roleBadge")));
  EXPECT_EQ(joined->findChild<QLabel*>(QStringLiteral("roleBadge"))->text(), "Admin");
  // The owner is not counted among the members: Wren Alder owns this team and the author is its
  // only accepted member, so the line says 1. For the same reason the author's own new team below
  // has no members yet.
  EXPECT_EQ(joined->findChild<QLabel*>(QStringLiteral("memberLine"))->text(), "1 member");
  EXPECT_FALSE(f.button(joined, "Manage"));
  f.press(joined, "View");
  auto* sheet = f.waitForTop<TeamSheet>();
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->objectName(), "teamViewSheet");
  EXPECT_DOUBLE_EQ(sheet->heightShare(), 0.65);
  EXPECT_TRUE(visibleTexts(sheet).contains("Owned by Wren Alder"));
  // The author is an admin of this team, yet the view sheet offers neither a role choice nor
  // removal. Those controls belong to the owner's manage sheet, which is a separate name and
  // starting height of the same class.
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
  const QString member = f.invite(f.team(QStringLiteral("Fog Bell Society"), kOtherId), QStringLiteral("Sable Reed"), "member", kOtherId);
  f.accept(member);
  // The server's answer is held back, as a slow network would hold it.
  f.backing.route(QStringLiteral("team"), QStringLiteral("leaveTeam"), {}, {}, {}, [] { return 300; });
  f.open();
  ASSERT_TRUE(pumpUntil([&] { return f.teamCard("Fog Bell Society") != nullptr; }));

  f.press(f.teamCard("Fog Bell Society"), "View");
  // The sheet may be deleted once it has finished, so it is held through a QPointer, which turns
  // null by itself. The wait for its end below accepts either a null pointer or a finished sheet.
  QPointer<TeamSheet> sheet = f.waitForTop<TeamSheet>();
  ASSERT_TRUE(sheet);
  f.press(sheet, "Leave Team");
  auto* confirm = f.waitForTop<ConfirmDeleteDialog>();
  ASSERT_TRUE(confirm);
  EXPECT_TRUE(visibleTexts(confirm).contains("Leave \"Fog Bell Society\"? You will lose access to shared projects."));
  EXPECT_EQ(confirm->confirmButton()->text(), "Leave");
  confirm->confirmButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return f.callCount("team", "leaveTeam") == 1; }));
  // The call has reached the server but its answer is still held back. The sheet must stay open in
  // that time, so that a refusal would still find it there; closing at the press would pass
  // unnoticed without the delay.
  EXPECT_TRUE(sheet && !sheet->isFinished());
  ASSERT_TRUE(pumpUntil([&] { return !sheet || sheet->isFinished(); }));
  EXPECT_FALSE(f.stored("TeamMember", member)) << "the server no longer holds the author in the team";

  const int loads = f.callCount("collaborator", "getSharedWithMe");
  QWidget* viewport = f.section->scrollArea()->viewport();
  // An angle of 120 is one notch of an ordinary wheel, turned upwards, with no pixel distance and
  // no scroll phase. The list is already at its top, so the notch has nothing to scroll and counts
  // as a pull.
  QWheelEvent wheel(QPointF(20, 20), viewport->mapToGlobal(QPointF(20, 20)), QPoint(), QPoint(0, 120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(viewport, &wheel);
  ASSERT_TRUE(pumpUntil([&] { return f.callCount("collaborator", "getSharedWithMe") > loads; }));
}

// The stream connection is cut and comes back (the double cuts only the socket; every call goes on
// answering): what changed meanwhile shows, since every list and the notifications load again.
TEST(CollaborationSection, AfterTheStreamConnectionComesBackEveryListLoadsAgain) {
  PageFixture f;
  f.open();
  // The callback does nothing with what arrives; the subscription is what matters. It is kept in a
  // variable for the whole test, since the checks need the notification stream to be open, then
  // closed, then opened a second time.
  auto stream = f.container.listen(notificationStreamProvider, [](const auto*, const auto&) {});
  ASSERT_TRUE(pumpUntil([&] { return f.opensOf("notificationUpdates").size() == 1 && f.server.websocketOpen(); }));
  ASSERT_TRUE(pumpUntil([&] { return f.callCount("notifications", "getNotifications") == 1; }));
  const std::pair<const char*, const char*> lists[] = {{"team", "getTeamsIOwnWithMembers"},
                                                       {"team", "getMyTeamMemberships"},
                                                       {"collaborator", "getMyBooksWithCollaborators"},
                                                       {"collaborator", "getSharedWithMe"},
                                                       {"notifications", "getNotifications"}};
  // The counts are taken once the first notifications load has been seen, in the same order as the
  // table, so that before[i] belongs to lists[i] in the checks below.
  std::vector<int> before;
  for (const auto& [endpoint, method] : lists) before.push_back(f.callCount(endpoint, method));
  EXPECT_EQ(f.teamCard("Harbor Scribes"), nullptr);

  // The team is made on the server while the page still shows its old lists. Only a new load after
  // the reconnection can bring its card up, which is what the last check relies on.
  f.team(QStringLiteral("Harbor Scribes"));
  f.server.closeSocket();
  ASSERT_TRUE(pumpUntil([&] { return !f.client.streams().isConnected(); }));
  flushEvents();
  EXPECT_EQ(f.callCount("team", "getTeamsIOwnWithMembers"), before[0]) << "nothing loads before the connection is back";
  // The waiting time is moved on by the test and not slept through. Without this step the stream
  // would stay closed and the second open would not come.
  f.advance(std::chrono::seconds(1));  // the stream's first wait before it opens again
  ASSERT_TRUE(pumpUntil([&] { return f.opensOf("notificationUpdates").size() == 2; }));
  for (std::size_t i = 0; i < std::size(lists); ++i) {
    SCOPED_TRACE(lists[i].second);
    EXPECT_TRUE(pumpUntil([&] { return f.callCount(lists[i].first, lists[i].second) == before[i] + 1; }));
  }
  EXPECT_TRUE(pumpUntil([&] { return f.teamCard("Harbor Scribes") != nullptr; }));
}

// A list that loads again (a live change, a pull, the stream coming back) goes on showing what it
// had until the new answer comes, instead of a spinner in its place; only a first load shows one.
TEST(CollaborationSection, AListLoadingAgainKeepsShowingWhatItHad) {
  struct Case {
    int list;
    const char* endpoint;
    const char* method;
    std::function<void(state::Ref&)> reload;
    const char* shown;
  };
  // Each case reloads one list by invalidating its provider and names a text that list shows. The
  // tasks board, list 1, has no case here.
  const Case cases[] = {
      {0, "team", "getTeamsIOwnWithMembers", [](state::Ref& r) { r.invalidate(teamsIOwnProvider); }, "Harbor Scribes"},
      {2, "collaborator", "getMyBooksWithCollaborators", [](state::Ref& r) { r.invalidate(mySharedBooksProvider); },
       "The Salt Road"},
      {3, "collaborator", "getSharedWithMe", [](state::Ref& r) { r.invalidate(sharedWithMeProvider); }, "Glass Orchard"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    PageFixture f;
    f.team(QStringLiteral("Harbor Scribes"));
    const QString saltRoad = f.projectWithBook(QStringLiteral("Salt Works"), QStringLiteral("The Salt Road")).second;
    f.share(saltRoad, QStringLiteral("ivy@example.test"), "editor");
    const QString glass = f.share(f.projectWithBook(QStringLiteral("Orchards"), QStringLiteral("Glass Orchard"), kOtherId).second,
                                  QStringLiteral("Sable Reed"), "editor", kOtherId);
    // Glass Orchard is shared by the other author, and the author accepts before the page opens,
    // so the list starts with an accepted book and not with an invitation.
    f.call("collaborator", "acceptInvite", Json{{"collaboratorId", glass.toStdString()}});
    f.open();
    QWidget* list = f.section->lists()[std::size_t(c.list)];
    ASSERT_TRUE(pumpUntil([&] { return visibleTexts(list).contains(QString::fromLatin1(c.shown)); }))
        << visibleTexts(list).join('|').toStdString();
    // The next load never answers: the list keeps its rows meanwhile.
    const int calls = f.callCount(c.endpoint, c.method);
    // The hanging answer is queued only after the first load has shown its rows. Queued earlier,
    // it would catch the first load, for which a loading state is right.
    f.server.expect(c.endpoint, c.method, FakeServer::Reply::hanging());
    c.reload(f.container.ref());
    // The request has to be on its way before anything is checked. Otherwise the rows could still
    // be there simply because the reload had not begun.
    ASSERT_TRUE(pumpUntil([&] { return f.callCount(c.endpoint, c.method) == calls + 1; }));
    flushEvents();
    EXPECT_TRUE(visibleTexts(list).contains(QString::fromLatin1(c.shown))) << visibleTexts(list).join('|').toStdString();
    EXPECT_EQ(list->findChild<QWidget*>(QStringLiteral("loadingState")), nullptr);
  }
}

// Unbounded names on the page: a card shows the beginning of a team's name, description and a book's
// title on one line, with the same bounded text in the tooltip.
TEST(CollaborationSection, HugeNamesAndTitlesShowTheirBeginningOnOneLine) {
  PageFixture f;
  // Longer texts than the server takes (it refuses names and titles past 300 characters, and any with a
  // line break): the double answers the first loads with them.
  const QByteArray huge = QByteArray("Harbor Scribes of the long coast\\n") + QByteArray(300'000, 'h');
  f.server.expect("team", "getTeamsIOwnWithMembers",
                  FakeServer::Reply::json(R"([{"id":"33333333-3333-4333-8333-333333333333","ownerId":"11111111-1111-4111-8111-111111111111","name":")" +
                                          huge + R"(","description":")" + huge + R"(","members":[]}])"));
  f.server.expect("collaborator", "getMyBooksWithCollaborators",
                  FakeServer::Reply::json(R"([{"id":"66666666-6666-4666-8666-666666666661","projectId":"55555555-5555-4555-8555-555555555551","title":")" +
                                          huge + R"(","status":"draft","sortOrder":0,"createdAt":"2026-03-04T10:00:00.000Z","collaborators":[]}])"));
  f.open();
  ASSERT_TRUE(pumpUntil([&] { return f.section->findChild<QWidget*>(QStringLiteral("teamCard")) != nullptr &&
                                     f.section->findChild<QWidget*>(QStringLiteral("sharedByMeCard")) != nullptr; }));
  // The labels on screen that show the long texts (a list between two builds holds hidden ones too).
  auto longLabels = [&] {
    // The labels are collected anew on each call, because a rebuild between two calls may have
    // replaced them. Matching on the beginning of the text works because shortening keeps the
    // start.
    QList<QLabel*> out;
    for (auto* label : f.section->findChildren<QLabel*>())
      if (label->isVisibleTo(f.section) && label->text().startsWith("Harbor Scribes")) out << label;
    return out;
  };
  ASSERT_TRUE(pumpUntil([&] { return longLabels().size() == 4; })) << longLabels().size();
  QStringList long_;
  for (QLabel* label : longLabels()) {
    long_ << label->text();
    // Three things are checked on the visible text: its length is bounded, the line break is gone,
    // and the final ellipsis tells the reader that something was cut. The tooltip has a bound of
    // its own, so hovering does not bring the whole text back.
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
  // Twelve teams make the page taller than its viewport. The step that drags with the list
  // scrolled down needs that room: without a scroll range, moving the bar to 60 would leave it at
  // the top.
  for (int t = 0; t < 12; ++t) f.team(QStringLiteral("Lantern Circle %1").arg(t));
  f.open();
  ASSERT_TRUE(pumpUntil([&] { return f.teamCard("Lantern Circle 0") != nullptr; }));
  QWindow* window = f.window.windowHandle();
  ASSERT_TRUE(window);
  QScrollBar* bar = f.section->scrollArea()->verticalScrollBar();
  ASSERT_TRUE(pumpUntil([&] { return bar->maximum() > 100; }));
  QWidget* viewport = f.section->scrollArea()->viewport();

  // The time stamp is set by hand because it decides which notches belong to one turn of the
  // wheel. Touchpad scrolls instead mark their start, updates and end through the phase.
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
    // The name label is looked up for each drag and must be visible itself, since its card may
    // have been replaced by the reload of the step before. A stale card would give a press
    // position where nothing is shown.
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
    // The mouse events go to the native window, so the point is converted to the window's
    // coordinates. It lies just inside the name label, which makes the press start on a card and
    // not on the empty page.
    const QPoint from = name->mapTo(&f.window, QPoint(4, 4));
    QTest::mousePress(window, Qt::LeftButton, {}, from);
    // The distances are measured from the press point and not from the move before: {20, 40, 60}
    // ends 60 pixels below it, not 120. The release happens at the last of them.
    for (int d : distances) QTest::mouseMove(window, from + QPoint(0, d));
    QTest::mouseRelease(window, Qt::LeftButton, {}, from + QPoint(0, distances.back()));
  };
  struct Step {
    const char* what;
    std::function<void()> send;
    bool reloads;
  };
  // The drags put the needed distance above 60 and at most 200 pixels. A drag of 200 does nothing
  // when the list was scrolled down by 60 at the start, so the gesture has to begin at the top.
  // The three notches at 1000, 1100 and 1200 are one turn and reload once, while the notch at 5000
  // belongs to a later turn and reloads again.
  const std::vector<Step> steps = {
      {"a drag of 60", [&] { drag({20, 40, 60}); }, false},
      {"a drag on to 200", [&] { drag({40, 90, 140, 200}); }, true},
      {"a drag with the list scrolled down", [&] { bar->setValue(bar->minimum() + 60); drag({40, 90, 200}); bar->setValue(bar->minimum()); }, false},
      {"a touchpad scroll that adds up past the distance",
       [&] {
         // Six updates of 30 pixels add up to 180, which is enough, although each alone is not;
         // the later scroll of 50 stops short. The coasting step sends 6 times 40, or 240 pixels,
         // and still does not reload, so momentum is not counted, however far it goes.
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
    // The count is read anew for each step, as each one adds a reload. It also spaces the time
    // stamps of the extra notches below: they lie at least 1000 apart, so each is a turn of its
    // own.
    const int before = f.callCount("collaborator", "getSharedWithMe");
    step.send();
    // A step that must not reload is followed by one that must: had the first reloaded too, the
    // count would go up by two.
    if (!step.reloads) wheel({}, {0, 120}, Qt::NoScrollPhase, 100000 + 1000 * quint64(before));
    ASSERT_TRUE(pumpUntil([&] { return f.callCount("collaborator", "getSharedWithMe") > before; }));
    // The reload must have finished before the next step sends its events. Otherwise a new gesture
    // could fall into a load still under way, and the cards it aims at could be replaced beneath
    // it.
    ASSERT_TRUE(pumpUntil([&] { return f.container.read(sharedWithMeProvider).hasData() && f.container.read(teamsIOwnProvider).hasData(); }));
    EXPECT_EQ(f.callCount("collaborator", "getSharedWithMe"), before + 1);
    // Each step has to leave the list at its top, because the next one counts on starting there.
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
  // Blank input is refused even when it consists of spaces. A created name travels as typed,
  // spaces included, while an invited address is trimmed. The description is sent as typed on an
  // edit, and on creation one of spaces only is left out.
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
    // The call is left without an answer so that the dialog stays busy for as long as the checks
    // need. In the refused cases nothing may take this answer, and the count of 0 confirms it.
    f.server.expect("team", method, FakeServer::Reply::hanging());
    Team team;
    // The dialog is given a team for each kind. The edit takes its starting description from it,
    // and the new values typed below replace the old ones, so the request can be told from the
    // prefilled state.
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
    // Return in the field must submit by itself, without a press of the button.
    QTest::keyClick(field, Qt::Key_Return);
    if (c.refusal) {
      // A wrongly sent call would leave with the events now waiting, so they are run before the
      // count is checked against 0.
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
    // Only some kinds of the dialog have a role field, so it is checked where it exists.
    if (dialog->roleField()) {
      EXPECT_FALSE(dialog->roleField()->isEnabled());
    }
    ASSERT_TRUE(pumpUntil([&] { return f.callCount("team", method) >= 1; }));
    // The replies now under way are noted so that any new one stands out after the two further
    // attempts. Old ones may disappear from the list; a reply that was not in it means that a
    // second request was made.
    const QList<QNetworkReply*> inFlight = f.client.findChildren<QNetworkReply*>();
    // Calling submit directly passes by the disabled controls, so the dialog itself has to refuse
    // while it is busy. The key press after it tries the same through the disabled field.
    dialog->submit();
    QTest::keyClick(field, Qt::Key_Return);
    flushEvents();
    for (QNetworkReply* reply : f.client.findChildren<QNetworkReply*>())
      EXPECT_TRUE(inFlight.contains(reply)) << "a second call went out";
    EXPECT_EQ(f.callCount("team", method), 1);
    const QByteArray raw = f.server.callsOf("team", method).first().raw;
    EXPECT_TRUE(raw.contains(c.sentFirst)) << raw.toStdString();
    // The role was not touched, so this is the default that goes out with an invitation.
    if (c.kind == TeamFormDialog::Kind::invite) {
      EXPECT_TRUE(raw.contains("\"member\"")) << raw.toStdString();
    }
    if (c.kind != TeamFormDialog::Kind::invite) {
      // For the created team the three typed spaces must not be in the request; the name has only
      // two in a row, so it cannot be mistaken for them. For the edit, " for drafts " must be
      // found with both of its outer spaces.
      EXPECT_EQ(raw.contains(c.description ? QByteArray(c.description) : QByteArray("\x01")), c.descriptionSent)
          << raw.toStdString();
    }
  }
}

TEST(TeamDialogs, FailuresKeepTheDialogOpenAndOnlyTheInviteDropsTheExceptionPrefix) {
  // The prefix is dropped from the message behind "Bad request: ", not only from the start of the
  // whole text. The second case shows that a message without the prefix is left as it is, and the
  // third that creating a team shows the server's words unchanged.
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
    // The dialog is still the top one and can be cancelled again, so the author can correct the
    // input and try once more or give up.
    EXPECT_EQ(f.top(), dialog);
    EXPECT_TRUE(dialog->cancelButton()->isEnabled());
  }
}

// The author's team "Harbor Scribes", with no members until a test adds them.
struct ManageFixture : PageFixture {
  TeamSheet* sheet = nullptr;
  // This initializer runs after the base fixture's constructor, so the accounts and routes exist
  // by then. The team is thus on the server before any test body starts, and members can be added
  // before the page loads it.
  QString scribes = team(QStringLiteral("Harbor Scribes"));
  // Members, projects and queued faults have to be in place before this is called, since it opens
  // the page and the sheet together. The tests check the sheet pointer right after, because it is
  // null when no sheet came up.
  void openSheet() {
    open();
    pumpUntil([&] { return teamCard("Harbor Scribes") != nullptr; });
    button(teamCard("Harbor Scribes"), "Manage")->click();
    sheet = waitForTop<TeamSheet>();
  }
  QList<QWidget*> tiles() const { return sheet->findChildren<QWidget*>(QStringLiteral("memberTile")); }
  // The tile is found by the name it shows, which for an invitation without an account is the
  // address. The search starts from the present tiles each time, as a reload may have replaced the
  // earlier ones.
  QWidget* tileOf(const QString& name) const {
    for (QWidget* t : tiles())
      if (t->findChild<QLabel*>(QStringLiteral("memberName"))->text() == name) return t;
    return nullptr;
  }
};

TEST(TeamManageSheet, MemberRowsOfferRemovalByTheRulesAndARefusedRoleChangeSnapsBack) {
  ManageFixture f;
  // An accepted member, an invitation by e-mail with no account, and one to an author who has not answered.
  const QString joinedId = f.invite(f.scribes, QStringLiteral("Wren Alder"), "member");
  f.accept(joinedId, kOtherId);
  const QString mailId = f.invite(f.scribes, QStringLiteral("ivy@example.test"), "admin");
  f.invite(f.scribes, QStringLiteral("Juniper Vale"), "member");
  // This failure is used up by the first role change. The second one finds no queued answer left
  // and reaches the server's own handling.
  f.server.expect("team", "updateMemberRole", FakeServer::Reply::envelope(500, "ServerException", R"({"message":"no"})"));
  f.openSheet();
  ASSERT_TRUE(f.sheet);
  ASSERT_TRUE(pumpUntil([&] { return f.tiles().size() == 3; })) << visibleTexts(f.sheet).join('|').toStdString();
  QWidget* joined = f.tileOf("Wren Alder");
  QWidget* byMail = f.tileOf("ivy@example.test");
  QWidget* pending = f.tileOf("Juniper Vale");
  ASSERT_TRUE(joined && byMail && pending);
  // The three states are told apart by acceptance and account: an accepted member has a joined
  // date, an address without an account waits for a sign-up, and an author who has not answered is
  // pending. All three can be removed by the owner.
  EXPECT_TRUE(joined->findChild<QLabel*>(QStringLiteral("memberState"))->text().startsWith("Joined "));
  EXPECT_TRUE(byMail->findChild<QLabel*>(QStringLiteral("memberState"))->text().endsWith(" — awaiting sign-up"));
  EXPECT_EQ(byMail->findChild<QLabel*>(QStringLiteral("memberInitial"))->text(), "I");
  EXPECT_TRUE(pending->findChild<QLabel*>(QStringLiteral("memberState"))->text().endsWith(" — pending"));
  for (QWidget* tile : {joined, byMail, pending}) EXPECT_TRUE(tile->findChild<QToolButton*>(QStringLiteral("removeMember")));

  // A refused role change snaps back; the next one is stored.
  auto* role = joined->findChild<QComboBox*>(QStringLiteral("roleDropdown"));
  ASSERT_EQ(role->currentText(), "Member");
  // Setting the index from code does not emit activated, which Qt sends only for a choice by the
  // user, so the test emits it itself. Index 0 is the admin role, as the request checked below
  // shows.
  role->setCurrentIndex(0);
  emit role->activated(0);
  ASSERT_TRUE(pumpUntil([&] { return f.callCount("team", "updateMemberRole") == 1; }));
  EXPECT_TRUE(f.server.callsOf("team", "updateMemberRole").first().raw.contains("\"admin\""));
  ASSERT_TRUE(pumpUntil([&] { return role->currentText() == "Member"; }));
  // The dropdown is back on "Member" and the stored role never changed, so the display and the
  // server agree again after the refusal.
  EXPECT_EQ(f.stored("TeamMember", joinedId)->value("role", std::string()), "member");
  role->setCurrentIndex(0);
  emit role->activated(0);
  ASSERT_TRUE(pumpUntil([&] { return f.stored("TeamMember", joinedId)->value("role", std::string()) == "admin"; }));
  // A stored role change can make the sheet build its rows again, so both tiles are fetched anew
  // before their buttons are used.
  ASSERT_TRUE(pumpUntil([&] { return (joined = f.tileOf("Wren Alder")) != nullptr; }));
  ASSERT_TRUE(pumpUntil([&] { return (byMail = f.tileOf("ivy@example.test")) != nullptr; }));

  // Removing asks first, naming the member and the team; "Cancel" sends nothing.
  joined->findChild<QToolButton*>(QStringLiteral("removeMember"))->click();
  auto* confirm = f.waitForTop<ConfirmDeleteDialog>();
  ASSERT_TRUE(confirm);
  EXPECT_TRUE(visibleTexts(confirm).contains("Remove \"Wren Alder\" from Harbor Scribes?")) << visibleTexts(confirm).join('|').toStdString();
  confirm->cancelButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return f.top() == f.sheet; }));
  byMail->findChild<QToolButton*>(QStringLiteral("removeMember"))->click();
  confirm = f.waitForTop<ConfirmDeleteDialog>();
  ASSERT_TRUE(confirm);
  // The row shows the address, but the question does not: for someone without a pen name it says
  // "this member".
  EXPECT_TRUE(visibleTexts(confirm).contains("Remove \"this member\" from Harbor Scribes?"));
  confirm->confirmButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return f.callCount("team", "removeMember") == 1; }));
  EXPECT_TRUE(f.server.callsOf("team", "removeMember").first().raw.contains(mailId.toUtf8()));
  // The call is counted when it arrives, which may be before the record is gone, so the store is
  // waited for and not checked once.
  EXPECT_TRUE(pumpUntil([&] { return !f.stored("TeamMember", mailId); })) << "the server no longer holds the invitation";
  EXPECT_TRUE(f.stored("TeamMember", joinedId));
}

TEST(TeamManageSheet, AReloadKeepsTheCardsThatLookTheSameAndTheyOpenTheReloadedTeam) {
  ManageFixture f;
  const QString ivy = f.invite(f.scribes, QStringLiteral("ivy@example.test"), "member");
  const QString owlsId = f.team(QStringLiteral("Night Owls"));
  f.open();
  ASSERT_TRUE(pumpUntil([&] { return f.teamCard("Night Owls") && f.teamCard("Night Owls")->isVisible(); }));
  QWidget* scribes = f.teamCard("Harbor Scribes");
  QWidget* owls = f.teamCard("Night Owls");
  ASSERT_TRUE(scribes);

  // The same member count under another member, and a renamed team.
  f.call("team", "removeMember", Json{{"memberId", ivy.toStdString()}});
  f.invite(f.scribes, QStringLiteral("juniper@example.test"), "member");
  Json rename = Json::object();
  rename["teamId"] = owlsId.toStdString();
  rename["name"] = "Night Herons";
  rename["description"] = nullptr;
  f.call("team", "updateTeam", rename);
  const int builds = f.section->buildCounts()[0];
  f.section->refresh();
  ASSERT_TRUE(pumpUntil([&] { return f.section->buildCounts()[0] >= builds + 2 && visibleTexts(f.teams()).contains("Night Herons"); }));
  EXPECT_FALSE(visibleTexts(f.teams()).contains("Night Owls"));
  // The widget itself is compared, not its text: the card must be the same object as before the
  // reload. The renamed team looks different and so must have got a new card; its old pointer is
  // only compared and not used.
  EXPECT_EQ(f.teamCard("Harbor Scribes"), scribes) << "a card that looks the same is kept";
  EXPECT_TRUE(scribes->isVisible());
  EXPECT_NE(f.teamCard("Night Herons"), owls);
  EXPECT_EQ(visibleTexts(f.teams()).count("Harbor Scribes"), 1);

  // The kept card was made for the team as first loaded. Pressing it has to open the team as last
  // loaded, with the new invitation and without the removed one; a card that held on to its first
  // data would show the wrong member.
  f.press(scribes, "Manage");
  f.sheet = f.waitForTop<TeamSheet>();
  ASSERT_TRUE(f.sheet);
  ASSERT_TRUE(pumpUntil([&] { return f.tileOf("juniper@example.test") != nullptr; }));
  EXPECT_FALSE(f.tileOf("ivy@example.test"));
}

TEST(TeamManageSheet, AnInviteShowsAfterTheReloadAndDeleteClosesOnlyWhenConfirmedAndDone) {
  ManageFixture f;
  f.openSheet();
  ASSERT_TRUE(f.sheet);
  EXPECT_TRUE(f.tiles().isEmpty());
  f.press(f.sheet, "Invite Member");
  auto* dialog = f.waitForTop<TeamFormDialog>();
  ASSERT_TRUE(dialog);
  EXPECT_EQ(dialog->kind(), TeamFormDialog::Kind::invite);
  dialog->identifierField()->setText(QStringLiteral("ivy@example.test"));
  dialog->primaryButton()->click();
  // Two things must have happened: the dialog has closed, leaving the sheet on top, and the open
  // sheet has taken in the reloaded team without being opened again.
  ASSERT_TRUE(pumpUntil([&] { return f.top() == f.sheet && f.tileOf("ivy@example.test") != nullptr; }));
  const auto invited = f.backing.store().ofKind(QStringLiteral("TeamMember"));
  ASSERT_EQ(invited.size(), 1u);
  EXPECT_EQ(invited[0].json().value("inviteEmail", std::string()), "ivy@example.test");
  EXPECT_EQ(invited[0].json().value("role", std::string()), "member");

  // The sheet may be deleted once the team is gone, so from here on it is held through a pointer
  // that turns null by itself.
  QPointer<TeamSheet> sheet = f.sheet;
  f.press(sheet, "Delete Team");
  auto* confirm = f.waitForTop<ConfirmDeleteDialog>();
  ASSERT_TRUE(confirm);
  EXPECT_TRUE(visibleTexts(confirm).contains(
      "Permanently delete \"Harbor Scribes\"? All members will lose access to shared projects."));
  confirm->cancelButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return f.top() == sheet; }));
  EXPECT_EQ(f.callCount("team", "deleteTeam"), 0);

  // The server's answer is held back, as a slow network would hold it.
  f.backing.route(QStringLiteral("team"), QStringLiteral("deleteTeam"), {}, {}, {}, [] { return 300; });
  f.press(sheet, "Delete Team");
  confirm = f.waitForTop<ConfirmDeleteDialog>();
  ASSERT_TRUE(confirm);
  confirm->confirmButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return f.callCount("team", "deleteTeam") == 1; }));
  EXPECT_TRUE(sheet && !sheet->isFinished());  // still waiting for the server
  ASSERT_TRUE(pumpUntil([&] { return !sheet || sheet->isFinished(); }));
  EXPECT_TRUE(f.server.callsOf("team", "deleteTeam").first().raw.contains(f.scribes.toUtf8()));
  EXPECT_FALSE(f.stored("Team", f.scribes));
}

TEST(TeamManageSheet, ProjectsAreNamedFromTheOwnListAndTheAddRowOffersOnlyUnsharedOnes) {
  // The cases cover where a shared project's name can come from: nowhere needed, the author's own
  // projects, the team's shared projects, or no list at all.
  enum class Shared { none, all, membersOwn, unknown };
  struct Case {
    const char* name;
    Shared shared;
    QStringList tiles;
    QStringList offered;  // empty: no add row
  };
  const std::vector<Case> cases{
      {"none shared", Shared::none, {}, {"Tidewater", "Lantern Hill"}},
      {"all shared", Shared::all, {"Tidewater", "Lantern Hill"}, {}},
      // A member's own project shared with the team is named from the team's shared projects.
      {"a member's project", Shared::membersOwn, {"Driftwood"}, {"Tidewater", "Lantern Hill"}},
      // A link the studio finds in no list has no name to show.
      {"unknown name", Shared::unknown, {"…"}, {"Tidewater", "Lantern Hill"}},
  };
  for (const Case& c : cases) {
    ManageFixture f;
    const QString tidewater = f.projectWithBook(QStringLiteral("Tidewater"), QStringLiteral("Neap")).first;
    const QString lantern = f.projectWithBook(QStringLiteral("Lantern Hill"), QStringLiteral("Beacon")).first;
    // A null `as` shares in the name of the author, who owns the team. A member's project is
    // shared by that member.
    const auto shareProject = [&](const QString& project, const char* as) {
      f.call("team", "addProjectToTeam", Json{{"teamId", f.scribes.toStdString()}, {"projectId", project.toStdString()}}, as);
    };
    if (c.shared == Shared::all) {
      shareProject(tidewater, nullptr);
      shareProject(lantern, nullptr);
    } else if (c.shared == Shared::membersOwn) {
      // The other author has to be an accepted member before sharing a project with the team, so
      // the invitation and its acceptance come first.
      f.accept(f.invite(f.scribes, QStringLiteral("Wren Alder"), "member"), kOtherId);
      shareProject(f.projectWithBook(QStringLiteral("Driftwood"), QStringLiteral("Flotsam"), kOtherId).first, kOtherId);
    } else if (c.shared == Shared::unknown) {
      // Injects a malformed reply the server never sends: a link to a project of no list.
      f.server.expect("team", "getTeamProjects",
                      FakeServer::Reply::json(QByteArray(R"([{"id":"66666666-6666-4666-8666-000000000009","teamId":")") +
                                              f.scribes.toUtf8() + R"(","projectId":"55555555-5555-4555-8555-555555555559"}])"));
    }
    f.openSheet();
    ASSERT_TRUE(f.sheet) << c.name;
    ASSERT_TRUE(pumpUntil([&] { return f.callCount("team", "getMyOwnedProjects") >= 1 && f.callCount("team", "getTeamProjects") >= 1; }));
    // With no projects to show, the sheet is ready when it says so; otherwise the number of tiles
    // has to match. A row that should be offered is waited for as well, while one that should be
    // absent is checked only after the remaining events have run.
    ASSERT_TRUE(pumpUntil([&] {
      const bool listed = c.tiles.isEmpty() ? f.sheet->findChild<QLabel*>(QStringLiteral("noProjects")) != nullptr
                                            : f.sheet->findChildren<QWidget*>(QStringLiteral("teamProjectTile")).size() == c.tiles.size();
      QWidget* row = f.sheet->findChild<QWidget*>(QStringLiteral("addProjectRow"));
      return listed && (c.offered.isEmpty() || (row && row->isVisibleTo(f.sheet)));
    })) << c.name << visibleTexts(f.sheet).join('|').toStdString();
    flushEvents();
    QStringList tiles;
    for (auto* label : f.sheet->findChildren<QLabel*>(QStringLiteral("projectName"))) tiles << label->text();
    // Both sides are sorted because the order of the projects is not what this test is about.
    tiles.sort();
    QStringList expectedTiles = c.tiles;
    expectedTiles.sort();
    EXPECT_EQ(tiles, expectedTiles) << c.name;
    QWidget* row = f.sheet->findChild<QWidget*>(QStringLiteral("addProjectRow"));
    // The row may exist but be hidden when there is nothing left to offer, so existence alone does
    // not count. In the unknown case the strange link takes nothing away from the author's own two
    // projects.
    EXPECT_EQ(row && row->isVisibleTo(f.sheet), !c.offered.isEmpty()) << c.name;
    if (!c.offered.isEmpty()) {
      auto* choice = row->findChild<QComboBox*>(QStringLiteral("projectChoice"));
      QStringList offered;
      for (int i = 0; i < choice->count(); ++i) offered << choice->itemText(i);
      offered.sort();
      QStringList expectedOffered = c.offered;
      expectedOffered.sort();
      EXPECT_EQ(offered, expectedOffered) << c.name;
      EXPECT_EQ(choice->currentIndex(), 0) << c.name;
    }
  }
}

TEST(TeamManageSheet, AfterAShareTheNextChoiceIsStillAListedProject) {
  ManageFixture f;
  f.projectWithBook(QStringLiteral("Tidewater"), QStringLiteral("Neap"));
  const QString lantern = f.projectWithBook(QStringLiteral("Lantern Hill"), QStringLiteral("Beacon")).first;
  f.openSheet();
  ASSERT_TRUE(f.sheet);
  QWidget* row = nullptr;
  ASSERT_TRUE(pumpUntil([&] {
    row = f.sheet->findChild<QWidget*>(QStringLiteral("addProjectRow"));
    return row && row->isVisibleTo(f.sheet);
  }));
  auto* choice = row->findChild<QComboBox*>(QStringLiteral("projectChoice"));
  // The second of two entries is chosen on purpose. After it is shared only one entry is left, so
  // index 1 no longer exists, and the choice has to fall back to "Tidewater" and not stay empty.
  choice->setCurrentIndex(1);
  row->findChild<QPushButton*>(QStringLiteral("shareProject"))->click();
  ASSERT_TRUE(pumpUntil([&] { return SnackBarHost::of(&f.window)->currentText() == "Project shared with team"; }))
      << SnackBarHost::of(&f.window)->currentText().toStdString();
  EXPECT_EQ(SnackBarHost::of(&f.window)->width(), 280) << "its own narrow strip";
  ASSERT_TRUE(pumpUntil([&] { return choice->count() == 1; }));
  EXPECT_EQ(choice->currentText(), "Tidewater");
  const auto links = f.backing.store().ofKind(QStringLiteral("TeamProject"));
  ASSERT_EQ(links.size(), 1u);
  // The stored link proves that the chosen project was shared, and not the one the choice shows
  // afterwards.
  EXPECT_EQ(jsonToQString(links[0].json().value("projectId", std::string())), lantern);
  EXPECT_TRUE(row->findChild<QPushButton*>(QStringLiteral("shareProject"))->isEnabled());
}

TEST(BookSharing, ChipsNameTheCollaboratorAndSharedBooksOfferTheirActions) {
  PageFixture f;
  // The author's book, shared by address with someone without an account and with an author who accepted.
  const QString saltRoad = f.projectWithBook(QStringLiteral("Salt Works"), QStringLiteral("The Salt Road")).second;
  const QString ivy = f.share(saltRoad, QStringLiteral("ivy@example.test"), "editor");
  // The inner call shares the book and returns the collaboration's id; the third author then
  // accepts that one. The invitation to the address stays open, which gives the list one pending
  // and one accepted collaborator.
  f.call("collaborator", "acceptInvite",
         Json{{"collaboratorId", f.share(saltRoad, QStringLiteral("Juniper Vale"), "viewer").toStdString()}}, kThirdId);
  // The other author's books shared with the author: one not answered yet, one accepted.
  f.share(f.projectWithBook(QStringLiteral("Tide Charts"), QStringLiteral("Tide Tables"), kOtherId).second,
          QStringLiteral("Sable Reed"), "coAuthor", kOtherId);
  const QString glass = f.share(f.projectWithBook(QStringLiteral("Orchards"), QStringLiteral("Glass Orchard"), kOtherId).second,
                                QStringLiteral("Sable Reed"), "editor", kOtherId);
  f.call("collaborator", "acceptInvite", Json{{"collaboratorId", glass.toStdString()}});
  f.open();
  QWidget* sharing = f.section->lists()[2];
  QWidget* withMe = f.section->lists()[3];
  ASSERT_TRUE(pumpUntil([&] { return sharing->findChildren<QWidget*>(QStringLiteral("collaboratorChip")).size() == 2; }))
      << visibleTexts(sharing).join('|').toStdString();
  auto chips = sharing->findChildren<QWidget*>(QStringLiteral("collaboratorChip"));
  // The server's order is not relied on: the chips are swapped if needed so that index 0 is the
  // address and index 1 the pen name. The cards further down are handled in the same way.
  if (chips[0]->findChild<QLabel*>(QStringLiteral("chipName"))->text() != "ivy@example.test") std::swap(chips[0], chips[1]);
  EXPECT_EQ(chips[0]->findChild<QLabel*>(QStringLiteral("chipName"))->text(), "ivy@example.test");
  // While an invitation is unanswered, "Pending" stands in place of the role, though this one was
  // made as an editor. The accepted collaborator shows the role.
  EXPECT_EQ(chips[0]->findChild<QLabel*>(QStringLiteral("chipTag"))->text(), "Pending");
  EXPECT_EQ(chips[1]->findChild<QLabel*>(QStringLiteral("chipName"))->text(), "Juniper Vale");
  EXPECT_EQ(chips[1]->findChild<QLabel*>(QStringLiteral("chipTag"))->text(), "Viewer");
  chips[1]->findChild<QToolButton*>(QStringLiteral("removeCollaborator"))->click();
  auto* confirm = f.waitForTop<ConfirmDeleteDialog>();
  ASSERT_TRUE(confirm);
  EXPECT_TRUE(visibleTexts(confirm).contains("Juniper Vale will lose access to \"The Salt Road\"."))
      << visibleTexts(confirm).join('|').toStdString();
  confirm->cancelButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return f.top() == nullptr; }));
  chips[0]->findChild<QToolButton*>(QStringLiteral("removeCollaborator"))->click();
  confirm = f.waitForTop<ConfirmDeleteDialog>();
  ASSERT_TRUE(confirm);
  EXPECT_TRUE(visibleTexts(confirm).contains("ivy@example.test will lose access to \"The Salt Road\"."));
  // The count is taken before the confirmation, so only a reload caused by the removal ends the
  // wait.
  const int loads = f.callCount("collaborator", "getMyBooksWithCollaborators");
  confirm->confirmButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return f.callCount("collaborator", "getMyBooksWithCollaborators") > loads; }));
  EXPECT_FALSE(f.stored("BookCollaborator", ivy)) << "the server no longer holds the invitation";

  // Shared with me: a pending invitation and an accepted one, each named with its book and who wrote it.
  ASSERT_TRUE(pumpUntil([&] { return withMe->findChildren<QWidget*>(QStringLiteral("sharedWithMeCard")).size() == 2; }));
  auto cards = withMe->findChildren<QWidget*>(QStringLiteral("sharedWithMeCard"));
  if (cards[0]->findChild<QLabel*>(QStringLiteral("bookTitle"))->text() != "Tide Tables") std::swap(cards[0], cards[1]);
  EXPECT_EQ(cards[0]->findChild<QLabel*>(QStringLiteral("bookTitle"))->text(), "Tide Tables");
  ASSERT_TRUE(cards[0]->findChild<QLabel*>(QStringLiteral("bookAuthor")));
  EXPECT_EQ(cards[0]->findChild<QLabel*>(QStringLiteral("bookAuthor"))->text(), "by Wren Alder");
  EXPECT_TRUE(cards[0]->findChild<QLabel*>(QStringLiteral("pendingPill")));
  EXPECT_TRUE(f.button(cards[0], "Accept"));
  // An unanswered invitation can be accepted but neither opened nor left, and an accepted book no
  // longer offers "Accept".
  EXPECT_FALSE(f.button(cards[0], "Open"));
  EXPECT_FALSE(f.button(cards[0], "Leave"));
  EXPECT_EQ(cards[1]->findChild<QLabel*>(QStringLiteral("rolePill"))->text(), "Editor");
  EXPECT_FALSE(f.button(cards[1], "Accept"));
  f.press(cards[1], "Open");
  const auto& active = f.container.read(activeSharedCollaborationProvider);
  ASSERT_TRUE(active.has_value());
  // The id made active is that of the collaboration and not of the book. Opening also asks for the
  // workspace section, so both providers have to change.
  EXPECT_EQ(active->id.toString(), glass);
  EXPECT_EQ(f.container.read(requestedSectionProvider), std::optional<QuorvantaSection>(QuorvantaSection::workspace));
}

// A book its owner deleted after sharing it: the server still lists the author's collaboration, without
// the book. The card names no book and no author, and leaving it removes the collaboration.
TEST(CollaborationSection, ABookItsOwnerDeletedStaysAsAnUnknownBookTheAuthorCanLeave) {
  PageFixture f;
  const QString book = f.projectWithBook(QStringLiteral("Harbour Charts"), QStringLiteral("Lost Soundings"), kOtherId).second;
  const QString shared = f.share(book, QStringLiteral("Sable Reed"), "editor", kOtherId);
  // The order is needed: the book must exist to be shared, and the author must have accepted for
  // the card to offer "Leave". Only then does the owner delete it.
  f.call("collaborator", "acceptInvite", Json{{"collaboratorId", shared.toStdString()}});
  f.call("projects", "deleteBook", Json{{"bookId", book.toStdString()}}, kOtherId);
  // This secures the starting point. If the book were still held, the card would show its title
  // and the rest of the test would say nothing.
  ASSERT_FALSE(f.stored("Book", book));
  f.open();
  QWidget* withMe = f.section->lists()[3];
  ASSERT_TRUE(pumpUntil([&] { return withMe->findChildren<QWidget*>(QStringLiteral("sharedWithMeCard")).size() == 1; }))
      << visibleTexts(withMe).join('|').toStdString();
  QWidget* card = withMe->findChild<QWidget*>(QStringLiteral("sharedWithMeCard"));
  EXPECT_EQ(card->findChild<QLabel*>(QStringLiteral("bookTitle"))->text(), "Unknown Book");
  // The label is left out altogether, so there is no "by" without a name behind it.
  EXPECT_FALSE(card->findChild<QLabel*>(QStringLiteral("bookAuthor")));
  EXPECT_EQ(card->findChild<QLabel*>(QStringLiteral("rolePill"))->text(), "Editor");
  f.press(card, "Leave");
  auto* confirm = f.waitForTop<ConfirmDeleteDialog>();
  ASSERT_TRUE(confirm);
  EXPECT_TRUE(pumpUntil([&] { return visibleTexts(confirm).contains(QStringLiteral("Remove yourself from \"Unknown Book\"?")); }))
      << visibleTexts(confirm).join('|').toStdString();
  confirm->confirmButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return withMe->findChildren<QWidget*>(QStringLiteral("sharedWithMeCard")).isEmpty(); }))
      << visibleTexts(withMe).join('|').toStdString();
  EXPECT_FALSE(f.stored("BookCollaborator", shared)) << "the server no longer holds the collaboration";
}

TEST(TeamTasksBoard, ColumnsSplitAt500AndTasksShowTheirStatusPriorityAndAssignee) {
  PageFixture f;
  const QString scribes = f.team(QStringLiteral("Harbor Scribes"));
  f.accept(f.invite(scribes, QStringLiteral("Wren Alder"), "member"), kOtherId);
  // Half past eleven at night in UTC is already May 2 in zones east of it, so this time shows
  // whether the date is turned into local time. The row must say May 1. This is also the only task
  // with an assignee, and that is the author.
  f.teamTask(scribes, QStringLiteral("Map the coast"), "completed", "high", Timestamp::parseIso(QStringView(u"2026-05-01T23:30:00.000Z")),
             Uuid::parse(QString::fromLatin1(kMeId)));
  f.teamTask(scribes, QStringLiteral("Name the ship"), "in_progress", "medium");
  f.teamTask(scribes, QStringLiteral("Draft the prologue"), "waiting", "low");
  f.open();
  QWidget* board = f.section->lists()[1];
  // There are three tasks but four rows, because the task assigned to the author stands in both
  // columns.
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
  // The dot follows the priority and not the status: high and medium share one colour and low has
  // another. Only the finished task is struck through. The status "waiting" is not one the board
  // knows, and it is shown as "To Do".
  const std::vector<Row> rows{{"Map the coast", "Done", 0xFF6366F1u, true},
                              {"Name the ship", "In Progress", 0xFF6366F1u, false},
                              {"Draft the prologue", "To Do", 0xFF6F8A7Au, false}};
  // The rows in the order of the table above, whichever order the server gave.
  auto rowWidgets = all->findChildren<QWidget*>(QStringLiteral("teamTaskRow"));
  ASSERT_EQ(rowWidgets.size(), 3);
  std::sort(rowWidgets.begin(), rowWidgets.end(), [&](QWidget* a, QWidget* b) {
    // Gives a row its position in the table. A title that is not in it gets 3 and sorts last,
    // where the title check below would report it.
    const auto place = [&](QWidget* w) {
      for (int i = 0; i < 3; ++i)
        if (w->property("taskTitle").toString() == rows[i].title) return i;
      return 3;
    };
    return place(a) < place(b);
  });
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
  // The spoken description joins only the parts a task has. With no assignee and no date it is the
  // status alone, without separators, and the properties for the two are not set at all.
  EXPECT_EQ(rowWidgets[1]->accessibleDescription(), "In Progress");
  EXPECT_FALSE(rowWidgets[1]->property("taskDue").isValid());
  EXPECT_FALSE(rowWidgets[1]->property("taskAssignee").isValid());

  auto* columns = board->findChild<QWidget*>(QStringLiteral("taskColumns"));
  for (const auto& [width, side] : std::vector<std::pair<int, bool>>{{499, false}, {500, true}}) {
    // The page's margins depend on the window's width, so the window is narrowed until the card's
    // content is exactly as wide as wanted.
    for (int tries = 0; tries < 6 && columns->width() != width; ++tries) {
      // The window changes by what the columns are off. With columns of 620 in a window of 700, a
      // wanted 499 gives 700 + 499 - 620 = 579. If the margins change with the new width a
      // difference remains, so the step may run up to six times.
      f.window.resize(f.window.width() + width - columns->width(), f.window.height());
      f.section->resize(f.window.size());
      pumpUntil([&] { return columns->width() != 0; });
      flushEvents();
    }
    ASSERT_EQ(columns->width(), width);
    // Side by side the two columns share their top edge, and stacked they share their left edge.
    // Checking both at 499 and at 500 pins the change to a single pixel.
    EXPECT_EQ(all->y() == mine->y(), side) << width;
    EXPECT_EQ(all->x() == mine->x(), !side) << width;
  }
}

TEST(TeamTasksBoard, ARowShadesWhileHoveredAndOpensTheTaskFromAClickOrTheKeyboard) {
  PageFixture f;
  const QString scribes = f.team(QStringLiteral("Harbor Scribes"));
  f.accept(f.invite(scribes, QStringLiteral("Wren Alder"), "member"), kOtherId);
  // The angle brackets are there to catch a title taken for markup; the details must show them as
  // typed.
  f.teamTask(scribes, QStringLiteral("Chart <the> reefs"), "todo", "high");
  f.open();
  QWidget* board = f.section->lists()[1];
  QWidget* row = nullptr;
  ASSERT_TRUE(pumpUntil([&] { return (row = board->findChild<QWidget*>(QStringLiteral("teamTaskRow"))) && row->isVisible(); }));
  // Strong focus lets the row be reached with the Tab key as well as by a click, which the
  // keyboard steps below depend on.
  EXPECT_EQ(row->focusPolicy(), Qt::StrongFocus);
  flushEvents();

  // The shade and chevron fade in over 120 ms and out again when the pointer leaves.
  auto* fade = row->findChild<QVariantAnimation*>();
  ASSERT_NE(fade, nullptr);
  EXPECT_EQ(fade->duration(), 120);
  const QImage resting = row->grab().toImage();
  // The event is sent straight to the row, so the test does not depend on where the real pointer
  // is.
  QEnterEvent enter(QPointF(4, 4), QPointF(4, 4), QPointF(4, 4));
  QCoreApplication::sendEvent(row, &enter);
  // The animation also counts as stopped before it has started, so the state alone would end the
  // wait too soon. Its value has to have reached the end as well.
  ASSERT_TRUE(pumpUntil([&] { return fade->state() == QAbstractAnimation::Stopped && fade->currentValue().toDouble() == 1.0; }));
  const QImage hovered = row->grab().toImage();
  EXPECT_NE(hovered, resting);
  // The image is in device pixels, so the 16 pixels from the right edge are multiplied by the
  // pixel ratio. This looks at the chevron's place in particular, since the whole image would
  // differ through the shade alone.
  const QColor chevronArea = hovered.pixelColor(hovered.width() - 16 * hovered.devicePixelRatio(), hovered.height() / 2);
  EXPECT_NE(chevronArea, resting.pixelColor(resting.width() - 16 * resting.devicePixelRatio(), resting.height() / 2));
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(row, &leave);
  ASSERT_TRUE(pumpUntil([&] { return fade->state() == QAbstractAnimation::Stopped && fade->currentValue().toDouble() == 0.0; }));
  // The row must look exactly as it did before, so no trace of the shade or the chevron may
  // remain.
  EXPECT_EQ(row->grab().toImage(), resting);

  // Each way of opening is followed by closing the dialog and waiting until none is left;
  // otherwise the next one could find the dialog of the last and pass without opening anything.
  const auto opensDetails = [&](const std::function<void()>& act) {
    act();
    auto* details = f.waitForTop<TaskDetailsDialog>();
    ASSERT_NE(details, nullptr);
    EXPECT_EQ(details->titleEdit()->text(), "Chart <the> reefs");
    details->closeWithoutResult();
    ASSERT_TRUE(pumpUntil([&] { return f.top() == nullptr; }));
  };
  opensDetails([&] { QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(row->width() / 2, row->height() / 2)); });
  // A widget has the keyboard focus only in an active window, so the window is activated before
  // the row is given the focus.
  f.window.activateWindow();
  row->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(pumpUntil([&] { return row->hasFocus(); }));
  opensDetails([&] { QTest::keyClick(row, Qt::Key_Return); });
  opensDetails([&] { QTest::keyClick(row, Qt::Key_Space); });
}

TEST(TeamTasksBoard, WithoutAKnownAuthorNothingIsAssignedToMeAndNoTeamsHideTheBoard) {
  PageFixture f;
  const QString scribes = f.team(QStringLiteral("Harbor Scribes"));
  f.accept(f.invite(scribes, QStringLiteral("Wren Alder"), "member"), kOtherId);
  f.teamTask(scribes, QStringLiteral("Map the coast"), "todo", "high", std::nullopt, Uuid::parse(QString::fromLatin1(kMeId)));
  f.open();
  // The task is assigned to the author's own profile, so it would be in the second column if the
  // page knew who the author is. Without that it may appear only among all tasks, which gives one
  // row and not two.
  f.appContextAuthor.reset();
  QWidget* board = f.section->lists()[1];
  ASSERT_TRUE(pumpUntil([&] { return board->findChild<QWidget*>(QStringLiteral("assignedToMe")) != nullptr; }));
  auto* mine = board->findChild<QWidget*>(QStringLiteral("assignedToMe"));
  EXPECT_EQ(mine->findChild<QLabel*>(QStringLiteral("emptyColumn"))->text(), "No tasks assigned to you.");
  EXPECT_EQ(mine->findChild<QLabel*>(QStringLiteral("taskCount"))->text(), "0");
  EXPECT_EQ(board->findChildren<QWidget*>(QStringLiteral("teamTaskRow")).size(), 1);

  // Refreshing reloads every list; with no team left the board goes.
  f.call("team", "deleteTeam", Json{{"teamId", scribes.toStdString()}});
  const int loads = f.callCount("collaborator", "getSharedWithMe");
  f.section->refresh();
  // The board has to be hidden and the reload of another list has to have gone out as well, so the
  // refresh is seen to reach beyond the teams.
  ASSERT_TRUE(pumpUntil([&] { return !board->isVisibleTo(f.section) && f.callCount("collaborator", "getSharedWithMe") > loads; }));
}

TEST(TeamTasksBoard, StatusAndPriorityTables) {
  const std::vector<std::tuple<const char*, const char*, QRgb>> statuses{
      {"completed", "Done", 0xFF6F8A7Au}, {"in_progress", "In Progress", 0xFF6366F1u}, {"todo", "To Do", 0xFF9698B4u}, {"", "To Do", 0xFF9698B4u}};
  for (const auto& [status, label, color] : statuses) {
    EXPECT_EQ(teamTaskStatusLabel(QString::fromLatin1(status)), label);
    EXPECT_EQ(teamTaskStatusColor(QString::fromLatin1(status)).rgba(), color);
  }
  // A priority the table does not know, such as "urgent", gets the colour of the low one and not
  // that of the high one.
  const std::vector<std::pair<const char*, QRgb>> priorities{
      {"high", 0xFF6366F1u}, {"medium", 0xFF6366F1u}, {"low", 0xFF6F8A7Au}, {"urgent", 0xFF6F8A7Au}};
  for (const auto& [priority, color] : priorities) EXPECT_EQ(teamTaskPriorityColor(QString::fromLatin1(priority)).rgba(), color);
  // Only one prefix is taken off, so a message that carries it twice keeps the second.
  EXPECT_EQ(withoutExceptionPrefix("Exception: Exception: twice"), "Exception: twice");
}

}  // namespace
}  // namespace qvtest
