#include "studio/theme/focus_ring.h"

#include "studio/theme/theme.h"
#include "tests/support/await_task.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace qv;

namespace {

struct RingWindow {
  QWidget window;
  QLineEdit* field = new QLineEdit(&window);
  QPushButton* button = new QPushButton(QStringLiteral("Save"), &window);
  QPushButton* quiet = new QPushButton(QStringLiteral("Later"), &window);
  FocusRing* ring = new FocusRing(&window);
  RingWindow() {
    auto* column = new QVBoxLayout(&window);
    column->addWidget(field);
    column->addWidget(button);
    column->addWidget(quiet);
    window.show();
    window.activateWindow();
  }
};

}  // namespace

TEST(FocusRing, FramesWhatTheKeyboardReachedInTheAccent) {
  RingWindow w;
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w.window));
  auto framed = [&](QWidget* target) {
    if (!target->hasFocus() || w.ring->target() != target || !w.ring->frame()) return false;
    EXPECT_EQ(w.ring->frame()->geometry(), target->rect());
    EXPECT_EQ(w.ring->frame()->color(), Theme::classic().accent);
    EXPECT_DOUBLE_EQ(w.ring->frame()->penWidth(), 1.5);
    return true;
  };
  // A text field shows its focused edge however the focus came.
  w.field->setFocus(Qt::MouseFocusReason);
  EXPECT_TRUE(framed(w.field));
  // Tab and Backtab frame what they reach.
  QTest::keyClick(w.field, Qt::Key_Tab);
  EXPECT_TRUE(framed(w.button));
  QTest::keyClick(w.button, Qt::Key_Tab);
  EXPECT_TRUE(framed(w.quiet));
  QTest::keyClick(w.quiet, Qt::Key_Backtab);
  EXPECT_TRUE(framed(w.button));
  // A click on a button leaves no frame behind, and neither does the focus moving on by itself
  // from a control that went away.
  w.quiet->setFocus(Qt::MouseFocusReason);
  EXPECT_TRUE(w.quiet->hasFocus());
  EXPECT_EQ(w.ring->target(), nullptr);
  w.quiet->hide();
  ASSERT_FALSE(w.quiet->hasFocus());
  // (A text field that receives it shows its edge as always.)
  EXPECT_EQ(w.ring->target(), w.field->hasFocus() ? static_cast<QWidget*>(w.field) : nullptr);

  // The frame follows the control's size, takes an ancestor's colour and goes with the focus.
  w.field->setFocus(Qt::MouseFocusReason);
  w.field->setFixedWidth(180);
  ASSERT_TRUE(qvtest::pumpUntil([&] { return w.ring->frame() && w.ring->frame()->width() == 180; }));
  w.window.setProperty("focusRingColor", QColor(Qt::red));
  QTest::keyClick(w.field, Qt::Key_Tab);
  ASSERT_EQ(w.ring->target(), w.button);
  EXPECT_EQ(w.ring->frame()->color(), QColor(Qt::red));
  w.button->setProperty("focusRing", false);
  w.field->setFocus(Qt::MouseFocusReason);
  QTest::keyClick(w.field, Qt::Key_Tab);
  EXPECT_TRUE(w.button->hasFocus());
  EXPECT_EQ(w.ring->target(), nullptr);
}

// The owner hands the ring the theme in use: a frame on screen takes the new accent and scale at
// once, and the next frame is drawn in them too.
TEST(FocusRing, TakesTheThemeItIsHanded) {
  RingWindow w;
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w.window));
  w.field->setFocus(Qt::MouseFocusReason);
  ASSERT_EQ(w.ring->target(), w.field);
  Theme large = Theme::classic();
  large.accent = QColor(0xE1, 0x1D, 0x48);
  large.scale = 1.15;
  w.ring->setTheme(large);
  ASSERT_TRUE(w.ring->frame());
  EXPECT_EQ(w.ring->frame()->color(), large.accent);
  EXPECT_DOUBLE_EQ(w.ring->frame()->penWidth(), 1.5 * 1.15);
  QTest::keyClick(w.field, Qt::Key_Tab);
  ASSERT_EQ(w.ring->target(), w.button);
  EXPECT_EQ(w.ring->frame()->color(), large.accent);
}
