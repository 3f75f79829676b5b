// The collaboration page of two authors on the local server in this process: once the invited author
// has accepted, the owner's team card counts one member and names them, and the member's card names the
// team's owner; an invitation typed as a pen name in the invite dialog reaches that author, and a book
// shared by pen name is accepted from "Shared with Me" and named on the owner's chip.

#include "studio/collaboration/collaboration_section.h"
#include "studio/collaboration/collaboration_sheets.h"
#include "studio/components/dialogs/dialog_host.h"
#include "studio/components/snack_bar_host.h"
#include "tests/studio/project/studio_over_local_server.h"

#include "client/protocol/definitions/book_collaborator.h"
#include "client/protocol/definitions/team.h"
#include "client/protocol/definitions/team_member.h"
#include "client/protocol/definitions/team_member_role.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <utility>

namespace qvtest {
namespace {

using namespace qv;

// Drives the real collaboration section as one author and then as the other: a test swaps the
// fixture's `author` and calls openSection again, which builds new state and a new window for
// whoever is signed in. Invitations are prepared through client calls or the dialog, then buttons
// are pressed by their text and the outcome is read from labels or asked of the server. Loading is
// asynchronous, so the tests poll with pumpUntil before they use a widget. labelTextsOf collects
// the non-empty labels visible within `root`, both as the polled condition and as the text of a
// failure.
QStringList labelTextsOf(QWidget* root) {
  QStringList out;
  for (auto* label : root->findChildren<QLabel*>())
    if (label->isVisibleTo(root) && !label->text().isEmpty()) out << label->text();
  return out;
}

class TeamCardOverLocalServer : public StudioOverLocalServer {
 protected:
  // restart() has to come first, since ref() reads the container it creates and the section needs
  // the new window as parent. That window owns the section, so a pointer from an earlier call is
  // dead once this runs again.
  CollaborationSection* openSection() {
    restart();
    auto* section = new CollaborationSection(ref(), nullptr, window.get());
    // The window has no layout, so the section gets its size by hand; as a child added to a window
    // already shown, it also needs its own show().
    section->resize(window->size());
    section->show();
    return section;
  }

  // Returns nullptr while the list is still loading, so callers poll it. The first list holds the
  // card both for a team the author owns and for one they joined.
  QWidget* teamCard(CollaborationSection* section, const QString& name) {
    for (auto* card : section->lists()[0]->findChildren<QWidget*>(QStringLiteral("teamCard")))
      if (card->property("teamName").toString() == name) return card;
    return nullptr;
  }

  // Matches the whole text and skips hidden buttons, so a button that exists but is not on view
  // counts as absent.
  QPushButton* buttonOf(QWidget* root, const QString& text) {
    for (auto* b : root->findChildren<QPushButton*>())
      if (b->text() == text && b->isVisibleTo(root)) return b;
    return nullptr;
  }

