#pragma once

#include "studio/theme/theme.h"

#include <QPointer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>

class QLabel;
class QPushButton;

namespace qv {

class Clock;
class TimerHandle;

// A message with the program's own names taken out: qualified C++ names ("qv::DecodeError",
// "std::bad_alloc") and library tags ("[json.exception.type_error.302]") mean nothing to an author.
// When nothing readable is left of the error's part, it says "an unexpected error".
QString withoutCodeNames(const QString& message);

// The strip of short messages at the bottom of a window ("Error saving scene: ..."). One message at
// a time: a new one replaces the one showing.
class SnackBarHost : public QWidget {
  Q_OBJECT
 public:
  static constexpr std::chrono::milliseconds kDefaultDuration{4000};

  // The host of `anyWidget`'s window, made when the window has none yet.
  static SnackBarHost* of(QWidget* anyWidget);
  // Shows `text` over `anyWidget`'s window for `duration`. `tone` picks a background ("signIn", "error").
  // `width`, when given, is the strip's width in logical pixels (never wider than the window allows);
  // otherwise it takes the usual width.
  static void showMessage(QWidget* anyWidget, const QString& text,
                          std::chrono::milliseconds duration = kDefaultDuration, const QString& tone = {},
                          int width = 0);

  // A message with one action button. A sticky message stays until its action is pressed or another
  // message replaces it; otherwise it goes after `duration`. Pressing the action hides the message.
  static void showAction(QWidget* anyWidget, const QString& text, const QString& actionLabel,
                         std::function<void()> onAction, std::chrono::milliseconds duration = kDefaultDuration,
                         bool sticky = false);
  // Hides the message showing, if any.
  static void hideCurrent(QWidget* anyWidget);
  // The look of the messages over `anyWidget`'s window (the classic one until the window's owner sets
  // it); a message showing takes it at once.
  static void setTheme(QWidget* anyWidget, const Theme& theme);

  // The clock that times messages while the scope lives; the process clock otherwise. The previous
  // clock comes back when the scope ends, so a test cannot leave its clock to the next.
  class ClockScope {
   public:
    explicit ClockScope(Clock* clock);
    ~ClockScope();
    ClockScope(const ClockScope&) = delete;
    ClockScope& operator=(const ClockScope&) = delete;

   private:
    Clock* m_previous;
  };

  QString currentText() const;
  // The label of the showing message's action; empty when it has none.
  QString currentAction() const;
  void triggerAction();
  bool isShowingMessage() const { return isVisible(); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  explicit SnackBarHost(QWidget* window);

 public:
  ~SnackBarHost() override;

 private:
  void show(const QString& text, std::chrono::milliseconds duration, const QString& tone, bool sticky = false);
  void place();

  QLabel* m_label;
  QPushButton* m_action;
  std::function<void()> m_onAction;
  std::unique_ptr<TimerHandle> m_timer;
  int m_width = 0;  // the message's own width; 0: the usual one
  Theme m_theme = Theme::classic();
};

}  // namespace qv
