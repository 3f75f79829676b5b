/*
 * Drives a shown board canvas with synthetic mouse and key events, then checks the board content,
 * the recorded callbacks and the painted pixels. Tests fill a content object, build the canvas
 * over it and let the event loop run where a result arrives later. Canvas and test share that
 * content: edits made by the canvas are read back from it, and one test changes it directly
 * between frames. Scene points go through the view transform before they are used as mouse
 * positions, so the checks don't depend on the current pan or zoom.
 */
#include "studio/planning/research_board/research_board_canvas.h"

#include "platform/state/container.h"
#include "studio/providers/theme_provider.h"
#include "studio/theme/theme.h"
#include "tests/support/await_task.h"
#include "tests/support/shown_frame.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPainterPath>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>

namespace qv {
namespace {

using qvtest::pumpUntil;

// Takes its value by copy, so it lives in the coroutine's own frame. Nothing is awaited, so the
// task is already finished when the canvas receives it.
QCoro::Task<std::optional<QString>> answer(std::optional<QString> value) { co_return value; }
QCoro::Task<bool> yes(bool value) { co_return value; }

// Holds a board, the widget showing it and a record of what the widget asked for. The callbacks
// capture this object's address, so it must stay where it is after build(). The widget is declared
// last and so destroyed first, while the container, content and recorders it uses still exist.
struct Canvas {
  state::Container container;
  ResearchBoardContent content;
  int changes = 0;
  QStringList menus, questions;
  // Read when a menu opens, so a test sets it before the click. It holds an item's key such as
  // "group", while menus records the labels shown.
  std::optional<QString> menuAnswer;
  bool confirm = true;
  std::vector<WorkspaceTab> opened;
  std::unique_ptr<ResearchBoardCanvas> canvas;

