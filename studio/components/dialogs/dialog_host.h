#pragma once

#include <QPointer>
#include <QWidget>

#include <vector>

namespace qv {

class OverlayDialog;

// The layer of a window that holds its open overlay dialogs: a scrim over the whole window with the
// top dialog centred on it. Made on first use as a child of the window; it follows the window's size.
class DialogHost : public QWidget {
  Q_OBJECT
 public:
  // The host of `anyWidget`'s window, made when the window has none yet.
  static DialogHost* of(QWidget* anyWidget);
  ~DialogHost() override;

  void push(OverlayDialog* dialog);
  OverlayDialog* topDialog() const;
  int openCount() const;
  // Fits the top dialog to the window again and centres it: for a dialog whose content changed size.
  void relayout();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  explicit DialogHost(QWidget* window);
  void onFinished(OverlayDialog* dialog);

  std::vector<QPointer<OverlayDialog>> m_dialogs;
};

}  // namespace qv
