#pragma once

#include <QToolButton>
#include <QWidget>

class QVariantAnimation;

namespace qv {

// One window button: a 36 by 32 box whose fill fades in and out over 80 ms under the pointer (red
// for the close button, a light veil for the others) around a 16 px icon.
class WindowButton : public QToolButton {
  Q_OBJECT
 public:
  WindowButton(bool closeStyle, QWidget* parent = nullptr);
  void setIconName(const QString& name);
  QString iconName() const { return m_iconName; }
  bool isHovered() const { return m_hovered; }
  // The fill and icon colours of the moment (the fill follows the fade).
  QColor fillColor() const;
  QColor iconColor() const;
  void setHovered(bool hovered);

 protected:
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  bool m_closeStyle;
  bool m_hovered = false;
  double m_fill = 0.0;
  QString m_iconName;
  QVariantAnimation* m_fade;
};

// The minimise, maximise-or-restore and close buttons of the frameless window. The middle one
// follows the window's state, whatever changed it.
class WindowButtons : public QWidget {
  Q_OBJECT
 public:
  explicit WindowButtons(QWidget* parent = nullptr);

  WindowButton* minimizeButton() const { return m_minimize; }
  WindowButton* maximizeButton() const { return m_maximize; }
  WindowButton* closeButton() const { return m_close; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void render();

  WindowButton* m_minimize;
  WindowButton* m_maximize;
  WindowButton* m_close;
  QWidget* m_watchedWindow = nullptr;
  bool m_maximized = false;
};

}  // namespace qv
