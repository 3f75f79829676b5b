// The bug reports dialog over the author's reports on the local server. Faults injected: a failed submit
// (500), lists held back, and two replies the server never sends (an attachment naming a local file, a
// comment without a writer's name), for what the dialog must do when they come.

#include "studio/feedback/bug_reports_dialog.h"

#include "studio/feedback/feedback_choice_button.h"
#include "studio/feedback/report_tile_delegate.h"

#include <QListWidget>

#include "client/protocol/record_codec.h"
#include "platform/json/json.h"
#include "platform/richtext/rich_text_editor.h"
#include "platform/state/container.h"
#include "studio/components/dialogs/dialog_host.h"
#include "studio/providers/app_session.h"
#include "studio/services/url_opener.h"
#include "tests/studio/feedback/bug_report_sample.h"
#include "tests/studio/frame/title_bar/frame_fixture.h"
#include "tests/support/recording_url_opener.h"
#include "tests/support/server_double/local_backing.h"
#include "server/local/store.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QUrl>

#include <gtest/gtest.h>

using namespace qv;
using namespace qvtest;

namespace {

// The dialog over the author's reports on the local server; the double only injects the faults above.
struct DialogFixture {
  FakeServer server;
  // Bound to the server while the fixture is built, so `server` has to be declared above it;
  // members initialize in declaration order.
  LocalBacking& backing = LocalBacking::of(server);
  FakeClock clock;
  // The session put in here owns a client built on the address of `clock`. Members are destroyed
  // in reverse order, so the container goes before the clock and the server.
  state::Container container;
  QTemporaryDir dir;
  // What the fake file picker hands back. It is read when the picker is called, so a test may fill
  // it after the dialog exists.
  QStringList toPick;
  RecordingUrlOpener opener;

  DialogFixture() {
    // An empty handler injects no fault: the call goes on to the local server. A test lays a fault
    // over this with `server.expect`, which answers one call and then lets the next ones through.
    for (const char* method : {"submit", "listMyReports", "listComments", "listAttachments", "addComment", "uploadAttachment"})
      backing.route(QStringLiteral("bugReport"), QString::fromLatin1(method), {});
    auto session = std::make_shared<AppSession>();
    session->client = std::make_unique<Client>(server.apiUrl().toString(), &clock);
    container.notifier(appSessionProvider).set(session);
  }
  // A report the author filed earlier, as the server stored it.
  BugReport filed(const char* title) {
    // Filed directly on the backing, not through the client, so it does not count among
    // `server.callsOf("bugReport", "submit")`. Tests can therefore file reports first and still
    // expect exactly one submit from the dialog.
    const auto made = backing.call(QStringLiteral("bugReport"), QStringLiteral("submit"),
                                   Json{{"title", title}, {"description", "plain words"}, {"type", "bug"}});
    // `EXPECT`, as `ASSERT` cannot return from a function with a result. A failure is recorded and
    // the caller gets an empty report.
    EXPECT_TRUE(made);
    return made ? fromJson<BugReport>(*made) : BugReport{};
  }
  // Reads the store itself, so it tells what the server kept, whatever the dialog claims. The
  // title must match exactly, which is how the tests see that spaces around it were trimmed.
  std::optional<BugReport> storedReport(const QString& title) {
    for (const auto& row : backing.store().ofKind(QStringLiteral("BugReport"))) {
      BugReport report = fromJson<BugReport>(row.json());
      if (report.title == title) return report;
    }
    return std::nullopt;
  }
  // Writes a small file holding its own name and returns its full path. The file is closed as `f`
  // goes out of scope, so its bytes are on disk before the caller uses the path.
  QString file(const char* name) {
    QFile f(dir.filePath(QString::fromLatin1(name)));
    f.open(QIODevice::WriteOnly);
    f.write(name);
    return f.fileName();
  }
  // The dialog opened over `window`, shown at `size`; null when it did not open.
  BugReportsDialog* showIn(QWidget& window, QSize size) {
    window.resize(size);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) return nullptr;
    // Only the url opener is replaced on this way in; `toPick` has no effect here. Tests that pick
    // files build the dialog themselves with `platform()`.
    showBugReportsDialog(&window, container.ref(), &opener);
    return window.findChild<BugReportsDialog*>();
  }
  FeedbackDialogPlatform platform() {
    // The picker captures the fixture, so the dialog must be gone before the fixture is.
    return {[this](QWidget*) { return ready(toPick); }, &opener};
  }
};

