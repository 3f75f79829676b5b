// Formatting themes against the local server behind the double: the author's list and its writes,
// the "Formatting Theme" dialog of a book, the shared gallery and the theme editor.

#include "studio/book_formats/book_format_dialog.h"
#include "studio/book_formats/format_builder_screen.h"
#include "studio/book_formats/shared_formats_gallery.h"

#include "client/protocol/client.h"
#include "client/protocol/record_codec.h"
#include "export/format/font_library.h"
#include "platform/async/fake_clock.h"
#include "platform/async/user_action.h"
#include "platform/json/json.h"
#include "platform/state/container.h"
#include "studio/components/dialogs/confirm_delete_dialog.h"
#include "studio/components/snack_bar_host.h"
#include "studio/providers/app_session.h"
#include "studio/providers/book_formats_provider.h"
#include "studio/providers/server_client_provider.h"
#include "tests/support/await_task.h"
#include "tests/support/server_double/fake_server.h"
#include "tests/support/server_double/local_backing.h"
#include "server/local/store.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>

#include <gtest/gtest.h>

namespace qvtest {
namespace {
using namespace qv;
using Reply = FakeServer::Reply;

// Exercises formatting themes from the provider's list up through the book dialog, the shared
// gallery and the theme editor. The fixture connects a real client to a server double with a local
// store, signs an author in and shows one window in which the dialogs open. Themes are saved
// through the same notifier the dialogs use, so one list feeds them all, and a test can follow a
// click from the widget to the recorded call, the stored row and back to the list. Dialog actions
// finish asynchronously, so tests pump events until a state is reached before they check it.
struct ThemesFixture {
  FakeServer server;
  FakeClock clock;
  // Shared with the container, so a test that changes the session here, for instance by dropping
  // the profile, changes what the notifiers see.
  std::shared_ptr<AppSession> session = std::make_shared<AppSession>();
  std::unique_ptr<state::Container> container;
  // Declared after the container, session, clock and server, so the window and the dialogs in it
  // are destroyed while all of those still exist.
  QWidget window;
  Uuid authorId;
  // How many of the coming assignments fail; each failure takes one off, and at zero the local
  // store answers.
  int assignFailures = 0;

