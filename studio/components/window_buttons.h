#pragma once

#include <QToolButton>
#include <QWidget>

namespace qv {

// The minimise, maximise-or-restore and close buttons of the frameless window. The middle one
// follows the window's state, whatever changed it.
class WindowButtons : public QWidget {
  Q_OBJECT
 public:
  explicit WindowButtons(QWidget* parent = nullptr);

  QToolButton* minimizeButton() const { return m_minimize; }
  QToolButton* maximizeButton() const { return m_maximize; }
  QToolButton* closeButton() const { return m_close; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void render();
  QToolButton* makeButton(bool closeStyle);

  QToolButton* m_minimize;
  QToolButton* m_maximize;
  QToolButton* m_close;
  QWidget* m_watchedWindow = nullptr;
  bool m_maximized = false;
};

}  // namespace qv
