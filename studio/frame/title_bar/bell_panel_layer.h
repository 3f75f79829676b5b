#pragma once

#include <QWidget>

#include <functional>

namespace qv {

// The transparent layer that holds the notification panel over the window; a tap on it outside
// the panel calls `onTap`.
class BellPanelLayer : public QWidget {
  Q_OBJECT
 public:
  BellPanelLayer(QWidget* window, std::function<void()> onTap);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  std::function<void()> m_onTap;
};

}  // namespace qv
