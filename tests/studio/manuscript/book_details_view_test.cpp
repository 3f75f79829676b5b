// The page of a book tab and its sharing section, offscreen over the local server. Faults injected:
// failed loads and writes (500), and collaborator lists the server never sends (the owner's own row, an
// accepted row with neither profile nor address), to show what the section makes of them.

#include "client/protocol/call_arguments.h"
#include "studio/components/dialogs/dialog_host.h"
#include "studio/components/dialogs/entity/entity_seams.h"
#include "studio/components/snack_bar_host.h"
#include "studio/manuscript/book_details_view.h"
#include "studio/theme/theme.h"
#include "platform/text/number_text.h"
#include "tests/studio/providers/manuscript_fixture.h"
#include "tests/support/server_double/local_backing.h"

#include <nlohmann/json.hpp>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace qv::test {
namespace {

using qvtest::FakeServer;
using qvtest::pumpUntil;
using Reply = FakeServer::Reply;

// Shows a book's page over a local server and checks its chips, counts, texts, sharing list,
// invitations and cover buttons. A test first prepares the book and the server, then calls show(),
// which builds a new page. Collaborators arrive later, so the tests pump events until the page
// shows them. Calls normally reach the local store, and a test puts a canned reply in front of it
// when it needs a fault. Sharing changes are then checked from several sides: what the page shows,
// what the client sent and what the store holds.
Book plainBook() {
  Book b = sampleProject().books->front();
  b.title = QStringLiteral("Salt Road");
  return b;
}

// Builds a row without checking that it makes sense, so a test can ask for one with neither
// profile nor address. Without a pen name both the profile and its id stay unset.
BookCollaborator collaborator(BookCollaboratorRole role, std::optional<QString> penName,
                              std::optional<QString> email, bool accepted) {
  BookCollaborator c{};
  c.bookId = kBookId;
  c.role = role;
  c.inviteEmail = std::move(email);
  if (penName) {
    AuthorProfile p = testProfile();
    // A fresh id keeps two rows built here from passing for the same author.
    p.id = Uuid::mint();
    p.penName = penName;
    c.profile = Nested<AuthorProfile>(p);
    c.profileId = p.id;
  }
  c.invitedAt = Timestamp::fromMillis(1);
  if (accepted) c.acceptedAt = Timestamp::fromMillis(2);
  return c;
}

QByteArray listOf(const std::vector<BookCollaborator>& list) {
  Json out = Json::array();
  for (const BookCollaborator& c : list) out.push_back(toJson(c));
  return dumpJson(out);
}

// The book's page over the local server, which keeps its collaborators; the double only injects the
// faults above (serveAsGiven answers a list as given).
struct DetailsFixture : ManuscriptFixture {
  std::unique_ptr<BookDetailsView> view;

