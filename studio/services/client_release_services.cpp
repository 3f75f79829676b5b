/*
 * Adapts the client's release calls and its release-update stream to the interfaces of the update
 * check. The two calls await the client's answer and copy the needed fields into the studio's own
 * types. Connecting wires the stream's signals to the caller's handlers and returns a connection
 * that owns the stream, or an inert one when opening failed, so the caller gets an object either
 * way.
 */
#include "studio/services/client_release_services.h"

#include "client/protocol/client.h"
#include "client/protocol/definitions/download_links.h"
#include "client/protocol/definitions/latest_release_info.h"
#include "client/protocol/definitions/release_update.h"
#include "platform/async/user_action.h"

#include <QPointer>

namespace qv {

ClientReleaseSource::ClientReleaseSource(ClientLookup client) : m_client(std::move(client)) {}

QCoro::Task<std::optional<LatestRelease>> ClientReleaseSource::getLatestRelease(
    std::optional<QString> linuxPackage) {
  Client& client = m_client();
  auto asking = client.releases.getLatestRelease(std::move(linuxPackage));
  const std::optional<LatestReleaseInfo> info = co_await asking;
  // Stays empty when the server has no release to name, which passes the absence on to the caller.
  std::optional<LatestRelease> latest;
  if (info) latest = LatestRelease{info->version, info->buildNumber, info->releaseNotes, info->isRequired};
  co_return latest;
}

QCoro::Task<LinuxDownloadLinks> ClientReleaseSource::getDownloadLinks() {
  Client& client = m_client();
  auto asking = client.downloadAccess.getDownloadLinks();
  const DownloadLinks links = co_await asking;
  LinuxDownloadLinks linux{links.linuxDebUrl, links.linuxRpmUrl};
  co_return linux;
}

namespace {

// Owns the method stream; destroying it cancels the subscription and closes the outgoing channel.
class ClientReleaseUpdateConnection : public ReleaseUpdateConnection {
 public:
  explicit ClientReleaseUpdateConnection(std::unique_ptr<MethodStream> stream) : m_stream(std::move(stream)) {}
  ~ClientReleaseUpdateConnection() override {
    if (m_stream) {
      // Disconnected before the cancel, so that nothing the cancel emits reaches the handlers.
      QObject::disconnect(m_stream.get(), nullptr, nullptr, nullptr);
      m_stream->cancel();
    }
  }
  void send(const QString& text) override {
    // Text sent after the stream has ended is dropped without a report.
    if (m_stream && !m_stream->isEnded()) m_stream->sendText(text);
  }

 private:
  std::unique_ptr<MethodStream> m_stream;
};

// Stands for a stream that could not be opened; its failure has already been reported.
class ClosedReleaseUpdateConnection : public ReleaseUpdateConnection {
 public:
  void send(const QString&) override {}
};

}  // namespace

ClientReleaseUpdateStream::ClientReleaseUpdateStream(ClientLookup client) : m_client(std::move(client)) {}

std::unique_ptr<ReleaseUpdateConnection> ClientReleaseUpdateStream::connect(Handlers handlers) {
  std::unique_ptr<MethodStream> stream;
  try {
    stream.reset(m_client().releaseUpdates.connect<ReleaseUpdate>().release());
  } catch (...) {
    // Runs before connect returns, so the handler must not count on already holding the
    // connection.
    if (handlers.onError) handlers.onError(describeException(std::current_exception()));
    return std::make_unique<ClosedReleaseUpdateConnection>();
  }
  MethodStream* raw = stream.get();
  // The stream passes over values of other types; every release update counts as a notice.
  QObject::connect(raw, &MethodStream::received, raw, [onMessage = handlers.onMessage](const std::any& value) {
    if (std::any_cast<ReleaseUpdate>(&value) && onMessage) onMessage();
  });
  // Shared by the two handlers below, which outlive this call: a failure sets it, and the end that
  // follows then skips onDone.
  auto failedFirst = std::make_shared<bool>(false);
  QObject::connect(raw, &MethodStream::failed, raw,
                   [onError = handlers.onError, failedFirst](const std::exception_ptr& error) {
                     *failedFirst = true;
                     if (onError) onError(describeException(error));
                   });
  QObject::connect(raw, &MethodStream::ended, raw, [onDone = handlers.onDone, failedFirst] {
    // A failure is followed by the end; the failure alone reports it.
    if (!*failedFirst && onDone) onDone();
  });
  // Only the owner changes here; the stream object stays where it is, so the connections made on
  // raw remain valid.
  return std::make_unique<ClientReleaseUpdateConnection>(std::move(stream));
}

}  // namespace qv
