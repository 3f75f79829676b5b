/*
 * Drives the FDX import dialog in a shown window with clicks and key presses, while a fake server
 * holds each import open until the test releases it. A test opens the dialog on FDX text, makes
 * its choices and clicks Import, which creates the gate; only then may it call finish, after which
 * it pumps events until the answer or an error appears. The fake records what it was sent, and the
 * answer slot is shared with the coroutine that awaits the dialog. The last test exercises the
 * review state alone, without a window.
 */
#include "studio/import_export/fdx_import_dialog.h"

#include "platform/core/errors.h"
#include "studio/components/dialogs/dialog_host.h"
#include "studio/theme/theme.h"
#include "tests/support/await_task.h"

#include <QComboBox>
#include <QLabel>
#include <QPromise>
#include <QPushButton>
#include <QTest>

#include <qcoro/qcorofuture.h>

#include <gtest/gtest.h>

namespace qv {
namespace {

using qvtest::pumpUntil;

QString fdx(const char* paragraphs) {
  return QStringLiteral(R"(<?xml version="1.0"?><FinalDraft><Content>)") + QString::fromUtf8(paragraphs) +
         QStringLiteral("</Content></FinalDraft>");
}

// Each of the three types is recognised, so this file gives 3 blocks and 0 unresolved styles and
// Import is enabled from the start.
const char* const kClean = R"(<Paragraph Type="Scene Heading"><Text>INT. LOFT</Text></Paragraph>)"
                           R"(<Paragraph Type="Action"><Text>Dust.</Text></Paragraph>)"
                           R"(<Paragraph Type="Character"><Text>ODA</Text></Paragraph>)";

// Three unknown paragraphs, two of them with the same Number: a Number is a scene number, so each
// paragraph still has an id, and a choice, of its own.
const char* const kShared = R"(<Paragraph Type="General" Number="4"><Text>A note</Text></Paragraph>)"
                            R"(<Paragraph Type="Lyric" Number="4"><Text>La la</Text></Paragraph>)"
                            R"(<Paragraph Type="Title" Number="5"><Text>The Loft</Text></Paragraph>)"
                            R"(<Paragraph Type="Action" Number="6"><Text>Dust.</Text></Paragraph>)";

// The server's side of the import, held open until the test lets it finish.
struct ServerImport {
  int calls = 0;
  QString xml;
  std::map<QString, QString> resolutions;
  // Null until the first import and replaced by each later one, so finish must follow a click on
  // Import and releases only the latest run.
  std::shared_ptr<QPromise<void>> gate;
  // Shared with each run, which reads it once the gate opens.
  std::shared_ptr<bool> failing = std::make_shared<bool>(false);
  // A plain name for the shared flag: writing server.fail changes what runs already waiting at the
  // gate will read.
  bool& fail = *failing;

  // Static, with both pointers taken by value, so a suspended run owns what it needs and never
  // touches the struct. The flag is read after the gate opens, so a test may still set it between
  // the click and finish.
  static QCoro::Task<ScreenplayDocument> run(std::shared_ptr<bool> fail, std::shared_ptr<QPromise<void>> gate) {
    co_await gate->future();
    if (*fail) throw Error(QStringLiteral("the server is resting"));
    ScreenplayDocument document;
    document.title = QStringLiteral("The Loft");
    co_return document;
  }

  // The call is counted and its arguments stored before the task is returned, so a test can check
  // them straight after the click. The lambda captures this, so the struct must outlive any dialog
  // that may call it.
  FdxImportDialog::OnImport callback() {
    return [this](QString sentXml, std::map<QString, QString> sent) {
      ++calls;
      xml = std::move(sentXml);
      resolutions = std::move(sent);
      gate = std::make_shared<QPromise<void>>();
      gate->start();
      return run(failing, gate);
    };
  }
  void finish() { gate->finish(); }
};

struct FdxImportDialogTest : ::testing::Test {
  QWidget window;
  ServerImport server;
  // Two levels tell three outcomes apart: outer empty means the dialog is still open, outer set
  // with inner empty means it was cancelled, and both set means a screenplay was imported.
  std::shared_ptr<std::optional<std::optional<ScreenplayDocument>>> answer =
      std::make_shared<std::optional<std::optional<ScreenplayDocument>>>();

  FdxImportDialogTest() {
    window.resize(1000, 760);
    window.show();
  }

