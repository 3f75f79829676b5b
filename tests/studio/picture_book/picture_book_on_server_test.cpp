// The picture-book studio against the local server in this process, driven through its toolbar: the
// layout commands store what they made, and a save that meets a version saved elsewhere pauses until
// the author keeps their layout, which then overwrites the other.

#include "tests/studio/project/studio_over_local_server.h"

#include "client/protocol/definitions/picture_book_page.h"
#include "client/protocol/definitions/picture_book_page_element.h"
#include "studio/components/dialogs/dialog_host.h"
#include "studio/components/dialogs/quorvanta_dialog.h"
#include "studio/picture_book/picture_book_studio.h"
#include "studio/picture_book/picture_book_studio_state.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

namespace qvtest {
namespace {

using namespace qv;

// Runs the real studio tab and checks results by reading the server back through stored(), not by
// trusting what the tab shows. bookId is filled by openBook, so that has to run before stored().
class PictureBookStudioOnServer : public StudioOverLocalServer {
 protected:
  Uuid bookId;

  LoadedPictureBookStudio* openBook() {
    // Copied out before restart(), because the draft below needs the project's id afterwards.
    const Project project = currentProject();
    restart();
    PictureBookDocument draft{};
    draft.projectId = project.id;
    draft.title = QStringLiteral("Moss Counts the Stars Tonight");
    draft.trimWidthPt = 576;
    draft.trimHeightPt = 576;
    draft.createdAt = author->clock.now();
    bookId = await(client().pictureBook.createDocument(draft)).id;
    auto* tab = new PictureBookStudio(ref(), bookId, QStringLiteral("pictureBook:") + bookId.toString(), nullptr,
                                      window.get());
    tab->resize(1000, 760);
    tab->show();
    // The tab loads by itself in the background; null tells the test that it never finished.
    if (!pumpUntil([&] { return tab->loaded() != nullptr; })) return nullptr;
    return tab->loaded();
  }

  // Each stored spread as its layout and the number of elements on each of its pages, in order.
  QStringList stored() {
    std::vector<PictureBookSpread> spreads = await(client().pictureBook.getSpreads(bookId));
    // The reply is sorted here, so the comparison doesn't depend on the order in which the server
    // lists spreads or pages.
    std::sort(spreads.begin(), spreads.end(), [](const auto& a, const auto& b) { return a.sortOrder < b.sortOrder; });
    QStringList out;
    for (const PictureBookSpread& spread : spreads) {
      std::vector<PictureBookPage> pages = spread.pages.value_or(std::vector<PictureBookPage>{});
      std::sort(pages.begin(), pages.end(), [](const auto& a, const auto& b) { return a.sortOrder < b.sortOrder; });
      QString line = spread.layout;
      for (const PictureBookPage& page : pages)
        line += u' ' + QString::number(page.elements.value_or(std::vector<PictureBookPageElement>{}).size());
      out << line;
    }
    return out;
  }
};

TEST_F(PictureBookStudioOnServer, CommandsAreStoredAndKeepMyChangesOverwritesAVersionSavedElsewhere) {
  LoadedPictureBookStudio* studio = openBook();
  ASSERT_NE(studio, nullptr);
  QToolButton* addSpread = studio->toolButton(QStringLiteral("Add spread"));
  ASSERT_NE(addSpread, nullptr);
  for (QAction* action : addSpread->menu()->actions())
    if (action->text() == QStringLiteral("One-page spread")) action->trigger();
  // The second page turns the single spread into a facing one, and the text lands on this newly
  // added page, hence "facing 0 1" below.
  studio->toolButton(QStringLiteral("Add page to this spread"))->click();
  studio->toolButton(QStringLiteral("Add text"))->click();
  studio->saveButton()->click();
  // Saving goes on in the background, so the server is asked again until the layout has arrived.
  ASSERT_TRUE(pumpUntil([&] { return stored() == QStringList{QStringLiteral("facing 0 1")}; })) << stored().join(u'|').toStdString();

  // Another device saves a version with a spread of its own.
  const PictureBookDocument theirs = *await(client().pictureBook.getDocument(bookId));
  std::vector<PictureBookSpread> spreads = await(client().pictureBook.getSpreads(bookId));
  PictureBookSpread added{};
  added.documentId = bookId;
  added.sortOrder = 1;
  added.layout = QStringLiteral("single");
  added.createdAt = author->clock.now();
  PictureBookPage page{};
  page.spreadId = added.id;
  page.sortOrder = 0;
  page.createdAt = author->clock.now();
  page.elements = std::vector<PictureBookPageElement>{};
  added.pages = std::vector<PictureBookPage>{page};
  // The layout is saved as a whole: the existing spread is sent along with the new one, which
  // follows it at sort order 1.
  spreads.push_back(added);
  await(client().pictureBook.saveDocumentLayout(theirs, spreads));

  studio->toolButton(QStringLiteral("Add text"))->click();
  studio->saveButton()->click();
  // The studio saves on top of a version that is no longer current, so the save is refused and the
  // conflict flag is raised instead.
  ASSERT_TRUE(pumpUntil([&] { return studio->state().conflict(); })) << studio->state().status().value_or(QString()).toStdString();
  EXPECT_EQ(stored().size(), 2) << "the refused save changed the server";

  // While the conflict stands, the save button opens the question rather than sending the layout
  // again.
  studio->saveButton()->click();
  QuorvantaDialog* dialog = nullptr;
  // The assignment is part of the condition: the cast gives null until the expected dialog is on
  // top, and the loop ends with the pointer set.
  ASSERT_TRUE(pumpUntil([&] { return (dialog = qobject_cast<QuorvantaDialog*>(DialogHost::of(window.get())->topDialog())); }));
  EXPECT_EQ(dialog->objectName(), QStringLiteral("pictureBookConflictDialog"));
  for (QPushButton* button : dialog->findChildren<QPushButton*>())
    if (button->text() == QStringLiteral("Keep my changes")) button->click();
  // Two texts on the second page and no second spread: the studio's layout replaced the other one
  // whole, with no merging.
  EXPECT_TRUE(pumpUntil([&] { return stored() == QStringList{QStringLiteral("facing 0 2")}; })) << stored().join(u'|').toStdString();
  EXPECT_TRUE(pumpUntil([&] { return !studio->state().dirty() && !studio->state().conflict(); }));
}

}  // namespace
}  // namespace qvtest
