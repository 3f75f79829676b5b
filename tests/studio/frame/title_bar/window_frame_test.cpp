// The frameless window's own frame: moving it by the bar, resizing it by its edges, and a title bar
// that gives way in a narrow window without cutting anything.

#include "studio/components/window_buttons.h"
#include "studio/components/window_frame.h"
#include "studio/frame/title_bar/mobile_top_bar.h"
#include "studio/frame/title_bar/project_selector.h"
#include "studio/frame/title_bar/top_window_bar.h"
#include "tests/studio/frame/title_bar/frame_fixture.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>

#include <gtest/gtest.h>

using namespace qv;
using namespace qvtest;

namespace {

TitleBarServices withWindowButtons() {
  TitleBarServices services;
  services.windowButtons = [](QWidget* parent) { return new WindowButtons(parent); };
  return services;
}

// The widget's box in `bar`'s coordinates.
QRect boxIn(const QWidget* bar, const QWidget* w) { return QRect(w->mapTo(bar, QPoint(0, 0)), w->size()); }

Qt::CursorShape overrideShape() {
  return QGuiApplication::overrideCursor() ? QGuiApplication::overrideCursor()->shape() : Qt::ArrowCursor;
}

// The pointer passing over the window with no button held, delivered at once.
void hoverAt(QWindow* window, QPoint at) {
  QMouseEvent move(QEvent::MouseMove, QPointF(at), window->mapToGlobal(QPointF(at)), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  QCoreApplication::sendEvent(window, &move);
}

}  // namespace

TEST(WindowEdges, TheOuterSixPixelsPickEdgesAndTheirPointer) {
  struct Case {
    QPoint at;
    Qt::Edges edges;
    Qt::CursorShape cursor;
  };
  const QSize size(800, 600);
  const Case cases[] = {
      {{400, 300}, {}, Qt::ArrowCursor},
      {{0, 300}, Qt::LeftEdge, Qt::SizeHorCursor},
      {{5, 300}, Qt::LeftEdge, Qt::SizeHorCursor},
      {{6, 300}, {}, Qt::ArrowCursor},
      {{799, 300}, Qt::RightEdge, Qt::SizeHorCursor},
      {{794, 300}, Qt::RightEdge, Qt::SizeHorCursor},
      {{793, 300}, {}, Qt::ArrowCursor},
      {{400, 0}, Qt::TopEdge, Qt::SizeVerCursor},
      {{400, 599}, Qt::BottomEdge, Qt::SizeVerCursor},
      {{2, 2}, Qt::LeftEdge | Qt::TopEdge, Qt::SizeFDiagCursor},
      {{797, 597}, Qt::RightEdge | Qt::BottomEdge, Qt::SizeFDiagCursor},
      {{797, 2}, Qt::RightEdge | Qt::TopEdge, Qt::SizeBDiagCursor},
      {{2, 597}, Qt::LeftEdge | Qt::BottomEdge, Qt::SizeBDiagCursor},
      {{-1, 300}, {}, Qt::ArrowCursor},
      {{800, 300}, {}, Qt::ArrowCursor},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.at.x() << "," << c.at.y());
    const Qt::Edges edges = windowResizeEdges(size, c.at, WindowEdgeResizer::kBorder);
    EXPECT_EQ(edges, c.edges);
    EXPECT_EQ(resizeCursorShape(edges), c.cursor);
  }
}

TEST(WindowEdges, AResizeFollowsThePointerAndStopsAtTheMinimum) {
  const QRect start(100, 100, 800, 600);
  const QSize minimum(300, 200);
  EXPECT_EQ(resizedGeometry(start, Qt::RightEdge, {50, 70}, minimum), QRect(100, 100, 850, 600));
  EXPECT_EQ(resizedGeometry(start, Qt::LeftEdge | Qt::TopEdge, {-20, 30}, minimum), QRect(80, 130, 820, 570));
  // Dragged past the minimum, the far edge stays put.
  EXPECT_EQ(resizedGeometry(start, Qt::LeftEdge, {700, 0}, minimum), QRect(600, 100, 300, 600));
  EXPECT_EQ(resizedGeometry(start, Qt::BottomEdge, {0, -900}, minimum), QRect(100, 100, 800, 200));
}