  static QCoro::Task<void> keep(QCoro::Task<std::optional<ScreenplayDocument>> shown,
                                std::shared_ptr<std::optional<std::optional<ScreenplayDocument>>> slot) {
    // Fills the outer level whatever the dialog returned, so a cancelled dialog counts as answered
    // too.
    slot->emplace(co_await std::move(shown));
  }

  FdxImportDialog* open(const QString& xml) {
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
    // handle, and the result arrives through the shared slot.
    keep(FdxImportDialog::show(Theme::classic(), &window, server.callback(), xml), answer);
    FdxImportDialog* dialog = nullptr;
    EXPECT_TRUE(pumpUntil([&] { return (dialog = qobject_cast<FdxImportDialog*>(DialogHost::of(&window)->topDialog())); }));
    return dialog;
  }

  // Gives an empty string for a label that is absent as well as for one that is hidden, so an
  // empty result reads as "not shown".
  static QString labelText(FdxImportDialog* dialog, const char* name) {
    auto* label = dialog->findChild<QLabel*>(QString::fromUtf8(name));
    return label && label->isVisibleTo(dialog) ? label->text() : QString();
  }

  static QComboBox* choice(FdxImportDialog* dialog, int row) {
    return dialog->findChild<QComboBox*>(QStringLiteral("fdx-resolve-%1").arg(row));
  }

  // Qt sends activated only when a user chooses, not on setCurrentIndex, so the signal is emitted
  // by hand after the index is moved.
  static void pick(QComboBox* box, int index) {
    box->setCurrentIndex(index);
    emit box->activated(index);
  }
};

TEST_F(FdxImportDialogTest, ACleanFileImportsAtOnceAndClosesWithTheScreenplay) {
  const QString xml = fdx(kClean);
  FdxImportDialog* dialog = open(xml);
  ASSERT_TRUE(dialog);
  EXPECT_EQ(labelText(dialog, "fdxSummary"), QStringLiteral("3 script blocks / 0 unresolved import styles"));
  const QList<QLabel*> labels = dialog->findChildren<QLabel*>();
  EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [](QLabel* l) {
    return l->text() == u"This file maps cleanly to script elements. Review the preview and confirm to import.";
  }));
  QPushButton* confirm = dialog->findChild<QPushButton*>(QStringLiteral("fdx-import-confirm"));
  ASSERT_EQ(confirm, dialog->importButton());
  ASSERT_TRUE(confirm->isEnabled());

  QTest::mouseClick(confirm, Qt::LeftButton);
  ASSERT_EQ(server.calls, 1);
  EXPECT_EQ(server.xml, xml);  // the file goes to the server untouched
  EXPECT_TRUE(server.resolutions.empty());
  // While the server works nothing else can be pressed.
  EXPECT_FALSE(confirm->isEnabled());
  EXPECT_FALSE(dialog->cancelButton()->isEnabled());
  EXPECT_TRUE(confirm->text().isEmpty());

  server.finish();
  ASSERT_TRUE(pumpUntil([&] { return answer->has_value(); }));
  ASSERT_TRUE(answer->value().has_value());
  EXPECT_EQ(answer->value()->title, QStringLiteral("The Loft"));
}

TEST_F(FdxImportDialogTest, ChoicesAreKeptPerParagraphAndImportWaitsForEveryOne) {
  FdxImportDialog* dialog = open(fdx(kShared));
  ASSERT_TRUE(dialog);
  EXPECT_EQ(labelText(dialog, "fdxSummary"), QStringLiteral("4 script blocks / 3 unresolved import styles"));
  QComboBox* first = choice(dialog, 0);
  QComboBox* second = choice(dialog, 1);
  QComboBox* third = choice(dialog, 2);
  ASSERT_TRUE(first && second && third);
  EXPECT_EQ(first->placeholderText(), QStringLiteral("Resolve…"));
  ASSERT_EQ(first->count(), 12);
  EXPECT_EQ(first->itemText(7), QStringLiteral("Centered Text"));
  EXPECT_EQ(first->itemText(11), QStringLiteral("Song / Lyric"));
  EXPECT_FALSE(dialog->importButton()->isEnabled());

  pick(first, 3);  // Dialogue
  // Both paragraphs carry Number 4. Were choices stored under that Number, this box would have
  // changed together with the first.
  EXPECT_EQ(second->currentIndex(), -1);  // the same Number, another paragraph: still open
  EXPECT_FALSE(dialog->importButton()->isEnabled());
  pick(second, 11);
  EXPECT_EQ(first->currentIndex(), 3);
  EXPECT_FALSE(dialog->importButton()->isEnabled());
  pick(third, 0);
  pick(third, 1);  // replaces the earlier choice for that paragraph
  ASSERT_TRUE(dialog->importButton()->isEnabled());

  QTest::mouseClick(dialog->importButton(), Qt::LeftButton);
  // The keys are the paragraphs' positions counted from one, not their Numbers: 4, 4 and 5 are
  // sent as "1", "2" and "3". The third holds only its last pick, index 1, which is action.
  EXPECT_EQ(server.resolutions, (std::map<QString, QString>{{"1", "dialogue"}, {"2", "songLyric"}, {"3", "action"}}));
  server.finish();
  ASSERT_TRUE(pumpUntil([&] { return answer->has_value(); }));
}