  // Call this after the starting elements and links are in place. The widget gets a fixed size of
  // 1000 by 700 because the pixel positions and the fit scale in the tests depend on it.
  void build() {
    ResearchBoardCanvas::Callbacks callbacks;
    callbacks.onChanged = [this](const ResearchBoardContent&) { ++changes; };
    callbacks.onOpenTab = [this](const WorkspaceTab& tab) { opened.push_back(tab); };
    callbacks.chooseFromMenu = [this](QWidget*, QPoint, std::vector<ResearchBoardCanvas::MenuItem> items) {
      QStringList labels;
      for (const auto& item : items) labels << item.label;
      menus << labels.join('|');
      return answer(menuAnswer);
    };
    callbacks.confirmDelete = [this](QWidget*, QString title, QString) {
      questions << title;
      return yes(confirm);
    };
    canvas = std::make_unique<ResearchBoardCanvas>(container.ref(), content, QStringLiteral("board"), callbacks,
                                                   std::vector<QRgb>{0xFF3366CCu});
    canvas->resize(1000, 700);
    canvas->show();
  }
  // Runs several rounds because handling one event can post another. It also comes before checks
  // that something did not happen, which would otherwise pass simply because nothing had run yet.
  void settle() {
    // Size reports and the first-frame check run from the event loop.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  }
  void link(const char* from, const char* to) {
    CanvasConnection connection;
    // The id is built from both ends, for example "n>far", so two links with the same ends in the
    // same direction would share an id.
    connection.id = QString::fromLatin1(from) + QLatin1Char('>') + QString::fromLatin1(to);
    connection.fromId = QString::fromLatin1(from);
    connection.toId = QString::fromLatin1(to);
    content.connections.push_back(connection);
  }
  // Returns the element just stored, so a test can set further fields on it. Use the reference at
  // once, since a later add may move the elements. A null group leaves the element outside any
  // group.
  CanvasElement& add(ElementType type, const char* id, QPointF at, QSizeF size, const char* text = "",
                     const char* group = nullptr) {
    content.elements.push_back(CanvasElement(QString::fromLatin1(id), type, at, size, QString::fromUtf8(text),
                                             group ? std::optional<QString>(QString::fromLatin1(group)) : std::nullopt));
    return content.elements.back();
  }
};

TEST(ResearchBoardCanvas, ADragRepaintsOnlyWhatMovedAndLeavesNothingBehind) {
  Canvas c;
  c.add(ElementType::group, "g", QPointF(40, 40), QSizeF(400, 300));
  c.add(ElementType::text, "n", QPointF(72, 112), QSizeF(250, 100), "Lamp **oil**", "g");
  c.add(ElementType::text, "far", QPointF(640, 420), QSizeF(250, 100), "Tide tables");
  c.add(ElementType::shape, "s", QPointF(600, 80), QSizeF(120, 80));
  c.link("n", "far");
  c.build();
  c.settle();
  const QTransform view = c.canvas->viewTransform();
  // This point lies in the note, which spans x 72 to 322 and y 112 to 212, and also in the group
  // frame beneath it. The press has to take the note.
  QPoint at = view.map(QPointF(150, 150)).toPoint();
  QTest::mousePress(c.canvas.get(), Qt::LeftButton, {}, at);
  // Out of the group, across the connection's old path, and back over the shape.
  for (const QPoint step : {QPoint(30, 10), QPoint(120, 60), QPoint(200, 150), QPoint(160, -200), QPoint(-40, 5)}) {
    at += step;
    QTest::mouseMove(c.canvas.get(), at);
    // Compares after each step, because a later repaint could cover up pixels left behind by an
    // earlier one. The steps are widget pixels and add up to (470, 25).
    ASSERT_EQ(qvtest::pixelsUnlikeAFullPaint(*c.canvas), 0) << "after a step to " << at.x() << "," << at.y();
  }
  QTest::mouseRelease(c.canvas.get(), Qt::LeftButton, {}, at);
  EXPECT_EQ(qvtest::pixelsUnlikeAFullPaint(*c.canvas), 0);
  // Guards against an empty pass: if the press had missed the note, nothing would have moved and
  // the pixel checks would hold anyway.
  EXPECT_NE(c.content.find("n")->position, QPointF(72, 112));
}

// Cards lie above shapes above group frames; a dragged card is hit where it now lies, and what it
// covered is hit where it was.
TEST(ResearchBoardCanvas, ThePointerFindsTheTopmostElementAlsoAfterADrag) {
  Canvas c;
  c.add(ElementType::group, "g", QPointF(40, 40), QSizeF(400, 300));
  c.add(ElementType::text, "n", QPointF(120, 110), QSizeF(250, 100), "Tide tables");
  // Added after the note and overlapping it, so the first hit below shows that the kind of element
  // decides what is on top, not the order of insertion.
  c.add(ElementType::shape, "s", QPointF(100, 100), QSizeF(120, 80));
  c.build();
  c.settle();
  const QTransform view = c.canvas->viewTransform();
  const auto hitAt = [&](QPointF scene) { return c.canvas->elementAt(view.map(scene)); };
  // (130, 120) lies in all three elements, (110, 105) in the shape and group but left of and above
  // the note, and (60, 60) in the group alone. Where there is no element the id is empty.
  const struct {
    QPointF scene;
    const char* expected;
  } before[] = {{{130, 120}, "n"}, {{110, 105}, "s"}, {{60, 60}, "g"}, {{900, 900}, ""}};
  for (const auto& hit : before) EXPECT_EQ(hitAt(hit.scene), QString::fromLatin1(hit.expected)) << hit.expected;

  // The press is inside the note but right of the shape, which ends at x 220. The five moves add
  // up to (300, 200) pixels, enough to uncover (130, 120).
  QPoint at = view.map(QPointF(300, 150)).toPoint();
  QTest::mousePress(c.canvas.get(), Qt::LeftButton, {}, at);
  for (int i = 0; i < 5; ++i) QTest::mouseMove(c.canvas.get(), at += QPoint(60, 40));
  // The same checks run with the button still down and again after release, so hits must follow
  // the card during the drag too.
  for (const bool released : {false, true}) {
    if (released) QTest::mouseRelease(c.canvas.get(), Qt::LeftButton, {}, at);
    const QPointF moved = c.content.find("n")->position;
    ASSERT_GT(moved.x(), 300);
    EXPECT_EQ(hitAt(QPointF(130, 120)), QStringLiteral("s")) << "released: " << released;
    EXPECT_EQ(hitAt(moved + QPointF(10, 10)), QStringLiteral("n")) << "released: " << released;
  }
}

// A connection runs straight from centre to centre when both ends sit level, and under the cards it
// crosses: their frosted face hides it as it hides the grid.
TEST(ResearchBoardCanvas, ConnectionsRunUnderTheCardsTheyCross) {
  Canvas c;
  c.add(ElementType::text, "from", QPointF(40, 300), QSizeF(100, 60));
  c.add(ElementType::text, "to", QPointF(860, 300), QSizeF(100, 60));
  // Both end cards have their centres at y 330, so the line is level there. This card spans x 300
  // to 460 and y 260 to 400, so the line must pass beneath it.
  c.add(ElementType::text, "between", QPointF(300, 260), QSizeF(160, 140));
  c.link("from", "to");
  c.build();
  c.settle();
  const QImage frame = c.canvas->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QTransform view = c.canvas->viewTransform();
  const auto at = [&](double x, double y) { return frame.pixel(view.map(QPointF(x, y)).toPoint()); };
  // How far the line's pixels (y = 330) stand out from those a little above it, at the same x.
  const auto standsOut = [&](double x) {
    const QColor line = QColor::fromRgb(at(x, 330)), beside = QColor::fromRgb(at(x, 318));
    return std::abs(line.red() - beside.red()) + std::abs(line.green() - beside.green()) +
           std::abs(line.blue() - beside.blue());
  };
  // x 800 is between the middle card and the right one, where the line is bare, while x 450 is on
  // the middle card. The first check proves the line is drawn at all; without it, two blank
  // readings would pass.
  const int open = standsOut(800);
  EXPECT_GT(open, 20);
  EXPECT_LE(standsOut(450), open / 4) << "across the card";
}

TEST(ResearchBoardCanvas, AStaleGroupFrameIsFixedAndReportedOnceAfterTheFirstFrame) {
  Canvas c;
  // The frame starts far from its only member, which lies around (32, 72), so it cannot contain it
  // until the canvas corrects it.
  c.add(ElementType::group, "g", QPointF(600, 600), QSizeF(100, 100));
  c.add(ElementType::text, "n", QPointF(32, 72), QSizeF(250, 100), "Lamp oil", "g");
  c.build();
  ASSERT_TRUE(pumpUntil([&] { return c.changes >= 1; }));
  // Asks for another frame after the correction. A canvas that reported on each paint would push
  // the count past one here.
  c.canvas->update();
  c.settle();
  EXPECT_EQ(c.changes, 1);
  EXPECT_TRUE(c.content.find("g")->rect().contains(c.content.find("n")->rect()));
}

TEST(ResearchBoardCanvas, ARightClickAddsAtTheClickedScenePoint) {
  Canvas c;
  c.add(ElementType::text, "n", QPointF(0, 0), QSizeF(250, 100), "Over here");
  c.build();
  // Zooming makes widget and scene coordinates differ, so using the raw click position as the
  // element's position would fail the check.
  c.canvas->state().zoomBy(1.25);
  c.menuAnswer = QStringLiteral("group");
  const QPoint click(420, 300);  // over empty canvas
  const QPointF scene = c.canvas->toScene(click);
  QTest::mouseClick(c.canvas.get(), Qt::RightButton, {}, click);
  ASSERT_TRUE(pumpUntil([&] { return c.content.elements.size() == 2; }));
  EXPECT_EQ(c.menus.front(), QStringLiteral("New Note|New Group|Add Image|Add Shape|Link to Entity"));
  EXPECT_EQ(c.content.elements.back().type, ElementType::group);
  EXPECT_EQ(c.content.elements.back().position, scene);

  c.menuAnswer = QStringLiteral("note");
  const QPoint overNote = c.canvas->drawnRect("n").center().toPoint();  // same menu over an element
  QTest::mouseClick(c.canvas.get(), Qt::RightButton, {}, overNote);
  ASSERT_TRUE(pumpUntil([&] { return c.content.elements.size() == 3; }));
  EXPECT_EQ(c.menus.size(), 2);
  EXPECT_EQ(c.menus.back(), c.menus.front());
}

TEST(ResearchBoardCanvas, DeleteAsksOnlyWithTheCanvasFocusedAndSomethingSelected) {
  Canvas c;
  c.add(ElementType::text, "n", QPointF(0, 0), QSizeF(250, 100), "Old lead");
  c.build();
  c.canvas->setFocus();
  ASSERT_TRUE(pumpUntil([&] { return c.canvas->hasFocus(); }));
  QTest::keyClick(c.canvas.get(), Qt::Key_Delete);
  // No question may appear without a selection, so pending events must run before the list is
  // checked.
  c.settle();
  EXPECT_TRUE(c.questions.isEmpty());
  c.canvas->state().tapElement("n", false);
  // With the answer set to no, the question is asked but the element must stay. Backspace is used
  // here and Delete below, so both keys are covered.
  c.confirm = false;
  QTest::keyClick(c.canvas.get(), Qt::Key_Backspace);
  ASSERT_TRUE(pumpUntil([&] { return c.questions.size() == 1; }));
  EXPECT_EQ(c.questions.front(), QStringLiteral("Delete item?"));
  EXPECT_EQ(c.content.elements.size(), 1u);
  c.confirm = true;
  QTest::keyClick(c.canvas.get(), Qt::Key_Delete);
  ASSERT_TRUE(pumpUntil([&] { return c.content.elements.empty(); }));
}

TEST(ResearchBoardCanvas, EntityLinksOpenTheirTabOnlyWhenTheKindIsKnown) {
  Canvas c;
  // Builds the element directly because add() takes no properties. The id is in upper case and is
  // expected back in lower case from the opened tab.
  const auto link = [&](const char* id, const char* kind, double y) {
    ElementProperties p;
    p.setString("entityKind", QString::fromLatin1(kind));
    p.setString("entityId", "AAAAAAAA-0000-4000-8000-00000000000A");
    p.setString("entityTitle", "Keeper's log");
    c.content.elements.push_back(CanvasElement(id, ElementType::entityLink, QPointF(0, y), QSizeF(250, 64), {},
                                               std::nullopt, std::nullopt, p));
  };
  link("known", "note", 0);
  link("unknown", "almanac", 200);
  c.build();
  const auto rowOf = [&](const char* id) {
    const QRectF card = c.canvas->drawnRect(id);
    // Aims 26 pixels below the card's drawn top edge at its horizontal centre, which is where the
    // link responds to the pointer.
    return QPoint(int(card.center().x()), int(card.top() + 12 + 14));
  };
  EXPECT_EQ(c.canvas->toolTipAt(rowOf("known")), QStringLiteral("Keeper's log\n(note)  •  click to open"));
  EXPECT_EQ(c.canvas->toolTipAt(rowOf("unknown")), QStringLiteral("Linked entity unavailable"));
  QTest::mouseClick(c.canvas.get(), Qt::LeftButton, {}, rowOf("known"));
  ASSERT_EQ(c.opened.size(), 1u);
  EXPECT_EQ(c.opened[0].kind, WorkspaceTabKind::note);
  EXPECT_EQ(c.opened[0].targetId.toString(), QStringLiteral("aaaaaaaa-0000-4000-8000-00000000000a"));
  EXPECT_EQ(c.opened[0].title, QStringLiteral("Keeper's log"));
  QTest::mouseClick(c.canvas.get(), Qt::LeftButton, {}, rowOf("unknown"));
  EXPECT_EQ(c.opened.size(), 1u);
  EXPECT_EQ(c.canvas->state().selectedIds(), QStringList{"unknown"});  // the tap selects the card instead
}

TEST(ResearchBoardCanvas, ARenderedCheckboxFlipsItsOwnTask) {
  Canvas c;
  // The fenced line looks like a task but is not counted. Index 0 is "one", index 1 is "two" and
  // index 2 gives an empty rectangle. Counting raw "- [ ]" marks would make index 1 flip "one"
  // instead.
  c.add(ElementType::text, "n", QPointF(40, 40), QSizeF(250, 160), "```\n- [ ] not a task\n```\n\n- [ ] one\n- [ ] two");
  c.build();
  const QRectF second = c.canvas->checkboxRect("n", 1);
  ASSERT_FALSE(second.isEmpty());
  EXPECT_TRUE(c.canvas->checkboxRect("n", 2).isEmpty());
  QTest::mouseClick(c.canvas.get(), Qt::LeftButton, {}, second.center().toPoint());
  EXPECT_EQ(c.content.find("n")->content, QStringLiteral("```\n- [ ] not a task\n```\n\n- [ ] one\n- [x] two"));
  // The click must be used up by the checkbox and not also open the note for editing.
  EXPECT_FALSE(c.canvas->state().editingNoteId());
}


// Frames keep each note's laid-out text; an edit lays the note out again.
TEST(ResearchBoardCanvas, AnEditedNoteIsLaidOutAgain) {
  Canvas c;
  c.add(ElementType::text, "n", QPointF(40, 40), QSizeF(250, 40), "One line");
  c.build();
  QImage frame(c.canvas->size(), QImage::Format_ARGB32_Premultiplied);
  c.canvas->render(&frame);
  const double oneLine = c.canvas->drawnRect("n").height();
  c.canvas->state().noteTextChanged("n", "One line\n\nTwo\n\nThree\n\nFour\n\nFive");
  c.canvas->render(&frame);
  const double fiveLines = c.canvas->drawnRect("n").height();
  // Four more paragraphs must add over 14 pixels each, so the height has to grow by more than 56.
  EXPECT_GT(fiveLines, oneLine + 4 * 14);
  // A wider card wraps a long line into fewer rows.
  c.canvas->state().noteTextChanged("n", QString("word ").repeated(60));
  c.canvas->render(&frame);
  const double narrow = c.canvas->drawnRect("n").height();
  // The size is written straight into the content, with no call to the canvas, so the next frame
  // must notice the new width itself rather than reuse the text laid out for 250.
  c.content.find("n")->size = QSizeF(600, 40);
  c.canvas->render(&frame);
  EXPECT_LT(c.canvas->drawnRect("n").height(), narrow);
}

// Far out, where a frame's outline is narrower than a pixel, group frames are written into one
// layer. They look as the painter's own fill and stroke of the same frames do: the same tint away
// from the outlines (nested, selected and dimmed frames included), about the same ink on them.
TEST(ResearchBoardCanvas, FarOutGroupFramesLookAsTheExactPaintDoes) {
  Canvas c;
  c.add(ElementType::group, "outer", QPointF(0, 0), QSizeF(3000, 2000));
  c.add(ElementType::group, "inner", QPointF(600, 500), QSizeF(1500, 1100), "", "outer");
  c.add(ElementType::group, "side", QPointF(3400, 400), QSizeF(1800, 3000)).color = 0xFFE06040u;
  c.add(ElementType::group, "low", QPointF(200, 2600), QSizeF(2500, 1300));
  c.build();
  c.canvas->state().fitToView();
  // The frames span 5200 by 3900 units, and 700 / 3900 is about 0.18, so the fit has to leave a
  // margin to get below 0.16. At that scale a one-unit outline is at most 0.16 pixels wide and the
  // selected two-unit one 0.32.
  ASSERT_LT(c.canvas->state().scale(), 0.16);  // no grid, outlines under a pixel
  c.canvas->state().tapElement("side", false);
  // The empty query draws the frames at full strength. No frame matches "zz", so the second round
  // covers them dimmed to a quarter.
  for (const QString& query : {QString(), QStringLiteral("zz")}) {
    c.canvas->setSearchQuery(query);
    QImage ours(c.canvas->size(), QImage::Format_ARGB32_Premultiplied);
    // The empty flags leave out child widgets and the window background, so the image holds just
    // what the canvas paints itself.
    c.canvas->render(&ours, QPoint(), QRegion(), {});
    // Paints the reference picture with plain painter calls, with or without outlines. The
    // difference between the two versions shows which pixels the outlines touch.
    const auto exact = [&](bool outlines) {
      QImage image(c.canvas->size(), QImage::Format_ARGB32_Premultiplied);
      image.fill(themeOf(c.container.ref()).midnight);
      QPainter p(&image);
      p.setRenderHint(QPainter::Antialiasing);
      p.setTransform(c.canvas->viewTransform());
      p.setOpacity(query.isEmpty() ? 1 : 0.25);
      for (const CanvasElement& e : c.content.elements) {
        const QColor color = QColor::fromRgba(e.color.value_or(0xFF3366CCu));
        const bool selected = e.id == u"side";
        QColor fill = color, outline = color;
        fill.setAlphaF(0.1f);
        if (!selected) outline.setAlphaF(0.2f);
        QPainterPath frame;
        frame.addRoundedRect(e.rect(), 16, 16);
        p.fillPath(frame, fill);
        if (outlines) p.strokePath(frame, QPen(outline, selected ? 2 : 1));
      }
      return image;
    };
    const QImage theirs = exact(true), fills = exact(false);
    const auto ink = [](QRgb a, QRgb b) {
      return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
    };
    long oursInk = 0, theirsInk = 0, band = 0;
    for (int y = 1; y + 1 < ours.height(); ++y) {
      for (int x = 1; x + 1 < ours.width(); ++x) {
        // A pixel counts as near an outline if the outline changes it or one of its eight
        // neighbours. That is why the loops stay one pixel inside the image edge.
        bool nearOutline = false;
        for (int dy = -1; dy <= 1; ++dy) {
          for (int dx = -1; dx <= 1; ++dx) nearOutline |= theirs.pixel(x + dx, y + dy) != fills.pixel(x + dx, y + dy);
        }
        if (!nearOutline) {
          // Six is the sum over three channels, about two steps each, which leaves room for
          // rounding but not for a different tint.
          ASSERT_LE(ink(ours.pixel(x, y), theirs.pixel(x, y)), 6) << x << "," << y << " " << query.toStdString();
        } else {
          ++band;
          oursInk += ink(ours.pixel(x, y), fills.pixel(x, y));
          theirsInk += ink(theirs.pixel(x, y), fills.pixel(x, y));
        }
      }
    }
    EXPECT_GT(theirsInk, 0);
    // The layer keeps a mark's opacity to whole 1/255 steps, which shows on the faintest outlines.
    EXPECT_NEAR(double(oursInk), double(theirsInk), theirsInk * 0.2 + band) << query.toStdString();
  }
}

}  // namespace
}  // namespace qv