// Makes a record for a hand-written reply only; nothing is stored. The address is taken as given,
// so a test can name one the server would not.
BugReportAttachment attachmentOf(const BugReport& r, const char* name, const char* url) {
  BugReportAttachment a{};
  a.bugReportId = r.id;
  a.fileName = QString::fromLatin1(name);
  a.fileUrl = QString::fromLatin1(url);
  a.mimeType = QStringLiteral("text/plain");
  a.uploadedAt = Timestamp::fromMillis(1);
  return a;
}

}  // namespace

TEST(BugReportsDialog, SubmitsWithAttachmentsAndShowsTheNewReportFirst) {
  DialogFixture f;
  f.filed("Old one");

  // A failed `ASSERT` leaves the test early, so the guard does the deleting. It is declared after
  // `f` and so runs before the fixture goes. The `QPointer` turns null if the dialog was deleted
  // already, and deleting null does nothing.
  QPointer<BugReportsDialog> owned = new BugReportsDialog(f.container.ref(), f.platform());
  const auto cleanup = qScopeGuard([&] { delete owned.data(); });
  BugReportsDialog& dialog = *owned;
  dialog.resize(920, 640);
  // The load has to be under way when the constructor returns; otherwise this wait would end at
  // once and the count below would be 0.
  ASSERT_TRUE(pumpUntil([&] { return !dialog.isLoadingReports(); }));
  ASSERT_EQ(dialog.reports().size(), 1u);

  EXPECT_FALSE(dialog.submitButton()->isEnabled());
  // Spaces alone count as no title, so the button stays disabled.
  dialog.titleField()->setText(QStringLiteral("   "));
  EXPECT_FALSE(dialog.submitButton()->isEnabled());
  dialog.titleField()->setText(QStringLiteral("  Crash on save  "));
  EXPECT_TRUE(dialog.submitButton()->isEnabled());

  const QString log = f.file("log.txt");
  const QString shot = f.file("shot.png");
  // The same file twice is allowed: three picks make three pending entries. Removing index 1 takes
  // out shot.png and leaves log.txt, log.txt.
  f.toPick = {log, shot, log};
  dialog.addAttachmentButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return dialog.pendingFiles().size() == 3u; }));
  dialog.pendingRemoveButton(1)->click();
  ASSERT_EQ(dialog.pendingFiles().size(), 2u);
  EXPECT_EQ(dialog.pendingFiles()[1].name, QStringLiteral("log.txt"));

  dialog.submitButton()->click();
  // The busy state is set within the click itself, before any event runs, so a second click or
  // another pick cannot slip in.
  EXPECT_TRUE(dialog.isSubmitting());
  EXPECT_FALSE(dialog.addAttachmentButton()->isEnabled());
  ASSERT_TRUE(pumpUntil([&] { return !dialog.isSubmitting(); }));

  // One call, although two reports exist by now: "Old one" did not come through the client.
  const auto submits = f.server.callsOf("bugReport", "submit");
  ASSERT_EQ(submits.size(), 1);
  const auto body = parseJson(submits[0].raw);
  EXPECT_EQ(body["title"], "Crash on save");
  // The description was left untouched, and an empty rich text document is still one line break,
  // so this is sent rather than an empty string.
  EXPECT_EQ(body["description"], "[{\"insert\":\"\\n\"}]");
  // Each pending entry is sent, so log.txt goes up twice and is stored twice.
  EXPECT_EQ(f.server.callsOf("bugReport", "uploadAttachment").size(), 2);
  const std::optional<BugReport> created = f.storedReport(QStringLiteral("Crash on save"));
  ASSERT_TRUE(created) << "the server holds the report, trimmed";
  EXPECT_EQ(created->description, QStringLiteral(R"([{"insert":"\n"}])"));
  // The new report is put ahead of the older one and selected, without the test asking for a
  // reload.
  ASSERT_EQ(dialog.reports().size(), 2u);
  EXPECT_EQ(dialog.reports()[0].id, created->id);
  ASSERT_TRUE(dialog.selected().has_value());
  EXPECT_EQ(dialog.selected()->id, created->id);
  EXPECT_TRUE(dialog.pendingFiles().empty());
  ASSERT_EQ(dialog.attachments().size(), 2u);
  EXPECT_EQ(f.backing.store().children(QStringLiteral("BugReportAttachment"), created->id.toString()).size(), 2u);

  // The server's addresses of the stored files reach the browser.
  dialog.attachmentChip(0)->click();
  ASSERT_EQ(f.opener.opened.size(), 1);
  EXPECT_EQ(f.opener.opened[0].toString(), dialog.attachments()[0].fileUrl);
  EXPECT_TRUE(f.opener.opened[0].scheme().startsWith(QStringLiteral("http")));

  // Only web addresses reach the browser: a reply naming a local file, which the server never sends, opens nothing.
  f.server.expect("bugReport", "listAttachments",
                  FakeServer::Reply::json("[" + dumpJson(toJson(attachmentOf(*created, "log.txt", "https://f.example/log.txt"))) + "," +
                                          dumpJson(toJson(attachmentOf(*created, "x", "file:///etc/passwd"))) + "]"));
  // Selecting the report already on show fetches its attachments again, which is what uses up the
  // reply prepared above.
  dialog._selectReport(*created);
  // The list had two attachments before as well, so the count alone could hold with the old ones;
  // the `file:` address shows that the new reply is in.
  ASSERT_TRUE(pumpUntil([&] { return dialog.attachments().size() == 2u &&
                                     dialog.attachments()[1].fileUrl.startsWith(QStringLiteral("file:")); }));
  // Forgets the address opened earlier, so the count below covers just these two clicks.
  f.opener.opened.clear();
  dialog.attachmentChip(0)->click();
  dialog.attachmentChip(1)->click();
  ASSERT_EQ(f.opener.opened.size(), 1);
  EXPECT_EQ(f.opener.opened[0].toString(), QStringLiteral("https://f.example/log.txt"));

  // Going back to a new report drops the selection and resets the form to its starting type and an
  // empty title.
  dialog._selectNew();
  EXPECT_FALSE(dialog.selected().has_value());
  EXPECT_EQ(dialog.type(), QStringLiteral("bug"));
  EXPECT_TRUE(dialog.titleField()->text().isEmpty());
}

