#include "studio/services/timer_source.h"

#include <QTimer>

namespace qv {

namespace {

class QtTimerHandle : public TimerHandle {
 public:
  QtTimerHandle(std::chrono::milliseconds interval, bool repeat, std::function<void()> onTimeout)
      : m_timer(new QTimer) {
    m_timer->setSingleShot(!repeat);
    m_timer->setInterval(interval);
    QObject::connect(m_timer, &QTimer::timeout, m_timer, std::move(onTimeout));
    m_timer->start();
  }

  // A handle is often dropped from inside its own timeout (a reconnect replacing its timer), so
  // the QTimer goes once the signal has returned.
  ~QtTimerHandle() override {
    m_timer->stop();
    m_timer->deleteLater();
  }

 private:
  QTimer* m_timer;
};

}  // namespace

std::unique_ptr<TimerHandle> QtTimerSource::start(std::chrono::milliseconds interval, bool repeat,
                                                  std::function<void()> onTimeout) {
  return std::make_unique<QtTimerHandle>(interval, repeat, std::move(onTimeout));
}

}  // namespace qv
