// The fixed-layout EPUB of a picture book exported through the studio's "Export picture book" menu
// against the local server in this process, read back: the digital cover is the package's cover
// image, the author is credited when the book names no creator of its own, and facing pages are
// paired in the spine. A page whose illustration frame still waits for its picture is named in the
// findings and the print PDF is made all the same.

#include "tests/studio/project/studio_over_local_server.h"

#include "platform/archive/zip_archive.h"
#include "studio/components/dialogs/dialog_host.h"
#include "studio/components/file_pick.h"
#include "studio/fixed_layout_export/fixed_layout_export_dialogs.h"
#include "studio/picture_book/picture_book_outputs.h"
#include "studio/picture_book/picture_book_studio.h"
#include "tests/support/required_asset.h"

#include <QAction>
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace qvtest {
namespace {

using namespace qv;

// Stands in for the save dialog. It ignores the title, default name and extension, and answers
// with whatever `path` holds at the moment of the call, so a test must set `path` before the
// export asks for it. Tests keep their own shared pointer to it and later look for the output
// under the same `path`.
class SaveTo final : public FilePicker {
 public:
  QCoro::Task<QString> saveFile(QWidget*, QString, QString, QString) override {
    const QString answer = path;  // a copy: co_return may move from it
    co_return answer;
  }
  QString path;
};

// Encodes a flat 60 x 60 picture in memory. The buffer writes into `png` itself, so `png` is
// declared first, and the buffer has to be open for writing before the picture is saved to it.
QByteArray picturePng(const QColor& color) {
  QImage picture(60, 60, QImage::Format_RGB32);
  picture.fill(color);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  picture.save(&buffer, "PNG");
  return png;
}

// Builds an unsaved page with one text element. Ids are minted here, not by the server, so the
// element can point at its page and the page at its spread before anything is stored.
PictureBookPage textPage(const Uuid& spreadId, std::int64_t order, const QString& words, Timestamp made) {
  PictureBookPage page{};
  page.id = Uuid::mint();
  page.spreadId = spreadId;
  page.sortOrder = order;
  page.createdAt = made;
  PictureBookPageElement text{};
  text.id = Uuid::mint();
  text.pageId = page.id;
  text.type = QStringLiteral("text");
  text.sortOrder = 0;
  text.geometryJson = QStringLiteral(R"({"x":0.1,"y":0.1,"width":0.8,"height":0.2,"rotationDegrees":0})");
  // The delta is JSON held as a string inside JSON, hence the escaped quotes. The doubled
  // backslash survives the outer parse as `\n`, which the inner parse turns into a line break:
  // "Star 1" ends up as an insert of "Star 1" plus a newline. `words` is pasted in as it is, so it
  // must hold no quotes or backslashes.
  text.payloadJson = QStringLiteral(R"({"delta":"[{\"insert\":\"%1\\n\"}]","style":{"fontSize":24}})").arg(words);
  text.createdAt = made;
  // Sets the list even though it holds one element; the test with the illustration frame appends
  // to it through `->`, which needs a value there.
  page.elements = std::vector<PictureBookPageElement>{text};
  return page;
}

// Adds nothing to its base; it gives these tests a suite name of their own.
class PictureBookEpubOnServer : public StudioOverLocalServer {};

TEST_F(PictureBookEpubOnServer, TheExportedBookHasItsCoverItsAuthorAndPairedFacingPages) {
  QV_REQUIRE_INSTALLED(QFile::exists(qEnvironmentVariable("QV_SOURCE_DIR") + QStringLiteral("/assets/fonts/LiberationSans-Regular.ttf")),
                       "The Liberation Sans fonts in assets/fonts");
  const Project project = currentProject();
  const QString penName = author->profile.penName.value_or(QString()).trimmed();
  // An empty name would make the credit check further down look for an empty creator element, so
  // the test stops here instead.
  ASSERT_FALSE(penName.isEmpty()) << "the signed-up author has no pen name to credit";
  const IllustrationAsset cover = await(client().fileUpload.uploadPictureBookIllustration(
      picturePng(QColor(QStringLiteral("#1B4965"))), QStringLiteral("moss-cover.png"), project.id));
  await(client().pictureBook.updateAssetAltText(cover.id, QStringLiteral("A hedgehog under a sky of stars")));

  const Timestamp made = author->clock.now();
  PictureBookDocument draft{};
  draft.projectId = project.id;
  draft.title = QStringLiteral("Moss Counts the Stars Tonight");
  // 576 points are 8 inches at 72 points to the inch, so the book is an 8 x 8 inch square.
  draft.trimWidthPt = 576;
  draft.trimHeightPt = 576;
  draft.createdAt = made;
  // The spreads below take their document id from the book the server returns, so it has to be
  // created before they are built.
  PictureBookDocument book = await(client().pictureBook.createDocument(draft));
  book.coverAssetId = cover.id;  // chosen in "Publication settings"; no creator of its own
  std::vector<PictureBookSpread> spreads;
  // Makes a single page, then a facing pair: three pages in two spreads. The order is read from
  // the list's size before the push, giving 0 and then 1.
  for (const int pages : {1, 2}) {
    PictureBookSpread spread{};
    spread.id = Uuid::mint();
    spread.documentId = book.id;
    spread.sortOrder = std::int64_t(spreads.size());
    spread.layout = pages == 2 ? QStringLiteral("facing") : QStringLiteral("single");
    spread.createdAt = made;
    std::vector<PictureBookPage> list;
    for (int p = 0; p < pages; ++p) list.push_back(textPage(spread.id, p, QStringLiteral("Star %1").arg(p + 1), made));
    spread.pages = list;
    spreads.push_back(spread);
  }
  book = await(client().pictureBook.saveDocumentLayout(book, spreads));
  // Both checks are made on what the server returned. If a creator were already stored, finding
  // one in the package would not show that the export filled it in.
  ASSERT_EQ(book.coverAssetId, std::optional<Uuid>(cover.id));
  ASSERT_FALSE(book.creator.has_value());

  QTemporaryDir folder;
  auto saving = std::make_shared<SaveTo>();
  saving->path = folder.filePath(QStringLiteral("moss.epub"));
  // The picker is put in place before the tab is built, because the tab is handed `ref()` and the
  // window.
  restart({filePickerProvider.overrideWithValue(std::shared_ptr<FilePicker>(saving))});
  auto* tab = new PictureBookStudio(ref(), book.id, QStringLiteral("pictureBook:") + book.id.toString(), nullptr,
                                    window.get());
  tab->resize(1000, 760);
  tab->show();
  // The export menu is looked up under `loaded()`, so nothing can be triggered until that stops
  // being null.
  ASSERT_TRUE(pumpUntil([&] { return tab->loaded() != nullptr; })) << tab->message().toStdString();
  auto* exporter = tab->loaded()->findChild<PictureBookExportMenu*>();
  ASSERT_NE(exporter, nullptr);
  // Outputs are picked by position: 1 here, 0 for the print PDF in the other test. Adding an entry
  // or a separator ahead of them shifts what gets run.
  exporter->outputs()->actions().at(1)->trigger();  // "Fixed-layout EPUB"
  FixedLayoutPreviewDialog* preview = nullptr;
  // This book is expected to go straight to the preview. Any other dialog on top leaves the cast
  // null, and the wait then fails after 60 seconds with the studio's status as its message.
  ASSERT_TRUE(pumpUntil([&] {
    return (preview = qobject_cast<FixedLayoutPreviewDialog*>(DialogHost::of(window.get())->topDialog())) != nullptr;
  }, std::chrono::seconds(60))) << tab->loaded()->state().status().value_or(QString()).toStdString();
  ASSERT_NE(preview->exportButton(), nullptr);
  preview->exportButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return QFile::exists(saving->path); }, std::chrono::seconds(60)));

  QFile file(saving->path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  ZipReader epub(file.readAll());
  QString opf;
  const auto names = epub.entryNames();
  // Entries are read by index, so the package file is first found by name. If no entry matches,
  // `opf` stays empty and the next assertion reports it.
  for (std::size_t i = 0; i < names.size(); ++i)
    if (names[i] == QStringLiteral("EPUB/package.opf")) opf = QString::fromUtf8(epub.read(std::int64_t(i), 1 << 20));
  ASSERT_FALSE(opf.isEmpty());
  EXPECT_TRUE(opf.contains(QStringLiteral("<dc:creator>") + penName + QStringLiteral("</dc:creator>"))) << opf.toStdString();
  EXPECT_TRUE(opf.contains(QStringLiteral("properties=\"cover-image\""))) << opf.toStdString();
  // In an EPUB spine, `linear="no"` keeps an item out of the main reading order, so the cover does
  // not count as a page of the story.
  EXPECT_TRUE(opf.contains(QStringLiteral("<itemref idref=\"cover-page\" linear=\"no\" />")));
  // Page numbers run on across spreads: the single page is 0001 and centred, the facing pair is
  // 0002 on the left and 0003 on the right. Matching the three lines as one string also checks
  // their order and that nothing sits between them, but it depends on the exact indentation and
  // line breaks.
  EXPECT_TRUE(opf.contains(QStringLiteral("    <itemref idref=\"page-0001\" properties=\"rendition:page-spread-center\" />\n"
                                          "    <itemref idref=\"page-0002\" properties=\"page-spread-left\" />\n"
                                          "    <itemref idref=\"page-0003\" properties=\"page-spread-right\" />\n")))
      << opf.toStdString();
  // The book itself still names no creator: the credit is the export's.
  EXPECT_FALSE(await(client().pictureBook.getDocument(book.id))->creator.has_value());
}

// Saves one page with a text and an unfilled frame, then walks the print export through two
// dialogs: the findings, whose wording is compared, and the preview, from which the file is
// written.
TEST_F(PictureBookEpubOnServer, AFrameWaitingForItsArtIsNamedOnItsPageAndTheBookStillPrints) {
  QV_REQUIRE_INSTALLED(QFile::exists(qEnvironmentVariable("QV_SOURCE_DIR") + QStringLiteral("/assets/fonts/LiberationSans-Regular.ttf")),
                       "The Liberation Sans fonts in assets/fonts");
  const Project project = currentProject();
  const Timestamp made = author->clock.now();
  PictureBookDocument draft{};
  draft.projectId = project.id;
  draft.title = QStringLiteral("Moss Counts the Stars Tonight");
  draft.trimWidthPt = 576;
  draft.trimHeightPt = 576;
  draft.createdAt = made;
  PictureBookDocument book = await(client().pictureBook.createDocument(draft));
  PictureBookSpread spread{};
  spread.id = Uuid::mint();
  spread.documentId = book.id;
  spread.layout = QStringLiteral("single");
  spread.createdAt = made;
  PictureBookPage page = textPage(spread.id, 0, QStringLiteral("Moss looks up."), made);
  // Laid out with its art still to come, as a story laid out by the assistant leaves it.
  PictureBookPageElement frame{};
  frame.id = Uuid::mint();
  frame.pageId = page.id;
  frame.type = QStringLiteral("image");
  frame.sortOrder = 1;
  // The text spans 0.1 to 0.3 down the page and the frame 0.4 to 0.9, so the two don't overlap.
  frame.geometryJson = QStringLiteral(R"({"x":0.1,"y":0.4,"width":0.8,"height":0.5,"rotationDegrees":0})");
  frame.payloadJson = QStringLiteral(R"({"assetId":"","crop":{"x":0,"y":0,"width":1,"height":1},"note":"stars"})");
  frame.createdAt = made;
  // The frame must be added before the next line, which copies the page into the spread; later
  // changes to `page` would not reach it.
  page.elements->push_back(frame);
  spread.pages = std::vector<PictureBookPage>{page};
  book = await(client().pictureBook.saveDocumentLayout(book, {spread}));

  QTemporaryDir folder;
  auto saving = std::make_shared<SaveTo>();
  saving->path = folder.filePath(QStringLiteral("moss.pdf"));
  restart({filePickerProvider.overrideWithValue(std::shared_ptr<FilePicker>(saving))});
  auto* tab = new PictureBookStudio(ref(), book.id, QStringLiteral("pictureBook:") + book.id.toString(), nullptr,
                                    window.get());
  tab->resize(1000, 760);
  tab->show();
  ASSERT_TRUE(pumpUntil([&] { return tab->loaded() != nullptr; })) << tab->message().toStdString();
  auto* exporter = tab->loaded()->findChild<PictureBookExportMenu*>();
  ASSERT_NE(exporter, nullptr);
  exporter->outputs()->actions().at(0)->trigger();  // "Print PDF"
  QWidget* findings = nullptr;
  ASSERT_TRUE(pumpUntil([&] {
    findings = DialogHost::of(window.get())->topDialog();
    // Recognised by object name, since the dialog is held only as a plain widget. The null check
    // covers the time before any dialog is up.
    return findings && findings->objectName() == QStringLiteral("exportIssuesDialog");
  }, std::chrono::seconds(60))) << tab->loaded()->state().status().value_or(QString()).toStdString();
  const QList<QLabel*> messages = findings->findChildren<QLabel*>(QStringLiteral("exportIssueMessage"));
  const QList<QLabel*> places = findings->findChildren<QLabel*>(QStringLiteral("exportIssueWhere"));
  // Place and message are paired by index below, which only works if each finding has one label of
  // either kind.
  ASSERT_EQ(messages.size(), places.size());
  QStringList said;
  for (int i = 0; i < messages.size(); ++i) said << places[i]->text() + QStringLiteral(": ") + messages[i]->text();
  // Compares the whole list, so a second finding fails the test as much as different wording does.
  // Places count from 1, although the page's stored order is 0.
  EXPECT_EQ(said, QStringList{QStringLiteral("Spread 1 \u00B7 Page 1: This illustration frame has no picture yet: it is "
                                             "left out of the book.")});
  auto* onward = findings->findChild<QPushButton*>(QStringLiteral("exportIssuesOnward"));
  ASSERT_NE(onward, nullptr) << "nothing blocks: " << said.join(u'|').toStdString();
  // The label texts were copied into `said` before this click, as the labels belong to the dialog
  // being left.
  onward->click();
  FixedLayoutPreviewDialog* preview = nullptr;
  // While the findings dialog is still on top the cast gives null, so this wait also covers the
  // change from one dialog to the other.
  ASSERT_TRUE(pumpUntil([&] {
    return (preview = qobject_cast<FixedLayoutPreviewDialog*>(DialogHost::of(window.get())->topDialog())) != nullptr;
  }, std::chrono::seconds(60))) << tab->loaded()->state().status().value_or(QString()).toStdString();
  ASSERT_NE(preview->exportButton(), nullptr);
  preview->exportButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return QFile::exists(saving->path); }, std::chrono::seconds(60)));
  QFile file(saving->path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // Only the PDF signature is checked: it shows that a PDF was written despite the finding, not
  // what its pages look like.
  EXPECT_TRUE(file.readAll().startsWith("%PDF-"));
}

}  // namespace
}  // namespace qvtest
