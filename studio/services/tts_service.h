#pragma once

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <cstdint>
#include <memory>

namespace qv {

class Clock;
class SpeechProcess;
class SpeechProcessRunner;

enum class TtsState { idle, playing, paused };

// Reads text aloud through the speech program "espeak-ng", one text at a time. There is no resume:
// after a pause the speech can only be stopped or started again from the beginning. One instance for
// the studio, owned by ttsServiceProvider.
class TtsService : public QObject {
  Q_OBJECT

 public:
  static constexpr double kDefaultRate = 0.5;
  // How long a terminated program may take to exit before it is killed.
  static constexpr std::chrono::milliseconds kExitGrace{2000};

  TtsService(std::shared_ptr<SpeechProcessRunner> runner, Clock& clock, QObject* parent = nullptr);
  ~TtsService() override;

  TtsState state() const { return m_state; }
  // Why the last play did not speak, in the author's words; empty after a play that started.
  const QString& lastError() const { return m_lastError; }
  double rate() const { return m_rate; }
  // Kept within 0.1..1.0; applies from the next play.
  void setRate(double rate);
  // Words per minute for a rate: rate × 350 rounded half away from zero, kept within 80..350.
  static int speedFor(double rate);

  // Ends any speech (running or paused), then speaks `text` from its beginning. Completes once the
  // program has started, or at once for a blank text (which changes nothing) or a program that
  // cannot start (the state is then idle; no error). When a later play or stop starts before this one
  // has its program running, this one's program is ended: only the newest text is ever spoken.
  QCoro::Task<void> play(QString text);
  // Freezes the running program where it is.
  void pause();
  // Ends the program and waits until it has exited (killing it after kExitGrace); the state is idle.
  QCoro::Task<void> stop();

 signals:
  void stateChanged(qv::TtsState state);

 private:
  void _setState(TtsState state);
  void _watch(const std::shared_ptr<SpeechProcess>& process);
  void _onExited(SpeechProcess* process);
  // Continues and terminates the program and waits for its exit; kills it when it lingers.
  QCoro::Task<void> _terminate(std::shared_ptr<SpeechProcess> process);
  static QCoro::Task<bool> _waitForExit(std::shared_ptr<SpeechProcess> process, Clock& clock,
                                        std::chrono::milliseconds limit);

  std::shared_ptr<SpeechProcessRunner> m_runner;
  Clock& m_clock;
  TtsState m_state = TtsState::idle;
  double m_rate = kDefaultRate;
  std::shared_ptr<SpeechProcess> m_process;
  QString m_lastError;
  // Raised by every play and stop: work that finds it moved on gives way to the newer call.
  std::uint64_t m_generation = 0;
};

}  // namespace qv

Q_DECLARE_METATYPE(qv::TtsState)
