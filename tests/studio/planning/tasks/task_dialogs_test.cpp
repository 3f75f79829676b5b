// The new-task and task-details dialogs and their team and assignee pickers.

#include "client/protocol/call_arguments.h"
#include "client/protocol/definitions/team_member_role.h"
#include "platform/richtext/delta_json.h"
#include "server/local/store.h"
#include "platform/richtext/rich_text_editor.h"
#include "studio/components/dialogs/new_task_dialog.h"
#include "studio/components/dialogs/task_details_dialog.h"
#include "studio/components/task_date_field.h"
#include "studio/components/task_team_assignee_fields.h"
#include "tests/studio/planning/tasks/planning_fixture.h"

#include <QComboBox>
#include <QLabel>

#include <gtest/gtest.h>

using namespace qv;
using namespace qv::test;
using namespace qvtest;

namespace {

// One fixed instant serves as both invitation and acceptance time, so no record here depends on
// the clock.
const Timestamp kAt = Timestamp::fromMillis(1'700'000'000'000);

// The id comes from fixed text so that expected lists can name it, while `authUserId` is minted
// anew on each call. Without a `penName` the field stays unset, which is not the same as an empty
// name.
AuthorProfile profile(const char* id, std::optional<const char*> penName) {
  AuthorProfile p{};
  p.id = Uuid::parse(QString::fromLatin1(id));
  p.authUserId = Uuid::mint();
  if (penName) p.penName = QString::fromLatin1(*penName);
  return p;
}

// Whether `acceptedAt` is set is the only difference between a joined member and an open
// invitation; `invitedAt` is set for both. `profileId` and the embedded profile always carry the
// same id.
TeamMember member(const Uuid& teamId, const AuthorProfile& who, bool accepted) {
  TeamMember m{};
  m.teamId = teamId;
  m.profile = who;
  m.profileId = who.id;
  m.role = TeamMemberRole{};
  m.invitedAt = kAt;
  if (accepted) m.acceptedAt = kAt;
  return m;
}

// Without an owner the team still gets an `ownerId`, a minted one that matches no profile here,
// and `owner` stays unset. That is how the tests build a team whose owner is known by id only.
Team team(const Uuid& id, const char* name, std::optional<AuthorProfile> owner, std::vector<TeamMember> members) {
  Team t{};
  t.id = id;
  t.ownerId = owner ? owner->id : Uuid::mint();
  if (owner) t.owner = *owner;
  t.name = QString::fromLatin1(name);
  t.members = std::move(members);
  return t;
}

// The author's own side of a team: a membership that carries the whole team record, which a member
// row inside `members` does not. The "Me" profile is not added to the team's `members`, so it must
// not turn up in an expected member list.
TeamMember membershipIn(const Team& t, bool accepted) {
  TeamMember m = member(t.id, profile("99999999-0000-4000-8000-000000000099", "Me"), accepted);
  m.team = t;
  return m;
}

const AuthorProfile kOwner = profile("a0000000-0000-4000-8000-000000000001", "Owner Ada");
// Has no pen name on purpose: an accepted member counts by id, with or without a name to show.
const AuthorProfile kAccepted = profile("a0000000-0000-4000-8000-000000000002", std::nullopt);
const AuthorProfile kInvited = profile("a0000000-0000-4000-8000-000000000003", "Invited Ivo");

QStringList itemTexts(const QComboBox* box) {
  QStringList out;
  for (int i = 0; i < box->count(); ++i) out << box->itemText(i);
  return out;
}

// One seat of a team on the local server: an author of their own account, invited and, when `accepted`,
// joined.
struct Seat {
  const char* penName;
  bool accepted;
};

// A team the author owns on the local server, made and filled through the server's own calls (other
// authors accept their invitations themselves); the studio's team lists are the server's answers. The
// team's id.
Uuid ownTeam(PlanningFixture& f, const char* name, const std::vector<Seat>& seats = {}) {
  LocalBacking& backing = LocalBacking::of(f.server);
  for (const char* method : {"getTeamsIOwnWithMembers", "getMyTeamMemberships"})
    backing.route(QStringLiteral("team"), QString::fromLatin1(method), {});
  auto args = [](const CallArguments& a) { return parseJson(a.encode()); };
  const auto made = backing.call(QStringLiteral("team"), QStringLiteral("createTeam"),
                                 args(CallArguments().add("name", QString::fromLatin1(name))));
  EXPECT_TRUE(made) << name;
  // An `ASSERT_` macro needs a function that returns void, so the failure is recorded with
  // `EXPECT_TRUE` and the helper leaves by hand. The minted id names no team, and `made` is not
  // dereferenced when the call failed.
  if (!made) return Uuid::mint();
  const Uuid teamId = Uuid::parse(jsonToQString(made->at("id").get<std::string>()));
  for (const Seat& seat : seats) {
    // Each seat gets a fresh account. The pen name is set for that account, and the invitation
    // finds it by the email `addAuthor` returned.
    const QString who = Uuid::mint().toString();
    const QString email = backing.addAuthor(who);
    EXPECT_TRUE(backing.setPenName(QString::fromLatin1(seat.penName), who));
    const auto invited = backing.call(QStringLiteral("team"), QStringLiteral("inviteMember"),
                                      args(CallArguments().add("teamId", teamId).add("identifier", email).add(
                                          "role", TeamMemberRole::member)));
    EXPECT_TRUE(invited) << seat.penName;
    // The invitation is accepted as the invited author, using the id of the member record that the
    // invite returned. A refused invite has no such record, so it is tested before `at("id")` is
    // read.
    if (invited && seat.accepted) {
      EXPECT_TRUE(backing.callAs(who, QStringLiteral("team"), QStringLiteral("acceptInvite"),
                                 args(CallArguments().addJson("memberId", invited->at("id")))));
    }
  }
  return teamId;
}

// Also records the server never sends (a member row for the owner, a team without a name or without its
// owner's profile), which the lists must still read without doubles or gaps.
TEST(TaskTeamFields, TeamChoicesAndMembersFollowOwnershipAndAcceptedMemberships) {
  // The owner also has an accepted member row here, so a list that simply joined the owner and the
  // accepted members would show them twice.
  const Team owned = team(kTeamId, "Harbour Writers", kOwner,
                          {member(kTeamId, kAccepted, true), member(kTeamId, kInvited, false),
                           member(kTeamId, kOwner, true)});
  const Team joined = team(kOtherTeamId, "Lantern Circle", std::nullopt, {member(kOtherTeamId, kAccepted, true)});
  const Team pending = team(Uuid::parse(QStringLiteral("7e7e7e7e-0000-4000-8000-000000000073")), "Pending Guild",
                            kOwner, {});
  // `owned` comes back as an accepted membership and `pending` is not accepted. Of the four
  // entries passed in, one owned and three memberships, two choices remain: Harbour Writers from
  // the owned list and Lantern Circle from the memberships.
  const std::vector<TeamMember> memberships{membershipIn(joined, true), membershipIn(owned, true),
                                            membershipIn(pending, false)};
  const auto choices = taskTeamChoices({owned}, memberships);
  ASSERT_EQ(choices.size(), 2u) << "owned first, then accepted memberships not yet listed";
  EXPECT_EQ(choices[0].name, "Harbour Writers");
  EXPECT_EQ(choices[1].name, "Lantern Circle");

  // Each case looks `teamId` up in its own `owned` list and in the memberships above, which all
  // cases share. The expected ids are compared in order, so the owner's place at the front is
  // checked too.
  struct Case {
    const char* name;
    Uuid teamId;
    std::vector<Team> owned;
    std::vector<QString> members;
  };
  // The memberships also hold a full record of `kTeamId`, with an owner and an accepted member.
  // "Bare" and "Solo" have a name, so the owned record wins and nothing is filled in from the
  // membership: the results are no one and the owner alone. Only the record with the empty name
  // gives way to the membership's, which yields both ids.
  const Case cases[] = {
      {"owned: owner first, accepted members once", kTeamId, {owned}, {kOwner.id.toString(), kAccepted.id.toString()}},
      {"reached through a membership", kOtherTeamId, {owned}, {kAccepted.id.toString()}},
      {"no owner and nobody accepted", kTeamId, {team(kTeamId, "Bare", std::nullopt, {member(kTeamId, kInvited, false)})}, {}},
      {"owner only", kTeamId, {team(kTeamId, "Solo", kOwner, {})}, {kOwner.id.toString()}},
      {"owned record without name: the membership's", kTeamId, {team(kTeamId, "", std::nullopt, {})},
       {kOwner.id.toString(), kAccepted.id.toString()}},
  };
  for (const Case& c : cases) {
    std::vector<QString> ids;
    for (const AuthorProfile& p : taskTeamMembers(c.owned, memberships, c.teamId)) ids.push_back(p.id.toString());
    EXPECT_EQ(ids, c.members) << c.name;
  }
}

// Follows one dialog from a task whose team is unknown, through a first team and an assignee, to a
// second team. The author's pen name is set first because it is the text the owner's entry shows.
TEST(TaskTeamFields, ANewTeamClearsTheAssigneeAndUnknownValuesShowUnselectedButStay) {
  PlanningFixture f;
  ASSERT_TRUE(LocalBacking::of(f.server).setPenName(QStringLiteral("Owner Ada")));
  ownTeam(f, "Harbour Writers", {{"Accepted Ama", true}, {"Invited Ivo", false}});
  ownTeam(f, "Lantern Circle");
  const Task task = [] {
    Task t = sampleTask(1, "Shared", "todo");
    t.teamId = Uuid::parse(QStringLiteral("7e7e7e7e-0000-4000-8000-0000000000ff"));  // neither owned nor joined
    t.assignedToProfileId = kAccepted.id;
    return t;
  }();
  auto shown = start(TaskDetailsDialog::show(&f.window, f.ref(), task));
  auto* d = f.dialog<TaskDetailsDialog>();
  ASSERT_NE(d, nullptr);
  QComboBox* teams = d->teamFields()->teamChoice();
  // The team lists arrive after the dialog opens. Three entries mean "No team" and both teams are
  // in; checking earlier could see a half-filled box.
  ASSERT_TRUE(pumpUntil([&] { return teams->count() == 3; }));
  EXPECT_EQ(itemTexts(teams), (QStringList{"No team", "Harbour Writers", "Lantern Circle"}));
  EXPECT_EQ(teams->currentIndex(), -1) << "an unknown team shows no selection";
  // `isVisibleTo` asks whether the row would show if the dialog did, so the answer does not depend
  // on the window really being on screen.
  EXPECT_FALSE(d->teamFields()->assigneeRow()->isVisibleTo(d));

  teams->setCurrentIndex(1);
  // `setCurrentIndex` does not emit `activated`, which Qt keeps for a choice made by the user. The
  // test emits it by hand to play that choice; the same pair of lines returns wherever a pick must
  // be noticed.
  emit teams->activated(1);
  QComboBox* members = d->teamFields()->assigneeChoice();
  EXPECT_TRUE(d->teamFields()->assigneeRow()->isVisibleTo(d));
  EXPECT_EQ(itemTexts(members), (QStringList{"Unassigned", "Owner Ada", "Accepted Ama"}))
      << "the owner, then who accepted; an open invitation is nobody to assign yet";
  EXPECT_EQ(members->currentIndex(), 0) << "a new team clears the assignee";
  // Moves the assignee off "Unassigned" first. Otherwise index 0 after the next change of team
  // would prove nothing.
  members->setCurrentIndex(2);
  emit members->activated(2);
  teams->setCurrentIndex(2);
  emit teams->activated(2);
  EXPECT_EQ(members->currentIndex(), 0);
  d->cancelButton()->click();
  // Lets `show()` finish while the fixture, whose window and ref it was given, still exists.
  ASSERT_TRUE(pumpUntil([&] { return shown.done(); }));
}

// Checks the list of choices directly, then the dialog of an author without a current project,
// where only the "No link" entry may remain.
TEST(NewTaskDialog, OffersTheProjectsElementsInTreeOrderAndNothingWithoutAProject) {
  const auto choices = taskLinkChoices(sampleProject());
  QStringList labels;
  for (const auto& c : choices) labels << c.label + " (" + c.type + ")";
  EXPECT_EQ(labels, (QStringList{"Project: Saga (project)", "Book: The Book (book)", "Draft: First draft (draft)",
                                 "Chapter: Beginnings (chapter)", "Scene: Arrival (scene)"}));
  EXPECT_TRUE(taskLinkChoices(std::nullopt).empty());

  PlanningFixture f;
  {
    // The author has no current project on the server.
    LocalBacking& backing = LocalBacking::of(f.server);
    // The stored record is changed directly, and before the dialog opens, so that the load it
    // waits for below already finds no project.
    auto row = backing.store().record(QStringLiteral("AuthorProfile"), backing.authorId());
    ASSERT_TRUE(row);
    Json body = row->json();
    body.erase("currentProjectId");
    row->body = QString::fromUtf8(dumpJson(body));
    backing.store().put(*row);
  }
  auto shown = start(NewTaskDialog::show(&f.window, f.ref()));
  auto* d = f.dialog<NewTaskDialog>();
  ASSERT_NE(d, nullptr);
  // "No link" alone would also be the content of a box whose data has not come yet. Waiting for
  // the initial load, then flushing events, makes the check speak about a missing project and not
  // about timing.
  ASSERT_TRUE(pumpUntil([&] { return f.c().read(initialLoadProvider).hasData(); }));
  flushEvents();
  EXPECT_EQ(itemTexts(d->linkChoice()), QStringList{"No link"});
  d->cancelButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return shown.done(); }));
  EXPECT_FALSE(shown.value().has_value());
}

