// Pictures as an author makes them, against the local server in this process, which asks a small image
// model server on the loopback address: a cover made in the cover art generator, shown, kept in the
// history and set on a book; illustration candidates generated, shown and one approved. Without an
// image model the picture tools say so as they open, before the author fills anything in.

#include "client/protocol/definitions/book.h"
#include "client/protocol/definitions/cover_art_generator_history.h"
#include "client/protocol/definitions/illustration_asset.h"
#include "client/protocol/definitions/illustration_provenance.h"
#include "client/protocol/definitions/visual_records.h"
#include "platform/json/json.h"
#include "studio/illustrations/batch_illustration_dialog.h"
#include "studio/illustrations/illustration_candidate_views.h"
#include "studio/illustrations/illustration_generation_dialog.h"
#include "studio/illustrations/illustration_images.h"
#include "studio/illustrations/illustration_picker_parts.h"
#include "studio/services/http_get_service.h"
#include "studio/tools/cover_art_generator_screen.h"
#include "tests/studio/tools/tools_over_local_server.h"
#include "tests/support/screenshot.h"

#include <QLabel>
#include <QScreen>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace qvtest {
namespace {

using namespace qv;

// Uses EXPECT and not ASSERT because gtest's fatal assertions return without a value and so fit
// void functions only. The reply is deleted while its manager still exists.
QByteArray fetched(const QString& url) {
  QNetworkAccessManager network;
  QNetworkReply* reply = network.get(QNetworkRequest(QUrl(url)));
  EXPECT_TRUE(pumpUntil([&] { return reply->isFinished(); }));
  const QByteArray bytes = reply->readAll();
  delete reply;
  return bytes;
}

class ImagesOnTheServersModel : public ImageStub, public StudioOverLocalServer {
 protected:
  // Takes the painter's address while the bases are being constructed, which works because
  // ImageStub comes first in the list.
  ImagesOnTheServersModel() : StudioOverLocalServer(paintingWith(painter.baseUrl())) {}
  void SetUp() override {
    StudioOverLocalServer::SetUp();
    restart();
  }
};

TEST_F(ImagesOnTheServersModel, ACoverIsMadeShownKeptInTheHistoryAndSetOnTheBook) {
  const Project project = currentProject();
  loadedProject();
  auto* screen = new CoverArtGeneratorScreen(state::SharedRef(ref()), [] {}, window.get());
  screen->resize(window->size());
  screen->show();
  // The fixture's project has one book, "The Ferry Log", whose title is looked for in the prompt
  // and the history below.
  ASSERT_TRUE(pumpUntil([&] { return screen->books().size() == 1; }));
  screen->setGenre(QStringLiteral("Mythology"));
  screen->setArtStyle(QStringLiteral("Oil Painting"));
  // Typed as key events, so the text reaches the screen the way an author's typing does.
  QTest::keyClicks(screen->subjectField(), QStringLiteral("a ferry of bone"));
  screen->selectBook(screen->books().front().id);
  ASSERT_TRUE(screen->generateButton()->isEnabled());
  EXPECT_FALSE(screen->unavailableNote()->isVisibleTo(screen));
  screen->generateButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return !screen->isGenerating(); }));
  ASSERT_FALSE(screen->error()) << screen->error()->toStdString();
  ASSERT_TRUE(screen->frontImageBase64());
  // Compares bytes, not looks: the picture must pass from the model through the server to the
  // screen unchanged. The size 1024x1536 is what the server asks for when the image size stays at
  // Portrait.
  EXPECT_EQ(QByteArray::fromBase64(screen->frontImageBase64()->toLatin1()), FakeLocalModel::png(0, QStringLiteral("1024x1536")));
  EXPECT_TRUE(screen->frontPrompt()->contains(QStringLiteral("a ferry of bone")));
  EXPECT_TRUE(screen->frontPrompt()->contains(QStringLiteral("The Ferry Log")));
  EXPECT_EQ(parseJson(painter.requests.back().body)["model"], "harbour-paint");

  // The screen shows the picture the model made.
  QWidget* picture = nullptr;
  // Several widgets share this object name and some may be hidden, so the loop keeps one that is
  // visible.
  ASSERT_TRUE(pumpUntil([&] {
    for (QWidget* w : screen->findChildren<QWidget*>(QStringLiteral("coverPicture")))
      if (w->isVisibleTo(screen)) picture = w;
    return picture != nullptr;
  })) << "the screen shows no picture";
  const QImage shown = screen->grab().toImage();
  // The centre of the picture is mapped into the screen's coordinates, because the grab covers the
  // whole screen. Saturation runs from 0 to 255 and is near 0 for greys, so a value above 60 tells
  // the coloured picture from a plain background.
  EXPECT_GT(shown.pixelColor(picture->mapTo(screen, picture->rect().center())).saturation(), 60)
      << "the middle of the shown cover is not the picture";
  keepScreenshot(screen, QStringLiteral("cover_art_result"));

  // The server keeps it in the author's history, which the screen lists.
  const std::vector<CoverArtGeneratorHistory> history = await(client().coverArtGenerator.getHistory());
  ASSERT_EQ(history.size(), 1u);
  EXPECT_EQ(history[0].imageBase64, *screen->frontImageBase64());
  EXPECT_EQ(history[0].prompt, *screen->frontPrompt());
  EXPECT_EQ(history[0].genre, "Mythology");
  EXPECT_EQ(history[0].bookTitle, std::optional<QString>("The Ferry Log"));
  // The history was not opened here; the screen reloads it by itself after a successful run.
  ASSERT_TRUE(pumpUntil([&] { return screen->history().size() == 1; }));

  // Set on the book: the server stores the upload and the book's record names it.
  // The button shows through a queued call once the result is laid out: wait for it.
  QPushButton* set = nullptr;
  ASSERT_TRUE(pumpUntil([&] {
    for (auto* b : screen->findChildren<QPushButton*>(QStringLiteral("setFrontCoverButton")))
      if (b->isVisibleTo(screen)) set = b;
    return set != nullptr;
  }));
  set->click();
  // Depends on the click having raised the flag before it returns, so that a lowered flag means
  // the work is over.
  ASSERT_TRUE(pumpUntil([&] { return !screen->settingFrontCover(); }));
  const std::vector<Book> books = await(client().projects.getBooksForProject(project.id));
  ASSERT_EQ(books.size(), 1u);
  ASSERT_TRUE(books[0].frontCoverPath);
  // The same bytes once more, now read back from the upload, so setting the cover did not encode
  // the picture again.
  EXPECT_EQ(fetched(*books[0].frontCoverPath), FakeLocalModel::png(0, QStringLiteral("1024x1536")));
}

