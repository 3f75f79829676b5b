// "Upload picture…" in the print cover designer of a comic and of a picture book, against the local
// server in this process: the picture the author picks is stored as an illustration of the book's
// project, placed on the cover, and the applied cover the studio saves names it.

#include "tests/studio/project/studio_over_local_server.h"

#include "export/cover/cover_composition.h"
#include "studio/comic_book/comic_book_studio.h"
#include "studio/components/dialogs/dialog_host.h"
#include "studio/components/file_pick.h"
#include "studio/cover_designer/cover_composer_controller.h"
#include "studio/cover_designer/cover_composer_dialog.h"
#include "studio/picture_book/picture_book_studio.h"
#include "studio/services/http_get_service.h"

#include <QAction>
#include <QBuffer>
#include <QImage>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

#include <functional>

#include <gtest/gtest.h>

namespace qvtest {
namespace {

using namespace qv;

// Stands in for the file dialog: it answers with whatever the test has put into `picked` and
// records each request, so the test can check both how the picker was asked and what came of the
// answer.
class PickedPicture final : public FilePicker {
 public:
  QCoro::Task<std::optional<PickedFileContent>> openFile(QWidget*, QString title, QStringList extensions) override {
    // One entry per request, title and extensions joined as in "Upload picture: png jpg jpeg gif
    // webp"; the test compares this exact text.
    asked << title + QStringLiteral(": ") + extensions.join(QLatin1Char(' '));
    const std::optional<PickedFileContent> answer = picked;  // a copy: co_return may move from it
    co_return answer;
  }
  std::optional<PickedFileContent> picked;
  QStringList asked;
};

// Encodes a plain 40 × 60 picture in memory. The sides differ so that a swapped width and height
// would show, and the same bytes are later compared with what the server returns.
QByteArray lighthousePng() {
  QImage picture(40, 60, QImage::Format_RGB32);
  picture.fill(QColor(QStringLiteral("#2A6F97")));
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  picture.save(&buffer, "PNG");
  return png;
}

// Carries the steps both kinds of book share: opening the designer, uploading and applying, and
// checking what the server holds afterwards.
class PrintCoverArtworkOnServer : public StudioOverLocalServer {
 protected:
  // Shared with the provider override in each round, so it outlives a restart and keeps its
  // recorded requests until the test clears them.
  std::shared_ptr<PickedPicture> picker = std::make_shared<PickedPicture>();

  // Pumps events until the topmost dialog is the cover composer. The assignment inside the
  // condition is both the test and the result, so a wait that runs out returns null.
  CoverComposerDialog* designer() {
    CoverComposerDialog* found = nullptr;
    pumpUntil([&] { return (found = qobject_cast<CoverComposerDialog*>(DialogHost::of(window.get())->topDialog())); });
    return found;
  }

  // Uploads the picked picture from the open designer and applies the cover; the uploaded asset.
  std::optional<IllustrationAsset> uploadAndApply(QToolButton* printCover) {
    printCover->click();
    CoverComposerDialog* dialog = designer();
    if (!dialog) return std::nullopt;
    auto* add = dialog->findChild<QPushButton*>(QStringLiteral("cover-add-artwork"));
    EXPECT_NE(add, nullptr);
    // EXPECT_NE above reports a missing button but does not stop, so the null check here is what
    // keeps the next line from using it.
    if (!add || !add->isEnabled()) return std::nullopt;
    auto* upload = add->menu()->findChild<QAction*>(QStringLiteral("cover-upload-artwork"));
    if (!upload) {
      ADD_FAILURE() << "no \"Upload picture…\" in the artwork menu";
      return std::nullopt;
    }
    EXPECT_EQ(upload->text(), QStringLiteral("Upload picture…"));
    // Taken before the trigger, because the upload counts as finished when there is exactly one
    // more asset and the dialog no longer reports uploading.
    const std::size_t before = dialog->assets().size();
    upload->trigger();
    EXPECT_TRUE(pumpUntil([&] { return dialog->assets().size() == before + 1 && !dialog->uploading(); }))
        << dialog->message().value_or(QString()).toStdString();
    // Without this check a failed upload would hand back an older asset as the new one, or call
    // back() on an empty list.
    if (dialog->assets().size() != before + 1) return std::nullopt;
    // A copy rather than a reference, made before apply(), so the result does not depend on the
    // dialog staying open.
    const IllustrationAsset uploaded = dialog->assets().back();
    dialog->apply();
    return uploaded;
  }

  // What the server stored for the project's illustration of that id, and its bytes.
  void expectStored(const Uuid& projectId, const IllustrationAsset& uploaded, const QByteArray& png) {
    // Asks the server instead of the dialog, so an asset known only to the dialog would not pass.
    const std::vector<IllustrationAsset> stored = await(client().pictureBook.getAssetsForProject(projectId));
    const auto found =
        std::find_if(stored.begin(), stored.end(), [&](const IllustrationAsset& a) { return a.id == uploaded.id; });
    // Guards the dereferences below. A failed ASSERT leaves only this helper; the calling test
    // runs on.
    ASSERT_NE(found, stored.end()) << "the picture is not among the project's illustrations";
    EXPECT_EQ(found->originalFileName, QStringLiteral("lighthouse-at-dusk.png"));
    EXPECT_EQ(found->pixelWidth, 40);
    EXPECT_EQ(found->pixelHeight, 60);
    // Follows the stored path over HTTP and expects the picked bytes unchanged, which a re-encoded
    // picture would not satisfy.
    HttpGetService http;
    const HttpGetReply reply = await(http.get(QUrl(found->storagePath)));
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, png) << "the stored picture is not the one picked";
  }