  DetailsFixture() {
    // The empty handler injects nothing, so these calls are answered by the local store. Accepting
    // an invitation is not in the list because share() makes that call on the store directly.
    for (const char* method : {"getCollaboratorsForBook", "inviteCollaborator", "updateRole"})
      backing().route(QStringLiteral("collaborator"), QString::fromLatin1(method), {});
  }
  qvtest::LocalBacking& backing() { return qvtest::LocalBacking::of(server); }
  // An author of their own account, named `penName`, invited to the book with `role` and, when `accepted`,
  // joined; their e-mail address.
  QString share(const char* penName, BookCollaboratorRole role, bool accepted) {
    const QString who = Uuid::mint().toString();
    const QString email = backing().addAuthor(who);
    EXPECT_TRUE(backing().setPenName(QString::fromLatin1(penName), who));
    // The invitation is made from the store's current account, whereas the acceptance below has to
    // run as the invited author, hence callAs with their id.
    const auto invited = backing().call(QStringLiteral("collaborator"), QStringLiteral("inviteCollaborator"),
                                        parseJson(CallArguments().add("bookId", kBookId).add("identifier", email).add("role", role).encode()));
    EXPECT_TRUE(invited) << penName;
    // EXPECT_TRUE does not leave the function, so a failed invitation would reach this line and be
    // dereferenced without the check. ASSERT_TRUE is no option in a function that returns a value.
    if (invited && accepted) {
      EXPECT_TRUE(backing().callAs(who, QStringLiteral("collaborator"), QStringLiteral("acceptInvite"),
                                   parseJson(CallArguments().addJson("collaboratorId", invited->at("id")).encode())));
    }
    return email;
  }
  // The book's collaborators as the server holds them.
  std::vector<BookCollaborator> stored() {
    std::vector<BookCollaborator> out;
    // A failed call gives an empty list and no test failure of its own, so callers check the size
    // before they index into it.
    if (const auto answer = backing().call(QStringLiteral("collaborator"), QStringLiteral("getCollaboratorsForBook"),
                                           parseJson(CallArguments().add("bookId", kBookId).encode())))
      for (const Json& json : *answer) out.push_back(fromJson<BookCollaborator>(json));
    return out;
  }
  // Injects malformed replies the server never sends (an owner's own row, an accepted row with neither
  // profile nor address), answered as given.
  void serveAsGiven(const std::vector<BookCollaborator>& list) {
    // The body is encoded once and captured by value, so the handler does not depend on the list
    // outliving this call.
    const QByteArray body = listOf(list);
    server.handle("collaborator", "getCollaboratorsForBook", [body](const FakeServer::Call&) { return Reply::json(body); });
  }
  BookDetailsView& show(const Book& book) {
    // Calling show() again destroys the previous page. References and child pointers taken from it
    // are invalid afterwards, so tests look widgets up again through view.
    view = std::make_unique<BookDetailsView>(ref(), book);
    view->resize(1000, 800);
    view->show();
    return *view;
  }
  SharingSection* sharing() { return view->findChild<SharingSection*>(); }
  // Null when no dialog is open, which the invite test uses to see that its dialog has closed.
  OverlayDialog* dialog() { return DialogHost::of(view.get())->topDialog(); }
};

TEST(BookDetailsView, ChipsFollowTheBooksFacts) {
  struct Case {
    const char* name;
    std::function<void(Book&)> edit;
    QStringList chips;
  };
  // Genre, status, year, ISBN and target appear in that order. The status has a chip even when it
  // is empty, while a genre of blanks has none. The ISBN loses its outer blanks, and the target is
  // grouped from 1,000 up: 999 stays as it is and 1000000 becomes 1,000,000.
  const std::vector<Case> cases = {
      {"status only, even empty", [](Book& b) { b.status = ""; }, {""}},
      {"blank genre has no chip", [](Book& b) { b.genre = "   "; }, {"draft"}},
      {"every chip in order",
       [](Book& b) {
         b.genre = "Sea fiction";
         b.yearPublished = 2024;
         b.isbn = "  978-1-00000-000-0 ";
         b.targetWordCount = 1000000;
       },
       {"Sea fiction", "draft", "2024", "ISBN 978-1-00000-000-0", "Target 1,000,000 words"}},
      {"small target", [](Book& b) { b.targetWordCount = 999; }, {"draft", "Target 999 words"}},
      {"a thousand", [](Book& b) { b.targetWordCount = 1000; }, {"draft", "Target 1,000 words"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new fixture for each case keeps one book's page and server state out of the next.
    DetailsFixture f;
    Book book = plainBook();
    c.edit(book);
    EXPECT_EQ(f.show(book).chipTexts(), c.chips);
  }
}

TEST(BookDetailsView, PreviewFollowsThePrintCoverAndCountsAndTextsFollowTheBook) {
  DetailsFixture f;
  Book book = plainBook();
  EXPECT_FALSE(f.show(book).previewCoverButton()->isEnabled());
  // Presence decides, not content: an empty string in the optional is enough to enable the
  // preview, while the unset value above leaves it disabled.
  book.printCoverJson = QString();  // empty, but present
  book.subtitle = "   ";
  book.description = " \n ";
  EXPECT_TRUE(f.show(book).previewCoverButton()->isEnabled());
  // Text made of blanks creates no label at all, rather than an empty one that would still take up
  // room.
  EXPECT_EQ(f.view->findChild<QLabel*>("bookSubtitle"), nullptr);
  EXPECT_EQ(f.view->findChild<QLabel*>("bookDescription"), nullptr);

  // Looks the labels up through the fixture at the time of the call, so the same lambda works for
  // the page that a later show() builds.
  auto counts = [&] {
    QStringList out;
    for (QLabel* l : f.view->findChildren<QLabel*>("statValue")) out << l->text();
    return out;
  };
  EXPECT_EQ(counts(), (QStringList{"1", "1", "1"}));
  Book empty = plainBook();
  // A book whose drafts are absent altogether counts as zero in all three figures.
  empty.drafts.reset();
  empty.description = "  A long way home.  ";
  f.show(empty);
  EXPECT_EQ(counts(), (QStringList{"0", "0", "0"}));
  ASSERT_NE(f.view->findChild<QLabel*>("bookDescription"), nullptr);
  EXPECT_EQ(f.view->findChild<QLabel*>("bookDescription")->text(), "A long way home.");
  // People's text is never read as markup.
  EXPECT_EQ(f.view->findChild<QLabel*>("bookDescription")->textFormat(), Qt::PlainText);
}

TEST(BookDetailsView, SharingListsEveryoneButTheOwner) {
  using R = BookCollaboratorRole;
  struct Case {
    const char* name;
    std::vector<BookCollaborator> list;
    QStringList texts;
  };
  const std::vector<Case> cases = {
      {"only the owner", {collaborator(R::owner, "Ada Vale", std::nullopt, true)},
       {"This book isn't shared with anyone yet.\nUse Invite to add a co-author, editor, or reader."}},
      {"the owner's row and a row without anyone",
       {collaborator(R::owner, "Ada Vale", std::nullopt, true), collaborator(R::editor, "Mira Quell", std::nullopt, true),
        collaborator(R::viewer, std::nullopt, std::nullopt, true)},
       {"Mira Quell / Editor \u00B7 Accepted", "Unknown author / Viewer \u00B7 Accepted"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DetailsFixture f;
    // The reply has to be in place before show(), because the page asks for its collaborators once
    // it is built.
    f.serveAsGiven(c.list);
    f.show(plainBook());
    EXPECT_TRUE(pumpUntil([&] { return f.sharing()->texts() == c.texts; })) << f.sharing()->texts().join("|").toStdString();
  }
  DetailsFixture failing;
  // A failed load has its own text, so it cannot be mistaken for a book that is shared with
  // nobody.
  failing.server.handle("collaborator", "getCollaboratorsForBook",
                        [](const FakeServer::Call&) { return Reply::statusOnly(500); });
  failing.show(plainBook());
  EXPECT_TRUE(pumpUntil([&] { return failing.sharing()->texts() == QStringList{"Could not load collaborators."}; }));
}

TEST(BookDetailsView, SharingNamesWhoTheServerHoldsByTheirProfiles) {
  DetailsFixture f;
  f.share("Mira Quell", BookCollaboratorRole::editor, true);
  f.share("Tobin Marsh", BookCollaboratorRole::coAuthor, false);
  // An address that has no account yet: the invitation waits for whoever signs up with it.
  ASSERT_TRUE(f.backing().call(QStringLiteral("collaborator"), QStringLiteral("inviteCollaborator"),
                               parseJson(CallArguments()
                                             .add("bookId", kBookId)
                                             .add("identifier", QStringLiteral("reader@example.test"))
                                             .add("role", BookCollaboratorRole::viewer)
                                             .encode())));
  // All three invitations exist before the page loads. An accepted one shows the role, a pending
  // one with an account shows the pen name, and one without an account can show just the address.
  f.show(plainBook());
  EXPECT_TRUE(pumpUntil([&] {
    return f.sharing()->texts() == QStringList{"Mira Quell / Editor \u00B7 Accepted",
                                               "Tobin Marsh / Invited \u2014 awaiting response",
                                               "reader@example.test / Invited \u2014 awaiting sign-up"};
  })) << f.sharing()->texts().join("|").toStdString();
}

TEST(BookDetailsView, ChoosingTheSameRoleSendsNothingAndAFailedChangeIsShown) {
  DetailsFixture f;
  f.share("Mira Quell", BookCollaboratorRole::editor, true);
  f.show(plainBook());
  ASSERT_TRUE(pumpUntil([&] { return f.view->findChild<CollaboratorRow*>() != nullptr; }));
  CollaboratorRow* row = f.view->findChild<CollaboratorRow*>();
  row->chooseRole(BookCollaboratorRole::editor);
  // Waits until the client has no call outstanding. Without it the empty list below could simply
  // mean that the request had not gone out yet.
  ASSERT_TRUE(qvtest::callsAnswered(f.client));
  EXPECT_TRUE(f.server.callsOf("collaborator", "updateRole").isEmpty());

  // Fails one call. The next change of role passes through to the store, which the end of this
  // test relies on.
  f.server.expect("collaborator", "updateRole", Reply::statusOnly(500));
  row->chooseRole(BookCollaboratorRole::viewer);
  ASSERT_TRUE(pumpUntil([&] { return f.server.callsOf("collaborator", "updateRole").size() == 1; }));
  EXPECT_TRUE(f.server.callsOf("collaborator", "updateRole")[0].raw.contains("\"role\":\"viewer\""));
  EXPECT_TRUE(pumpUntil([&] {
    return SnackBarHost::of(f.view.get())->currentText() == "Error updating role: Internal server error";
  })) << SnackBarHost::of(f.view.get())->currentText().toStdString();
  ASSERT_EQ(f.stored().size(), 1u);
  EXPECT_EQ(f.stored()[0].role, BookCollaboratorRole::editor) << "the failed change stored nothing";

  // The row is looked up again because the section may have rebuilt its rows after the failure,
  // which would leave the earlier pointer dangling.
  row = f.view->findChild<CollaboratorRow*>();
  ASSERT_NE(row, nullptr);
  row->chooseRole(BookCollaboratorRole::viewer);
  // The count includes the failed attempt, so the second call makes it 2. The server may record a
  // call before the store has changed, so the stored role is waited for separately.
  ASSERT_TRUE(pumpUntil([&] { return f.server.callsOf("collaborator", "updateRole").size() == 2; }));
  ASSERT_TRUE(pumpUntil([&] { return f.stored()[0].role == BookCollaboratorRole::viewer; }));
}

TEST(BookDetailsView, TheInviteSendsTheTrimmedEntryAndKeepsItWhenTheCallFails) {
  DetailsFixture f;
  f.show(plainBook());
  f.view->shareButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return qobject_cast<InviteCollaboratorDialog*>(f.dialog()) != nullptr; }));
  auto* invite = qobject_cast<InviteCollaboratorDialog*>(f.dialog());
  EXPECT_EQ(invite->roleChooser()->currentText(), "Editor");

  // Blanks are turned down in the dialog itself: the error appears and no submission starts.
  invite->identifierField()->setText("   ");
  invite->sendButton()->click();
  EXPECT_EQ(invite->errorLabel()->text(), "Enter an email or pen name");
  EXPECT_TRUE(invite->errorLabel()->isVisibleTo(invite));
  EXPECT_FALSE(invite->isSubmitting());

  // Creates the account without inviting it, so the book has no collaborators until the second
  // attempt.
  const QString email = f.backing().addAuthor(Uuid::mint().toString());
  f.server.expect("collaborator", "inviteCollaborator", Reply::statusOnly(500));
  invite->identifierField()->setText("  " + email + " ");
  invite->sendButton()->click();
  // First the request must have arrived, then the dialog must have stopped submitting. Waiting
  // just for the second could succeed before the submission has begun.
  ASSERT_TRUE(pumpUntil([&] { return !f.server.callsOf("collaborator", "inviteCollaborator").isEmpty(); }));
  ASSERT_TRUE(pumpUntil([&] { return !invite->isSubmitting(); }));
  EXPECT_EQ(f.dialog(), invite);  // still open, entry kept
  EXPECT_EQ(invite->identifierField()->text(), "  " + email + " ");
  EXPECT_EQ(SnackBarHost::of(f.view.get())->currentText(), "Internal server error");
  // Trimming applies to what is sent, not to the field: the request carries the bare address while
  // the entry above still has its blanks.
  const QByteArray sent = f.server.callsOf("collaborator", "inviteCollaborator")[0].raw;
  EXPECT_TRUE(sent.contains("\"identifier\":\"" + email.toUtf8() + "\"")) << sent.toStdString();
  EXPECT_TRUE(sent.contains("\"role\":\"editor\""));
  EXPECT_TRUE(f.stored().empty());

  // The injected failure is used up, so sending the kept entry again succeeds and closes the
  // dialog. The stored row has no acceptance time, as the author has yet to answer.
  invite->sendButton()->click();
  EXPECT_TRUE(pumpUntil([&] { return f.dialog() == nullptr; }));
  const std::vector<BookCollaborator> stored = f.stored();
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].inviteEmail, email);
  EXPECT_EQ(stored[0].role, BookCollaboratorRole::editor);
  EXPECT_FALSE(stored[0].acceptedAt);
}