TEST_F(ImagesOnTheServersModel, IllustrationCandidatesAreShownAndTheApprovedOneIsKeptWithHowItWasMade) {
  const Project project = currentProject();
  // The dialog receives a pointer to this object, so it is declared before the dialog and the
  // dialog is deleted at the end of the test, while it still exists.
  IllustrationImages images(std::make_shared<HttpGetService>());
  QPointer<IllustrationGenerationDialog> dialog =
      new IllustrationGenerationDialog(state::SharedRef(ref()), project.id, {}, QStringLiteral("portrait"), &images);
  dialog->resize(640, 760);
  // The qualified name picks QWidget's own show(), whatever the dialog's classes declare under
  // that name.
  dialog->QWidget::show();
  QTest::keyClicks(dialog->promptField(), QStringLiteral("An otter reading a map by lantern light"));
  dialog->countBox()->setCurrentIndex(1);
  // Qt emits activated() when a person picks an entry, not when code sets the index, so the test
  // emits it by hand. Index 1 stands for two pictures, which the request's "n" confirms.
  emit dialog->countBox()->activated(1);
  dialog->generateButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return !dialog->busy(); }));
  ASSERT_FALSE(dialog->error()) << dialog->error()->toStdString();
  ASSERT_EQ(dialog->candidates().size(), 2u);
  const Json sent = parseJson(painter.requests.back().body);
  EXPECT_EQ(sent["n"], 2);
  EXPECT_EQ(sent["size"], "1024x1536");

  // Both candidates load from the server's uploads and the dialog draws them.
  ASSERT_EQ(dialog->grid()->tiles().size(), 2u);
  const auto drawn = [&](int i) {
    QWidget* picture = CandidateGrid::tilePicture(dialog->grid()->tiles()[i]);
    const QImage shot = dialog->grab().toImage();
    return shot.pixelColor(picture->mapTo(dialog.data(), picture->rect().center())).saturation() > 60;
  };
  ASSERT_TRUE(pumpUntil([&] { return drawn(0) && drawn(1); })) << "a candidate shows its stand-in, not its picture";
  keepScreenshot(dialog, QStringLiteral("illustration_candidates"));

  // Copied before the approval, because the dialog and its list of candidates may be gone
  // afterwards.
  const IllustrationAsset first = dialog->candidates()[0];
  CandidateGrid::tileButton(dialog->grid()->tiles()[0], QStringLiteral("Approve & place"))->click();
  // Approving may close and delete the dialog, which makes the QPointer null; the first half of
  // the condition keeps the second from reading a deleted object.
  ASSERT_TRUE(pumpUntil([&] { return !dialog || dialog->result().has_value(); }));

  // The server keeps the approved picture and the other candidate as a draft, each with its provenance.
  const std::vector<IllustrationAsset> library = await(client().pictureBook.getAssetsForProject(project.id));
  ASSERT_EQ(library.size(), 2u);
  // Found by id, so the test does not depend on the order in which the library lists its pictures.
  const auto approved = std::find_if(library.begin(), library.end(), [&](const auto& a) { return a.id == first.id; });
  ASSERT_NE(approved, library.end());
  EXPECT_EQ(approved->status, std::optional<QString>("approved"));
  ASSERT_TRUE(approved->provenance);
  EXPECT_EQ(approved->provenance->model, "harbour-paint");
  EXPECT_EQ(approved->provenance->sizeKind, "portrait");
  EXPECT_TRUE(approved->provenance->prompt.contains(QStringLiteral("An otter reading a map")));
  // The approved candidate was the first one, so it has to be the model's picture number 0.
  EXPECT_EQ(fetched(approved->storagePath), FakeLocalModel::png(0, QStringLiteral("1024x1536")));
  // Does nothing if the dialog has already deleted itself, since data() is then null.
  delete dialog.data();
}

