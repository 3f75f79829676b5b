// The book preview: the draft typeset on a page that fills the window, a readable line when it cannot
// be typeset, and the way back leaving the window as it was.

#include "studio/import_export/book_preview_screen.h"

#include "studio/import_export/pdf_preview_pages.h"
#include "tests/export/pdf/pdf_test_support.h"
#include "tests/studio/components/entity_dialogs/entity_fixture.h"

#include <QLabel>
#include <QToolButton>

#include <gtest/gtest.h>

#include "server/local/store.h"
#include "tests/support/server_double/local_backing.h"

using namespace qv;
using qvtest::pumpUntil;

namespace {

TEST(BookPreviewScreen, ShowsTheTypesetDraftAndGoesBackLeavingTheWindowAsItWas) {
  // The check runs before the fixture is built: without the fonts there is nothing to typeset, and
  // missing holds the text to report.
  const std::string missing = test::missingPdfFonts();
  QV_REQUIRE_INSTALLED(missing.empty(), missing);
  qvtest::EntityDialogFixture f;
  f.loadProject();
  // The book's front matter pages come from the local server (none here).
  qvtest::LocalBacking::of(f.server).route(QStringLiteral("frontMatter"), QStringLiteral("getPagesForBook"), {});
  const Project project = test::sampleProject();
  const Book book = project.books->front();
  const Draft draft = book.drafts->front();
  // A label already showing in the window before the preview opens. Its visibility is read again
  // at the end, to prove that closing the page gives back what was there.
  auto* before = new QLabel(QStringLiteral("workspace"), &f.window);
  before->show();

  qvtest::Pending<void> shown = qvtest::start(BookPreviewScreen::show(&f.window, state::SharedRef(f.ref()), book, draft));
  auto* screen = f.dialog<BookPreviewScreen>();
  ASSERT_TRUE(screen);
  EXPECT_EQ(screen->size(), f.window.size()) << "the page fills the window";
  // Typesetting goes on after the screen appears, so the status line and the page count can be
  // judged only once it has ended.
  ASSERT_TRUE(pumpUntil([&] { return !screen->typesetting(); }, std::chrono::seconds(60)));
  EXPECT_FALSE(screen->statusLine()->isVisible()) << screen->statusLine()->text().toStdString();
  EXPECT_GE(screen->pages()->pageCount(), 2) << "a title page and the text";

  screen->backButton()->click();
  // The task from show ends when the screen closes, so this wait also proves that a caller
  // awaiting the preview gets control back.
  ASSERT_TRUE(pumpUntil([&] { return shown.done(); }));
  EXPECT_EQ(f.top(), nullptr);
  EXPECT_TRUE(before->isVisible());
  EXPECT_EQ(f.callsOf("projects", "updateScene"), 0) << "a preview changes nothing";
}

TEST(BookPreviewScreen, ADraftThatCannotBeLoadedSaysSo) {
  qvtest::EntityDialogFixture f;
  f.loadProject();
  // Set before the screen opens, because the chapters are loaded as part of making the preview;
  // set later, the load could already have succeeded.
  f.tree.failMethod(QStringLiteral("getChaptersAndScenesForDraft"));
  const Book book = test::sampleProject().books->front();
  qvtest::Pending<void> shown =
      qvtest::start(BookPreviewScreen::show(&f.window, state::SharedRef(f.ref()), book, book.drafts->front()));
  auto* screen = f.dialog<BookPreviewScreen>();
  ASSERT_TRUE(screen);
  ASSERT_TRUE(pumpUntil([&] { return !screen->typesetting(); }));
  EXPECT_TRUE(screen->statusLine()->text().startsWith("The preview could not be made: "))
      << screen->statusLine()->text().toStdString();
  EXPECT_EQ(screen->pages()->pageCount(), 0);
  // Escape has to close the screen after a failure too, or the caller awaiting show would never
  // resume.
  QTest::keyClick(screen, Qt::Key_Escape);
  ASSERT_TRUE(pumpUntil([&] { return shown.done(); }));
}

}  // namespace
