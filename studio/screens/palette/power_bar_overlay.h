#pragma once

// The command palette: a keyboard-first overlay over the home page's window that lists the
// matching commands followed by the author's content that the server finds.

#include "studio/screens/palette/power_bar_overlay_state.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QFrame;
class QPropertyAnimation;

namespace qv {

class HighlightFade;

namespace state {
class Ref;
}

// What the palette reads from the studio; the home page's launcher fills it in.
struct PowerBarServices {
  std::shared_ptr<state::Ref> ref;
  Clock* clock = nullptr;
  PowerBarOverlayState::Search search;              // the server's content search
  std::function<std::optional<Uuid>()> authorId;    // the author in use
  std::function<CommandAvailability()> availability;
  std::function<void(const QString&)> showSnackBar;  // 4 s snack bar on the home page
};

class PowerBarOverlay : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kRowHeight = 52;

  // Covers `home`'s window; `home` is the page whose dialogs and snack bars the commands use.
  PowerBarOverlay(QWidget* home, PowerBarServices services);
  ~PowerBarOverlay() override;

  PowerBarOverlayState& state() { return *m_state; }
  QLineEdit* queryField() const { return m_field; }
  QListWidget* list() const { return m_list; }
  QLabel* hintLine() const { return m_hint; }
  QProgressBar* progress() const { return m_progress; }
  QWidget* card() const;
  // The selected row's highlight, which follows the selection.
  const HighlightFade& highlight() const { return *m_highlight; }

  void closePalette();

 signals:
  void closed();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void render();
  void relayout();
  void scrollToSelection();
  void _execute(int row);

  QPointer<QWidget> m_home;
  PowerBarServices m_services;
  QFrame* m_card;
  QLineEdit* m_field;
  QLabel* m_hint;
  QProgressBar* m_progress;
  QFrame* m_divider;
  QListWidget* m_list;
  QPropertyAnimation* m_scroll;
  HighlightFade* m_highlight;
  std::unique_ptr<PowerBarOverlayState> m_state;
  bool m_closed = false;
};

// Shows the palette over `home`'s window and completes when it closes.
QCoro::Task<void> showPowerBar(QWidget* home, PowerBarServices services);

}  // namespace qv
