// Artwork on the comic canvas comes through the web picture loader: only http(s) addresses of the
// allowed hosts, pictures past the loader's cap refused, and the panel drawn again once its picture
// has arrived.

#include "studio/comic_book/canvas/comic_canvas.h"
#include "studio/components/avatar/avatar_image_loader.h"
#include "tests/studio/comic_book_canvas/comic_canvas_fixture.h"
#include "tests/support/await_task.h"
#include "tests/support/picture_host.h"

#include <QBuffer>

#include <gtest/gtest.h>

namespace qv::test {
namespace {

using qvtest::PictureHost;
using qvtest::pngBytes;

QByteArray largePng() {
  QImage picture(300, 300, QImage::Format_ARGB32);
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 300; ++x) picture.setPixel(x, y, qRgb(x % 256, (x * y) % 256, y % 256));  // hard to squeeze
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  picture.save(&buffer, "PNG");
  return bytes;
}

TEST(ComicCanvasArtwork, TheLoaderRefusesPicturesPastItsCap) {
  const QByteArray big = largePng();
  PictureHost host(big);
  AvatarImageLoader capped(nullptr, nullptr, big.size() / 2);
  AvatarImageLoader roomy(nullptr, nullptr, kMaxIllustrationBytes);
  for (AvatarImageLoader* loader : {&capped, &roomy}) loader->setAllowedHosts({QStringLiteral("127.0.0.1")});
  capped.image(host.url("large.png"));
  roomy.image(host.url("large.png"));
  ASSERT_TRUE(pumpUntil([&] { return capped.hasFailed(host.url("large.png")); }));
  ASSERT_TRUE(pumpUntil([&] { return !roomy.image(host.url("large.png")).isNull(); }));
  EXPECT_EQ(roomy.image(host.url("large.png")).size(), QSize(300, 300));
  EXPECT_GT(kMaxIllustrationBytes, AvatarImageLoader::kMaxBytes);
}

TEST(ComicCanvasArtwork, PanelShowsItsPictureOnceItArrivesAndNeverFetchesALocalPath) {
  PictureHost host(pngBytes(Qt::blue));
  AvatarImageLoader loader;
  loader.setAllowedHosts({QStringLiteral("127.0.0.1")});

  ComicBookPage page = comicPage(0);
  const ComicPanel panel = comicPanel(page, 0, comicGeometry(0, 0, 0.5, 0.5));
  page.panels = std::vector<ComicPanel>{panel};
  page.elements = std::vector<ComicElement>{
      comicElement(page, &panel, "artwork", comicGeometry(0, 0, 1, 1), R"({"assetId":"moon"})"),
      comicElement(page, nullptr, "artwork", comicGeometry(0.6, 0.6, 0.4, 0.4), R"({"assetId":"local"})"),
  };
  ComicCanvasState state = comicState(comicDocument(), {page});
  const auto asset = [](const QString& path) {
    return IllustrationAsset{.projectId = Uuid(), .storagePath = path, .originalFileName = QStringLiteral("moon.png"),
                             .mimeType = QStringLiteral("image/png"), .byteSize = 1, .pixelWidth = 6,
                             .pixelHeight = 4, .createdAt = kComicMade};
  };
  state.assetsById.insert(QStringLiteral("moon"), asset(host.url("moon.png")));
  state.assetsById.insert(QStringLiteral("local"), asset(QStringLiteral("file:///etc/hostname")));

  ComicCanvas canvas({});
  canvas.resize(900, 448);
  canvas.useImageLoader(&loader);
  canvas.setState(state);
  const auto pixel = [&](QPointF pagePoint) {
    QImage frame(canvas.size(), QImage::Format_ARGB32);
    canvas.render(&frame);
    return QColor(frame.pixel((QPointF(24, 24) + pagePoint).toPoint()));
  };
  EXPECT_EQ(pixel({100, 40}), QColor::fromRgb(0xE4E1DD)) << "the placeholder while it loads";
  ASSERT_TRUE(pumpUntil([&] { return pixel({100, 40}) == QColor(Qt::blue); }));
  EXPECT_EQ(host.requests, 1);
  // The local path is refused at once: only the broken-image mark, no placeholder box.
  EXPECT_EQ(pixel({0.6 * 400 + 2, 0.6 * 400 + 2}), QColor(Qt::white));
}

}  // namespace
}  // namespace qv::test
