// Sharing one book: the address an invitation went to stays with its sender and its invitee.

#include "tests/server/server_fixture.h"

#include "client/protocol/remote_call_exception.h"
#include "client/protocol/definitions/book_collaborator.h"
#include "client/protocol/definitions/new_chapter_request.h"
#include "client/protocol/definitions/note.h"
#include "client/protocol/definitions/scene_comment.h"
#include "client/protocol/definitions/world_node.h"

#include <functional>

namespace qvtest {
namespace {

using namespace qv;

const QString kOpening = QStringLiteral(R"([{"insert":"The ferry left at dawn.\n"}])");
const QString kUnshared = QStringLiteral(R"([{"insert":"Nobody else reads this.\n"}])");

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
    project = *await(ada->client->projects.getAuthorCurrentProject(ada->profile.id));
    ASSERT_EQ(project.books->size(), 2u);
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
    adaNote = await(ada->client->note.createNote(note));
    WorldNode node;
    node.projectId = project.id;
    node.name = QStringLiteral("Vennick Lighthouse");
    node.type = WorldNodeType::location;
    node.sortOrder = 0;
    node.createdAt = Timestamp::fromMillis(1'700'000'000'000);
    adaNode = await(ada->client->world.createNode(node));

    const BookCollaborator invite = await(ada->client->collaborator.inviteCollaborator(
        shared.id, QStringLiteral("wren@example.test"), BookCollaboratorRole::coAuthor));
    await(wren->client->collaborator.acceptInvite(invite.id));
  }

  static Scene sceneOf(const Book& book) { return book.drafts->front().chapters->front().scenes->front(); }

  std::unique_ptr<StudioSession> ada, wren;
  Project project;
  Book shared, other;
  Scene sharedScene, otherScene;
  Note adaNote;
  WorldNode adaNode;
};

TEST_F(SharingScope, InvitationAddressesGoOnlyToTheirSenderAndTheirInvitee) {
  auto viv = signUp(QStringLiteral("viv@example.test"));
  const BookCollaborator vivInvite = await(ada->client->collaborator.inviteCollaborator(
      shared.id, QStringLiteral("viv@example.test"), BookCollaboratorRole::viewer));
  await(viv->client->collaborator.acceptInvite(vivInvite.id));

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
  const std::vector<Case> cases{
      {"owner", ada.get(), QStringLiteral("wren@example.test"), QStringLiteral("viv@example.test")},
      {"co-author", wren.get(), QStringLiteral("wren@example.test"), QString()},
      {"viewer", viv.get(), QString(), QStringLiteral("viv@example.test")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reader);
    const auto list = await(c.session->client->collaborator.getCollaboratorsForBook(shared.id));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(addressOf(list, wren->profile.id), c.wrensAddress);
    EXPECT_EQ(addressOf(list, viv->profile.id), c.vivsAddress);
  }
}

}  // namespace
}  // namespace qvtest
