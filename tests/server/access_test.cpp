// Who may touch what: another author's token is refused on every record it may not touch, a shared book
// opens to the collaborator (to read, or also to write by role) without opening the rest of its project,
// and streams follow the same rules.

#include "tests/server/server_fixture.h"

#include "client/protocol/remote_call_exception.h"
#include "client/protocol/streams/method_stream.h"
#include "client/protocol/definitions/new_chapter_request.h"
#include "client/protocol/definitions/project_entity_update.h"
#include "client/protocol/definitions/team_project.h"

#include <functional>

namespace qvtest {
namespace {

using namespace qv;

// Two authors signed up on one server: Ada owns a project with a book, a scene and a note, and
// Wren starts with no share in any of it. A test that needs sharing sets it up itself, so the
// refusals before that point show the default.
class Access : public LocalServerTest {
 protected:
  void SetUp() override {
    ada = signUp(QStringLiteral("ada@example.test"));
    wren = signUp(QStringLiteral("wren@example.test"));
    // The walk down by front() needs projectWithBook to return the whole tree filled in, from
    // books to scenes. The fields are copies from this moment and do not follow later changes on
    // the server, which is why the book's title can serve as the expected value afterwards.
    project = projectWithBook(*ada);
    book = project.books->front();
    draft = book.drafts->front();
    chapter = draft.chapters->front();
    scene = chapter.scenes->front();
    // A known text, so that a later read shows whether somebody else's save got through.
    await(ada->client->projects.saveSceneContent(scene.id, QStringLiteral(R"([{"insert":"Secret\n"}])"), 1, 1, 6));
    Note note;
    note.projectId = project.id;
    note.name = QStringLiteral("Tide tables");
    note.createdAt = Timestamp::fromMillis(1'700'000'000'000);
    // Keeps the server's reply rather than the local note, so that later calls name the note by
    // the id it is stored under.
    adaNote = await(ada->client->note.createNote(note));
  }

  // Every call Wren might make on Ada's project, by name.
  std::vector<std::pair<const char*, std::function<void(Client&)>>> callsOnAdasProject() {
    // The lambdas use the fixture's fields and no local variable, so the list stays usable after
    // the return for as long as the fixture lives. The client is a parameter, which leaves the
    // choice of caller to the test.
    return {
        {"getAuthorCurrentProject", [&](Client& c) { await(c.projects.getAuthorCurrentProject(ada->profile.id)); }},
        {"getFullProjectsForAuthor", [&](Client& c) { await(c.projects.getFullProjectsForAuthor(ada->profile.id)); }},
        {"setAuthorCurrentProject", [&](Client& c) { await(c.projects.setAuthorCurrentProject(wren->profile, project.id)); }},
        {"getBooksForProject", [&](Client& c) { await(c.projects.getBooksForProject(project.id)); }},
        {"getProjectWordCount", [&](Client& c) { await(c.projects.getProjectWordCount(project.id)); }},
        {"togglePinProject", [&](Client& c) { await(c.projects.togglePinProject(project.id)); }},
        {"deleteProject", [&](Client& c) { await(c.projects.deleteProject(project.id)); }},
        {"renameBook", [&](Client& c) { await(c.projects.renameBook(book.id, QStringLiteral("Mine"))); }},
        {"deleteBook", [&](Client& c) { await(c.projects.deleteBook(book.id)); }},
        {"getDraftsForBook", [&](Client& c) { await(c.projects.getDraftsForBook(book.id)); }},
        {"getChaptersAndScenesForDraft", [&](Client& c) { await(c.projects.getChaptersAndScenesForDraft(draft.id)); }},
        {"createChapter", [&](Client& c) {
           NewChapterRequest req;
           req.draftId = draft.id;
           req.title = QStringLiteral("Intruder");
           await(c.projects.createChapter(req));
         }},
        {"renameChapter", [&](Client& c) { await(c.projects.renameChapter(chapter.id, QStringLiteral("Mine"))); }},
        {"deleteChapter", [&](Client& c) { await(c.projects.deleteChapter(chapter.id)); }},
        {"getSceneContent", [&](Client& c) { await(c.projects.getSceneContent(scene.id)); }},
        {"saveSceneContent", [&](Client& c) { await(c.projects.saveSceneContent(scene.id, QStringLiteral("[]"), 0, 0, 0)); }},
        {"getSceneLastUpdated", [&](Client& c) { await(c.projects.getSceneLastUpdated(scene.id)); }},
        {"reorderScene", [&](Client& c) { await(c.projects.reorderScene(scene.id, false)); }},
        {"createPart", [&](Client& c) { await(c.bookPart.createPart(draft.id, QStringLiteral("Mine"))); }},
        {"getNotesForProject", [&](Client& c) { await(c.note.getNotesForProject(project.id)); }},
        {"updateNote", [&](Client& c) { await(c.note.updateNote(adaNote)); }},
        {"deleteNote", [&](Client& c) { await(c.note.deleteNote(adaNote.id)); }},
        {"createNote", [&](Client& c) {
           Note note = adaNote;
           // With Ada's id kept, a refusal might only mean that the note already exists. A fresh
           // id leaves the project as the reason.
           note.id = Uuid::mint();
           await(c.note.createNote(note));
         }},
        {"getCommentsForScene", [&](Client& c) { await(c.comment.getCommentsForScene(scene.id)); }},
        {"getAllTags", [&](Client& c) { await(c.sceneTags.getAllTags(project.id)); }},
        {"getActivitiesForAuthor", [&](Client& c) { await(c.activityLog.getActivitiesForAuthor(ada->profile.id)); }},
        {"getNotifications", [&](Client& c) { await(c.notifications.getNotifications(ada->profile.id)); }},
        {"updateProfile", [&](Client& c) {
           await(c.author.updateProfile(ada->profile.id, QStringLiteral("Impostor"), std::nullopt, std::nullopt,
                                        std::nullopt, true));
         }},
        {"inviteCollaborator", [&](Client& c) {
           // Wren invites herself as an editor: if this were answered, she could grant herself the
           // access that the other calls are refused.
           await(c.collaborator.inviteCollaborator(book.id, QStringLiteral("wren@example.test"), BookCollaboratorRole::editor));
         }},
    };
  }