  ThemesFixture() {
    LocalBacking& backing = LocalBacking::of(server);
    // The profile must carry the id the backing itself uses, or the themes would belong to a
    // different author from the one signed in.
    authorId = Uuid::parse(backing.authorId());
    for (const char* method : {"listMyFormats", "getPublicFormats", "saveCopy", "deleteFormat", "saveFormat"})
      backing.route(QStringLiteral("bookFormat"), QString::fromLatin1(method), {});
    // Faults only: failed assignments and a failed delete and copy.
    backing.route(QStringLiteral("bookFormat"), QStringLiteral("assignFormatToBook"),
                  [this](const FakeServer::Call&) -> std::optional<Reply> {
                    // No value hands the call on to the local store. With assignFailures at 1, the
                    // first assignment gets a 500 and the second is stored.
                    if (assignFailures <= 0) return std::nullopt;
                    --assignFailures;
                    return Reply::statusOnly(500, "down");
                  });
    session->client = std::make_unique<Client>(server.apiUrl().toString(), &clock);
    AuthorProfile profile{};
    profile.id = authorId;
    profile.penName = QStringLiteral("Ivo Marsh");
    session->appContext.profile = profile;
    container = std::make_unique<state::Container>(
        std::vector<state::Override>{serverClientProvider.overrideWithValue(session->client.get())});
    container->notifier(appSessionProvider).set(session);
    window.resize(1100, 800);
    // The window has to be shown, because a widget inside a hidden window does not count as
    // visible and open() waits for just that.
    window.show();
  }
  BookFormatsNotifier& formats() { return container->notifier(bookFormatsProvider); }
  const std::vector<BookFormat>& list() { return container->read(bookFormatsProvider); }
  // Saves through the notifier, so the theme is both on the server and in the list. The result
  // carries the id it was given, which later saves and lookups need. An author must be signed in:
  // without one save() yields nothing, and there would be nothing to dereference.
  BookFormat stored(const char* name, bool isPublic = false) {
    BookFormat f{};
    f.name = QString::fromUtf8(name);
    f.isPublic = isPublic;
    return *await(formats().save(f));
  }
  // A book of the author's, as the server holds it.
  Book book(std::optional<Uuid> formatId = std::nullopt) {
    const Uuid project = Uuid::parse(QStringLiteral("00000000-0000-4000-8000-0000000000b0"));
    Book b{};
    b.id = Uuid::mint();
    b.projectId = project;
    b.title = QStringLiteral("Low Water");
    b.status = QStringLiteral("draft");
    b.createdAt = Timestamp::fromMillis(1'700'000'000'000);
    b.formatId = formatId;
    // Put straight into the store without using the client, so creating a book adds nothing to the
    // recorded calls.
    LocalBacking::of(server).putRecordUnder(QStringLiteral("Book"), project.toString(), project.toString(), toJson(b));
    return b;
  }
  // The theme the server holds as the book's; none for the built-in preset.
  std::optional<QString> storedFormat(const Book& b) {
    const auto row = LocalBacking::of(server).store().record(QStringLiteral("Book"), b.id.toString());
    EXPECT_TRUE(row);
    // An absent key and a null both stand for the built-in preset. A missing row has already
    // failed the expectation above and must not be mistaken for that.
    if (!row || !row->json().contains("formatId") || !row->json()["formatId"].is_string()) return std::nullopt;
    return jsonToQString(row->json()["formatId"].get<std::string>());
  }
  template <class T>
  T* open(T* dialog) {
    // Started in the background and not awaited, so the test can go on to work the dialog while it
    // is open.
    startBackground(QStringLiteral("showing a dialog"), showOverlayDialog(&window, dialog));
    EXPECT_TRUE(pumpUntil([&] { return dialog->isVisible(); }));
    return dialog;
  }
  ConfirmDeleteDialog* confirmation() {
    // A finished dialog may still be a child of the window, so it is skipped; otherwise a second
    // confirmation could be confused with the one just closed.
    for (auto* d : window.findChildren<ConfirmDeleteDialog*>())
      if (!d->isFinished()) return d;
    return nullptr;
  }
};

// Keeps the order of the list, so comparing the names also checks where a theme ended up.
std::vector<QString> names(const std::vector<BookFormat>& formats) {
  std::vector<QString> out;
  for (const BookFormat& f : formats) out.push_back(f.name);
  return out;
}

TEST(BookFormats, SaveAddsOrReplacesAndDeleteAndCopyReloadTheOneList) {
  ThemesFixture t;
  BookFormat quiet = t.stored("Quiet Serif");
  EXPECT_EQ(names(t.list()), std::vector<QString>{"Quiet Serif"});
  quiet.name = QStringLiteral("Quieter Serif");
  quiet.dropCapEnabled = true;
  // The id is that of the theme saved before, so the entry is replaced and the list stays at one.
  const BookFormat replaced = *await(t.formats().save(quiet));
  EXPECT_EQ(replaced.id, quiet.id);
  ASSERT_EQ(t.list().size(), 1u);
  EXPECT_EQ(t.list().front().name, "Quieter Serif");
  EXPECT_TRUE(t.list().front().dropCapEnabled);

  const BookFormat shared = t.stored("Harbour Book", true);
  const std::optional<BookFormat> copy = await(t.formats().saveCopy(shared.id));
  ASSERT_TRUE(copy);
  EXPECT_NE(copy->id, shared.id);
  // Three entries: "Quieter Serif", the original "Harbour Book" and its copy, which has the same
  // name but an id of its own.
  EXPECT_EQ(t.list().size(), 3u);
  await(t.formats().deleteFormat(shared.id));
  // The original was deleted, so the "Harbour Book" still listed is the copy: it does not depend
  // on the theme it came from.
  EXPECT_EQ(names(t.list()), (std::vector<QString>{"Quieter Serif", "Harbour Book"}));

  // A refused delete reaches the caller and leaves the list.
  t.server.expect("bookFormat", "deleteFormat", Reply::statusOnly(500));
  EXPECT_ANY_THROW(await(t.formats().deleteFormat(quiet.id)));
  EXPECT_EQ(t.list().size(), 2u);

  // Without an author nothing is asked.
  t.session->appContext.profile.reset();
  // Counted after the profile is dropped; the three requests below must leave this number as it
  // is.
  const qsizetype calls = t.server.calls().size();
  await(t.formats().deleteFormat(quiet.id));
  EXPECT_FALSE(await(t.formats().saveCopy(shared.id)));
  EXPECT_FALSE(await(t.formats().save(quiet)));
  EXPECT_EQ(t.server.calls().size(), calls);
}

TEST(BookFormatDialog, TheDefaultRowSendsNoThemeAndAnUnlistedThemeChecksNoRow) {
  ThemesFixture t;
  const Book chosen = t.book();
  auto* dialog = t.open(new BookFormatDialog(t.container->ref(), chosen));
  EXPECT_TRUE(dialog->defaultRow()->isChecked());
  ASSERT_NE(dialog->emptyHint(), nullptr);
  EXPECT_EQ(dialog->emptyHint()->text(),
            "No saved themes yet. Create one with \"New theme…\" or save a copy from the shared gallery.");
  // The dialog may be deleted once it has finished. The guarded pointer turns null then, and the
  // wait below tests it before asking isFinished().
  QPointer<BookFormatDialog> guard(dialog);
  dialog->assignButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return !guard || guard->isFinished(); }));
  const Json sent = parseJson(t.server.callsOf("bookFormat", "assignFormatToBook").last().raw);
  // Leaving the key out and sending null are both accepted as "no theme".
  EXPECT_TRUE(!sent.contains("formatId") || sent.at("formatId").is_null());
  EXPECT_FALSE(t.storedFormat(chosen)) << "the server holds the built-in preset";

  const BookFormat quiet = t.stored("Quiet Serif");
  // The book names a freshly minted id that no listed theme has. Checking the default row would
  // claim the book uses the preset, so no row is checked.
  auto* unlisted = t.open(new BookFormatDialog(t.container->ref(), t.book(Uuid::mint())));
  EXPECT_FALSE(unlisted->defaultRow()->isChecked());
  ASSERT_NE(unlisted->rowOf(quiet.id), nullptr);
  EXPECT_FALSE(unlisted->rowOf(quiet.id)->isChecked());
  EXPECT_EQ(unlisted->emptyHint(), nullptr);
}