class NoImageModel : public ImageStub, public StudioOverLocalServer {
 protected:
  // No painter address is given to the server base here, so the server knows of no image model.
  // ImageStub stays among the bases so that the test can show that no picture was asked for.
  void SetUp() override {
    StudioOverLocalServer::SetUp();
    restart();
  }
};

TEST_F(NoImageModel, EachPictureToolSaysItIsNotAvailableBeforeTheFormIsFilled) {
  const Project project = currentProject();
  const QString unavailable = QStringLiteral("Image generation is not available on this server");

  auto* screen = new CoverArtGeneratorScreen(state::SharedRef(ref()), [] {}, window.get());
  screen->resize(window->size());
  screen->show();
  // Nothing has been typed or clicked yet, so the screen must have asked the server on its own as
  // it opened.
  ASSERT_TRUE(pumpUntil([&] { return screen->unavailable().has_value(); }));
  EXPECT_EQ(*screen->unavailable(), unavailable);
  EXPECT_TRUE(screen->unavailableNote()->isVisibleTo(screen));
  EXPECT_EQ(screen->unavailableNote()->text(), unavailable);
  EXPECT_FALSE(screen->generateButton()->isEnabled());
  keepScreenshot(screen, QStringLiteral("cover_art_unavailable"));

  IllustrationImages images(std::make_shared<HttpGetService>());
  QPointer<IllustrationGenerationDialog> dialog =
      new IllustrationGenerationDialog(state::SharedRef(ref()), project.id, {}, QStringLiteral("square"), &images);
  dialog->resize(640, 560);
  dialog->QWidget::show();
  ASSERT_TRUE(pumpUntil([&] { return dialog->unavailable().has_value(); }));
  EXPECT_EQ(dialog->unavailableNote()->text(), unavailable);
  EXPECT_TRUE(dialog->unavailableNote()->isVisibleTo(dialog));
  EXPECT_FALSE(dialog->generateButton()->isEnabled());
  keepScreenshot(dialog, QStringLiteral("illustration_unavailable"));
  delete dialog.data();

  // The minted id links this page to its row in the batch dialog, where row() looks it up again.
  const BatchIllustrationPage page{Uuid::mint(), 1, QStringLiteral("square")};
  QPointer<BatchIllustrationDialog> batch =
      new BatchIllustrationDialog(state::SharedRef(ref()), project.id, {page}, {}, &images);
  batch->resize(640, 560);
  batch->QWidget::show();
  // With a prompt in the row, an empty field cannot be the reason that the button is disabled.
  QTest::keyClicks(batch->row(page.pageId)->field(), QStringLiteral("A heron on a mooring post"));
  ASSERT_TRUE(pumpUntil([&] { return batch->unavailable().has_value(); }));
  EXPECT_EQ(batch->unavailableNote()->text(), unavailable);
  EXPECT_TRUE(batch->unavailableNote()->isVisibleTo(batch));
  EXPECT_FALSE(batch->generateAllButton()->isEnabled());
  delete batch.data();
  // Holds for all three tools together, as the counter runs over the whole test.
  EXPECT_EQ(imageCalls(), 0u);
}

