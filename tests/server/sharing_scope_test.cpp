// Sharing one book shares that book: its drafts, chapters, scenes and what hangs on them, by the
// collaborator's role, and its project as the holder of that book alone. The other books, the notes and
// the world of the project stay the owner's, and the address an invitation went to stays with its sender
// and its invitee.

#include "tests/server/server_fixture.h"

#include "client/protocol/remote_call_exception.h"
#include "client/protocol/definitions/book_collaborator.h"
#include "client/protocol/definitions/new_chapter_request.h"
#include "client/protocol/definitions/note.h"
#include "client/protocol/definitions/scene_comment.h"
#include "client/protocol/definitions/search_result.h"
#include "client/protocol/definitions/world_node.h"
#include "platform/json/json.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <functional>

namespace qvtest {
namespace {

using namespace qv;

// Two studios talk to one server: ada owns a project with two books, and wren is co-author of one
// of them. The fixture builds the books, a note and a world node, then sends the invitation and
// has it accepted, so each test starts with the share in force. The tests act through one client
// and read back through another, which shows both what the caller is answered and what the other
// side sees. One test also writes a row straight into the store, to reach a state that the calls
// refuse to create.
const QString kOpening = QStringLiteral(R"([{"insert":"The ferry left at dawn.\n"}])");
// Differs from kOpening, so a read of the wrong scene shows as a mismatch. Ada reads it back at
// the end of two tests to prove that her other book kept its text.
const QString kUnshared = QStringLiteral(R"([{"insert":"Nobody else reads this.\n"}])");

// gtest builds a new fixture object for each test, and the base class owns the server, so nothing
// one test changes reaches the next.
class SharingScope : public LocalServerTest {
 protected:
  void SetUp() override {
    ada = signUp(QStringLiteral("ada@example.test"));
    wren = signUp(QStringLiteral("wren@example.test"));
    projectWithBook(*ada);
    NewBookRequest second;
    second.project = *await(ada->client->projects.getAuthorCurrentProject(ada->profile.id));
    second.title = QStringLiteral("Winter Almanac");
    await(ada->client->projects.createBook(second));
    // Read again, because the tree fetched for the request above dates from before the second book
    // existed. The fields below need both books with their drafts, chapters and scenes.
    project = *await(ada->client->projects.getAuthorCurrentProject(ada->profile.id));
    // Guards at(0) and at(1) below. A fatal failure in SetUp also keeps gtest from running the
    // test body on half-filled fields.
    ASSERT_EQ(project.books->size(), 2u);
    // Relies on the server listing books in the order they were made: the shared one is The
    // Ferrywoman's Ledger and the other Winter Almanac. The search for "Almanac" in the first test
    // rests on this.
    shared = project.books->at(0);
    other = project.books->at(1);
    sharedScene = sceneOf(shared);
    otherScene = sceneOf(other);
    await(ada->client->projects.saveSceneContent(sharedScene.id, kOpening, 1, 5, 23));
    await(ada->client->projects.saveSceneContent(otherScene.id, kUnshared, 1, 4, 24));

    Note note;
    note.projectId = project.id;
    note.name = QStringLiteral("Tide tables");
    note.createdAt = Timestamp::fromMillis(1'700'000'000'000);
    // Keeps the server's answer and not the local note, so later calls send the note as it was
    // stored.
    adaNote = await(ada->client->note.createNote(note));
    WorldNode node;
    node.projectId = project.id;
    node.name = QStringLiteral("Vennick Lighthouse");
    node.type = WorldNodeType::location;
    node.sortOrder = 0;
    node.createdAt = Timestamp::fromMillis(1'700'000'000'000);
    adaNode = await(ada->client->world.createNode(node));

    // Sent last, when everything ada keeps to herself already exists. The address is the one wren
    // signed up with, and wren's own client accepts by the id that ada's call returned.
    const BookCollaborator invite = await(ada->client->collaborator.inviteCollaborator(
        shared.id, QStringLiteral("wren@example.test"), BookCollaboratorRole::coAuthor));
    await(wren->client->collaborator.acceptInvite(invite.id));
  }

  // Takes the first scene of the first chapter of the first draft. Each list must be loaded and
  // non-empty, so pass a book from a full project tree. The scene comes back as a copy and does
  // not depend on the book afterwards.
  static Scene sceneOf(const Book& book) { return book.drafts->front().chapters->front().scenes->front(); }