TEST_F(FdxImportDialogTest, AFailedImportStaysOpenToTryAgainOrCancel) {
  FdxImportDialog* dialog = open(fdx(kClean));
  ASSERT_TRUE(dialog);
  server.fail = true;
  QTest::mouseClick(dialog->importButton(), Qt::LeftButton);
  server.finish();
  ASSERT_TRUE(pumpUntil([&] { return !labelText(dialog, "fdxImportError").isEmpty(); }));
  EXPECT_EQ(labelText(dialog, "fdxImportError"), QStringLiteral("Import failed: the server is resting"));
  EXPECT_TRUE(dialog->importButton()->isEnabled());
  // The button's text is emptied while an import runs, so its return shows that the dialog has
  // left the busy state.
  EXPECT_EQ(dialog->importButton()->text(), QStringLiteral("Import"));
  EXPECT_FALSE(answer->has_value());

  // Neither a tap beside the dialog nor Escape dismisses it; Cancel does, with nothing.
  QTest::mouseClick(DialogHost::of(&window), Qt::LeftButton, {}, QPoint(4, 4));
  QTest::keyClick(dialog, Qt::Key_Escape);
  EXPECT_EQ(DialogHost::of(&window)->topDialog(), dialog);
  QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
  ASSERT_TRUE(pumpUntil([&] { return answer->has_value(); }));
  // The outer level is set and the inner one empty: closed, with no screenplay.
  EXPECT_FALSE(answer->value().has_value());
}

TEST_F(FdxImportDialogTest, AnUnreadableFileShowsWhyAndCannotBeImported) {
  // The text ends with two elements still open, so it is not well-formed XML and no summary can be
  // made.
  FdxImportDialog* dialog = open(QStringLiteral("<FinalDraft><Content>"));
  ASSERT_TRUE(dialog);
  EXPECT_TRUE(labelText(dialog, "fdxParseError").startsWith(u"Could not read this FDX file: "));
  EXPECT_TRUE(labelText(dialog, "fdxSummary").isEmpty());
  EXPECT_FALSE(dialog->importButton()->isEnabled());
  EXPECT_TRUE(dialog->cancelButton()->isEnabled());
}

TEST(FdxImportReviewState, SummaryAndTheChoicesSent) {
  FdxImportReviewState one(fdx(R"(<Paragraph Type="General"><Text>x</Text></Paragraph>)"));
  // Only the style count changes its noun: one gives "style", while 0 and 3 give "styles". The
  // word "blocks" stays plural even for 1.
  EXPECT_EQ(one.summary(), QStringLiteral("1 script blocks / 1 unresolved import style"));
  one.resolve(0, ScriptElementType::action);
  const std::map<QString, QString> sent = one.beginImport();
  EXPECT_FALSE(one.canImport());  // not twice at once
  one.resolve(0, ScriptElementType::dialogue);
  EXPECT_EQ(sent.at(QStringLiteral("1")), QStringLiteral("action"));  // a copy: later picks do not reach it
  // A failure ends the running import and keeps the choices, so the same review can be sent again
  // without resolving anything anew.
  one.importFailed(QStringLiteral("offline"));
  EXPECT_EQ(one.importError(), QStringLiteral("Import failed: offline"));
  EXPECT_TRUE(one.canImport());
}

}  // namespace
}  // namespace qv