TEST(WindowEdgeResizer, ShowsTheEdgePointerAndResizesARestoredWindowOnly) {
  QWidget window(nullptr, Qt::Window | Qt::FramelessWindowHint);
  auto* column = new QVBoxLayout(&window);
  column->setContentsMargins(0, 0, 0, 0);
  // A control right under the edge: the edge still belongs to the window.
  auto* filler = new QPushButton(QStringLiteral("content"), &window);
  filler->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  column->addWidget(filler);
  auto* resizer = new WindowEdgeResizer(&window);
  window.setGeometry(100, 100, 800, 600);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QWindow* handle = window.windowHandle();
  ASSERT_NE(handle, nullptr);

  hoverAt(handle, QPoint(798, 300));
  EXPECT_EQ(resizer->hoveredEdges(), Qt::RightEdge);
  EXPECT_EQ(overrideShape(), Qt::SizeHorCursor);
  hoverAt(handle, QPoint(400, 300));
  EXPECT_EQ(resizer->hoveredEdges(), Qt::Edges());
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

  // No window system here to run the resize, so the window follows the pointer itself.
  int clicked = 0;
  QObject::connect(filler, &QPushButton::clicked, [&] { ++clicked; });
  QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(798, 300));
  QTest::mouseMove(handle, QPoint(848, 300));
  QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(848, 300));
  ASSERT_TRUE(pumpUntil([&] { return window.width() == 850; }));
  EXPECT_EQ(window.x(), 100);
  EXPECT_EQ(clicked, 0);

  window.showMaximized();
  ASSERT_TRUE(pumpUntil([&] { return window.isMaximized(); }));
  hoverAt(handle, QPoint(1, 300));
  EXPECT_EQ(resizer->hoveredEdges(), Qt::Edges());
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(WindowDragArea, ADragOnTheBarMovesTheWindowButNotFromAControl) {
  QWidget window(nullptr, Qt::Window | Qt::FramelessWindowHint);
  auto* column = new QVBoxLayout(&window);
  auto* bar = new QWidget(&window);
  bar->setFixedHeight(44);
  auto* row = new QHBoxLayout(bar);
  auto* label = new QLabel(QStringLiteral("Quorvanta"), bar);
  auto* button = new QPushButton(QStringLiteral("Go"), bar);
  row->addWidget(label);
  row->addStretch(1);
  row->addWidget(button);
  column->addWidget(bar);
  column->addStretch(1);
  new WindowDragArea(bar);
  window.setGeometry(100, 100, 600, 400);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  const QPoint start = window.pos();

  // From a label (it takes no press) the drag moves the window by the pointer's travel.
  QTest::mousePress(label, Qt::LeftButton, {}, QPoint(5, 5));
  QTest::mouseMove(label, QPoint(45, 35));
  QTest::mouseRelease(label, Qt::LeftButton, {}, QPoint(45, 35));
  ASSERT_TRUE(pumpUntil([&] { return window.pos() == start + QPoint(40, 30); }));

  // A press on a control stays the control's.
  const QPoint moved = window.pos();
  QTest::mousePress(button, Qt::LeftButton, {}, QPoint(5, 5));
  QTest::mouseMove(button, QPoint(60, 40));
  QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(60, 40));
  QCoreApplication::processEvents();
  EXPECT_EQ(window.pos(), moved);

  // A click without travel moves nothing.
  QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(300, 20));
  QCoreApplication::processEvents();
  EXPECT_EQ(window.pos(), moved);
}