TEST(BookFormatDialog, AFailedAssignmentKeepsTheDialogAndItsChoice) {
  ThemesFixture t;
  // Puts the snack bars on the fake clock, which this test does not advance, so the message cannot
  // time out while events are pumped.
  SnackBarHost::ClockScope clock(&t.clock);
  const BookFormat quiet = t.stored("Quiet Serif");
  const Book book = t.book();
  auto* dialog = t.open(new BookFormatDialog(t.container->ref(), book));
  dialog->rowOf(quiet.id)->click();
  t.assignFailures = 1;
  dialog->assignButton()->click();
  // Checked before any events are pumped: the click itself must lock the dialog while the
  // assignment is under way.
  EXPECT_FALSE(dialog->cancelButton()->isEnabled());
  ASSERT_TRUE(pumpUntil([&] { return !dialog->isSaving(); }));
  EXPECT_FALSE(dialog->isFinished());
  EXPECT_TRUE(dialog->assignButton()->isEnabled());
  EXPECT_EQ(dialog->selection(), quiet.id);
  EXPECT_TRUE(SnackBarHost::of(&t.window)->currentText().startsWith("Failed to assign: "));
  // The failed call did carry the chosen theme, so the failure lies in the answer and not in what
  // was sent.
  EXPECT_EQ(jsonToQString(parseJson(t.server.callsOf("bookFormat", "assignFormatToBook").last().raw)
                              .at("formatId")
                              .get<std::string>()),
            quiet.id.toString());
  EXPECT_FALSE(t.storedFormat(book));

  QPointer<BookFormatDialog> guard(dialog);
  // The one failure is used up, so this click goes through without the theme being chosen again.
  dialog->assignButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return !guard || guard->isFinished(); }));
  EXPECT_EQ(t.storedFormat(book), quiet.id.toString()) << "the second try stored the theme";
}

TEST(BookFormatDialog, DeletingTheChosenThemeFallsBackToTheDefaultAndAnotherKeepsTheChoice) {
  ThemesFixture t;
  const BookFormat quiet = t.stored("Quiet Serif");
  const BookFormat bold = t.stored("Bold Sans");
  auto* dialog = t.open(new BookFormatDialog(t.container->ref(), t.book(quiet.id)));
  ASSERT_TRUE(dialog->rowOf(quiet.id)->isChecked());

  // Deletes a theme other than the chosen one: its row has to go, while the selection stays on
  // "Quiet Serif".
  dialog->_delete(bold);
  ASSERT_TRUE(pumpUntil([&] { return t.confirmation() != nullptr; }));
  EXPECT_EQ(t.confirmation()->confirmButton()->text(), "Delete");
  t.confirmation()->confirmButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return dialog->rowOf(bold.id) == nullptr; }));
  EXPECT_EQ(dialog->selection(), quiet.id);
  EXPECT_TRUE(dialog->rowOf(quiet.id)->isChecked());

  // Cancelling asks the server nothing.
  dialog->_delete(quiet);
  ASSERT_TRUE(pumpUntil([&] { return t.confirmation() != nullptr; }));
  t.confirmation()->cancelButton()->click();
  // Waits until no call is outstanding, so that a delete sent in spite of the cancel would show in
  // the list.
  ASSERT_TRUE(callsAnswered(*t.session->client));
  EXPECT_EQ(t.list().size(), 1u);

  dialog->_delete(quiet);
  ASSERT_TRUE(pumpUntil([&] { return t.confirmation() != nullptr; }));
  t.confirmation()->confirmButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return t.list().empty(); }));
  // Waited for separately from the list, since the dialog may follow the list's change only a
  // little later.
  ASSERT_TRUE(pumpUntil([&] { return dialog->defaultRow()->isChecked(); }));
  EXPECT_FALSE(dialog->selection());
}