  // Who is calling depends on whose client the call goes through. As members of the derived class,
  // both sessions are destroyed before the base's server.
  std::unique_ptr<StudioSession> ada, wren;
  // The project and the books and scenes below are copies taken during SetUp. What a test changes
  // later on the server does not show in them.
  Project project;
  Book shared, other;
  Scene sharedScene, otherScene;
  Note adaNote;
  WorldNode adaNode;
};

// Runs the permitted calls first, then checks the owner's view, then tries the calls that must be
// refused, and ends by checking that none of those left a trace.
TEST_F(SharingScope, ACoAuthorWorksOnTheSharedBookAndOnNothingElseOfItsProject) {
  Client& coAuthor = *wren->client;
  EXPECT_EQ(await(coAuthor.projects.getDraftsForBook(shared.id)).size(), 1u);
  const Draft draft = shared.drafts->front();
  EXPECT_EQ(await(coAuthor.projects.getChaptersAndScenesForDraft(draft.id)).size(), 1u);
  EXPECT_EQ(await(coAuthor.projects.getSceneContent(sharedScene.id)), kOpening);

  // Unlike kOpening, so that ada's later read can tell wren's save from her own.
  const QString rewritten = QStringLiteral(R"([{"insert":"The ferry left at noon.\n"}])");
  await(coAuthor.projects.saveSceneContent(sharedScene.id, rewritten, 1, 5, 23));
  NewChapterRequest chapter;
  chapter.draftId = draft.id;
  chapter.title = QStringLiteral("The Crossing");
  await(coAuthor.projects.createChapter(chapter));
  SceneComment comment;
  comment.sceneId = sharedScene.id;
  comment.authorProfileId = wren->profile.id;
  comment.body = QStringLiteral("Is it dawn or noon?");
  comment.createdAt = Timestamp::fromMillis(1'700'000'000'000);
  await(coAuthor.comment.createComment(comment));
  EXPECT_EQ(await(coAuthor.comment.getCommentsForScene(sharedScene.id)).size(), 1u);
  // An empty answer still proves access here, since a refusal would come out of await as an
  // exception and fail the test.
  EXPECT_TRUE(await(coAuthor.frontMatter.getPagesForBook(shared.id)).empty());
  // The scene has been saved twice by now, once by each author, so this also expects plain saves
  // to add no revision.
  EXPECT_TRUE(await(coAuthor.sceneRevisions.getRevisionsForScene(sharedScene.id)).empty());

  // The project opens as the holder of the shared book alone.
  await(coAuthor.projects.setAuthorCurrentProject(wren->profile, project.id));
  // The same project id gives ada a tree of two books and wren a tree of one: the answer depends
  // on who reads it.
  const auto seen = await(coAuthor.projects.getAuthorCurrentProject(wren->profile.id));
  ASSERT_TRUE(seen.has_value());
  EXPECT_EQ(seen->id, project.id);
  ASSERT_EQ(seen->books->size(), 1u);
  EXPECT_EQ(seen->books->front().id, shared.id);

  // The owner sees the co-author's work.
  EXPECT_EQ(await(ada->client->projects.getSceneContent(sharedScene.id)), rewritten);
  // One chapter came with the book and one from wren's createChapter, so 1 + 1 = 2.
  EXPECT_EQ(await(ada->client->projects.getChaptersAndScenesForDraft(draft.id)).size(), 2u);
  EXPECT_EQ(await(ada->client->comment.getCommentsForScene(sharedScene.id)).size(), 1u);

  // Everything else of the project stays closed.
  const Draft otherDraft = other.drafts->front();
  // Pairs a label for the failure message with a call. Results are dropped, because only the
  // refusal counts. The calls run in this order on one server, so a change that slipped through
  // would also show in the checks after the loop.
  const std::vector<std::pair<const char*, std::function<void(Client&)>>> calls{
      {"getDraftsForBook (other book)", [&](Client& c) { await(c.projects.getDraftsForBook(other.id)); }},
      {"getChaptersAndScenesForDraft (other book)", [&](Client& c) { await(c.projects.getChaptersAndScenesForDraft(otherDraft.id)); }},
      {"getSceneContent (other book)", [&](Client& c) { await(c.projects.getSceneContent(otherScene.id)); }},
      {"saveSceneContent (other book)",
       [&](Client& c) { await(c.projects.saveSceneContent(otherScene.id, QStringLiteral("[]"), 0, 0, 0)); }},
      {"renameScene (other book)", [&](Client& c) { await(c.projects.renameScene(otherScene.id, QStringLiteral("Mine"))); }},
      {"renameBook (other book)", [&](Client& c) { await(c.projects.renameBook(other.id, QStringLiteral("Mine"))); }},
      {"createChapter (other book)", [&](Client& c) {
         NewChapterRequest req;
         req.draftId = otherDraft.id;
         req.title = QStringLiteral("Intruder");
         await(c.projects.createChapter(req));
       }},
      {"getBooksForProject", [&](Client& c) { await(c.projects.getBooksForProject(project.id)); }},
      {"getProjectWordCount", [&](Client& c) { await(c.projects.getProjectWordCount(project.id)); }},
      {"createBook", [&](Client& c) {
         NewBookRequest req;
         req.project = project;
         req.title = QStringLiteral("Intruder");
         await(c.projects.createBook(req));
       }},
      {"getNotesForProject", [&](Client& c) { await(c.note.getNotesForProject(project.id)); }},
      {"updateNote", [&](Client& c) { await(c.note.updateNote(adaNote)); }},
      {"createNote", [&](Client& c) {
         // A fresh id on a copy of ada's note, so the refusal cannot come from an id already in
         // use.
         Note note = adaNote;
         note.id = Uuid::mint();
         await(c.note.createNote(note));
       }},
      {"getAllNodes", [&](Client& c) { await(c.world.getAllNodes(project.id)); }},
      {"updateNode", [&](Client& c) {
         WorldNode node = adaNode;
         node.name = QStringLiteral("Mine");
         await(c.world.updateNode(node));
       }},
      {"deleteNode", [&](Client& c) { await(c.world.deleteNode(adaNode.id)); }},
      {"getAllTags", [&](Client& c) { await(c.sceneTags.getAllTags(project.id)); }},
  };
  for (const auto& [name, call] : calls) {
    // The exception is the pass and a normal return the failure. ADD_FAILURE does not stop the
    // loop, so one open call does not hide the others.
    try {
      call(*wren->client);
      ADD_FAILURE() << name << " was answered";
    } catch (const RemoteCallException& e) {
      // Either status counts as closed. A 400 or a 500 fails, so a malformed request or a server
      // error cannot pass for a refusal.
      EXPECT_TRUE(e.statusCode() == 404 || e.statusCode() == 403) << name << ": " << e.statusCode();
    }
  }
  // Nor do the project's lists name it to the co-author.
  EXPECT_TRUE(await(wren->client->projects.getProjectsForAuthor(wren->profile)).empty());
  EXPECT_TRUE(await(wren->client->projects.getFullProjectsForAuthor(wren->profile.id)).empty());
  // The word stands in the title of the unshared book and not in that of the shared one, so a hit
  // would come from outside wren's share.
  EXPECT_TRUE(await(wren->client->search.search(wren->profile.id, QStringLiteral("Almanac"))).empty());

  // Ada's work is as she left it.
  EXPECT_EQ(await(ada->client->projects.getSceneContent(otherScene.id)), kUnshared);
  const Project tree = *await(ada->client->projects.getAuthorCurrentProject(ada->profile.id));
  // Would be 3 had wren's createBook gone through. In the same way the chapter count below would
  // be 2 after createChapter, and the note count 2 after createNote.
  EXPECT_EQ(tree.books->size(), 2u);
  EXPECT_EQ(tree.books->at(1).title, other.title);
  EXPECT_EQ(tree.books->at(1).drafts->front().chapters->size(), 1u);
  EXPECT_EQ(await(ada->client->note.getNotesForProject(project.id)).size(), 1u);
  const auto nodes = await(ada->client->world.getAllNodes(project.id));
  // Covers both world calls: deleteNode would leave no node, and updateNode would leave one named
  // "Mine".
  ASSERT_EQ(nodes.size(), 1u);
  EXPECT_EQ(nodes.front().name, adaNode.name);
}

// Ids are unique within a kind only: a comment the co-author files under the shared scene cannot take the
// id of a chapter of the other book, and one that has it already takes nothing of that chapter when it goes.
TEST_F(SharingScope, ACommentSharingAChaptersIdLeavesThatChapterAlone) {
  const Chapter otherChapter = other.drafts->front().chapters->front();
  SceneComment comment;
  // Gives the comment an id that is in use by another kind of record, in a book wren cannot open.
  comment.id = otherChapter.id;
  comment.sceneId = sharedScene.id;
  comment.authorProfileId = wren->profile.id;
  comment.body = QStringLiteral("Is it dawn or noon?");
  comment.createdAt = Timestamp::fromMillis(1'700'000'000'000);
  try {
    await(wren->client->comment.createComment(comment));
    ADD_FAILURE() << "a comment took a chapter's id";
  } catch (const RemoteCallException& e) {
    // Not the 403 or 404 of a closed book: wren may comment on this scene, and it is the id that
    // is turned down.
    EXPECT_EQ(e.statusCode(), 400);
  }
  EXPECT_TRUE(await(ada->client->comment.getCommentsForScene(sharedScene.id)).empty());

  // A database may hold such a comment from before: deleting it deletes the comment alone.
  server::StoredRecord row;
  row.kind = QStringLiteral("SceneComment");
  row.id = otherChapter.id.toString();
  row.parent = sharedScene.id.toString();
  row.project = project.id.toString();
  row.owner = wren->profile.id.toString();
  row.body = QString::fromUtf8(dumpJson(toJson(comment)));
  // Writes below the calls, and so past the check that has just answered 400.
  server.store().put(row);
  // Shows that the planted row is read like any other comment. Otherwise the deletion below would
  // have nothing to remove and would prove nothing.
  ASSERT_EQ(await(wren->client->comment.getCommentsForScene(sharedScene.id)).size(), 1u);
  // This id now names both a comment and a chapter, so the deletion has to go by kind as well as
  // by id.
  EXPECT_TRUE(await(wren->client->comment.deleteComment(comment.id)));
  EXPECT_TRUE(await(wren->client->comment.getCommentsForScene(sharedScene.id)).empty());

  // Looks from the chapter's side and downwards: the chapter, its scene and the scene's text must
  // all have survived.
  const auto chapters = await(ada->client->projects.getChaptersAndScenesForDraft(other.drafts->front().id));
  ASSERT_EQ(chapters.size(), 1u);
  ASSERT_EQ(chapters.front().scenes->size(), 1u);
  EXPECT_EQ(chapters.front().scenes->front().id, otherScene.id);
  EXPECT_EQ(await(ada->client->projects.getSceneContent(otherScene.id)), kUnshared);
}

TEST_F(SharingScope, InvitationAddressesGoOnlyToTheirSenderAndTheirInvitee) {
  auto viv = signUp(QStringLiteral("viv@example.test"));
  const BookCollaborator vivInvite = await(ada->client->collaborator.inviteCollaborator(
      shared.id, QStringLiteral("viv@example.test"), BookCollaboratorRole::viewer));
  await(viv->client->collaborator.acceptInvite(vivInvite.id));

  // Tells two cases apart: nullopt when the profile is not in the list, and an empty string when
  // it is listed without an address. A missing entry therefore cannot pass for a withheld address.
  auto addressOf = [](const std::vector<BookCollaborator>& list, const Uuid& profileId) -> std::optional<QString> {
    for (const BookCollaborator& c : list) {
      if (c.profileId == profileId) return c.inviteEmail.value_or(QString());
    }
    return std::nullopt;
  };
  struct Case {
    const char* reader;
    StudioSession* session;
    QString wrensAddress;
    QString vivsAddress;
  };
  // An empty string marks an address the reader must not receive. The owner sent both invitations
  // and sees both addresses, while wren and viv each see their own.
  const std::vector<Case> cases{
      {"owner", ada.get(), QStringLiteral("wren@example.test"), QStringLiteral("viv@example.test")},
      {"co-author", wren.get(), QStringLiteral("wren@example.test"), QString()},
      {"viewer", viv.get(), QString(), QStringLiteral("viv@example.test")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reader);
    const auto list = await(c.session->client->collaborator.getCollaboratorsForBook(shared.id));
    // Wren and viv only: the owner is not listed as a collaborator of her own book.
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(addressOf(list, wren->profile.id), c.wrensAddress);
    EXPECT_EQ(addressOf(list, viv->profile.id), c.vivsAddress);
    // Each comes with the profile that names them in the sharing list, and nothing private of it.
    for (const StudioSession* who : {wren.get(), viv.get()}) {
      const auto it = std::find_if(list.begin(), list.end(), [&](const BookCollaborator& each) { return each.profileId == who->profile.id; });
      ASSERT_NE(it, list.end());
      ASSERT_TRUE(it->profile);
      EXPECT_EQ(it->profile->id, who->profile.id);
      EXPECT_EQ(it->profile->penName, who->profile.penName);
      // The comparison above would also hold if both names were absent, so this asks for a real
      // one.
      EXPECT_FALSE(it->profile->penName.value_or(QString()).isEmpty());
      EXPECT_FALSE(it->profile->currentProjectId);
    }
  }
}

}  // namespace
}  // namespace qvtest