TEST(BugReportsDialog, AFailedSubmitKeepsTheFormAndAMissingFileIsNamed) {
  DialogFixture f;
  // Fails the first submit only. The second one, further down, reaches the local server.
  f.server.expect("bugReport", "submit", FakeServer::Reply::statusOnly(500, "down"));
  QPointer<BugReportsDialog> owned = new BugReportsDialog(f.container.ref(), f.platform());
  const auto cleanup = qScopeGuard([&] { delete owned.data(); });
  BugReportsDialog& dialog = *owned;
  QSignalSpy messages(&dialog, &BugReportsDialog::messageRequested);
  ASSERT_TRUE(pumpUntil([&] { return !dialog.isLoadingReports(); }));
  dialog._setType(QStringLiteral("feature_request"));
  EXPECT_EQ(dialog.submitButton()->text(), QStringLiteral("Submit Request"));
  EXPECT_EQ(dialog.titleField()->placeholderText(), QStringLiteral("Brief summary of your idea"));
  dialog.titleField()->setText(QStringLiteral("Dark mode"));
  // This path was never written to disk. Picking accepts it unchecked; the failure shows only when
  // the file is to be uploaded.
  f.toPick = {f.dir.filePath("gone.txt")};
  dialog._pickAttachments();
  ASSERT_TRUE(pumpUntil([&] { return dialog.pendingFiles().size() == 1u; }));
  dialog._submit();
  ASSERT_TRUE(pumpUntil([&] { return messages.size() == 1; }));
  EXPECT_EQ(messages[0][0].toString(), QStringLiteral("Failed to submit. Please try again."));
  // After the failure the type, title and pending file must all still be there, and the button
  // enabled, so the author can simply send again.
  EXPECT_EQ(dialog.type(), QStringLiteral("feature_request"));
  EXPECT_EQ(dialog.titleField()->text(), QStringLiteral("Dark mode"));
  EXPECT_EQ(dialog.pendingFiles().size(), 1u);
  EXPECT_TRUE(dialog.submitButton()->isEnabled());

  EXPECT_FALSE(f.storedReport(QStringLiteral("Dark mode")));
  // Sent again with nothing retyped. This time the report is stored and only its file fails, so
  // the one new message names the file instead of calling the whole submit failed.
  dialog._submit();
  ASSERT_TRUE(pumpUntil([&] { return messages.size() == 2; }));
  EXPECT_EQ(messages[1][0].toString(), QStringLiteral("Could not attach: gone.txt"));
  const std::optional<BugReport> created = f.storedReport(QStringLiteral("Dark mode"));
  ASSERT_TRUE(created);
  EXPECT_EQ(created->type, QStringLiteral("feature_request"));
  // The missing file does not undo the report: it is on show like any other new one.
  EXPECT_EQ(dialog.selected()->id, created->id);
  EXPECT_TRUE(dialog.comments().empty());
}

