#pragma once

// The update check's server side over the studio's client: the latest-release and download-link
// calls and the release-update stream. The client is looked up at every use, so a session built
// after these objects (a retried start-up) is the one asked.

#include "studio/services/release_source.h"
#include "studio/services/release_update_stream.h"

#include <functional>

namespace qv {

class Client;

// Gives the client of the moment; throws when there is none.
using ClientLookup = std::function<Client&()>;

class ClientReleaseSource : public ReleaseSource {
 public:
  explicit ClientReleaseSource(ClientLookup client);
  QCoro::Task<std::optional<LatestRelease>> getLatestRelease(std::optional<QString> linuxPackage) override;
  QCoro::Task<LinuxDownloadLinks> getDownloadLinks() override;

 private:
  ClientLookup m_client;
};

class ClientReleaseUpdateStream : public ReleaseUpdateStream {
 public:
  explicit ClientReleaseUpdateStream(ClientLookup client);
  // A failure to open (no client yet) is reported through onError like any stream failure.
  std::unique_ptr<ReleaseUpdateConnection> connect(Handlers handlers) override;

 private:
  ClientLookup m_client;
};

}  // namespace qv