TEST(NewTaskDialog, RefusesABlankTitleAndCreatesTheTaskFromEveryField) {
  PlanningFixture f;
  f.loadProject();
  auto shown = start(NewTaskDialog::show(&f.window, f.ref()));
  auto* d = f.dialog<NewTaskDialog>();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->priorityChoice()->currentText(), "Medium");
  EXPECT_EQ(d->dueDate()->text(), "Select date");

  // Three spaces are not empty text, so this is refused only if the title is trimmed before the
  // check.
  EntityDialogFixture::type(d->titleField()->edit(), QStringLiteral("   "));
  d->primaryButton()->click();
  EXPECT_EQ(d->titleField()->error(), QStringLiteral("Required"));
  // Outstanding calls are let through first; a create that was wrongly sent would otherwise be
  // counted too early and missed.
  ASSERT_TRUE(callsAnswered(f.client));
  EXPECT_TRUE(f.server.callsOf("task", "createTask").isEmpty());

  EntityDialogFixture::type(d->titleField()->edit(), QStringLiteral("  Map the harbour  "));
  d->dueDate()->pick(QDate(2025, 1, 5));
  EXPECT_EQ(d->dueDate()->text(), "1/5/2025");
  d->priorityChoice()->setCurrentIndex(2);
  const int chapter = d->linkChoice()->findText("Chapter: Beginnings");
  // `findText` returns -1 for a missing text, and index 0 is the "No link" entry, so only a
  // position above 0 is a real element.
  ASSERT_GT(chapter, 0);
  d->linkChoice()->setCurrentIndex(chapter);
  emit d->linkChoice()->activated(chapter);
  d->description()->replaceAll(parseQuillDocument(QStringLiteral("Walk the docks at dawn")));
  d->primaryButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return shown.done(); }));
  ASSERT_TRUE(shown.value().has_value());
  const Task& created = *shown.value();
  EXPECT_EQ(created.title, "Map the harbour");
  EXPECT_EQ(created.status, "todo");
  EXPECT_EQ(created.priority, "high");
  EXPECT_EQ(created.linkedEntityId, kChapterId);
  EXPECT_EQ(created.linkedEntityType, std::optional<QString>("chapter"));
  EXPECT_EQ(created.authorProfileId, kProfileId);
  ASSERT_TRUE(created.dueDate.has_value());
  // `dueDate` is a point in time, while the user picked a calendar day. Comparing the local day
  // makes the check hold in whichever time zone the test runs.
  EXPECT_EQ(localDayOf(*created.dueDate), QDate(2025, 1, 5));
  EXPECT_FALSE(created.startTime.has_value());
  // Both sides are parsed before comparing, so the check is about the document's content and not
  // about how it was written out as text.
  EXPECT_EQ(parseQuillDocument(created.description), parseQuillDocument(QStringLiteral("Walk the docks at dawn")));
  // One call in total: the refused click above added none, and the accepted one did not send
  // twice.
  EXPECT_EQ(f.server.callsOf("task", "createTask").size(), 1);
}

