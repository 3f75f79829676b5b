#pragma once

// Tooltips of the rail: shown centred above their widget once the pointer has rested on it for a
// while, instead of at the pointer right away.

#include <QObject>
#include <QPointer>

class QTimer;
class QWidget;

namespace qv {

class AboveToolTip : public QObject {
  Q_OBJECT
 public:
  // Attaches to `widget` (and dies with it); its toolTip() text is read when the tip shows.
  static AboveToolTip* attach(QWidget* widget, int delayMs);
  // Where the tip's top-left corner goes for a tip of `tipSize` over `widget` (global coordinates).
  static QPoint placeAbove(const QWidget* widget, const QSize& tipSize);
  bool isPending() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  AboveToolTip(QWidget* widget, int delayMs);
  void show();
  void hide();

  QWidget* m_widget;
  QTimer* m_timer;
};

}  // namespace qv
