#pragma once

// A canvas session (mind map, research board, or a test's own kind) over a server that answers each
// update after 500 ms of fake time, or fails when told to; it records what was sent, the snack bars
// and the thumbnails asked for.

#include "platform/async/fake_clock.h"
#include "platform/core/errors.h"

#include <QStringList>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <type_traits>
#include <vector>

namespace qv {

template <class Session>
struct CanvasSessionHarness {
  using Record = std::remove_cvref_t<decltype(std::declval<const Session&>().record())>;

  // What the server side of a running save reads and writes when it answers: shared with the save, so
  // an answer never points back at the harness.
  struct Wire {
    FakeClock clock;
    bool fail = false;
    std::vector<Record> sent;
  };
  std::shared_ptr<Wire> wire = std::make_shared<Wire>();

  FakeClock& clock = wire->clock;
  bool autoSave = true;
  bool& fail = wire->fail;
  std::vector<Record>& sent = wire->sent;
  QStringList notices;
  std::vector<bool> thumbnails;  // force flag of each capture
  std::shared_ptr<Session> session;

  static QCoro::Task<Record> answer(std::shared_ptr<Wire> w, Record record) {
    co_await w->clock.delay(std::chrono::milliseconds(500));
    if (w->fail) throw Error(QStringLiteral("The server is away"));
    w->sent.push_back(record);
    co_return record;
  }

  explicit CanvasSessionHarness(Record record) {
    typename Session::Deps deps;
    deps.clock = &clock;
    deps.update = [w = wire](Record sent) { return answer(w, std::move(sent)); };
    deps.autoSaveEnabled = [this] { return autoSave; };
    deps.delaySeconds = [] { return 2; };
    deps.captureThumbnail = [this](bool force) { thumbnails.push_back(force); };
    deps.notify = [this](const QString& text) { notices << text; };
    session = Session::create(std::move(record), deps);
  }
  CanvasSessionHarness(const CanvasSessionHarness&) = delete;
  CanvasSessionHarness& operator=(const CanvasSessionHarness&) = delete;

  // Lets a running save answer.
  void settle() { clock.advance(std::chrono::milliseconds(600)); }
};

}  // namespace qv
