#pragma once

#include "studio/services/update_state.h"

#include <QCoro/QCoroTask>
#include <QObject>

#include <functional>

namespace qv {

class Preferences;
class ReleaseSource;
class UrlOpener;
struct LatestRelease;
struct LinuxDownloadLinks;

// The running application as the update check compares it.
struct RunningBuild {
  QString version;
  QString buildNumber;  // text from the package information; non-numbers count 0
};

// Finds a newer release for this machine and holds what the update banner shows. Checks may overlap;
// each ends with at most one state change, and none ever fails towards its caller.
class UpdateNotifier : public QObject {
  Q_OBJECT
 public:
  static constexpr const char* kDismissedVersionKey = "update_dismissed_version";

  using PackageFormatDetector = std::function<std::optional<QString>()>;

  UpdateNotifier(ReleaseSource& releases, Preferences& preferences, UrlOpener& opener,
                 RunningBuild running, PackageFormatDetector detectPackageFormat = {},
                 QObject* parent = nullptr);

  const UpdateState& state() const { return m_state; }

  QCoro::Task<void> checkForUpdate();

  // Hands the offered release's link to the browser; a failure shows as the error state.
  void openDownload();

  // Skips the offered version (unless it is required, which the check ignores) and clears the
  // state. Throws when the preference store cannot keep the version; the state then stays.
  void dismiss();

 signals:
  void stateChanged(const qv::UpdateState& state);

 private:
  void offer(const std::optional<LatestRelease>& latest, const LinuxDownloadLinks& links);
  void setState(UpdateState state);

  ReleaseSource& m_releases;
  Preferences& m_preferences;
  UrlOpener& m_opener;
  RunningBuild m_running;
  PackageFormatDetector m_detectPackageFormat;
  UpdateState m_state;
};

}  // namespace qv