TEST(BugReportsDialog, OpensInTheWindowAndPicksItsPanesByItsOwnWidth) {
  DialogFixture f;
  QWidget window;
  auto* dialog = f.showIn(window, QSize(610, 700));
  ASSERT_NE(dialog, nullptr);
  // 610 px of window leave a dialog under 600 px: one pane, the list first.
  EXPECT_EQ(dialog->size(), QSize(594, 640));
  EXPECT_FALSE(dialog->isTwoPane());
  EXPECT_FALSE(dialog->backButton()->isVisible());
  // A new report has no selection, yet the back button appears: which pane is open is kept apart
  // from whether a report is selected.
  dialog->_selectNew();
  EXPECT_TRUE(dialog->backButton()->isVisible());
  dialog->backButton()->click();
  EXPECT_FALSE(dialog->backButton()->isVisible());
  EXPECT_FALSE(dialog->selected().has_value());

  window.resize(1200, 900);
  // The dialog follows the window through events, not within `resize`, hence the wait. It grows
  // from 594 to 920 px wide, not to the full 1200, and that is enough for both panes.
  ASSERT_TRUE(pumpUntil([&] { return dialog->size() == QSize(920, 640); }));
  EXPECT_TRUE(dialog->isTwoPane());

  // Closing may delete the dialog or only mark it finished. The `QPointer` lets the wait accept
  // either without touching a deleted object.
  QPointer<BugReportsDialog> alive(dialog);
  dialog->closeButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return alive.isNull() || alive->isFinished(); }));
  EXPECT_EQ(DialogHost::of(&window)->openCount(), 0);
}

