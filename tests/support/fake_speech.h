#pragma once

// A speech program that never runs: the read-aloud service and panel tests start it through a runner
// that records each start and hands out these.

#include "studio/services/speech_process.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <memory>
#include <signal.h>
#include <vector>

namespace qv::test {

class FakeSpeech : public SpeechProcess {
 public:
  std::vector<int> received;
  bool running = true;
  bool obeysTerm = true;  // a stuck program ignores SIGTERM and ends only on SIGKILL

  bool isRunning() const override { return running; }
  void sendSignal(int signal) override {
    if (!running) return;
    received.push_back(signal);
    if (signal == SIGKILL || (signal == SIGTERM && obeysTerm)) end();
  }
  void end() {
    running = false;
    emit exited();
  }
};

class FakeSpeechRunner : public SpeechProcessRunner {
 public:
  struct Start {
    QString program;
    QStringList arguments;
    QByteArray input;
    std::shared_ptr<FakeSpeech> process;
  };
  bool fails = false;  // as when the speech program is not installed
  bool stuck = false;  // the programs ignore SIGTERM
  std::vector<Start> starts;

  QCoro::Task<std::shared_ptr<SpeechProcess>> start(QString program, QStringList arguments, QByteArray input) override {
    if (fails) {
      starts.push_back({program, arguments, input, nullptr});
      co_return std::shared_ptr<SpeechProcess>();
    }
    auto process = std::make_shared<FakeSpeech>();
    process->obeysTerm = !stuck;
    starts.push_back({program, arguments, input, process});
    co_return std::shared_ptr<SpeechProcess>(process);
  }
};

}  // namespace qv::test
