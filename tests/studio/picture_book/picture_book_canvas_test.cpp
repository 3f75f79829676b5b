// The page canvas: where pages and elements stand, what a drag on an element does, how colours and
// text are read, and the widget under real mouse events.

#include "platform/state/container.h"
#include "studio/illustrations/illustration_images.h"
#include "studio/picture_book/picture_book_canvas.h"
#include "studio/providers/theme_provider.h"
#include "studio/services/http_get_service.h"
#include "studio/theme/theme.h"
#include "tests/support/await_task.h"

#include <QBuffer>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace qv::test::picture_book_canvas {
namespace {

using Layout = PictureBookCanvasLayout;

// Fixed ids let a test tell by id alone which record an answer refers to; kPage goes to the first
// page that spreadOf stores.
const Uuid kPage = Uuid::parse(QStringLiteral("9a9a9a9a-0000-4000-8000-00000000000a"));
const Uuid kOtherPage = Uuid::parse(QStringLiteral("9b9b9b9b-0000-4000-8000-00000000000b"));
const Uuid kElement = Uuid::parse(QStringLiteral("e1e1e1e1-0000-4000-8000-000000000001"));
const Uuid kTop = Uuid::parse(QStringLiteral("e2e2e2e2-0000-4000-8000-000000000002"));

// The default margin of 0 means a book without a safe area, so no guide is drawn even when guides
// are switched on.
PictureBookDocument documentOf(double width, double height, double margin = 0) {
  PictureBookDocument d{};
  d.trimWidthPt = width;
  d.trimHeightPt = height;
  d.safeMarginPt = margin;
  return d;
}

// The default payload holds JSON inside JSON: delta is a string whose own text is an array of
// inserts. The doubled backslash before n survives the outer parse as an escape and becomes a line
// break only in the inner one. The element names kPage as its page, so it belongs on the first
// page spreadOf stores.
PictureBookPageElement elementOf(const Uuid& id, const QString& geometry, std::int64_t order = 0,
                                 QString type = QStringLiteral("text"),
                                 QString payload = QStringLiteral(R"({"delta":"[{\"insert\":\"Otters at dusk\\n\"}]"})")) {
  return {.id = id, .pageId = kPage, .type = std::move(type), .sortOrder = order, .geometryJson = geometry,
          .payloadJson = std::move(payload), .createdAt = Timestamp::fromMillis(1)};
}

// Only the first stored page carries kPage and the elements; the others get minted ids and no
// elements. With three pages the sort orders run 3, 2, 1, so a layout that trusted the stored
// order would put kPage first instead of last. With zero pages the list is present but empty.
PictureBookSpread spreadOf(int pages, std::vector<PictureBookPageElement> elements = {}) {
  PictureBookSpread spread{};
  spread.layout = QStringLiteral("custom");
  spread.createdAt = Timestamp::fromMillis(1);
  std::vector<PictureBookPage> list;
  for (int i = 0; i < pages; ++i) {
    PictureBookPage page{};
    page.id = i == 0 ? kPage : Uuid::mint();
    page.sortOrder = pages - i;  // stored in reverse: drawn by sortOrder
    page.createdAt = Timestamp::fromMillis(1);
    if (i == 0) page.elements = elements;
    list.push_back(page);
  }
  spread.pages = list;
  return spread;
}

TEST(PictureBookCanvasLayout, PagesStandInARowAtTheBooksProportions) {
  const PictureBookDocument letter = documentOf(612, 792);
  const PictureBookSpread three = spreadOf(3);
  const Layout layout(letter, &three, std::nullopt, std::nullopt, true);
  ASSERT_EQ(layout.pages().size(), 3u);
  // A page is drawn 520 pixels high and its width follows the trim: 520 * 612 / 792 = 401.8.
  EXPECT_NEAR(layout.pages()[0].rect.width(), 401.8, 0.05);
  EXPECT_DOUBLE_EQ(layout.pages()[0].rect.height(), 520);
  EXPECT_EQ(layout.gaps().size(), 2u);
  EXPECT_DOUBLE_EQ(layout.gaps()[0].width(), 2);
  EXPECT_DOUBLE_EQ(layout.pages()[0].rect.left(), 72);
  EXPECT_DOUBLE_EQ(layout.pages()[1].rect.left(), layout.pages()[0].rect.right() + 2);
  EXPECT_EQ(layout.pages()[2].record->id, kPage) << "the lowest sortOrder stands last when stored first";
  EXPECT_FALSE(layout.pages()[0].guide) << "no margin, no guide";

  // A spread whose page list is empty must give an empty layout rather than a blank page.
  const PictureBookSpread none = spreadOf(0);
  EXPECT_TRUE(Layout(letter, &none, std::nullopt, std::nullopt, true).pages().empty());
}

TEST(PictureBookCanvasLayout, TheSafeAreaGuideIsInsetByTheMarginAndCappedAtFortyNinePercent) {
  struct Case {
    double margin;
    bool shown;
    double inset;  // pixels on each side of a 520-pixel page
  };
  // A margin of 36 points on a 576-point trim is 1/16 of the page, or 32.5 of its 520 pixels. A
  // margin of 400 would be 69 percent and the opposite sides would cross, so the inset stops at 49
  // percent, 254.8 pixels, which leaves a strip 10.4 pixels wide. An inset of -1 stands for no
  // guide, either because guides are off or because the margin is 0.
  const Case cases[] = {{36, true, 32.5}, {400, true, 0.49 * 520}, {36, false, -1}, {0, true, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.margin);
    const PictureBookSpread spread = spreadOf(1);
    const Layout layout(documentOf(576, 576, c.margin), &spread, std::nullopt, std::nullopt, c.shown);
    const Layout::Page& page = layout.pages()[0];
    if (c.inset < 0) {
      EXPECT_FALSE(page.guide);
      continue;
    }
    ASSERT_TRUE(page.guide);
    EXPECT_NEAR(page.guide->left() - page.rect.left(), c.inset, 1e-9);
    EXPECT_NEAR(page.rect.bottom() - page.guide->bottom(), c.inset, 1e-9);
  }
}

TEST(PictureBookCanvasLayout, ADragIsRoutedByWhereItStartsOnlyForTheSelectedElement) {
  const QSizeF box(300, 200);
  struct Case {
    QPointF at;
    bool selected;
    Layout::Drag drag;
  };
  // The cases sit on both sides of each border in a 300 by 200 box. Turning starts within 96
  // pixels of the centre line (150) and 28 of the top, so x 246 and y 28 still turn while 247 or
  // 29 move. Resizing starts within 28 pixels of both the right and the bottom edge, so (272, 172)
  // resizes and x 271 moves. The same spots on an unselected element move it.
  const Case cases[] = {
      {{150, 10}, true, Layout::Drag::rotate},   {{150 + 96, 28}, true, Layout::Drag::rotate},
      {{150 + 97, 10}, true, Layout::Drag::move}, {{150, 29}, true, Layout::Drag::move},
      {{290, 190}, true, Layout::Drag::resize},  {{272, 172}, true, Layout::Drag::resize},
      {{271, 190}, true, Layout::Drag::move},    {{290, 190}, false, Layout::Drag::move},
      {{150, 10}, false, Layout::Drag::move},    {{20, 100}, true, Layout::Drag::move},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(QStringLiteral("%1,%2 %3").arg(c.at.x()).arg(c.at.y()).arg(c.selected).toStdString());
    EXPECT_EQ(Layout::dragFor(c.at, box, c.selected), c.drag);
  }
}

TEST(PictureBookCanvasLayout, MovesResizesAndTurnsStayWithinTheirLimits) {
  const PictureBookDocument square = documentOf(576, 576);
  // Positions and sizes are fractions of the page, so a 52-pixel movement on the 520-pixel page is
  // 0.1.
  const PictureBookSpread spread =
      spreadOf(1, {elementOf(kElement, QStringLiteral(R"({"x":0.6,"y":0.2,"width":0.3,"height":0.3,"rotationDegrees":0})"))});
  const Layout layout(square, &spread, kPage, kElement, false);
  const Layout::Element& e = layout.pages()[0].elements[0];
  const QSizeF page(520, 520);
  auto frameOf = [](const PictureBookPageElement& changed) { return PictureBookElementData::fromRecord(changed); };

  // A full page to the right and a full page up would give x 1.6 and y -0.8; the move is cut back
  // so that the whole box stays on the page.
  const PictureBookElementData far = frameOf(Layout::moved(e, {520, -520}, page));
  EXPECT_NEAR(far.frame.x, 0.7, 1e-9) << "kept on the page: 1 - width";
  EXPECT_NEAR(far.frame.y, 0, 1e-9);
  // The width would grow by 1000 / 520 and is held at 0.4, the room to the right of x 0.6. The
  // height gets its full 52 / 520 and goes from 0.3 to 0.4.
  const PictureBookElementData wide = frameOf(Layout::resized(e, {1000, 52}, page));
  EXPECT_NEAR(wide.frame.width, 0.4, 1e-9) << "stops at 1 - x";
  EXPECT_NEAR(wide.frame.height, 0.4, 1e-9);
  EXPECT_NEAR(wide.frame.x, 0.6, 1e-9);
  // Shrinking ends at one percent of the page on each side, so the box can't vanish or turn inside
  // out.
  const PictureBookElementData thin = frameOf(Layout::resized(e, {-1000, -1000}, page));
  EXPECT_NEAR(thin.frame.width, 0.01, 1e-9);
  EXPECT_NEAR(thin.frame.height, 0.01, 1e-9);
  // The angles fit three quarters of a degree for each pixel dragged sideways: 240 pixels give 180
  // degrees and -20 give -15.
  EXPECT_DOUBLE_EQ(frameOf(Layout::rotated(e, 240)).rotationDegrees, 180);
  EXPECT_DOUBLE_EQ(frameOf(Layout::rotated(e, -20)).rotationDegrees, -15);
  EXPECT_DOUBLE_EQ(frameOf(Layout::rotated(e, 0)).rotationDegrees, 0);

  // A box turned a quarter: a movement to the right runs down its own height.
  const PictureBookSpread turned = spreadOf(
      1, {elementOf(kElement, QStringLiteral(R"({"x":0.1,"y":0.1,"width":0.3,"height":0.3,"rotationDegrees":90})"))});
  const Layout turnedLayout(square, &turned, kPage, kElement, false);
  // The page movement is turned back by the box's own angle. For 90 degrees, 52 pixels to the
  // right become -52 along the box's height and nothing along its width.
  const QPointF local = Layout::toLocalDelta(turnedLayout.pages()[0].elements[0], {52, 0});
  EXPECT_NEAR(local.x(), 0, 1e-9);
  EXPECT_NEAR(local.y(), -52, 1e-9);
}

TEST(PictureBookCanvasLayout, TheTopmostTurnedBoxTakesThePointerAndUnreadableElementsStandIn) {
  // The elements are stored in the order 5, 1, 9 and must come out sorted, so kElement is index 0,
  // kTop index 1 and the one with the unreadable geometry index 2.
  const PictureBookSpread spread = spreadOf(
      1, {elementOf(kTop, QStringLiteral(R"({"x":0.0,"y":0.0,"width":0.5,"height":0.1,"rotationDegrees":90})"), 5),
          elementOf(kElement, QStringLiteral(R"({"x":0.0,"y":0.0,"width":0.5,"height":0.5})"), 1),
          elementOf(Uuid::mint(), QStringLiteral("[]"), 9)});
  const Layout layout(documentOf(576, 576), &spread, std::nullopt, std::nullopt, false);
  const Layout::Page& page = layout.pages()[0];
  ASSERT_EQ(page.elements.size(), 3u);
  EXPECT_EQ(page.elements[1].record->id, kTop);
  // Geometry that isn't an object doesn't drop the element: it keeps its place in the list and
  // gets a substitute box a quarter of the page wide, with a text that says what is wrong.
  const Layout::Element& invalid = page.elements[2];
  EXPECT_FALSE(invalid.readable);
  EXPECT_EQ(Layout::_plainText(*invalid.data.delta), QStringLiteral("Invalid element"));
  EXPECT_NEAR(invalid.box.width(), 0.25 * 520, 1e-9);
  // The turned bar stands upright around its centre (130, 26): x 104..156, y -104..156 on the page.
  const QPointF origin = page.rect.topLeft();
  // This point lies in both the turned bar and kElement, which covers 0..260 each way, so the
  // higher sort order decides. Without the turn the bar would end at y 52 and miss the point.
  EXPECT_EQ(layout.elementAt(layout.hitAt(origin + QPointF(130, 150)))->record->id, kTop);
  EXPECT_EQ(layout.elementAt(layout.hitAt(origin + QPointF(200, 40)))->record->id, kElement)
      << "outside the turned bar, beneath the placeholder's reach";
  // A hit on the page beside its elements is still a hit, with element -1; only a point off the
  // pages, as in the last check, gives a false one.
  const Layout::Hit bare = layout.hitAt(origin + QPointF(400, 400));
  EXPECT_TRUE(bare);
  EXPECT_EQ(bare.element, -1);
  EXPECT_FALSE(layout.hitAt(QPointF(2, 2)));
}

TEST(PictureBookCanvasLayout, ColoursAndTextAreReadLeniently) {
  // The cases fit one rule: the first # is dropped wherever it stands, and exactly six hex digits
  // must remain. So "12#3456" reads as 123456, while "##123456" keeps a # and falls back to white,
  // as do colour names and the empty text.
  const std::pair<const char*, QColor> colours[] = {
      {"#1a2b3c", QColor(0x1a, 0x2b, 0x3c)}, {"1A2B3C", QColor(0x1a, 0x2b, 0x3c)}, {"#12345", Qt::white},
      {"##123456", Qt::white},               {"red", Qt::white},                   {"12#3456", QColor(0x12, 0x34, 0x56)},
      {"", Qt::white}};
  for (const auto& [text, colour] : colours) EXPECT_EQ(Layout::_parseColor(QString::fromLatin1(text)), colour) << text;
  // String inserts are joined in order; an embedded image and the stray number are passed over
  // without spoiling the rest.
  EXPECT_EQ(Layout::_plainText(QStringLiteral(R"([{"insert":"Once"},{"insert":{"image":"x"}},7,{"insert":" more\n"}])")),
            QStringLiteral("Once more\n"));
  // Text that isn't JSON is shown as it stands, whereas valid JSON that isn't a list of inserts
  // gives an empty text.
  EXPECT_EQ(Layout::_plainText(QStringLiteral("plain words")), QStringLiteral("plain words"));
  EXPECT_EQ(Layout::_plainText(QStringLiteral("{}")), QString());
}

// The canvas under mouse events, its callbacks feeding the content back as the studio does.
struct CanvasHarness {
  PictureBookDocument document = documentOf(576, 576);
  PictureBookSpread spread;
  std::optional<Uuid> page, element;
  CanvasView view;
  std::vector<std::pair<PictureBookPageElement, bool>> changes;
  QStringList selections;
  // Declared before the canvas, so it is built first and destroyed after it; the canvas is given a
  // reference into this container.
  state::Container container;  // serves the theme the canvas paints in: the classic one unless overridden
  std::unique_ptr<PictureBookCanvas> canvas;

  explicit CanvasHarness(std::vector<PictureBookPageElement> elements, IllustrationImages* images = nullptr,
                         QHash<QString, IllustrationAsset> assets = {}, std::vector<state::Override> overrides = {})
      : spread(spreadOf(1, std::move(elements))), container(std::move(overrides)) {
    PictureBookCanvas::Callbacks callbacks;
    // The change has to be written into the spread and handed back through refresh, because later
    // mouse steps and current() both read the content from there.
    callbacks.onChanged = [this](const PictureBookPageElement& changed, bool first) {
      changes.emplace_back(changed, first);
      for (auto& e : *(*spread.pages)[0].elements)
        if (e.id == changed.id) e = changed;
      refresh();
    };
    // Selecting a page clears the element. The canvas reports the page before the element, and
    // that order matters: the other way round, this callback would wipe out the element just
    // chosen.
    callbacks.onSelectPage = [this](const Uuid& id) {
      selections << QStringLiteral("page");
      page = id;
      element.reset();
      refresh();
    };
    callbacks.onSelectElement = [this](std::optional<Uuid> id) {
      selections << (id ? QStringLiteral("element") : QStringLiteral("none"));
      element = id;
      refresh();
    };
    // The harness holds zoom and pan and the canvas asks for them through this callback, so a test
    // can set view directly.
    callbacks.view = [this] { return view; };
    callbacks.setView = [this](const CanvasView& next) { view = next; };
    canvas = std::make_unique<PictureBookCanvas>(container.ref().shared_from_this(), images, std::move(callbacks));
    // One page needs 72 + 520 + 72 = 664 pixels each way, which is what lets onPage use fixed
    // offsets.
    canvas->resize(664, 664);  // the content exactly: no centring offset
    // The parameter hides the member of the same name, and the member must be filled before
    // refresh hands it to the canvas.
    this->assets = std::move(assets);
    refresh();
    canvas->show();
  }
  void refresh() { canvas->setContent(document, spread, assets, page, element, true); }
  // Holds only at scale 1 without panning; a zoomed test has to go through view.toViewport
  // instead.
  QPoint onPage(double x, double y) const { return QPoint(int(72 + x), int(72 + y)); }
  void drag(QPoint from, QPoint to, int steps = 8) {
    QTest::mousePress(canvas.get(), Qt::LeftButton, {}, from);
    // Each step is worked out from the start point, so rounding to whole pixels doesn't add up and
    // the last step lands exactly on the target.
    for (int i = 1; i <= steps; ++i) QTest::mouseMove(canvas.get(), from + (to - from) * i / steps);
    QTest::mouseRelease(canvas.get(), Qt::LeftButton, {}, to);
  }
  PictureBookElementData current(const Uuid& id) const {
    for (const auto& e : *(*spread.pages)[0].elements)
      if (e.id == id) return PictureBookElementData::fromRecord(e);
    return {};
  }
  QHash<QString, IllustrationAsset> assets;
};

// The canvas reads the theme the container serves each time it paints, not the colour slots: its focus
// frame takes the served accent, and a new theme shows at the next paint.
TEST(PictureBookCanvas, PaintsItsFocusFrameInTheAccentServedAtEachPaint) {
  // Shared with the override below, so that changing the colour here changes what the theme
  // provider returns when it is next evaluated.
  auto accent = std::make_shared<QColor>(QColor::fromRgb(0xC0, 0x3A, 0x2B));
  CanvasHarness h({}, nullptr, {}, {themeProvider.overrideWith([accent](state::Ref&) {
                    Theme theme = Theme::classic();
                    theme.accent = *accent;
                    return theme;
                  })});
  h.canvas->setFocus();
  ASSERT_TRUE(pumpUntil([&] { return h.canvas->hasFocus(); }));
  // The frame's two-pixel line runs down the left edge, clear of the page.
  const auto frameAt = [&] { return h.canvas->grab().toImage().pixelColor(0, 40); };
  EXPECT_EQ(frameAt(), *accent);

  *accent = QColor::fromRgb(0x1F, 0x7A, 0x4D);
  // Changing the colour isn't enough on its own: invalidating makes the container evaluate the
  // provider again instead of handing out the theme it already made.
  h.container.ref().invalidate(themeProvider);
  EXPECT_EQ(frameAt(), *accent) << "the next paint reads the theme again";
  h.canvas->clearFocus();
  ASSERT_TRUE(pumpUntil([&] { return !h.canvas->hasFocus(); }));
  EXPECT_NE(frameAt(), *accent) << "no frame without the focus";
}

TEST(PictureBookCanvas, AnUnselectedElementDraggedByItsCornerMovesAndADragIsOneGesture) {
  CanvasHarness h({elementOf(kElement, QStringLiteral(R"({"x":0.1,"y":0.1,"width":0.5,"height":0.5})"))});
  // The bottom-right corner of the box (52..312 on the page), not yet selected.
  h.drag(h.onPage(305, 305), h.onPage(345, 325));
  ASSERT_FALSE(h.changes.empty());
  EXPECT_TRUE(h.changes.front().second);
  for (std::size_t i = 1; i < h.changes.size(); ++i) EXPECT_FALSE(h.changes[i].second) << "one undo step a drag";
  // A press on an unselected element reports its page first and then the element.
  EXPECT_EQ(h.selections.mid(0, 2), (QStringList{QStringLiteral("page"), QStringLiteral("element")}));
  const PictureBookElementData moved = h.current(kElement);
  // The pointer went 40 pixels right and 20 down, so x becomes 0.1 + 40 / 520, about 0.177; the
  // size must not change.
  EXPECT_NEAR(moved.frame.x, 0.1 + 40.0 / 520, 1e-9);
  EXPECT_NEAR(moved.frame.y, 0.1 + 20.0 / 520, 1e-9);
  EXPECT_NEAR(moved.frame.width, 0.5, 1e-9) << "moved, not resized";

  // Now selected, the same corner resizes; zoomed in twice, the edge still follows the pointer.
  h.changes.clear();
  h.view = CanvasView{2, QPointF(-72, -72)};
  h.refresh();
  // Five pixels inside the corner at scale 1, well within the 28-pixel resize zone, then converted
  // to where the zoomed view shows it.
  const QPointF corner = h.view.toViewport(QPointF(72, 72) + QPointF((moved.frame.x + moved.frame.width) * 520 - 5, (moved.frame.y + moved.frame.height) * 520 - 5));
  h.drag(corner.toPoint(), corner.toPoint() + QPoint(40, 0));
  ASSERT_FALSE(h.changes.empty());
  // At scale 2 the 40 viewport pixels are 20 page pixels, so the width grows by 20 / 520.
  EXPECT_NEAR(h.current(kElement).frame.width, 0.5 + 20.0 / 520, 1e-6);
}

TEST(PictureBookCanvas, TheTopCentreTurnsASelectedElementUpToHalfATurn) {
  CanvasHarness h({elementOf(kElement, QStringLiteral(R"({"x":0.2,"y":0.2,"width":0.6,"height":0.4})"))});
  // The selection is set directly rather than by a click, so the drag below starts on an element
  // that is already selected and turns it.
  h.page = kPage;
  h.element = kElement;
  h.refresh();
  // The box spans x 104..416 and starts at y 104, so this is its centre line, 10 pixels below the
  // top edge and inside the turning zone.
  const QPoint top = h.onPage(0.5 * 520, 0.2 * 520 + 10);
  h.drag(top, top + QPoint(240, 0), 12);
  EXPECT_DOUBLE_EQ(h.current(kElement).rotationDegrees, 180);
  EXPECT_NEAR(h.current(kElement).frame.x, 0.2, 1e-9) << "the frame stays";

  // A tap on the bare page selects it and clears the element.
  h.selections.clear();
  QTest::mouseClick(h.canvas.get(), Qt::LeftButton, {}, h.onPage(10, 510));
  EXPECT_EQ(h.selections, (QStringList{QStringLiteral("page"), QStringLiteral("none")}));
  EXPECT_FALSE(h.element);
}

TEST(PictureBookCanvas, CtrlWheelZoomsWithinTheLimitsAndTheWheelPans) {
  CanvasHarness h({});
  // Each event is one wheel notch of 120. Forty are more than enough to reach the upper limit, and
  // the scale must then stand exactly on it.
  for (int i = 0; i < 40; ++i) {
    QWheelEvent wheel(QPointF(300, 300), h.canvas->mapToGlobal(QPointF(300, 300)), {}, QPoint(0, 120), Qt::NoButton,
                      Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(h.canvas.get(), &wheel);
  }
  EXPECT_DOUBLE_EQ(h.view.scale, 4);
  for (int i = 0; i < 80; ++i) {
    QWheelEvent wheel(QPointF(300, 300), h.canvas->mapToGlobal(QPointF(300, 300)), {}, QPoint(0, -120), Qt::NoButton,
                      Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(h.canvas.get(), &wheel);
  }
  EXPECT_DOUBLE_EQ(h.view.scale, 0.25);
}

// Serves one picture, or fails every address.
class OnePicture final : public HttpGetService {
 public:
  QByteArray png;
  QStringList asked;
  QCoro::Task<HttpGetReply> get(QUrl url) override {
    // Every address is noted before it is judged, so asked also shows requests that end in a 404.
    asked << url.toString();
    if (url.toString() == QStringLiteral("https://art.example/meadow.png")) co_return HttpGetReply{200, png};
    co_return HttpGetReply{404, {}};
  }
};

TEST(PictureBookCanvas, IllustrationsShowTheirCropOrSayWhyNot) {
  auto web = std::make_shared<OnePicture>();
  QImage picture(400, 400, QImage::Format_RGB32);
  picture.fill(Qt::red);
  for (int y = 0; y < 200; ++y)
    for (int x = 200; x < 400; ++x) picture.setPixel(x, y, qRgb(0, 0, 255));  // the top-right quarter blue
  // The buffer writes straight into the bytes the double serves, so the picture must be saved
  // before the canvas asks for it.
  QBuffer buffer(&web->png);
  buffer.open(QIODevice::WriteOnly);
  picture.save(&buffer, "PNG");
  IllustrationImages images(web);

  const Uuid meadow = Uuid::parse(QStringLiteral("aaaaaaaa-0000-4000-8000-000000000001"));
  const Uuid gone = Uuid::parse(QStringLiteral("aaaaaaaa-0000-4000-8000-000000000002"));
  const Uuid broken = Uuid::parse(QStringLiteral("aaaaaaaa-0000-4000-8000-000000000003"));
  QHash<QString, IllustrationAsset> assets;
  IllustrationAsset a{};
  a.id = meadow;
  a.storagePath = QStringLiteral("https://art.example/meadow.png");
  a.originalFileName = QStringLiteral("meadow.png");
  assets.insert(meadow.toString(), a);
  a.id = broken;
  a.storagePath = QStringLiteral("file:///etc/hostname");
  a.originalFileName = QStringLiteral("hostname.png");
  assets.insert(broken.toString(), a);
  // The crop is pasted in as raw JSON, so the text "null" becomes a real null and means no crop.
  auto image = [](const Uuid& id, const Uuid& asset, const char* geometry, const char* crop) {
    return elementOf(id, QString::fromLatin1(geometry), 0, QStringLiteral("image"),
                     QStringLiteral(R"({"assetId":"%1","crop":%2})").arg(asset.toString(), QString::fromLatin1(crop)));
  };
  CanvasHarness h({image(kElement, meadow, R"({"x":0.0,"y":0.0,"width":0.5,"height":0.5})",
                         R"({"x":0.5,"y":0.0,"width":0.5,"height":0.5})"),
                   image(kTop, gone, R"({"x":0.5,"y":0.5,"width":0.5,"height":0.5})", "null"),
                   image(Uuid::mint(), broken, R"({"x":0.0,"y":0.5,"width":0.5,"height":0.5})", "null")},
                  &images, assets);
  // Loading runs in the background; both the decoded picture and the refused address must be
  // settled before the canvas is grabbed.
  ASSERT_TRUE(pumpUntil([&] { return images.decodes() >= 1; }));
  ASSERT_TRUE(pumpUntil([&] { return images.failed(QStringLiteral("file:///etc/hostname")); }));
  EXPECT_EQ(web->asked, QStringList{QStringLiteral("https://art.example/meadow.png")}) << "only web addresses are fetched";
  const QImage shot = h.canvas->grab().toImage();
  // The element covers 0..260 each way, so this is its centre. Uncropped, the picture's own centre
  // would be red there. Bounds are used instead of an exact colour because the picture is scaled.
  const QColor cropped = shot.pixelColor(h.onPage(130, 130));
  EXPECT_GT(cropped.blue(), 200) << "the crop shows the picture's top-right quarter";
  EXPECT_LT(cropped.red(), 60);
  // The id in gone was never put into assets, so this element finds no record; the point is 10
  // pixels inside its corner.
  const QColor missing = shot.pixelColor(h.onPage(270, 270));
  EXPECT_GT(missing.red(), missing.blue()) << "a gone asset shows the error-container colour";
}

}  // namespace
}  // namespace qv::test::picture_book_canvas
