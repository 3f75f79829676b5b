#include "studio/services/speech_process.h"

#include <QProcess>

#include <qcoro/qcoroprocess.h>

#include <signal.h>

namespace qv {

namespace speech_process {
namespace {

class QtSpeechProcess final : public SpeechProcess {
 public:
  QtSpeechProcess() {
    QObject::connect(&m_process, &QProcess::finished, this, [this] { emit exited(); });
  }
  ~QtSpeechProcess() override {
    if (m_process.state() == QProcess::NotRunning) return;
    sendSignal(SIGCONT);
    m_process.kill();
    m_process.waitForFinished(1000);
  }

  QProcess& process() { return m_process; }

  bool isRunning() const override { return m_process.state() != QProcess::NotRunning; }
  void sendSignal(int signal) override {
    // Until QProcess has seen the exit the id cannot belong to another process: the child is not
    // reaped before that.
    if (m_process.state() != QProcess::Running) return;
    const qint64 pid = m_process.processId();
    if (pid > 0) ::kill(pid_t(pid), signal);
  }

 private:
  QProcess m_process;
};

}  // namespace
}  // namespace speech_process

QCoro::Task<std::shared_ptr<SpeechProcess>> QProcessSpeechRunner::start(QString program, QStringList arguments,
                                                                         QByteArray input) {
  auto speech = std::make_shared<speech_process::QtSpeechProcess>();
  QProcess& process = speech->process();
  process.setProgram(program);
  process.setArguments(arguments);
  process.setStandardOutputFile(QProcess::nullDevice());
  process.setStandardErrorFile(QProcess::nullDevice());
  // Named first: g++ 12 destroys temporaries of a co_await expression twice.
  QCoro::Task<bool> starting = qCoro(process).start(QIODevice::WriteOnly);
  const bool started = co_await std::move(starting);
  if (!started) co_return std::shared_ptr<SpeechProcess>();
  process.write(input);
  process.closeWriteChannel();
  co_return std::shared_ptr<SpeechProcess>(std::move(speech));
}

}  // namespace qv
