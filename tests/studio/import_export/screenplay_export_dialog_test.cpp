// The screenplay export dialog with a fake server exporter and save routine: the preflight lines, the
// Final Draft warnings and their override, the payload of each format, and a failure then a change of
// format.

#include "studio/import_export/screenplay_export_dialog.h"

#include "platform/core/errors.h"
#include "studio/theme/theme.h"
#include "tests/support/await_task.h"
#include "tests/support/qstring_print.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace qv;
using qvtest::pumpUntil;

namespace {

// Checks the screenplay dialog without a server or a save window: FakeExporter plays the server
// and records the formats asked of it, and a saver callback collects what the dialog would write.
// The block and script helpers build small documents whose contents decide the preflight lines and
// warnings. A test creates the dialog with these parts, sets a format, clicks the primary button
// and compares what reached the exporter and the saver. Both fakes can be told to fail.
class FakeExporter final : public ScreenplayExporter {
 public:
  QStringList asked;
  bool fail = false;
  QCoro::Task<QString> exportScript(Uuid, QString format) override {
    asked << format;
    // Thrown inside a coroutine, so the error is kept in the task and surfaces where the dialog
    // awaits it. The format has been recorded by then, so failed requests count as asked.
    if (fail) throw Error(QStringLiteral("the server is resting"));
    co_return QStringLiteral("payload of ") + format;
  }
};

ScreenplayBlock block(const char* type, const char* text) {
  // The empty braces give every field that is not set below its default value.
  ScreenplayBlock b{};
  b.elementType = QString::fromLatin1(type);
  b.text = QString::fromUtf8(text);
  return b;
}

ScreenplayDocument script(std::vector<ScreenplayBlock> blocks, std::optional<QString> titlePage = std::nullopt) {
  ScreenplayDocument d{};
  d.title = QStringLiteral("Harbour Lights");
  d.titlePageJson = std::move(titlePage);
  d.blocks = std::move(blocks);
  return d;
}

struct Saved {
  QStringList payloads;  // "format: payload"
  bool fail = false;
};

// The captured pointer belongs to the closure and not to the coroutine, so the closure has to live
// until the task ends. The body never waits, which keeps that time short. The test holds the same
// Saved and sees each payload.
ScreenplayExportDialog::SaveExport saver(std::shared_ptr<Saved> saved) {
  return [saved](QString payload, QString format) -> QCoro::Task<void> {
    if (saved->fail) throw Error(QStringLiteral("disk full"));
    // Forty characters are enough to recognise a payload by its beginning and keep failure
    // messages readable.
    saved->payloads << format + QStringLiteral(": ") + payload.left(40);
    co_return;
  };
}

TEST(ScreenplayExportDialog, PreflightLinesFollowTheScript) {
  auto exporter = std::make_shared<FakeExporter>();
  auto saved = std::make_shared<Saved>();
  struct Case {
    const char* name;
    ScreenplayDocument document;
    QString checks;
    QString titlePage;
    QString revision;  // empty: hidden
  };
  // A lone action gives one issue, and two dialogue blocks after it bring the total to three. A
  // script opening with a scene heading passes, even with an unknown block type, and so does an
  // empty one. A title of blanks counts as not configured, and " Blue " is shown trimmed.
  const std::vector<Case> cases{
      {"empty", script({}), "Script checks passed", "Title page not configured", ""},
      {"one issue", script({block("action", "Rain.")}, QStringLiteral("{\"title\":\"  \"}")), "1 script check to review",
       "Title page not configured", ""},
      {"three issues",
       script({block("action", "Rain."), block("dialogue", "Hello."), block("dialogue", "Again.")},
              QStringLiteral("{\"title\":\"Harbour\",\"revisionLabel\":\" Blue \"}")),
       "3 script checks to review", "Title page configured", "Revision: Blue"},
      {"unknown type", script({block("sceneHeading", "INT. DOCK - NIGHT"), block("hologram", "Glow.")}),
       "Script checks passed", "Title page not configured", ""},
  };
  for (const Case& c : cases) {
    // Adds the case's name to a failure, as all cases share the same checks.
    SCOPED_TRACE(c.name);
    ScreenplayExportDialog d(Theme::classic(), exporter, c.document, saver(saved));
    EXPECT_EQ(d.checksLine()->text(), c.checks);
    EXPECT_EQ(d.titlePageLine()->text(), c.titlePage);
    // These dialogs are never shown, so isVisible would be false for every line; isHidden tells
    // whether the line itself was hidden.
    EXPECT_EQ(d.revisionLine()->isHidden(), c.revision.isEmpty());
    if (!c.revision.isEmpty()) {
      EXPECT_EQ(d.revisionLine()->text(), c.revision);
    }
  }
  ScreenplayExportDialog empty(Theme::classic(), exporter, script({}), saver(saved));
  // A new dialog starts on Final Draft, and even a script without blocks is estimated at one page.
  EXPECT_EQ(empty.preflightLine()->text(), "Preflight · FDX · Estimated length: 1 page");
  EXPECT_TRUE(empty.primaryButton()->isEnabled());
  EXPECT_EQ(empty.primaryButton()->text(), "Export");
}

TEST(ScreenplayExportDialog, FinalDraftWarningsWaitForExportAnywayUntilTheFormatChanges) {
  auto exporter = std::make_shared<FakeExporter>();
  auto saved = std::make_shared<Saved>();
  ScreenplayDocument stageOnly = script({block("sceneHeading", "INT. DOCK - NIGHT"), block("songLyric", "La la")});
  ScreenplayExportDialog d(Theme::classic(), exporter, stageOnly, saver(saved));
  ASSERT_FALSE(d.warningsText()->isHidden()) << "a lyric has no place in a Final Draft screenplay";
  EXPECT_FALSE(d.primaryButton()->isEnabled());
  // Lifts the block without removing the cause: the lyric is still in the script, which is why
  // returning to fdx below brings the warning's effect back.
  d.exportAnywayButton()->click();
  EXPECT_TRUE(d.primaryButton()->isEnabled());
  // The warnings belong to Final Draft alone, so another format hides them.
  d.setFormat(QStringLiteral("fountain"));
  EXPECT_TRUE(d.warningsText()->isHidden());
  d.setFormat(QStringLiteral("fdx"));
  EXPECT_FALSE(d.primaryButton()->isEnabled()) << "the override is cleared with the format";
}

TEST(ScreenplayExportDialog, TheFountainFileKeepsWhatTheBlocksAndTitlePageHold) {
  auto exporter = std::make_shared<FakeExporter>();
  ScreenplayBlock heading = block("sceneHeading", "INT. DOCK - NIGHT");
  // Scene numbers and notes travel in a block's metadata. In Fountain the number is written
  // between # signs after the heading and a note between double square brackets, so "12A" becomes
  // "#12A#".
  heading.metadataJson = QStringLiteral(R"({"sceneNumber":"12A"})");
  ScreenplayBlock action = block("action", "Rain.");
  action.metadataJson = QStringLiteral(R"({"notes":"darker here"})");
  const ScreenplayDocument document = script(
      {heading, action}, QStringLiteral(R"({"title":"Harbour Lights","otherFields":[["Draft date","1 May"]]})"));
  // Declared before the dialog because the callback writes to it by reference; it therefore
  // outlives the dialog.
  QString written;
  ScreenplayExportDialog d(Theme::classic(), exporter, document, [&written](QString payload, QString) -> QCoro::Task<void> {
    written = payload;
    co_return;
  });
  // The dialog has to be on screen first: the wait below takes its disappearance as the sign of a
  // finished export and would otherwise pass at once.
  d.QWidget::show();
  d.setFormat(QStringLiteral("fountain"));
  d.primaryButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return !d.isVisible(); }));
  EXPECT_TRUE(written.contains(QStringLiteral("INT. DOCK - NIGHT #12A#"))) << written.toStdString();
  EXPECT_TRUE(written.contains(QStringLiteral("[[darker here]]"))) << written.toStdString();
  EXPECT_TRUE(written.contains(QStringLiteral("Draft date: 1 May"))) << written.toStdString();
}