TEST(BugReportsDialog, AStrayClickOrEscapeKeepsWhatTheAuthorTyped) {
  DialogFixture f;
  QWidget window;
  auto* dialog = f.showIn(window, QSize(1200, 800));
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(pumpUntil([&] { return !dialog->isLoadingReports(); }));
  DialogHost* host = DialogHost::of(&window);
  QPointer<BugReportsDialog> alive(dialog);
  const QPoint outside(4, 4);  // on the scrim, beside the card

  struct Case {
    const char* what;
    std::function<void()> type;
  };
  const Case cases[] = {
      {"a title", [&] { dialog->titleField()->setText(QStringLiteral("Crash on save")); }},
      {"a description", [&] { dialog->descriptionEditor()->insertPlainText(QStringLiteral("It froze")); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears the form first, so each round has text in one field only. In the second round the
    // title is empty again and the description alone must hold the dialog open.
    dialog->_selectNew();
    c.type();
    QTest::mouseClick(host, Qt::LeftButton, {}, outside);
    QTest::keyClick(host, Qt::Key_Escape);
    // Gives a close that was merely queued by the click or the key its chance to run before the
    // checks.
    QCoreApplication::processEvents();
    // Must come before `isFinished()`, since `dialog` is a bare pointer and would dangle if the
    // dialog had been deleted.
    ASSERT_FALSE(alive.isNull());
    EXPECT_FALSE(dialog->isFinished());
  }
  // The text of the last round is still in the editor, so the click and Escape neither closed the
  // dialog nor emptied it.
  EXPECT_FALSE(dialog->descriptionEditor()->toPlainText().trimmed().isEmpty());

  // Cancel is the quiet action, not a second primary button; it closes on purpose.
  EXPECT_NE(dialog->cancelButton()->property("actionKind").toString(), QStringLiteral("primary"));
  // With nothing typed a stray click closes the dialog as before.
  dialog->_selectNew();
  QTest::mouseClick(host, Qt::LeftButton, {}, outside);
  ASSERT_TRUE(pumpUntil([&] { return alive.isNull() || alive->isFinished(); }));
}

TEST(BugReportsDialog, SpinnersShowWhileLoadingAndCommentsWearTheirInitial) {
  DialogFixture f;
  BugReport r = f.filed("Slow export");
  // Set before the dialog opens, because opening it starts this load. The reply never comes, so
  // the spinner cannot stop before it is looked at.
  f.server.expect("bugReport", "listMyReports", FakeServer::Reply::hanging());
  QWidget window;
  auto* dialog = f.showIn(window, QSize(1200, 800));
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->reportsSpinner()->isVisible());

  f.server.expect("bugReport", "listComments", FakeServer::Reply::hanging());
  // The comments load hangs too, so the spinner stays up in place of the list.
  dialog->_selectReport(r);
  EXPECT_TRUE(dialog->commentsSpinner()->isVisible());
  EXPECT_FALSE(dialog->commentsList()->isVisible());

  BugReportComment named{};
  named.bugReportId = r.id;
  named.authorName = QStringLiteral("rowan");
  named.body = QStringLiteral("Seen it too");
  named.createdAt = Timestamp::fromMillis(1'700'000'000'000);
  // A comment without a writer's name, which the server never sends (it names an author without a pen
  // name "Author"), beside a named one.
  BugReportComment nameless = named;
  nameless.authorName.clear();
  f.server.expect("bugReport", "listComments",
                  FakeServer::Reply::json("[" + dumpJson(toJson(named)) + "," + dumpJson(toJson(nameless)) + "]"));
  // The same report again, while its first comments call is still unanswered. The new call must
  // fill the list and stop the spinner on its own; the hanging one may not hold it up.
  dialog->_selectReport(r);
  ASSERT_TRUE(pumpUntil([&] { return dialog->comments().size() == 2u; }));
  EXPECT_FALSE(dialog->commentsSpinner()->isVisible());
  QStringList initials;
  for (int i = 0; i < dialog->commentsList()->count(); ++i) {
    auto* tile = qobject_cast<BugCommentTile*>(dialog->commentsList()->itemWidget(dialog->commentsList()->item(i)));
    ASSERT_NE(tile, nullptr);
    initials << tile->initialText();
    EXPECT_EQ(tile->initialCircle()->size(), QSize(24, 24));
  }
  // "rowan" gives "R" and the empty name gives "?". The outer parentheses keep the macro from
  // splitting the braces at the comma.
  EXPECT_EQ(initials, (QStringList{"R", "?"}));
}

TEST(BugReportsDialog, TypeChipsAndTheNewButtonEndMarkedExactlyOnceAfterClicks) {
  DialogFixture f;
  QWidget window;
  QPointer<BugReportsDialog> dialog = f.showIn(window, QSize(1200, 900));
  ASSERT_TRUE(dialog);
  ASSERT_TRUE(pumpUntil([&] { return !dialog->isLoadingReports() && dialog->bugChip()->isVisible(); }));
  // These pointers belong to the dialog, so `settled` must not be called once it has been deleted
  // at the end.
  const std::vector<FeedbackChoiceButton*> buttons{dialog->newReportButton(), dialog->bugChip(), dialog->featureChip()};
  auto settled = [&] {
    for (auto* b : buttons)
      if (b->isAnimating()) return false;
    return true;
  };
  // A click on the marked chip or on the marked "New Feedback" keeps it marked.
  const bool bugFirst = dialog->type() == QStringLiteral("bug");
  FeedbackChoiceButton* marked = bugFirst ? dialog->bugChip() : dialog->featureChip();
  FeedbackChoiceButton* other = bugFirst ? dialog->featureChip() : dialog->bugChip();
  marked->click();
  dialog->newReportButton()->click();
  ASSERT_TRUE(pumpUntil(settled));
  EXPECT_TRUE(marked->isChecked());
  // 1.0 is fully marked and 0.0 not marked at all. Values between occur only during the change, so
  // the exact comparison needs `settled` first.
  EXPECT_EQ(marked->markLook(), 1.0);
  EXPECT_TRUE(dialog->newReportButton()->isChecked());
  EXPECT_EQ(dialog->newReportButton()->markLook(), 1.0);

  other->click();
  // The change starts with the click, without waiting for the event loop. Both chips must then
  // finish, one at 1.0 and the other at 0.0.
  EXPECT_TRUE(other->isAnimating());
  ASSERT_TRUE(pumpUntil(settled));
  EXPECT_TRUE(other->isChecked());
  EXPECT_FALSE(marked->isChecked());
  EXPECT_EQ(other->markLook(), 1.0);
  EXPECT_EQ(marked->markLook(), 0.0);

  // Closed while a chip is still changing over.
  marked->click();
  ASSERT_TRUE(marked->isAnimating());
  // Deletes the dialog in mid-change, then lets animation time run on for 200 ms, so a step still
  // aimed at a deleted chip would show up here.
  delete dialog.data();
  EXPECT_TRUE(runAnimationsFor(std::chrono::milliseconds(200)));
}

TEST(BugReportsDialog, TheReportOnShowIsTheOnlyMarkedTileThroughRefills) {
  DialogFixture f;
  const BugReport first = f.filed("First");
  const BugReport second = f.filed("Second");
  QWidget window;
  QPointer<BugReportsDialog> dialog = f.showIn(window, QSize(1200, 900));
  ASSERT_TRUE(dialog);
  ASSERT_TRUE(pumpUntil([&] { return dialog->reports().size() == 2u; }));
  // Lays the refilled list out and paints it now rather than when the loop gets to it.
  auto paintList = [&] {
    dialog->reportList()->doItemsLayout();
    dialog->reportList()->viewport()->repaint();
  };
  // Used as the wait condition, so every poll paints the list again before it asks whether a tile
  // is still changing.
  auto drawn = [&] {
    paintList();
    return !dialog->reportTiles()->isAnimating();
  };
  // The tiles' look is asked for by report id, not by row, so a report can be followed when the
  // list is refilled or its order differs.
  const QString a = first.id.toString();
  const QString b = second.id.toString();
  ASSERT_TRUE(pumpUntil(drawn));
  // No report is selected yet, so a tile must not start out marked.
  EXPECT_EQ(dialog->reportTiles()->markLook(a), 0.0);

  dialog->_selectReport(dialog->reports()[0]);
  // The order of the two reports is not assumed: `shown` is whichever stands first and `other` is
  // the one left.
  const QString shown = dialog->selected()->id.toString();
  const QString other = shown == a ? b : a;
  // Painted before the question is asked, since the tile takes up its new look as it is drawn.
  paintList();
  EXPECT_TRUE(dialog->reportTiles()->isAnimating());
  ASSERT_TRUE(pumpUntil(drawn));
  EXPECT_EQ(dialog->reportTiles()->markLook(shown), 1.0);
  EXPECT_EQ(dialog->reportTiles()->markLook(other), 0.0);

  // With a new report on show, both tiles end at 0.0; the one marked before fades out and the
  // other does not take its place.
  dialog->_selectNew();
  ASSERT_TRUE(pumpUntil(drawn));
  EXPECT_EQ(dialog->reportTiles()->markLook(shown), 0.0);
  EXPECT_EQ(dialog->reportTiles()->markLook(other), 0.0);

  // Closed while a tile is still changing over.
  dialog->_selectReport(dialog->reports()[1]);
  paintList();
  // The list and its tiles go while the change is running; the 150 ms after it would bring out a
  // step that still reaches for them.
  delete dialog.data();
  EXPECT_TRUE(runAnimationsFor(std::chrono::milliseconds(150)));
}