TEST(SharedFormatsGallery, TilesNameTheAuthorAndSumUpTheTheme) {
  BookFormat f{};
  // An unknown font key is summed up under the default font's label, so a tile has a font name to
  // show even then.
  f.bodyFontKey = QStringLiteral("no-such-font");
  f.trimSize = QStringLiteral("6x9");
  EXPECT_EQ(sharedFormatByline(f), "by Anonymous");
  AuthorProfile author{};
  // A pen name of blanks only is treated like a missing author, which keeps the byline from ending
  // after "by".
  author.penName = QStringLiteral("  ");
  f.author = author;
  EXPECT_EQ(sharedFormatByline(f), "by Anonymous");
  author.penName = QStringLiteral("Noor Vale");
  f.author = author;
  EXPECT_EQ(sharedFormatByline(f), "by Noor Vale");
  const QString font = FontLibrary::defaultFont().label;
  EXPECT_EQ(sharedFormatSummary(f), font + " · 6x9");
  f.dropCapEnabled = true;
  f.mirrorMargins = true;
  // The extras are added only when switched on, and in a fixed order: drop cap first, then gutter
  // margins.
  EXPECT_EQ(sharedFormatSummary(f), font + " · 6x9 · drop cap · gutter margins");
}

TEST(SharedFormatsGallery, SearchesTrimmedAndACopyReachesTheOpenThemeDialog) {
  ThemesFixture t;
  SnackBarHost::ClockScope clock(&t.clock);
  const BookFormat harbour = t.stored("Harbour Book", true);
  const BookFormat tide = t.stored("Tide Tables", true);
  // Opened before the gallery and left open, so that the copies made later have to reach a dialog
  // that is already showing its rows.
  auto* themes = t.open(new BookFormatDialog(t.container->ref(), t.book()));
  ASSERT_EQ(themes->rowOf(harbour.id) != nullptr, true);
  auto* gallery = t.open(new SharedFormatsGallery(t.container->ref()));
  // The gallery searches by itself when it opens; nothing has been clicked yet, and that first
  // request carries no query.
  ASSERT_TRUE(pumpUntil([&] { return !gallery->isSearching(); }));
  const Json first = parseJson(t.server.callsOf("bookFormat", "getPublicFormats").last().raw);
  EXPECT_TRUE(!first.contains("query") || first.at("query").is_null());
  EXPECT_EQ(gallery->shown().size(), 2u);

  // Blanks trim to nothing and are sent as no query at all, which lists everything, rather than as
  // a search for spaces.
  gallery->searchField()->setText(QStringLiteral("   "));
  gallery->searchButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return !gallery->isSearching(); }));
  const Json blank = parseJson(t.server.callsOf("bookFormat", "getPublicFormats").last().raw);
  EXPECT_TRUE(!blank.contains("query") || blank.at("query").is_null());

  // The query is sent as "tide" and leaves one of the two themes, so the match also ignores case
  // against "Tide Tables".
  gallery->searchField()->setText(QStringLiteral(" tide "));
  gallery->searchButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return !gallery->isSearching(); }));
  EXPECT_EQ(parseJson(t.server.callsOf("bookFormat", "getPublicFormats").last().raw).at("query"), "tide");
  ASSERT_EQ(gallery->shown().size(), 1u);

  gallery->searchField()->setText(QStringLiteral("nothing like it"));
  gallery->searchButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return !gallery->isSearching(); }));
  EXPECT_EQ(gallery->resultMessage()->text(), "No shared formats found.");

  // The last search found nothing. Searching again with an empty field brings back both tiles,
  // whose save buttons are needed next.
  gallery->searchField()->clear();
  gallery->searchButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return !gallery->isSearching(); }));
  gallery->saveButtonOf(harbour.id)->click();
  // Clicked before the first copy is answered. Saving is tracked per theme, so the two run side by
  // side and each locks its own button.
  gallery->saveButtonOf(tide.id)->click();
  EXPECT_TRUE(gallery->isSaving(harbour.id));
  EXPECT_TRUE(gallery->isSaving(tide.id));
  EXPECT_FALSE(gallery->saveButtonOf(harbour.id)->isEnabled());
  ASSERT_TRUE(pumpUntil([&] { return !gallery->isSaving(harbour.id) && !gallery->isSaving(tide.id); }));
  // Two originals and two copies, since the author's own shared themes stay in the list beside
  // what was copied from them.
  EXPECT_EQ(t.list().size(), 4u);
  // Either copy may be answered last, so only the start of the message is certain, not which name
  // follows.
  EXPECT_TRUE(SnackBarHost::of(&t.window)->currentText().startsWith("Saved \""));
  // The open theme dialog lists the copies without being opened again.
  int copies = 0;
  // The copy shares its name with the original, so it is told apart by its id, and it counts only
  // if the open dialog has a row for it.
  for (const BookFormat& f : t.list())
    if (f.name == "Harbour Book" && f.id != harbour.id && themes->rowOf(f.id)) ++copies;
  EXPECT_EQ(copies, 1);

  // A failed copy is reported and unlocks its button again, so it can be tried once more.
  t.server.expect("bookFormat", "saveCopy", Reply::statusOnly(500));
  gallery->saveButtonOf(tide.id)->click();
  ASSERT_TRUE(pumpUntil([&] { return !gallery->isSaving(tide.id); }));
  EXPECT_TRUE(SnackBarHost::of(&t.window)->currentText().startsWith("Failed to save copy: "));
  EXPECT_TRUE(gallery->saveButtonOf(tide.id)->isEnabled());
}

