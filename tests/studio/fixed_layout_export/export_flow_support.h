#pragma once

// What the tests of the fixed-layout output flows share: a network that notes what it was asked
// (and answers 404 for "/missing"), a save dialog that answers a set path, and a way to run a flow in
// the background and wait for its end.

#include "studio/components/dialogs/dialog_host.h"
#include "studio/components/dialogs/quorvanta_dialog.h"
#include "studio/components/file_pick.h"
#include "studio/services/http_get_service.h"
#include "tests/support/await_task.h"

#include <QStringList>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <tuple>
#include <vector>

namespace qv::flowtest {

class RecordingHttp : public HttpGetService {
 public:
  QCoro::Task<HttpGetReply> get(QUrl url) override {
    asked << url.toString();
    if (onGet) onGet();
    if (url.path().endsWith(QStringLiteral("/missing"))) co_return HttpGetReply{404, QByteArrayLiteral("gone")};
    QCoro::Task<HttpGetReply> real = HttpGetService::get(url);
    co_return co_await std::move(real);
  }
  QStringList asked;
  // Runs as each request starts.
  std::function<void()> onGet;
};

class FakeFiles : public FilePicker {
 public:
  QCoro::Task<QString> saveFile(QWidget*, QString title, QString defaultName, QString extension) override {
    asked.push_back({title, defaultName, extension});
    const QString path = answer;  // a copy: co_return may move from what it is given
    co_return path;
  }
  QString answer;
  std::vector<std::tuple<QString, QString, QString>> asked;
};

inline QCoro::Task<void> finishFlow(QCoro::Task<void> flow, std::shared_ptr<bool> done) {
  co_await std::move(flow);
  *done = true;
}

// Runs a flow to its end in the background; the returned flag says when it has ended.
inline std::shared_ptr<bool> startFlow(QCoro::Task<void> flow) {
  auto done = std::make_shared<bool>(false);
  finishFlow(std::move(flow), done);
  return done;
}

inline bool flowEnded(const std::shared_ptr<bool>& done) {
  return qvtest::pumpUntil([&] { return *done; }, std::chrono::seconds(60));
}

// The dialog of that class on top of `window` once it shows; null after a minute.
template <class D>
D* waitForTopDialog(QWidget* window) {
  D* found = nullptr;
  qvtest::pumpUntil([&] { return (found = qobject_cast<D*>(DialogHost::of(window)->topDialog())) != nullptr; },
                    std::chrono::seconds(60));
  return found;
}

// The studio dialog of that object name on top of `window` once it shows; null after a minute.
inline QuorvantaDialog* waitForNamedDialog(QWidget* window, const char* name) {
  QuorvantaDialog* found = nullptr;
  qvtest::pumpUntil(
      [&] {
        found = qobject_cast<QuorvantaDialog*>(DialogHost::of(window)->topDialog());
        return found && found->objectName() == QLatin1String(name);
      },
      std::chrono::seconds(60));
  return found;
}

}  // namespace qv::flowtest