  std::unique_ptr<StudioSession> ada, wren;
  Project project;
  Book book;
  Draft draft;
  Chapter chapter;
  Scene scene;
  Note adaNote;
};

TEST_F(Access, AnotherAuthorsTokenIsRefusedOnEveryRecordOfAnUnsharedProject) {
  // A failure is noted without stopping the loop, so one run names every call that was answered.
  // Look at the first name first: a delete that went through makes later calls on the same records
  // fail as missing, and those then pass here.
  for (auto& [name, call] : callsOnAdasProject()) {
    try {
      call(*wren->client);
      ADD_FAILURE() << name << " was answered";
    } catch (const RemoteCallException& e) {
      // Both answers keep the record closed, whether it is denied or reported as not found. Any
      // other status fails, so a call that broke on the server does not pass for a refusal.
      EXPECT_TRUE(e.statusCode() == 404 || e.statusCode() == 403) << name << ": " << e.statusCode();
    }
  }
  // Ada's work is as she left it.
  const Project tree = *await(ada->client->projects.getAuthorCurrentProject(ada->profile.id));
  // One chapter means that "Intruder" was not added and that the delete removed nothing.
  EXPECT_EQ(tree.books->front().drafts->front().chapters->size(), 1u);
  EXPECT_EQ(tree.books->front().title, book.title);
  EXPECT_EQ(await(ada->client->projects.getSceneContent(scene.id)), QStringLiteral(R"([{"insert":"Secret\n"}])"));
  // Still one note: an accepted createNote would make it two, an accepted deleteNote none.
  EXPECT_EQ(await(ada->client->note.getNotesForProject(project.id)).size(), 1u);
  EXPECT_TRUE(await(wren->client->projects.getProjectsForAuthor(wren->profile)).empty());
  // Nobody reads another author's profile by naming it.
  EXPECT_FALSE(await(wren->client->author.getAuthorProfile(ada->profile.authUserId)).has_value());
}

TEST_F(Access, ASharedBookOpensOnceAcceptedAndTheRoleDecidesWriting) {
  // The id of this invitation also names the collaboration later on: accepting, changing the role
  // and removing Wren all go by it.
  const BookCollaborator invite = await(
      ada->client->collaborator.inviteCollaborator(book.id, QStringLiteral("wren@example.test"), BookCollaboratorRole::viewer));
  // Not before the invitation is accepted.
  EXPECT_THROW(await(wren->client->projects.getSceneContent(scene.id)), RemoteCallException);
  // The pending invitation is already listed for Wren, although the scene was refused just above:
  // being listed is not yet being let in.
  const auto shared = await(wren->client->collaborator.getSharedWithMe(wren->profile.id));
  ASSERT_EQ(shared.size(), 1u);
  await(wren->client->collaborator.acceptInvite(invite.id));
  EXPECT_EQ(await(wren->client->projects.getSceneContent(scene.id)), QStringLiteral(R"([{"insert":"Secret\n"}])"));
  // The book, not its project: the project stays out of the collaborator's own list.
  EXPECT_TRUE(await(wren->client->projects.getProjectsForAuthor(wren->profile)).empty());
  try {
    await(wren->client->projects.saveSceneContent(scene.id, QStringLiteral("[]"), 0, 0, 0));
    ADD_FAILURE() << "a viewer wrote";
  } catch (const RemoteCallException& e) {
    // Exactly 403 here, unlike in the unshared project: a viewer can read the scene, so the answer
    // has no reason to deny that it exists.
    EXPECT_EQ(e.statusCode(), 403);
  }
  await(ada->client->collaborator.updateRole(invite.id, BookCollaboratorRole::editor));
  // Wren's session is the same as before, so the new role has to count from the next call on,
  // without a new sign-in.
  await(wren->client->projects.saveSceneContent(scene.id, QStringLiteral(R"([{"insert":"Edited\n"}])"), 1, 1, 6));
  // Read through Ada's client, which shows that both work on one scene and not on a copy each.
  EXPECT_EQ(await(ada->client->projects.getSceneContent(scene.id)), QStringLiteral(R"([{"insert":"Edited\n"}])"));
  // Collaborators edit; they do not remove the project.
  EXPECT_THROW(await(wren->client->projects.deleteProject(project.id)), RemoteCallException);
  // Removal must also take effect within the running session, with the token that could read and
  // write a moment ago.
  await(ada->client->collaborator.removeCollaborator(invite.id));
  EXPECT_THROW(await(wren->client->projects.getSceneContent(scene.id)), RemoteCallException);
}

TEST_F(Access, ATeamSharesItsProjectsWithItsMembers) {
  const Team team = await(ada->client->team.createTeam(QStringLiteral("Harbour Writers"), std::nullopt));
  const TeamMember member =
      await(ada->client->team.inviteMember(team.id, QStringLiteral("wren@example.test"), TeamMemberRole::member));
  // Shared before Wren accepts, so the empty list that follows is due to her pending membership
  // and not to a team without projects.
  await(ada->client->team.addProjectToTeam(team.id, project.id));
  EXPECT_TRUE(await(wren->client->team.getTeamSharedProjects()).empty());
  // Accepting goes by the id of the membership, while leaving and deleting go by the id of the
  // team.
  await(wren->client->team.acceptInvite(member.id));
  ASSERT_EQ(await(wren->client->team.getTeamSharedProjects()).size(), 1u);
  // Membership reaches into the project's own records: this is the note Ada made in SetUp, and the
  // same call is refused again once Wren has left.
  EXPECT_EQ(await(wren->client->note.getNotesForProject(project.id)).size(), 1u);
  // A member does not run the team.
  EXPECT_THROW(await(wren->client->team.deleteTeam(team.id)), RemoteCallException);
  await(wren->client->team.leaveTeam(team.id));
  EXPECT_THROW(await(wren->client->note.getNotesForProject(project.id)), RemoteCallException);
}

TEST_F(Access, StreamsOpenOnlyWhatTheCallerMayRead) {
  // connect hands back a stream even when the caller has no right to it. The refusal comes later,
  // as the failed signal and the end of the stream, so there is nothing to catch here.
  TypedStream<ProjectEntityUpdate> updates = wren->client->projectUpdates.connect<ProjectEntityUpdate>(project.id);
  std::exception_ptr failure;
  // Connected before events are pumped, so that a failure arriving through the event loop finds
  // its handler. The stream is also the context object, which ends the connection along with it.
  QObject::connect(&updates.raw(), &MethodStream::failed, &updates.raw(),
                   [&](const std::exception_ptr& e) { failure = e; });
  ASSERT_TRUE(pumpUntil([&] { return updates.raw().isEnded(); }));
  ASSERT_TRUE(failure);
  try {
    // Rethrown to get at the type and status. An exception of another type is not caught below and
    // fails the test.
    std::rethrow_exception(failure);
  } catch (const RemoteCallException& e) {
    EXPECT_EQ(e.statusCode(), 403);
  }
  // Notifications belong to an author rather than a project, so naming Ada's profile must not open
  // them for Wren. Only the end of the stream is checked, not the reason.
  TypedStream<AppNotification> notes = wren->client->notificationUpdates.connect<AppNotification>(ada->profile.id);
  ASSERT_TRUE(pumpUntil([&] { return notes.raw().isEnded(); }));
}

}  // namespace
}  // namespace qvtest
