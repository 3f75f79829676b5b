#pragma once

#include <QPointer>
#include <QWidget>

#include <chrono>
#include <memory>

class QLabel;

namespace qv {

class Clock;
class TimerHandle;

// The strip of short messages at the bottom of a window ("Error saving scene: ..."). One message at
// a time: a new one replaces the one showing.
class SnackBarHost : public QWidget {
  Q_OBJECT
 public:
  static constexpr std::chrono::milliseconds kDefaultDuration{4000};

  // The host of `anyWidget`'s window, made when the window has none yet.
  static SnackBarHost* of(QWidget* anyWidget);
  // Shows `text` over `anyWidget`'s window for `duration`. `tone` picks a background ("signIn", "error").
  static void showMessage(QWidget* anyWidget, const QString& text,
                          std::chrono::milliseconds duration = kDefaultDuration, const QString& tone = {});

  // The clock that times messages; the process clock unless a test sets another.
  static void setClock(Clock* clock);

  QString currentText() const;
  bool isShowingMessage() const { return isVisible(); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  explicit SnackBarHost(QWidget* window);

 public:
  ~SnackBarHost() override;

 private:
  void show(const QString& text, std::chrono::milliseconds duration, const QString& tone);
  void place();

  QLabel* m_label;
  std::unique_ptr<TimerHandle> m_timer;
};

}  // namespace qv