TEST(ScreenplayExportDialog, EachFormatMakesItsPayloadAndAFailureCanBeTriedAgain) {
  auto exporter = std::make_shared<FakeExporter>();
  auto saved = std::make_shared<Saved>();
  // Begins with a scene heading and holds nothing Final Draft would warn about, so the primary
  // button works for fdx without the override.
  const ScreenplayDocument document = script({block("sceneHeading", "INT. DOCK - NIGHT"), block("action", "Rain.")});
  // The order of this list fixes the places in saved->payloads that are checked below: 0 is fdx, 1
  // fountain and 3 docx.
  for (const char* format : {"fdx", "fountain", "markdown", "docx", "pdf"}) {
    ScreenplayExportDialog d(Theme::classic(), exporter, document, saver(saved));
    d.QWidget::show();
    d.setFormat(QString::fromLatin1(format));
    d.primaryButton()->click();
    ASSERT_TRUE(pumpUntil([&] { return !d.isVisible(); })) << format;
  }
  EXPECT_EQ(exporter->asked, (QStringList{"fdx", "pdf"})) << "only Final Draft and PDF are made by the server";
  ASSERT_EQ(saved->payloads.size(), 5);
  EXPECT_EQ(saved->payloads[0], "fdx: payload of fdx");
  EXPECT_TRUE(saved->payloads[1].startsWith("fountain: ")) << saved->payloads[1].toStdString();
  // A ZIP file begins with the bytes "PK", 3 and 4, which read "UEsDB" in Base64.
  EXPECT_TRUE(saved->payloads[3].startsWith("docx: UEsDB")) << "Base64 of a ZIP package";

  // Set only after the five good exports were checked. The new dialog keeps its starting format,
  // fdx, which goes through the exporter and so meets the failure.
  exporter->fail = true;
  ScreenplayExportDialog d(Theme::classic(), exporter, document, saver(saved));
  d.QWidget::show();
  d.primaryButton()->click();
  // Waits for the error and for the end of the export, since the button's text and state are
  // checked right after.
  ASSERT_TRUE(pumpUntil([&] { return d.error().has_value() && !d.exporting(); }));
  EXPECT_EQ(d.errorLine()->text(), "Export failed: the server is resting");
  EXPECT_EQ(d.primaryButton()->text(), "Try again");
  EXPECT_TRUE(d.primaryButton()->isEnabled());
  // Choosing another format withdraws the old error and gives the button its first label back,
  // without a new export being started.
  d.setFormat(QStringLiteral("markdown"));
  EXPECT_TRUE(d.errorLine()->isHidden());
  EXPECT_EQ(d.primaryButton()->text(), "Export");
}

}  // namespace