// Uses the same dialog twice: one create that the server refuses, then another try without a
// connection. The title typed once must survive the first to be used by the second.
TEST(NewTaskDialog, AFailedCreateKeepsTheDialogOpenAndOfflineItClosesWithTheLocalCopy) {
  PlanningFixture f;
  f.loadProject();
  f.planning.failures["createTask"] = 1;
  auto shown = start(NewTaskDialog::show(&f.window, f.ref()));
  auto* d = f.dialog<NewTaskDialog>();
  ASSERT_NE(d, nullptr);
  EntityDialogFixture::type(d->titleField()->edit(), QStringLiteral("Map the harbour"));
  d->primaryButton()->click();
  ASSERT_TRUE(f.snackStarts("Error creating task: "));
  EXPECT_FALSE(shown.done());
  EXPECT_EQ(d->titleField()->text(), "Map the harbour");
  // The second click waits until the dialog has finished with the failed attempt; a click on a
  // busy dialog would not test a retry.
  ASSERT_TRUE(pumpUntil([&] { return !d->isBusy(); }));

  f.offline();
  d->primaryButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return shown.done(); }));
  ASSERT_TRUE(shown.value().has_value());
  EXPECT_EQ(f.queued(OpType::createTask).size(), 1u);
  // The queued create carries the id of the task handed to the caller, which is what links that
  // local copy to the entry. The single entry also shows that the refused online attempt was not
  // queued.
  EXPECT_EQ(f.queued(OpType::createTask)[0].payloadJson().at("tempId").get<std::string>(),
            shown.value()->id.toString().toStdString());
}