  // Presses the card's button and waits for the sheet it opens.
  TeamSheet* openSheet(QWidget* card, const QString& button) {
    for (auto* b : card->findChildren<QPushButton*>())
      if (b->text() == button) b->click();
    TeamSheet* sheet = nullptr;
    // The cast gives null while no dialog is up or the top one is of another type, which keeps the
    // wait going. The outcome of the wait is not checked here: on a timeout nullptr is returned,
    // and callers must assert on the sheet.
    pumpUntil([&] { return (sheet = qobject_cast<TeamSheet*>(DialogHost::of(window.get())->topDialog())) != nullptr; });
    return sheet;
  }
};

TEST_F(TeamCardOverLocalServer, OwnerAndMemberSeeTheAcceptedMemberAndTheOwnerByName) {
  auto ada = signUp(QStringLiteral("ada.lindqvist@example.test"));
  const Team team = await(client().team.createTeam(QStringLiteral("Lantern Street Writers"), std::nullopt));
  const TeamMember invite =
      await(client().team.inviteMember(team.id, QStringLiteral("ada.lindqvist@example.test"), TeamMemberRole::member));
  // Accepting goes through Ada's own client, so the membership is settled on the server before the
  // owner's section is first opened.
  await(ada->client->team.acceptInvite(invite.id));

  CollaborationSection* section = openSection();
  QWidget* card = nullptr;
  ASSERT_TRUE(pumpUntil([&] { return (card = teamCard(section, QStringLiteral("Lantern Street Writers"))) != nullptr; }));
  // The owner is not counted: with Ada accepted the line reads one member, not two.
  EXPECT_EQ(card->findChild<QLabel*>(QStringLiteral("memberLine"))->text(), "1 member");
  TeamSheet* sheet = openSheet(card, QStringLiteral("Manage"));
  ASSERT_TRUE(sheet);
  // Ada has set no pen name in this test, so the name expected is the part of her address before
  // the @.
  EXPECT_TRUE(pumpUntil([&] { return labelTextsOf(sheet).contains(QStringLiteral("ada.lindqvist")); }))
      << labelTextsOf(sheet).join(u'|').toStdString();
  sheet->closeWithoutResult();

  // The same team in the member's studio.
  std::unique_ptr<StudioSession> owner = std::exchange(author, std::move(ada));
  // The swap above makes the member the current author. Both `section` and `card` pointed into the
  // window that restart() destroys, so they are fetched again.
  section = openSection();
  ASSERT_TRUE(pumpUntil([&] { return (card = teamCard(section, QStringLiteral("Lantern Street Writers"))) != nullptr; }));
  EXPECT_EQ(card->findChild<QLabel*>(QStringLiteral("memberLine"))->text(), "1 member");
  sheet = openSheet(card, QStringLiteral("View"));
  ASSERT_TRUE(sheet);
  EXPECT_TRUE(pumpUntil([&] { return labelTextsOf(sheet).contains(QStringLiteral("Owned by wren.ashby")); }))
      << labelTextsOf(sheet).join(u'|').toStdString();
  // Read without a further wait: the member's name must be there by the time the owner's line is.
  EXPECT_TRUE(labelTextsOf(sheet).contains(QStringLiteral("ada.lindqvist")));
}

TEST_F(TeamCardOverLocalServer, AMemberInvitedByPenNameInTheDialogAcceptsInTheirOwnStudio) {
  auto ada = signUp(QStringLiteral("ada.lindqvist@example.test"));
  // Set before any invitation, because the dialog will look Ada up by this pen name.
  await(ada->client->author.updateProfile(ada->profile.id, QStringLiteral("Ada Quillfeather"), std::nullopt, std::nullopt,
                                          std::nullopt, false));
  await(client().team.createTeam(QStringLiteral("Tidewater Drafts"), std::nullopt));

  CollaborationSection* section = openSection();
  QWidget* card = nullptr;
  ASSERT_TRUE(pumpUntil([&] { return (card = teamCard(section, QStringLiteral("Tidewater Drafts"))) != nullptr; }));
  TeamSheet* sheet = openSheet(card, QStringLiteral("Manage"));
  ASSERT_TRUE(sheet);
  buttonOf(sheet, QStringLiteral("Invite Member"))->click();
  TeamFormDialog* dialog = nullptr;
  ASSERT_TRUE(pumpUntil([&] { return (dialog = qobject_cast<TeamFormDialog*>(DialogHost::of(window.get())->topDialog())) != nullptr; }));
  // A pen name nobody has: the dialog stays open and says so in plain words.
  dialog->identifierField()->setText(QStringLiteral("Ada Quilfeather"));
  dialog->primaryButton()->click();
  SnackBarHost* snacks = SnackBarHost::of(window.get());
  // The failed lookup is reported in the snack bar, so a non-empty text marks the end of the first
  // attempt.
  ASSERT_TRUE(pumpUntil([&] { return !snacks->currentText().isEmpty(); }));
  EXPECT_TRUE(snacks->currentText().contains(QStringLiteral("No author has the pen name Ada Quilfeather")))
      << snacks->currentText().toStdString();
  EXPECT_FALSE(snacks->currentText().contains(QStringLiteral("Exception"))) << snacks->currentText().toStdString();
  // A click on a disabled button does nothing, so the second attempt must wait until the dialog
  // has enabled it again.
  ASSERT_TRUE(pumpUntil([&] { return dialog->primaryButton()->isEnabled(); }));
  // The failed attempt must leave no trace on the server, or the count of one member checked later
  // would be wrong.
  EXPECT_TRUE(await(client().team.getTeamsIOwnWithMembers()).front().members->empty());

  // The spaces around the name are deliberate: the invitation must still find the author.
  dialog->identifierField()->setText(QStringLiteral(" Ada Quillfeather "));
  dialog->primaryButton()->click();
  EXPECT_TRUE(pumpUntil([&] { return labelTextsOf(sheet).contains(QStringLiteral("Ada Quillfeather")); }))
      << labelTextsOf(sheet).join(u'|').toStdString();
  // Inviting by pen name must not reveal the address to the owner, not even the part before the @.
  for (const QString& text : labelTextsOf(sheet)) EXPECT_FALSE(text.contains(QStringLiteral("ada.lindqvist"))) << text.toStdString();

  // What the server holds: a pending membership of that author, without an address.
  const auto owned = await(client().team.getTeamsIOwnWithMembers());
  ASSERT_TRUE(owned.size() == 1u && owned.front().members && owned.front().members->size() == 1u);
  // The invitation is tied to the author's profile from the start, before it is accepted.
  EXPECT_EQ(owned.front().members->front().profileId, ada->profile.id);
  EXPECT_FALSE(owned.front().members->front().inviteEmail);
  EXPECT_FALSE(owned.front().members->front().acceptedAt);
  sheet->closeWithoutResult();

  // The invited author sees who invited them and accepts.
  std::exchange(author, std::move(ada));
  section = openSection();
  // The test picks no role in the dialog, so "Member" here is the role it sends when left alone.
  ASSERT_TRUE(pumpUntil([&] { return labelTextsOf(section).contains(QStringLiteral("Invited by wren.ashby · Member")); }))
      << labelTextsOf(section).join(u'|').toStdString();
  QPushButton* accept = buttonOf(section, QStringLiteral("Accept"));
  ASSERT_TRUE(accept);
  accept->click();
  ASSERT_TRUE(pumpUntil([&] { return labelTextsOf(section).contains(QStringLiteral("TEAMS I'VE JOINED")); }))
      << labelTextsOf(section).join(u'|').toStdString();
  // client() follows `author`, so this asks the server as the invited member.
  const auto mine = await(client().team.getMyTeamMemberships());
  ASSERT_EQ(mine.size(), 1u);
  EXPECT_TRUE(mine.front().acceptedAt);
}

// Ownership is reversed here: Ada owns the book, and the fixture's author is the one invited.
TEST_F(TeamCardOverLocalServer, ABookSharedByPenNameIsAcceptedFromSharedWithMeAndNamedOnTheOwnersChip) {
  auto ada = signUp(QStringLiteral("ada.lindqvist@example.test"));
  await(client().author.updateProfile(author->profile.id, QStringLiteral("Wren Halloway"), std::nullopt, std::nullopt,
                                      std::nullopt, false));
  const Project project = projectWithBook(*ada);
  const Uuid bookId = project.books->front().id;
  await(ada->client->collaborator.inviteCollaborator(bookId, QStringLiteral("Wren Halloway"), BookCollaboratorRole::editor));

  // The invited author's "Shared with Me": the pending book, accepted there.
  CollaborationSection* section = openSection();
  QWidget* withMe = section->lists()[3];
  QWidget* card = nullptr;
  // Waits for exactly one card, so a duplicate would fail the test as surely as a missing one.
  ASSERT_TRUE(pumpUntil([&] {
    const auto cards = withMe->findChildren<QWidget*>(QStringLiteral("sharedWithMeCard"));
    card = cards.size() == 1 ? cards.front() : nullptr;
    return card != nullptr;
  })) << labelTextsOf(withMe).join(u'|').toStdString();
  EXPECT_EQ(card->findChild<QLabel*>(QStringLiteral("bookTitle"))->text(), "The Ferrywoman's Ledger");
  EXPECT_TRUE(card->findChild<QLabel*>(QStringLiteral("pendingPill")));
  buttonOf(card, QStringLiteral("Accept"))->click();
  // The card is looked up afresh on each pass instead of reusing `card`, since accepting may
  // rebuild the list. The role pill marks an accepted share, where the pending pill stood before.
  ASSERT_TRUE(pumpUntil([&] {
    const auto cards = withMe->findChildren<QWidget*>(QStringLiteral("sharedWithMeCard"));
    return cards.size() == 1 && cards.front()->findChild<QLabel*>(QStringLiteral("rolePill")) != nullptr;
  }));
  const auto shared = await(client().collaborator.getSharedWithMe(author->profile.id));
  ASSERT_EQ(shared.size(), 1u);
  EXPECT_TRUE(shared.front().acceptedAt);
  EXPECT_FALSE(shared.front().inviteEmail) << "invited by pen name: no address kept";

  // The owner's "Books I'm Sharing" names the collaborator by pen name.
  std::exchange(author, std::move(ada));
  section = openSection();
  // Shares given to others are in the list at index 2, those received in the one at index 3.
  QWidget* sharing = section->lists()[2];
  QWidget* chip = nullptr;
  ASSERT_TRUE(pumpUntil([&] { return (chip = sharing->findChild<QWidget*>(QStringLiteral("collaboratorChip"))) != nullptr; }));
  EXPECT_EQ(chip->findChild<QLabel*>(QStringLiteral("chipName"))->text(), "Wren Halloway");
  EXPECT_EQ(chip->findChild<QLabel*>(QStringLiteral("chipTag"))->text(), "Editor");
}

}  // namespace
}  // namespace qvtest