  // Searches the cover's JSON text for the id. A cover that does not exist yet counts as not
  // naming it, so this can be polled from the start.
  static bool coverNames(const std::optional<QString>& printCoverJson, const Uuid& assetId) {
    return printCoverJson && printCoverJson->contains(assetId.toString());
  }
};

// One open book as the test drives it: its two buttons, and its cover and illustrations as the studio
// and the server hold them.
struct OpenBook {
  const char* kind;
  // Stays null when the studio did not load in time; the test asserts on it before touching any
  // other member.
  QToolButton* printCover = nullptr;
  QPushButton* save = nullptr;
  // Functions rather than values, since the test polls them while the state is still changing. The
  // working cover reads the open studio's document, the stored one asks the server on each call.
  std::function<std::optional<QString>()> workingCover{};
  std::function<std::optional<QString>()> storedCover{};
  std::function<std::vector<IllustrationAsset>()> offered{};
};

TEST_F(PrintCoverArtworkOnServer, TheDesignerStoresTheUploadedPictureAndTheSavedCoverUsesIt) {
  // One opener per kind of book. Each creates a document on the server, shows a studio tab for it
  // and waits for it to load; the steps are the same, the document and studio types differ.
  const std::vector<std::function<OpenBook(const Project&)>> books{
      [this](const Project& project) {
        ComicBookDocument draft{};
        draft.projectId = project.id;
        draft.title = QStringLiteral("The Lamplighter's Gulls");
        // Points of 1/72 inch: 477 × 738 is 6.625 × 10.25 inches. The picture book below is
        // square, 576 points or 8 inches a side.
        draft.trimWidthPt = 477;
        draft.trimHeightPt = 738;
        draft.createdAt = author->clock.now();
        const Uuid id = await(client().comicBook.createDocument(draft)).id;
        // The window is the parent and owns the tab. The functions stored in the book keep a raw
        // pointer to the loaded studio, so they may be called only while that tab lives.
        auto* tab = new ComicBookStudio(ref(), id, QStringLiteral("comicBook:") + id.toString(), nullptr, window.get());
        tab->resize(1000, 760);
        tab->show();
        OpenBook book{"comic"};
        if (!pumpUntil([&] { return tab->loaded() != nullptr; })) return book;
        LoadedComicBookStudio* studio = tab->loaded();
        book.printCover = studio->toolButton(QStringLiteral("Print cover"));
        book.save = studio->saveButton();
        book.workingCover = [studio] { return studio->state().document().printCoverJson; };
        book.storedCover = [this, id] { return await(client().comicBook.getDocument(id))->printCoverJson; };
        book.offered = [studio] { return studio->state().assets(); };
        return book;
      },
      [this](const Project& project) {
        PictureBookDocument draft{};
        draft.projectId = project.id;
        draft.title = QStringLiteral("Moss Counts the Stars Tonight");
        draft.trimWidthPt = 576;
        draft.trimHeightPt = 576;
        draft.createdAt = author->clock.now();
        const Uuid id = await(client().pictureBook.createDocument(draft)).id;
        auto* tab =
            new PictureBookStudio(ref(), id, QStringLiteral("pictureBook:") + id.toString(), nullptr, window.get());
        tab->resize(1000, 760);
        tab->show();
        OpenBook book{"picture book"};
        if (!pumpUntil([&] { return tab->loaded() != nullptr; })) return book;
        LoadedPictureBookStudio* studio = tab->loaded();
        book.printCover = studio->toolButton(QStringLiteral("Print cover"));
        book.save = studio->saveButton();
        book.workingCover = [studio] { return studio->state().document().printCoverJson; };
        book.storedCover = [this, id] { return await(client().pictureBook.getDocument(id))->printCoverJson; };
        book.offered = [studio] { return studio->state().assets(); };
        return book;
      },
  };
  const QByteArray png = lighthousePng();
  for (const auto& openBook : books) {
    const Project project = currentProject();
    // Has to come before the book is opened: the studio is built from ref(), and the override must
    // already be in place when it asks for a picker.
    restart({filePickerProvider.overrideWithValue(std::shared_ptr<FilePicker>(picker))});
    // The picker is the same object in both rounds. Without clearing, the second round would find
    // two requests where exactly one is expected.
    picker->asked.clear();
    picker->picked = PickedFileContent{QStringLiteral("lighthouse-at-dusk.png"), png};
    const OpenBook book = openBook(project);
    SCOPED_TRACE(book.kind);
    ASSERT_NE(book.printCover, nullptr) << "the studio did not open";

    const std::optional<IllustrationAsset> uploaded = uploadAndApply(book.printCover);
    ASSERT_TRUE(uploaded.has_value());
    EXPECT_EQ(picker->asked, QStringList{QStringLiteral("Upload picture: png jpg jpeg gif webp")});
    expectStored(project.id, *uploaded, png);

    // The applied cover must be in the working document before Save is clicked, or the save could
    // go out without it.
    ASSERT_TRUE(pumpUntil([&] { return coverNames(book.workingCover(), uploaded->id); }));
    book.save->click();
    EXPECT_TRUE(pumpUntil([&] { return coverNames(book.storedCover(), uploaded->id); }))
        << "the saved cover does not place the uploaded picture";
    // Beyond the cover itself, the open studio's own list of illustrations has to take in the new
    // asset, not just the designer's list.
    EXPECT_TRUE(pumpUntil([&] {
      const std::vector<IllustrationAsset> offered = book.offered();
      return std::any_of(offered.begin(), offered.end(), [&](const IllustrationAsset& a) { return a.id == uploaded->id; });
    })) << "the studio's illustrations do not offer the uploaded picture";
  }
}

}  // namespace
}  // namespace qvtest