// Starts from a task with values the dialog cannot show as a choice or as rich text, edits only
// team and title, and then checks what was sent, which lists reloaded and what the server holds.
TEST(TaskDetailsDialog, SavesTheEditsKeepsTheRestAndReloadsTheListsOfBothTeams) {
  PlanningFixture f;
  const Uuid harbour = ownTeam(f, "Harbour Writers");
  const Uuid lanternCircle = ownTeam(f, "Lantern Circle");
  Task task = sampleTask(1, "Research", "in_progress", "urgent");
  task.teamId = harbour;
  task.assignedToProfileId = kProfileId;
  task.linkedEntityId = kSceneId;
  task.linkedEntityType = QStringLiteral("scene");
  task.description = QStringLiteral("Old notes, not rich text");
  f.planning.setTasks({PlanningServer::json(task)});
  f.loadTasks();
  // The subscriptions are held to the end of the test so that both team lists still have a
  // listener when the save should reload them.
  std::vector<state::Subscription> watching;
  for (const Uuid& id : {harbour, lanternCircle})
    watching.push_back(f.c().listen(teamTasksProvider(id), [](const auto*, const auto&) {}));
  ASSERT_TRUE(pumpUntil([&] {
    return !f.c().read(teamTasksProvider(harbour)).isLoading() && !f.c().read(teamTasksProvider(lanternCircle)).isLoading();
  }));
  // Counted only after both first loads are done, so that these cannot pass for the reloads
  // expected after the save.
  const int teamLoads = f.server.callsOf("task", "getTeamTasks").size();

  auto shown = start(TaskDetailsDialog::show(&f.window, f.ref(), task));
  auto* d = f.dialog<TaskDetailsDialog>();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->priorityChoice()->currentIndex(), -1) << "an unknown priority shows unselected";
  EXPECT_EQ(d->description()->toPlainText(), "Old notes, not rich text");
  QComboBox* teams = d->teamFields()->teamChoice();
  ASSERT_TRUE(pumpUntil([&] { return teams->count() == 3; }));
  const int lantern = teams->findText("Lantern Circle");
  teams->setCurrentIndex(lantern);
  emit teams->activated(lantern);
  EntityDialogFixture::type(d->titleEdit(), QStringLiteral(" Research, part two "));
  d->primaryButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return shown.done(); }));

  ASSERT_EQ(f.server.callsOf("task", "updateTask").size(), 1);
  const Json sent = parseJson(f.server.callsOf("task", "updateTask").last().raw).at("task");
  EXPECT_EQ(sent.at("title").get<std::string>(), "Research, part two");
  // The box had no selection for this priority, yet saving must send the old value and not an
  // empty or default one.
  EXPECT_EQ(sent.at("priority").get<std::string>(), "urgent");
  EXPECT_EQ(sent.at("status").get<std::string>(), "in_progress");
  EXPECT_EQ(sent.at("teamId").get<std::string>(), lanternCircle.toString().toStdString());
  // The key is left out altogether, so a receiver that looks for it finds no assignee.
  EXPECT_FALSE(sent.contains("assignedToProfileId")) << "a new team clears the assignee";
  EXPECT_EQ(sent.at("linkedEntityType").get<std::string>(), "scene");
  EXPECT_EQ(parseQuillDocument(jsonToQString(sent.at("description").get<std::string>())),
            parseQuillDocument(QStringLiteral("Old notes, not rich text")));
  // One more load for the team the task left and one for the team it joined: with two loads
  // before, at least four are expected.
  ASSERT_TRUE(pumpUntil([&] { return f.server.callsOf("task", "getTeamTasks").size() >= teamLoads + 2; }))
      << "the old and the new team's lists reload";
  ASSERT_TRUE(pumpUntil([&] { return f.tasks().hasData() && (*f.tasks().value)[0].title == "Research, part two"; }));
  const std::vector<Json> stored = f.planning.tasks();
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].at("title").get<std::string>(), "Research, part two");
  EXPECT_EQ(stored[0].at("teamId").get<std::string>(), lanternCircle.toString().toStdString());
  EXPECT_FALSE(stored[0].contains("assignedToProfileId"));
}

