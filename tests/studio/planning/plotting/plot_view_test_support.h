// Helpers for driving the plot views' menus and taps in tests.
#pragma once

#include "studio/planning/plotting/plot_view_pieces.h"

#include <QAction>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

namespace qv::plotting::test {

struct ShownEntry {
  QString text;
  bool danger = false;
  bool operator==(const ShownEntry&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const ShownEntry& e) {
  return out << e.text.toStdString() << (e.danger ? " (danger)" : "");
}

// The menu's entries in order; a divider shows as "—".
inline std::vector<ShownEntry> entriesOf(MenuButton* button) {
  std::vector<ShownEntry> entries;
  for (QAction* action : button->preparedMenu()->actions()) {
    if (action->isSeparator()) {
      entries.push_back({QStringLiteral("—"), false});
    } else {
      entries.push_back({action->text(), action->property("danger").toBool()});
    }
  }
  return entries;
}

// Chooses the entry with this text, as a click on its row would.
inline void choose(MenuButton* button, const QString& text) {
  for (QAction* action : button->preparedMenu()->actions()) {
    if (action->text() == text) {
      action->trigger();
      return;
    }
  }
  ADD_FAILURE() << "no menu entry " << text.toStdString();
}

inline void click(QWidget* widget) {
  ASSERT_TRUE(widget);
  QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

// Presses on the middle of `widget`, pulls it in steps onto the middle of `onto` and lets go there.
inline void pullOnto(QWidget* widget, QWidget* onto) {
  const QPoint from = widget->rect().center();
  const QPoint to = widget->mapFromGlobal(onto->mapToGlobal(onto->rect().center()));
  QTest::mousePress(widget, Qt::LeftButton, {}, from);
  for (int step = 1; step <= 4; ++step) QTest::mouseMove(widget, from + (to - from) * step / 4);
  QTest::mouseRelease(widget, Qt::LeftButton, {}, to);
}

}  // namespace qv::plotting::test