TEST(FormatBuilderScreen, StoresANewAndAnEditedThemeAndTheListFollows) {
  ThemesFixture t;
  auto* screen = t.open(new FormatBuilderScreen(t.container->ref(), std::nullopt));
  // A name of blanks counts as none: the error is shown at once, and no save reaches the server.
  screen->nameField()->setText(QStringLiteral("   "));
  screen->saveButton()->click();
  EXPECT_FALSE(screen->nameError()->isHidden());
  EXPECT_EQ(screen->nameError()->text(), "Please enter a name");
  EXPECT_TRUE(t.server.callsOf("bookFormat", "saveFormat").isEmpty());

  screen->nameField()->setText(QStringLiteral(" Quiet Serif "));
  // Looked up by the value behind the entry and not by its label, so the wording shown in the box
  // may change.
  screen->trimSizeBox()->setCurrentIndex(screen->trimSizeBox()->findData(QStringLiteral("6x9")));
  screen->dropCapBox()->setChecked(true);
  screen->publicBox()->setChecked(true);
  QPointer<FormatBuilderScreen> guard(screen);
  screen->saveButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return !guard || guard->isFinished(); }));
  ASSERT_EQ(t.list().size(), 1u);
  // Kept as a copy, because the list changes with the second save and this one is compared with it
  // afterwards.
  const BookFormat made = t.list().front();
  EXPECT_EQ(made.name, "Quiet Serif");
  EXPECT_EQ(made.trimSize, "6x9");
  EXPECT_TRUE(made.dropCapEnabled);
  EXPECT_TRUE(made.isPublic);
  EXPECT_EQ(made.authorId, t.authorId);

  // Opened on an existing theme, the screen starts from its values and keeps its id, so saving
  // replaces the entry instead of adding a second.
  auto* editor = t.open(new FormatBuilderScreen(t.container->ref(), made));
  EXPECT_EQ(editor->nameField()->text(), "Quiet Serif");
  EXPECT_TRUE(editor->dropCapBox()->isChecked());
  editor->nameField()->setText(QStringLiteral("Quiet Serif II"));
  editor->mirrorMarginsBox()->setChecked(true);
  QPointer<FormatBuilderScreen> second(editor);
  editor->saveButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return !second || second->isFinished(); }));
  ASSERT_EQ(t.list().size(), 1u);
  EXPECT_EQ(t.list().front().id, made.id);
  EXPECT_EQ(t.list().front().name, "Quiet Serif II");
  EXPECT_TRUE(t.list().front().mirrorMargins);
  // The trim size was not touched in the second round, so it must come through the edit unchanged.
  EXPECT_EQ(t.list().front().trimSize, "6x9");
}

}  // namespace
}  // namespace qvtest