// The first save changes nothing but still sends an update and fires its event. As the status was
// "completed" before and after, that event must not count as a completion.
TEST(TaskDetailsDialog, ResavingACompletedTaskDoesNotCompleteItAgainAndAFailureKeepsTheDialog) {
  PlanningFixture f;
  const Task done = sampleTask(1, "Research", "completed");
  f.planning.setTasks({PlanningServer::json(done)});
  auto shown = start(TaskDetailsDialog::show(&f.window, f.ref(), done));
  auto* d = f.dialog<TaskDetailsDialog>();
  ASSERT_NE(d, nullptr);
  d->primaryButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return shown.done(); }));
  const auto updates = f.eventsOf<TaskUpdatedEvent>();
  ASSERT_EQ(updates.size(), 1u);
  EXPECT_FALSE(updates[0]->completesTask());

  // Set only after the first save has gone through, so that the one failure meets the second
  // dialog's update.
  f.planning.failures["updateTask"] = 1;
  auto again = start(TaskDetailsDialog::show(&f.window, f.ref(), done));
  auto* second = f.dialog<TaskDetailsDialog>();
  ASSERT_NE(second, nullptr);
  EntityDialogFixture::type(second->titleEdit(), QStringLiteral("Kept"));
  second->primaryButton()->click();
  ASSERT_TRUE(f.snackStarts("Error saving task: "));
  EXPECT_FALSE(again.done());
  EXPECT_EQ(second->titleEdit()->text(), "Kept");
  second->cancelButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return again.done(); }));
}

}  // namespace
