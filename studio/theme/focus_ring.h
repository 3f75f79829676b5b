#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include "studio/theme/theme.h"

namespace qv {

// The frame drawn over the control that has the keyboard focus: a rounded line of 1.5 px (times the
// display scale) in the accent colour, laid over the control's own edge.
class FocusRingFrame : public QWidget {
  Q_OBJECT
 public:
  FocusRingFrame(QColor color, double penWidth, double radius, QWidget* target);
  QColor color() const { return m_color; }
  double penWidth() const { return m_penWidth; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor m_color;
  double m_penWidth;
  double m_radius;
};

// Makes keyboard focus visible in `scope`'s window: a text field shows the frame whenever it has the focus,
// any other control that takes Tab focus shows it when the focus came from the keyboard (Tab,
// Backtab or a shortcut), so a mouse click on a button leaves no frame behind. A widget opts out with
// the property focusRing=false; an ancestor's focusRingColor property sets the colour, else the
// accent colour of the theme. The ring paints under the classic theme until its owner hands it the
// theme in use (setTheme, again at each change); a frame on screen takes a new theme at once.
class FocusRing : public QObject {
  Q_OBJECT
 public:
  explicit FocusRing(QWidget* scope);
  ~FocusRing() override;

  void setTheme(const Theme& theme);

  // The control wearing the frame now, or null.
  QWidget* target() const { return m_target; }
  FocusRingFrame* frame() const { return m_frame; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool wantsRing(QWidget* widget, Qt::FocusReason reason) const;
  void showOn(QWidget* widget);
  void hide();

  QPointer<QWidget> m_scope;
  QPointer<QWidget> m_target;
  QPointer<FocusRingFrame> m_frame;
  Theme m_theme = Theme::classic();
  // A Tab or Backtab was pressed and its focus change has not come yet.
  bool m_tabPressed = false;
};

}  // namespace qv