TEST(TitleBar, GivesWayInANarrowWindowWithoutCuttingAnything) {
  FrameFixture f;
  f.own = {projectNamed("a0000000-0000-4000-8000-000000000001", "The Lighthouse Keeper's Daughter")};
  AuthorProfile me = profileNamed(kMeId, "Me");
  me.currentProjectId = f.own.front().id;
  f.signIn(me);
  QWidget window;
  auto* column = new QVBoxLayout(&window);
  column->setContentsMargins(0, 0, 0, 0);
  auto* bar = new TopWindowBar(f.container.ref(), withWindowButtons(), &window);
  column->addWidget(bar);
  column->addStretch(1);
  window.resize(1600, 700);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  ASSERT_TRUE(pumpUntil([&] { return bar->projectSelector()->shownProjectId().has_value(); }));
  auto* buttons = bar->findChild<WindowButtons*>();
  ASSERT_NE(buttons, nullptr);
  const QStringList dropOrder{"brandStudioGroup", "goalRingGroup", "wordCountGroup", "brandNameGroup",
                              "saveStatusGroup"};
  QComboBox* selector = bar->projectSelector()->comboBox();

  for (const int width : {1600, 1280, 1000, 800, 680, 600}) {
    SCOPED_TRACE(width);
    window.resize(width, 700);
    ASSERT_TRUE(pumpUntil([&] { return bar->width() == width; }));
    QCoreApplication::processEvents();
    bar->layout()->activate();
    // The window buttons stand whole inside the bar at its right end.
    EXPECT_TRUE(bar->rect().contains(boxIn(bar, buttons))) << boxIn(bar, buttons).right();
    EXPECT_TRUE(buttons->isVisible());
    // Nothing shown runs past the bar's edge, and no word is cut: every label has its whole text's width.
    for (QWidget* w : bar->findChildren<QWidget*>()) {
      if (!w->isVisibleTo(bar) || w->isWindow()) continue;
      EXPECT_LE(boxIn(bar, w).right(), bar->width() - 1) << w->metaObject()->className() << " "
                                                         << w->objectName().toStdString();
      if (auto* label = qobject_cast<QLabel*>(w); label && !label->text().isEmpty()) {
        EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();
      }
    }
    // Groups go in their order: a hidden one means every less needed one is hidden too.
    bool dropping = true;
    for (const QString& name : dropOrder) {
      const bool shown = bar->findChild<QWidget*>(name)->isVisibleTo(bar);
      if (shown) dropping = false;
      EXPECT_TRUE(shown || dropping) << name.toStdString() << " went before a less needed group";
    }
    EXPECT_TRUE(selector->isVisibleTo(bar));
    EXPECT_GE(selector->width(), selector->minimumSizeHint().width());
  }
  // Wide, everything shows and the project's whole name fits; at 680 the name was cut first.
  window.resize(1600, 700);
  ASSERT_TRUE(pumpUntil([&] { return bar->width() == 1600; }));
  QCoreApplication::processEvents();
  for (const QString& name : dropOrder) EXPECT_TRUE(bar->findChild<QWidget*>(name)->isVisibleTo(bar)) << name.toStdString();
  window.resize(680, 700);
  ASSERT_TRUE(pumpUntil([&] { return bar->width() == 680; }));
  // The selector's own row lays its box out on a later pass than the bar's, so wait for it.
  EXPECT_TRUE(pumpUntil([&] { return selector->width() < selector->sizeHint().width(); }))
      << selector->width() << " of " << selector->sizeHint().width();
}

TEST(MobileTopBar, EndsWithWindowButtonsThatCloseTheWindow) {
  FrameFixture f;
  QWidget window(nullptr, Qt::Window | Qt::FramelessWindowHint);
  auto* column = new QVBoxLayout(&window);
  column->setContentsMargins(0, 0, 0, 0);
  auto* bar = new MobileTopBar(f.container.ref(), withWindowButtons(), &window);
  column->addWidget(bar);
  column->addStretch(1);
  window.setGeometry(50, 50, 420, 600);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  auto* buttons = bar->findChild<WindowButtons*>();
  ASSERT_NE(buttons, nullptr);
  EXPECT_TRUE(buttons->isVisible());
  EXPECT_TRUE(bar->rect().contains(boxIn(bar, buttons)));
  EXPECT_EQ(boxIn(bar, buttons).right(), bar->width() - 1);

  buttons->closeButton()->click();
  EXPECT_FALSE(window.isVisible());
}