TEST_F(ImagesOnTheServersModel, AnIllustrationDialogClosedWhileTheModelPaintsDropsTheServersRequest) {
  const Project project = currentProject();
  IllustrationImages images(std::make_shared<HttpGetService>());
  // Keeps the model from answering, so the request is still open when the dialog is closed.
  painter.hang = true;
  QPointer<IllustrationGenerationDialog> dialog =
      new IllustrationGenerationDialog(state::SharedRef(ref()), project.id, {}, QStringLiteral("portrait"), &images);
  dialog->QWidget::show();
  QTest::keyClicks(dialog->promptField(), QStringLiteral("A heron asleep on the lock gate"));
  dialog->generateButton()->click();
  // Waits until the request has passed through the server to the model; closing the dialog earlier
  // would not test that the server drops it.
  ASSERT_TRUE(pumpUntil([&] { return imageCalls() == 1u; }));
  // Read before the deletion, because connections may have closed earlier in the test. What counts
  // is the rise after this point.
  const int closed = painter.closedConnections();
  delete dialog.data();
  // Well before the server's own time-out for the model ends the request.
  ASSERT_TRUE(pumpUntil([&] { return painter.closedConnections() > closed; }, std::chrono::milliseconds(2000)));
  // Still one call: the dropped request was not sent to the model again.
  EXPECT_EQ(imageCalls(), 1u);
}

// The same chain as for the illustration dialog, now from the cover screen: deleting the screen
// has to end its call to the server, and that in turn the server's connection to the model.
TEST_F(ImagesOnTheServersModel, ACoverArtScreenClosedWhileTheModelPaintsDropsTheServersRequest) {
  currentProject();
  loadedProject();
  painter.hang = true;
  QPointer<CoverArtGeneratorScreen> screen = new CoverArtGeneratorScreen(state::SharedRef(ref()), [] {}, window.get());
  screen->resize(window->size());
  screen->show();
  ASSERT_TRUE(pumpUntil([&] { return screen->books().size() == 1; }));
  QTest::keyClicks(screen->subjectField(), QStringLiteral("a lantern on the tide"));
  screen->selectBook(screen->books().front().id);
  screen->generateButton()->click();
  // The model now holds the request, so the deletion below happens in the middle of a painting.
  ASSERT_TRUE(pumpUntil([&] { return imageCalls() == 1u; }));
  const int closed = painter.closedConnections();
  delete screen.data();
  // Well before the server's own time-out for the model ends the request.
  ASSERT_TRUE(pumpUntil([&] { return painter.closedConnections() > closed; }, std::chrono::milliseconds(2000)));
  EXPECT_EQ(imageCalls(), 1u);
}

TEST_F(ImagesOnTheServersModel, ACoverCancelledWhileTheModelPaintsIsDroppedByTheServerAndNothingFailed) {
  currentProject();
  loadedProject();
  painter.hang = true;
  auto* screen = new CoverArtGeneratorScreen(state::SharedRef(ref()), [] {}, window.get());
  screen->resize(window->size());
  screen->show();
  ASSERT_TRUE(pumpUntil([&] { return screen->books().size() == 1; }));
  QTest::keyClicks(screen->subjectField(), QStringLiteral("a lantern on the tide"));
  // The button exists just during a run: null here, there while the model paints, and null again
  // after the cancel.
  EXPECT_EQ(screen->cancelButton(), nullptr);
  screen->generateButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return imageCalls() == 1u; }));
  ASSERT_NE(screen->cancelButton(), nullptr);
  // Waited for separately, because the button can exist a moment before it is shown.
  ASSERT_TRUE(pumpUntil([&] { return screen->cancelButton()->isVisible(); }));
  keepScreenshot(screen, QStringLiteral("cover-art-painting"));
  const int closed = painter.closedConnections();
  screen->cancelButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return !screen->isGenerating(); }));
  // A cancel is the author's choice and not a failure, so the screen returns to its idle state
  // without an error and without a picture.
  EXPECT_FALSE(screen->error()) << screen->error()->toStdString();
  EXPECT_FALSE(screen->frontImageBase64());
  EXPECT_TRUE(screen->generateButton()->isEnabled());
  EXPECT_EQ(screen->cancelButton(), nullptr);
  keepScreenshot(screen, QStringLiteral("cover-art-cancelled"));
  // The server stops waiting for the picture, well before its own time-out for the model (5 s).
  ASSERT_TRUE(pumpUntil([&] { return painter.closedConnections() > closed; }, std::chrono::milliseconds(2000)));
  // A cancelled run leaves no entry, since no picture came back for the server to keep.
  EXPECT_TRUE(await(client().coverArtGenerator.getHistory()).empty());

  // The next cover is made as usual.
  painter.hang = false;
  // The subject typed earlier is not entered again; the cancelled screen goes straight into
  // another run.
  screen->generateButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return !screen->isGenerating(); }));
  ASSERT_FALSE(screen->error()) << screen->error()->toStdString();
  EXPECT_TRUE(screen->frontImageBase64());
  // One call that was cancelled and one that was painted, so the first was not repeated behind the
  // second.
  EXPECT_EQ(imageCalls(), 2u);
}

}  // namespace
}  // namespace qvtest
