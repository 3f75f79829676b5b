// A picture book whose trim the author changes in "Book settings", against the local server in this
// process: the pages are drawn in the new proportions, the save stores the new trim, and the print
// cover designer opens at it and follows it while open.

#include "tests/studio/project/studio_over_local_server.h"

#include "studio/components/dialogs/dialog_host.h"
#include "studio/cover_designer/cover_composer_dialog.h"
#include "studio/picture_book/picture_book_canvas.h"
#include "studio/picture_book/picture_book_canvas_layout.h"
#include "studio/picture_book/picture_book_settings_dialog.h"
#include "studio/picture_book/picture_book_studio.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

namespace qvtest {
namespace {

using namespace qv;

// Adds to the local-server fixture the steps these tests share: waiting for a dialog of a given
// type, opening a stored picture book in a tab, and finding the trim label of the cover designer.
class BookTrimOnServer : public StudioOverLocalServer {
 protected:
  template <class D>
  D* top() {
    D* found = nullptr;
    // The cast gives null both when no dialog is open and when the top one has another type, so
    // the wait goes on until a D is on top. If the wait runs out, the caller gets null.
    pumpUntil([&] { return (found = qobject_cast<D*>(DialogHost::of(window.get())->topDialog())) != nullptr; });
    return found;
  }
  // A one-page picture book on the server, opened in its tab.
  LoadedPictureBookStudio* openBook(PictureBookDocument& made) {
    const Project project = currentProject();
    PictureBookDocument draft{};
    draft.projectId = project.id;
    draft.title = QStringLiteral("Moss Counts the Stars Tonight");
    // 576 points are 8 inches, at 72 points to the inch.
    draft.trimWidthPt = 576;
    draft.trimHeightPt = 576;
    draft.createdAt = author->clock.now();
    // The caller's record is replaced by the one the server returns. Its id is what the tab is
    // opened with and what later reads ask for.
    made = await(client().pictureBook.createDocument(draft));
    restart();
    auto* tab = new PictureBookStudio(ref(), made.id, QStringLiteral("pictureBook:") + made.id.toString(), nullptr,
                                      window.get());
    tab->resize(1000, 760);
    tab->show();
    // Loading runs over the server and takes several turns of the event loop. A book that does not
    // load gives null, which callers must check.
    if (!pumpUntil([&] { return tab->loaded() != nullptr; })) return nullptr;
    return tab->loaded();
  }
  // Found by object name on each call, so the text is read from the designer passed in, not from
  // one that was closed earlier.
  QLabel* trimLabel(CoverComposerDialog* designer) {
    return designer->findChild<QLabel*>(QStringLiteral("cover-trim-size"));
  }
};

TEST_F(BookTrimOnServer, ANewTrimRedrawsThePagesIsSavedAndTheCoverDesignerFollowsIt) {
  const Project project = currentProject();
  PictureBookDocument draft{};
  draft.projectId = project.id;
  draft.title = QStringLiteral("Moss Counts the Stars Tonight");
  draft.trimWidthPt = 576;  // 8 × 8 in
  draft.trimHeightPt = 576;
  draft.createdAt = author->clock.now();
  // The records are built from the top down, because each refers to its parent by id: the spread
  // needs the document's id from the server, and the page needs the spread's.
  PictureBookDocument made = await(client().pictureBook.createDocument(draft));
  PictureBookSpread spread{};
  spread.id = Uuid::mint();
  spread.documentId = made.id;
  spread.sortOrder = 0;
  spread.layout = QStringLiteral("single");
  spread.createdAt = author->clock.now();
  PictureBookPage page{};
  page.id = Uuid::mint();
  page.spreadId = spread.id;
  page.sortOrder = 0;
  page.createdAt = author->clock.now();
  page.elements = std::vector<PictureBookPageElement>{};
  spread.pages = std::vector<PictureBookPage>{page};
  made = await(client().pictureBook.saveDocumentLayout(made, {spread}));
  restart();

  auto* tab = new PictureBookStudio(ref(), made.id, QStringLiteral("pictureBook:") + made.id.toString(), nullptr,
                                    window.get());
  tab->resize(1000, 760);
  tab->show();
  ASSERT_TRUE(pumpUntil([&] { return tab->loaded() != nullptr; })) << tab->message().toStdString();
  LoadedPictureBookStudio* studio = tab->loaded();
  // Asks the canvas again on every call, because the layout changes during the test. Before there
  // are pages it gives an empty rectangle, which the wait below relies on.
  const auto pageRect = [&]() -> QRectF {
    const auto& pages = studio->canvas()->layout().pages();
    return pages.empty() ? QRectF() : pages.front().rect;
  };
  ASSERT_TRUE(pumpUntil([&] { return !pageRect().isEmpty(); }));
  // 576 by 576 points is a square, so the ratio starts at 1.0.
  EXPECT_NEAR(pageRect().width() / pageRect().height(), 1.0, 0.01);

  // The print cover opened before the change shows the old trim and follows the new one.
  studio->toolButton(QStringLiteral("Print cover"))->click();
  CoverComposerDialog* designer = top<CoverComposerDialog>();
  ASSERT_NE(designer, nullptr);
  EXPECT_EQ(trimLabel(designer)->text(), QStringLiteral("Trim 8 × 8 in (576 × 576 pt)"));
  // Applying stores a cover in the open book before the trim changes, so the later checks can tell
  // whether the trim change keeps it.
  designer->apply();
  // The designer has to be gone before the next dialog is opened, and the cover must have reached
  // the studio's document before the settings are opened on it.
  ASSERT_TRUE(pumpUntil([&] { return DialogHost::of(window.get())->topDialog() == nullptr; }));
  ASSERT_TRUE(pumpUntil([&] { return studio->state().document().printCoverJson.has_value(); }));

  studio->toolButton(QStringLiteral("Book settings"))->click();
  auto* settings = top<PictureBookSettingsDialog>();
  ASSERT_NE(settings, nullptr);
  // Only the width is edited: 10 inches × 72 gives the 720 points awaited below, while the height
  // stays at 576.
  settings->field(QStringLiteral("Trim width (inches)"))->setText(QStringLiteral("10"));
  settings->apply();
  ASSERT_TRUE(pumpUntil([&] { return studio->state().document().trimWidthPt == 720; }));
  EXPECT_TRUE(studio->state().document().printCoverJson.has_value()) << "the new trim dropped the print cover";
  // 720 / 576 is 1.25. The drawing is awaited separately from the document, since a changed record
  // alone does not show that the canvas was laid out again.
  ASSERT_TRUE(pumpUntil([&] { return std::abs(pageRect().width() / pageRect().height() - 1.25) < 0.01; }))
      << "the page is still drawn at " << pageRect().width() << " × " << pageRect().height();

  studio->saveButton()->click();
  // Each round reads the book back from the server. Width, height and cover must all hold in the
  // same read, so a save that stored only some of them does not pass.
  EXPECT_TRUE(pumpUntil([&] {
    const std::optional<PictureBookDocument> stored = await(client().pictureBook.getDocument(made.id));
    return stored && stored->trimWidthPt == 720 && stored->trimHeightPt == 576 && stored->printCoverJson.has_value();
  })) << "the new trim is not stored with the cover";

  studio->toolButton(QStringLiteral("Print cover"))->click();
  // The earlier pointer belongs to the closed designer, so the newly opened one is looked up
  // again.
  designer = top<CoverComposerDialog>();
  ASSERT_NE(designer, nullptr);
  EXPECT_EQ(trimLabel(designer)->text(), QStringLiteral("Trim 10 × 8 in (720 × 576 pt)"));
  // A trim that moves on while the designer is open (a save from elsewhere taken in) reaches it.
  PictureBookDocument wider = studio->state().document();
  // 792 points are 11 inches. The change goes straight into the studio's state, without a dialog,
  // while the designer stays open.
  wider.trimWidthPt = 792;
  studio->state().applyDocumentSettings(wider);
  EXPECT_TRUE(pumpUntil([&] { return trimLabel(designer)->text() == QStringLiteral("Trim 11 × 8 in (792 × 576 pt)"); }))
      << trimLabel(designer)->text().toStdString();
  designer->closeWithoutResult();
}

// The settings are opened while the book has no cover. If applying them wrote back everything they
// were opened with, that absence would overwrite the cover applied in between.
TEST_F(BookTrimOnServer, BookSettingsAppliedAfterACoverKeepTheCoverAppliedWhileTheyWereOpen) {
  PictureBookDocument made;
  LoadedPictureBookStudio* studio = openBook(made);
  ASSERT_NE(studio, nullptr);
  studio->toolButton(QStringLiteral("Book settings"))->click();
  auto* settings = top<PictureBookSettingsDialog>();
  ASSERT_NE(settings, nullptr);

  // The print cover designed and applied while the settings wait.
  studio->toolButton(QStringLiteral("Print cover"))->click();
  // The click from code reaches the tool button although the settings dialog is open, so the
  // designer is stacked on top of it.
  CoverComposerDialog* designer = top<CoverComposerDialog>();
  ASSERT_NE(designer, nullptr);
  designer->apply();
  ASSERT_TRUE(pumpUntil([&] { return studio->state().document().printCoverJson.has_value(); }));
  // Once the designer has closed, the very same settings dialog must be on top again, not a new
  // one with fresh values.
  ASSERT_EQ(top<PictureBookSettingsDialog>(), settings);

  settings->field(QStringLiteral("Title"))->setText(QStringLiteral("Moss Counts the Stars Again"));
  settings->apply();
  ASSERT_TRUE(pumpUntil([&] { return studio->state().document().title == QStringLiteral("Moss Counts the Stars Again"); }));
  EXPECT_TRUE(studio->state().document().printCoverJson.has_value()) << "the book settings dropped the applied cover";

  studio->saveButton()->click();
  // The title and the cover are checked in one read from the server, so neither may have been
  // saved at the cost of the other.
  EXPECT_TRUE(pumpUntil([&] {
    const std::optional<PictureBookDocument> stored = await(client().pictureBook.getDocument(made.id));
    return stored && stored->title == QStringLiteral("Moss Counts the Stars Again") && stored->printCoverJson.has_value();
  })) << "the new title is not stored with the cover";
}

}  // namespace
}  // namespace qvtest
