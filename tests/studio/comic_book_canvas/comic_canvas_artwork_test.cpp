// Artwork on the comic canvas: asked of the studio's source at about the size it is shown at, a
// placeholder while it is on its way, and the panel drawn again once the picture has arrived.

#include "studio/comic_book/canvas/comic_canvas.h"
#include "tests/studio/comic_book_canvas/comic_canvas_fixture.h"

#include <gtest/gtest.h>

namespace qv::test {
namespace {

TEST(ComicCanvasArtwork, PanelShowsItsPictureOnceItArrivesAtTheSizeItIsShown) {
  ComicBookPage page = comicPage(0);
  const ComicPanel panel = comicPanel(page, 0, comicGeometry(0, 0, 0.5, 0.5));
  page.panels = std::vector<ComicPanel>{panel};
  page.elements = std::vector<ComicElement>{
      comicElement(page, &panel, "artwork", comicGeometry(0, 0, 1, 1),
                   R"({"assetId":"moon","crop":{"x":0,"y":0,"width":0.5,"height":1}})"),
      comicElement(page, nullptr, "artwork", comicGeometry(0.6, 0.6, 0.4, 0.4), R"({"assetId":"lost"})"),
  };
  const ComicCanvasState state = comicState(comicDocument(), {page});

  std::optional<QImage> arrived;
  QSize asked;
  ComicCanvas canvas({});
  canvas.resize(900, 448);
  canvas.setArtworkSource([&](const QString& id, QSize wanted) -> std::optional<ComicArtworkImage> {
    if (id == QLatin1String("lost")) return ComicArtworkImage{QImage(), true};
    if (id != QLatin1String("moon")) return std::nullopt;
    asked = wanted;
    return ComicArtworkImage{arrived.value_or(QImage()), false};
  });
  canvas.setState(state);
  const auto pixel = [&](QPointF pagePoint) {
    QImage frame(canvas.size(), QImage::Format_ARGB32);
    canvas.render(&frame);
    return QColor(frame.pixel((QPointF(24, 24) + pagePoint).toPoint()));
  };
  EXPECT_EQ(pixel({100, 40}), QColor::fromRgb(0xE4E1DD)) << "the placeholder while it loads";
  // The 200-pixel panel shows half of the picture's width: the whole picture is wanted 400 wide.
  EXPECT_EQ(asked, QSize(400, 200));
  EXPECT_EQ(pixel({0.6 * 400 + 2, 0.6 * 400 + 2}), QColor(Qt::white)) << "a failed picture: only its mark";

  QImage blue(8, 4, QImage::Format_ARGB32);
  blue.fill(Qt::blue);
  arrived = blue;
  EXPECT_EQ(pixel({100, 40}), QColor::fromRgb(0xE4E1DD)) << "the panel's layer stands until told";
  canvas.artworkChanged();
  EXPECT_EQ(pixel({100, 40}), QColor(Qt::blue));
}

}  // namespace
}  // namespace qv::test
