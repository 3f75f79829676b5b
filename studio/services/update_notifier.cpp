#include "studio/services/update_notifier.h"

#include "platform/core/errors.h"
#include "platform/prefs/preferences.h"
#include "studio/services/linux_package_format.h"
#include "studio/services/release_source.h"
#include "studio/services/release_version.h"
#include "studio/services/url_opener.h"

#include <QPointer>
#include <QUrl>

namespace qv {

UpdateNotifier::UpdateNotifier(ReleaseSource& releases, Preferences& preferences, UrlOpener& opener,
                               RunningBuild running, PackageFormatDetector detectPackageFormat,
                               QObject* parent)
    : QObject(parent),
      m_releases(releases),
      m_preferences(preferences),
      m_opener(opener),
      m_running(std::move(running)),
      m_detectPackageFormat(detectPackageFormat ? std::move(detectPackageFormat)
                                                : [] { return detectLinuxPackageFormat(); }) {}

QCoro::Task<void> UpdateNotifier::checkForUpdate() {
  // The notifier goes with the studio's session while an answer may still be on its way.
  QPointer<UpdateNotifier> self(this);
  std::optional<LatestRelease> latest;
  LinuxDownloadLinks links;
  bool fetched = false;
  try {
    latest = co_await m_releases.getLatestRelease(m_detectPackageFormat());
    if (!self) co_return;
    links = co_await m_releases.getDownloadLinks();
    fetched = true;
  } catch (...) {
    // A failed check changes nothing; the next trigger tries again.
  }
  if (self && fetched) offer(latest, links);
}

void UpdateNotifier::offer(const std::optional<LatestRelease>& latest,
                           const LinuxDownloadLinks& links) {
  try {
    std::optional<QString> url;
    const auto format = m_detectPackageFormat();
    if (format == QLatin1String("deb")) url = links.linuxDebUrl;
    if (format == QLatin1String("rpm")) url = links.linuxRpmUrl;
    if (!latest || !url || url->isEmpty()) return;

    if (!isNewerRelease(latest->version, latest->buildNumber, m_running.version,
                        parseBuildNumber(m_running.buildNumber))) {
      return;
    }
    const auto dismissed = m_preferences.getString(QString::fromLatin1(kDismissedVersionKey));
    if (!latest->isRequired && dismissed == latest->version) return;

    UpdateState next = m_state;
    next.status = UpdateStatus::available;
    next.release = ReleaseInfo{latest->version, *url, latest->releaseNotes, latest->isRequired};
    next.error.reset();
    setState(std::move(next));
  } catch (...) {
    // A file or preference failure is a failed check too.
  }
}

void UpdateNotifier::openDownload() {
  if (!m_state.release || m_state.release->downloadUrl.isEmpty()) return;
  try {
    const QUrl url(m_state.release->downloadUrl);
    // The link comes from the server: only a web address goes to the browser.
    if (!isWebUrl(url) || !m_opener.openUrl(url)) {
      throw Error(QStringLiteral("Could not open the download link."));
    }
  } catch (const Error& e) {
    UpdateState next = m_state;
    next.status = UpdateStatus::error;
    next.error = e.message();
    setState(std::move(next));
  } catch (const std::exception& e) {
    UpdateState next = m_state;
    next.status = UpdateStatus::error;
    next.error = QString::fromUtf8(e.what());
    setState(std::move(next));
  }
}

void UpdateNotifier::dismiss() {
  const std::optional<QString> version =
      m_state.release ? std::optional<QString>(m_state.release->version) : std::nullopt;
  // The banner goes whatever happens to the preference: a store that cannot keep the version only
  // means the banner may come back after a restart.
  setState(UpdateState{});
  if (!version) return;
  try {
    m_preferences.setString(QString::fromLatin1(kDismissedVersionKey), *version);
  } catch (const std::exception& e) {
    qWarning("The dismissed version could not be remembered: %s", e.what());
  }
}

void UpdateNotifier::setState(UpdateState state) {
  m_state = std::move(state);
  emit stateChanged(m_state);
}

}  // namespace qv