// Takes the place of the cover workflow and notes which action ran for which title, in order. Both
// coroutines finish at once, so no dialog opens that a test would have to close.
class RecordingCovers : public ProseCoverWorkflow {
 public:
  QStringList calls;
  QCoro::Task<void> design(QWidget*, Theme, Book book) override {
    calls << "design " + book.title;
    co_return;
  }
  QCoro::Task<void> preview(QWidget*, Theme, Book book) override {
    calls << "preview " + book.title;
    co_return;
  }
};

TEST(BookDetailsView, CoverButtonsRunTheCoverWorkflowForTheBook) {
  DetailsFixture f;
  auto covers = std::make_shared<RecordingCovers>();
  // The override is set before restart() and before the page is built, so the page finds the
  // recorder when a button is clicked.
  f.extraOverrides = {proseCoverWorkflowProvider.overrideWithValue(covers)};
  f.restart();
  Book book = plainBook();
  // Needed for the second click: without a print cover the preview button is disabled, and click()
  // on a disabled button does nothing.
  book.printCoverJson = QStringLiteral("{}");
  f.show(book);
  f.view->designCoverButton()->click();
  f.view->previewCoverButton()->click();
  EXPECT_TRUE(pumpUntil([&] { return covers->calls == QStringList{"design Salt Road", "preview Salt Road"}; }))
      << covers->calls.join("|").toStdString();
}

TEST(BookDetailsView, SmallTexts) {
  EXPECT_EQ(withoutExceptionPrefix("Exception: No such author"), "No such author");
  // One "Exception: " is removed and the other stays, so a nested message keeps its outer name.
  EXPECT_EQ(withoutExceptionPrefix("ServerException: Exception: twice"), "ServerException: twice");
  EXPECT_EQ(withoutExceptionPrefix("Plain failure"), "Plain failure");
  EXPECT_EQ(groupedDigits(0), "0");
  EXPECT_EQ(groupedDigits(999), "999");
  // Groups are counted from the right, which leaves the short one in front: 1, 234, 567.
  EXPECT_EQ(groupedDigits(1234567), "1,234,567");
}

}  // namespace
}  // namespace qv::test
