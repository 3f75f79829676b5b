#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace qv {

// What the update check reads of the server's latest-release reply.
struct LatestRelease {
  QString version;
  qint64 buildNumber = 0;
  QString releaseNotes;
  bool isRequired = false;
};

// What the update check reads of the server's download links.
struct LinuxDownloadLinks {
  std::optional<QString> linuxDebUrl{};
  std::optional<QString> linuxRpmUrl{};
};

// The server calls behind the update check: the newest Linux release for a package format (nothing
// when the server knows none) and the download links. Both throw on failure.
class ReleaseSource {
 public:
  virtual ~ReleaseSource() = default;
  virtual QCoro::Task<std::optional<LatestRelease>> getLatestRelease(
      std::optional<QString> linuxPackage) = 0;
  virtual QCoro::Task<LinuxDownloadLinks> getDownloadLinks() = 0;
};

}  // namespace qv
