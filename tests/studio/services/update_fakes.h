#pragma once

#include "studio/services/release_source.h"
#include "studio/services/release_update_stream.h"
#include "studio/services/url_opener.h"
#include "tests/support/recording_url_opener.h"

#include <QAction>
#include <QList>
#include <QStringList>
#include <QUrl>

#include <qcoro/qcorosignal.h>

#include <stdexcept>

namespace qv::testing {

// Answers at once, from what the test put in.
class FakeReleaseSource : public ReleaseSource {
 public:
  std::optional<LatestRelease> latest;
  LinuxDownloadLinks links;
  bool failLatest = false;
  bool failLinks = false;
  QList<std::optional<QString>> askedFormats;
  int linksAsked = 0;
  // While set, the latest release is answered only once it is triggered.
  QAction* holdLatest = nullptr;

  QCoro::Task<std::optional<LatestRelease>> getLatestRelease(
      std::optional<QString> linuxPackage) override {
    askedFormats.append(linuxPackage);
    if (holdLatest) co_await qCoro(holdLatest, &QAction::triggered);
    if (failLatest) throw std::runtime_error("server down");
    // A copy: g++ 12 moves a member named in co_return.
    co_return std::optional<LatestRelease>(latest);
  }
  QCoro::Task<LinuxDownloadLinks> getDownloadLinks() override {
    ++linksAsked;
    if (failLinks) throw std::runtime_error("server down");
    co_return LinuxDownloadLinks(links);
  }
};

// The update tests' browser.
using FakeUrlOpener = qvtest::RecordingUrlOpener;

class FakeReleaseUpdateStream : public ReleaseUpdateStream {
 public:
  struct Open {
    Handlers handlers;
    QStringList sent;
    bool closed = false;
  };
  QList<std::shared_ptr<Open>> opens;
  // Fails each new connection at once, as a refused connection does.
  bool failImmediately = false;

  std::unique_ptr<ReleaseUpdateConnection> connect(Handlers handlers) override {
    auto open = std::make_shared<Open>(Open{std::move(handlers), {}, false});
    opens.append(open);
    if (failImmediately) open->handlers.onError(QStringLiteral("refused"));
    return std::make_unique<Connection>(open);
  }

 private:
  struct Connection : ReleaseUpdateConnection {
    explicit Connection(std::shared_ptr<Open> o) : open(std::move(o)) {}
    ~Connection() override { open->closed = true; }
    void send(const QString& text) override { open->sent.append(text); }
    std::shared_ptr<Open> open;
  };
};

}  // namespace qv::testing
