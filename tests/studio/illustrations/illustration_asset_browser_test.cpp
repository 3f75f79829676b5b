// The illustration library panel: its heading buttons with and without the generation actions, the
// upload states, the empty library, and the tiles' order, captions and clicks.

#include "platform/state/container.h"
#include "studio/components/busy_ring.h"
#include "studio/illustrations/illustration_asset_browser.h"
#include "studio/illustrations/illustration_images.h"
#include "studio/services/http_get_service.h"
#include "tests/support/await_task.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace qv::test::illustration_browser {
namespace {

// The id, address and file name all follow from n, so a tile can be traced by its name. The
// creation time is given separately, which lets a test put the assets in an order other than that
// of n.
IllustrationAsset assetOf(int n, std::int64_t createdMillis, int width = 2048, int height = 1536) {
  IllustrationAsset a{};
  a.id = Uuid::parse(QStringLiteral("aaaaaaaa-0000-4000-8000-%1").arg(n, 12, 10, QChar(u'0')));
  a.storagePath = QStringLiteral("https://art.example/%1.png").arg(n);
  a.originalFileName = QStringLiteral("lantern-%1.png").arg(n);
  a.mimeType = QStringLiteral("image/png");
  a.pixelWidth = width;
  a.pixelHeight = height;
  a.createdAt = Timestamp::fromMillis(createdMillis);
  return a;
}

// Plays the part of the panel's host: each callback adds one line to calls, which shows both the
// action that ran and the order. The callbacks keep a pointer to this object, so it must outlive
// the browser; the tests declare it first, so it is destroyed last.
struct Host {
  QStringList calls;
  IllustrationAssetBrowser::Callbacks callbacks(bool withGeneration) {
    IllustrationAssetBrowser::Callbacks c{
        .onUpload = [this] { calls << QStringLiteral("upload"); },
        .onInsert = [this](const IllustrationAsset& a) { calls << QStringLiteral("insert ") + a.originalFileName; },
        .onDelete = [this](const IllustrationAsset& a) { calls << QStringLiteral("delete ") + a.originalFileName; },
        .onEditAltText = [this](const IllustrationAsset& a) { calls << QStringLiteral("alt ") + a.originalFileName; }};
    // Without generation these three callbacks stay unset, and the browser then leaves out their
    // buttons.
    if (withGeneration) {
      c.onGenerate = [this] { calls << QStringLiteral("generate"); };
      c.onIllustrateThisPage = [this] { calls << QStringLiteral("this page"); };
      c.onGenerateAllPages = [this] { calls << QStringLiteral("all pages"); };
    }
    return c;
  }
};

// Keeps the heading order, so one comparison checks both which buttons exist and where they stand.
QStringList tooltips(const IllustrationAssetBrowser& browser) {
  QStringList out;
  for (QToolButton* b : browser.headingButtons()) out << b->toolTip();
  return out;
}

TEST(IllustrationAssetBrowser, HeadingButtonsFollowTheHostsActions) {
  Host host;
  state::Container container;
  // No picture source is passed, since this test gives the browser no assets to show.
  IllustrationAssetBrowser full(container.ref().shared_from_this(), nullptr, host.callbacks(true));
  EXPECT_EQ(tooltips(full), (QStringList{QStringLiteral("Generate with AI"), QStringLiteral("Illustrate this page"),
                                        QStringLiteral("Generate all pages"), QStringLiteral("Upload illustration")}));
  // Clicking from first to last must give the calls in the same order, which ties each tool tip to
  // its own action.
  for (QToolButton* b : full.headingButtons()) b->click();
  EXPECT_EQ(host.calls, (QStringList{QStringLiteral("generate"), QStringLiteral("this page"), QStringLiteral("all pages"),
                                     QStringLiteral("upload")}));
  IllustrationAssetBrowser plain(container.ref().shared_from_this(), nullptr, host.callbacks(false));
  EXPECT_EQ(tooltips(plain), QStringList{QStringLiteral("Upload illustration")});
}

TEST(IllustrationAssetBrowser, TheEmptyLibraryOffersAnUploadThatStaysEnabledWhileOneRuns) {
  Host host;
  state::Container container;
  IllustrationAssetBrowser browser(container.ref().shared_from_this(), nullptr, host.callbacks(false));
  browser.resize(300, 600);
  // The browser has to be shown, because isVisible would otherwise be false for all of its parts.
  browser.show();
  struct Case {
    bool uploading;
    std::optional<QString> message;
  };
  // One browser goes through both cases, first idle without a message and then uploading with one,
  // so the second call must switch the ring and the message on.
  for (const Case& c : {Case{false, std::nullopt}, Case{true, QStringLiteral("Upload failed: the image is larger than 25 MB.")}}) {
    SCOPED_TRACE(c.uploading);
    browser.setContent({}, c.uploading, c.message);
    EXPECT_EQ(browser.uploadButton()->isEnabled(), !c.uploading);
    EXPECT_EQ(browser.uploadRing()->isVisible(), c.uploading);
    ASSERT_TRUE(browser.emptyUploadButton()->isVisible());
    EXPECT_TRUE(browser.emptyUploadButton()->isEnabled()) << "the empty library's button stays enabled";
    // The label is found in both cases: without a message it is hidden, not removed.
    auto* message = browser.findChild<QLabel*>(QStringLiteral("illustrationMessage"));
    EXPECT_EQ(message->isVisible(), c.message.has_value());
    if (c.message) {
      EXPECT_EQ(message->text(), *c.message);
    }
  }
  bool emptyText = false;
  // Searches the labels by their text and counts a match only when it is visible.
  for (auto* label : browser.findChildren<QLabel*>())
    emptyText = emptyText || (label->text() == QStringLiteral("Your illustration library is empty.") && label->isVisible());
  EXPECT_TRUE(emptyText);
  // The last case left the browser uploading, so this click asks for an upload while another one
  // runs. The content is set back to idle before the next click, because click() does nothing on a
  // disabled button.
  browser.emptyUploadButton()->click();
  browser.setContent({}, false, std::nullopt);
  browser.uploadButton()->click();
  EXPECT_EQ(host.calls, (QStringList{QStringLiteral("upload"), QStringLiteral("upload")}));
}

// Every address fails: the tiles show their broken-picture face.
class NoPictures final : public HttpGetService {
 public:
  // Answers at once with status 404 and an empty body, so no network is involved.
  QCoro::Task<HttpGetReply> get(QUrl) override { co_return HttpGetReply{404, {}}; }
};

TEST(IllustrationAssetBrowser, TilesListNewestFirstInTwoColumnsAndActOnTheirAsset) {
  Host host;
  IllustrationImages images(std::make_shared<NoPictures>());
  state::Container container;
  IllustrationAssetBrowser browser(container.ref().shared_from_this(), &images, host.callbacks(false));
  browser.resize(330, 800);
  browser.show();
  // The assets come in as 1, 2, 3 with times 1000, 3000 and 2000, so newest first means 2, 3, 1.
  browser.setContent({assetOf(1, 1'000), assetOf(2, 3'000), assetOf(3, 2'000)}, false, std::nullopt);
  EXPECT_FALSE(browser.emptyUploadButton()->isVisible());
  const std::vector<QWidget*> tiles = browser.tiles();
  ASSERT_EQ(tiles.size(), 3u);
  QStringList order;
  for (QWidget* t : tiles) order << t->accessibleName();
  EXPECT_EQ(order, (QStringList{QStringLiteral("lantern-2.png"), QStringLiteral("lantern-3.png"), QStringLiteral("lantern-1.png")}));
  // Waits until the picture of the newest asset has failed, so that the clicks below act on a tile
  // without one.
  ASSERT_TRUE(pumpUntil([&] { return images.failed(QStringLiteral("https://art.example/2.png")); }));

  const QRect first = tiles[0]->geometry(), second = tiles[1]->geometry(), third = tiles[2]->geometry();
  // QRect::right() is the last pixel inside the tile, so the gap needs the extra 1: a tile from 0
  // to 99 with a neighbour at 110 gives 110 - 99 - 1 = 10. The same goes for bottom().
  EXPECT_EQ(second.left() - first.right() - 1, IllustrationAssetBrowser::kSpacing);
  EXPECT_EQ(third.top() - first.bottom() - 1, IllustrationAssetBrowser::kSpacing);
  // The third tile starts a new row under the first, which shows that there are two columns.
  EXPECT_EQ(third.left(), first.left());
  // Tile sides are whole pixels, so the ratio can only be met within a small tolerance.
  EXPECT_NEAR(double(first.width()) / first.height(), IllustrationAssetBrowser::kTileAspect, 0.02);
  EXPECT_EQ(tiles[0]->findChild<QLabel*>(QStringLiteral("illustrationSize"))->text(), QStringLiteral("2048 × 1536"));

  // A tile whose picture failed still inserts, edits and deletes.
  QTest::mouseClick(tiles[0], Qt::LeftButton, {}, QPoint(first.width() / 2, 20));
  // In child order the tile's buttons are the alternative text and then the deletion. The exact
  // call list below would show an extra insert if one of them set it off.
  for (QToolButton* b : tiles[0]->findChildren<QToolButton*>()) b->click();
  EXPECT_EQ(host.calls, (QStringList{QStringLiteral("insert lantern-2.png"), QStringLiteral("alt lantern-2.png"),
                                     QStringLiteral("delete lantern-2.png")}));
  // The same library again keeps its tiles.
  browser.setContent({assetOf(1, 1'000), assetOf(2, 3'000), assetOf(3, 2'000)}, true, std::nullopt);
  // Compares widget pointers: equal assets must not cause the tiles to be rebuilt, even though the
  // upload flag has changed.
  EXPECT_EQ(browser.tiles(), tiles);
}

}  // namespace
}  // namespace qv::test::illustration_browser
