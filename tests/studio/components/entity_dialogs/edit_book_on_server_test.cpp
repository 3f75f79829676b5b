// The Edit Book dialog over the local server in this process, opened on a book as the studio holds it:
// from the loaded project, whose books carry no copy of their project. What it saves, the server keeps.

#include "tests/studio/project/studio_over_local_server.h"

#include "studio/components/dialogs/confirm_delete_dialog.h"
#include "studio/components/dialogs/dialog_host.h"
#include "studio/components/dialogs/entity/edit_book_dialog.h"
#include "tests/studio/components/entity_dialogs/entity_fixture.h"

#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace qvtest {
namespace {

using namespace qv;

// Takes one book through saving and deletion with the studio running over a local server, and
// reads the results back through the client rather than from the dialog. The book comes from the
// loaded project, so the dialog has to work out its project without a nested copy. The steps
// depend on each other: upload, save, wait for the reload, then delete the reloaded copy. The
// pictures directory belongs to the fixture, so the chosen file exists for the whole test.
class EditBookOnServer : public StudioOverLocalServer {
 protected:
  QTemporaryDir pictures;

  // A small picture on disk, picked as the cover.
  EditBookDialog::ImagePicker pickerOfAPicture() {
    const QString path = pictures.filePath(QStringLiteral("harbour-front.png"));
    QImage image(60, 90, QImage::Format_RGB32);
    image.fill(QColor(0x2E, 0x5E, 0x8C));
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value and this
    // function has to return a picker.
    EXPECT_TRUE(image.save(path));
    return [path](QWidget*) -> QCoro::Task<std::optional<PickedFile>> {
      co_return PickedFile{path, QStringLiteral("harbour-front.png")};
    };
  }

  EditBookDialog* shownDialog() {
    EditBookDialog* found = nullptr;
    // Gives null if no edit dialog comes up in time, so callers check the pointer before using it.
    pumpUntil([&] { return (found = qobject_cast<EditBookDialog*>(DialogHost::of(window.get())->topDialog())); });
    return found;
  }
};

TEST_F(EditBookOnServer, TheIsbnDescriptionAndCoverOfABookOfTheLoadedProjectAreSavedAndItCanBeDeleted) {
  const Project project = currentProject();
  restart();
  // at() throws on an empty list, so a project loaded without books fails here instead of being
  // read out of bounds.
  const Book book = loadedProject().books.value_or(std::vector<Book>{}).at(0);
  ASSERT_FALSE(book.project.has_value()) << "the case the studio meets: no copy of the project";

  auto saved = start(EditBookDialog::show(window.get(), ref().shared_from_this(), book, pickerOfAPicture()));
  EditBookDialog* d = shownDialog();
  ASSERT_NE(d, nullptr);
  d->isbnField()->edit()->setText(QStringLiteral("978-1-4028-9462-6"));
  d->descriptionField()->setPlainText(QStringLiteral("A ferry log kept through one winter."));
  d->pickCover(true);
  // isUploading() is also false before an upload begins, so the path is checked too.
  ASSERT_TRUE(pumpUntil([&] { return !d->isUploading() && d->frontCoverPath().has_value(); }));
  // Copied before saving, since the dialog is not to be read once it has closed.
  const QString cover = *d->frontCoverPath();
  d->primaryButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return saved.done(); })) << SnackBarHost::of(window.get())->currentText().toStdString();
  EXPECT_EQ(saved.value(), std::optional<bool>(true));

  const std::vector<Book> stored = await(client().projects.getBooksForProject(project.id));
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].isbn, std::optional<QString>(QStringLiteral("978-1-4028-9462-6")));
  EXPECT_EQ(stored[0].description, std::optional<QString>(QStringLiteral("A ferry log kept through one winter.")));
  EXPECT_EQ(stored[0].frontCoverPath, std::optional<QString>(cover));
  EXPECT_EQ(stored[0].title, book.title);

  // The reloaded project's copy of the book, deleted the same way.
  ASSERT_TRUE(pumpUntil([&] {
    // Read anew on each pass, as the save triggers a reload. The checks run from outside in, so
    // nothing missing is dereferenced, and the matching ISBN tells the reloaded book from the
    // earlier one.
    const auto& loaded = ref().read(initialLoadProvider);
    return loaded.hasData() && *loaded.value && (*loaded.value)->books && !(*loaded.value)->books->empty() &&
           (*loaded.value)->books->front().isbn == stored[0].isbn;
  }));
  const Book reloaded = (*ref().read(initialLoadProvider).value)->books->front();
  // The picker is left empty because this second visit deletes the book and picks no cover.
  auto deleted = start(EditBookDialog::show(window.get(), ref().shared_from_this(), reloaded, {}));
  d = shownDialog();
  ASSERT_NE(d, nullptr);
  d->deleteButton()->click();
  ConfirmDeleteDialog* confirm = nullptr;
  ASSERT_TRUE(pumpUntil(
      [&] { return (confirm = qobject_cast<ConfirmDeleteDialog*>(DialogHost::of(window.get())->topDialog())); }));
  confirm->confirmButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return deleted.done(); })) << SnackBarHost::of(window.get())->currentText().toStdString();
  EXPECT_TRUE(await(client().projects.getBooksForProject(project.id)).empty());
}

}  // namespace
}  // namespace qvtest
