#pragma once

// How the read-aloud service runs the speech program: started with an argument list (never through a
// shell), its text on standard input, and driven by signals. Tests put a fake runner in its place.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <memory>

class QProcess;

namespace qv {

// One running speech program.
class SpeechProcess : public QObject {
  Q_OBJECT

 public:
  virtual bool isRunning() const = 0;
  // SIGSTOP, SIGCONT, SIGTERM or SIGKILL; nothing once the program has ended.
  virtual void sendSignal(int signal) = 0;

 signals:
  // The program ended, by itself or by a signal.
  void exited();
};

class SpeechProcessRunner {
 public:
  virtual ~SpeechProcessRunner() = default;
  // Starts `program` with `arguments`, writes `input` to its standard input and closes it. Null when
  // the program cannot be started (not installed, not executable).
  virtual QCoro::Task<std::shared_ptr<SpeechProcess>> start(QString program, QStringList arguments,
                                                             QByteArray input) = 0;
};

// The real runner on QProcess. Output and errors of the program are discarded; a program still
// running when its handle goes away is killed.
class QProcessSpeechRunner final : public SpeechProcessRunner {
 public:
  QCoro::Task<std::shared_ptr<SpeechProcess>> start(QString program, QStringList arguments,
                                                     QByteArray input) override;
};

}  // namespace qv
