/*
 * Decides what the strip says, apart from any widget: plain functions turn the connection and a
 * queue snapshot into one row, and compare two snapshots to detect a finished replay or a new
 * conflict. BackOnlineTracker holds the only state that changes over time here, a flag raised on
 * reconnection and lowered by a timer or a new loss of connection.
 */
#include "studio/frame/banners/offline_banner_rows.h"

#include "platform/async/clock.h"

#include <QHostAddress>

namespace qv {

namespace {

QString changes(int n) {
  return QString::number(n) + (n == 1 ? QStringLiteral(" change") : QStringLiteral(" changes"));
}

}  // namespace

// Syncing has no icon because the banner shows a turning ring in its place.
QString offlineBannerIcon(OfflineBannerRow::Kind kind) {
  using K = OfflineBannerRow::Kind;
  switch (kind) {
    case K::offline:
      return QStringLiteral("wifi_off");
    case K::failed:
      return QStringLiteral("sync_problem");
    case K::refused:
      return QStringLiteral("error");
    case K::backOnline:
      return QStringLiteral("wifi");
    case K::syncing:
    case K::none:
      break;
  }
  return {};
}

// The first matching state wins: offline, syncing, failed, refused, back online. With an error and
// two refused changes the failed row with Retry shows, and the refused ones wait until the error
// clears.
OfflineBannerRow offlineBannerRow(bool online, const QueueSnapshot& queue, bool showBackOnline,
                                  bool serverOnThisComputer) {
  using K = OfflineBannerRow::Kind;
  if (!online) {
    const QString cause = serverOnThisComputer ? QStringLiteral("The server cannot be reached \u2014 ")
                                               : QStringLiteral("No internet connection \u2014 ");
    if (queue.pending == 0) {
      const QString when = serverOnThisComputer ? QStringLiteral("your changes will be saved when it answers again.")
                                                : QStringLiteral("your changes will be saved when you reconnect.");
      return {K::offline, 0xFF7A4E1E, cause + when, false};
    }
    return {K::offline, 0xFF7A4E1E, cause + changes(queue.pending) + QStringLiteral(" queued."), false};
  }
  if (queue.syncing)
    return {K::syncing, 0xFF1A4A6E, QStringLiteral("Syncing ") + changes(queue.pending) + QStringLiteral("..."),
            false};
  if (queue.hasError)
    return {K::failed, 0xFF7A1E1E, QStringLiteral("Sync failed \u2014 will retry when reconnected."), true};
  if (queue.refused > 0) {
    const QString text = queue.refused == 1 ? QStringLiteral("1 change made offline could not be saved.")
                                            : QStringLiteral("%1 changes made offline could not be saved.").arg(queue.refused);
    return {K::refused, 0xFF7A1E1E, text, false, true};
  }
  if (showBackOnline) return {K::backOnline, 0xFF1E4D2B, QStringLiteral("Back online."), false};
  return {};
}

bool isServerOnThisComputer(const QUrl& apiUrl) {
  const QString host = apiUrl.host();
  if (host.compare(u"localhost", Qt::CaseInsensitive) == 0) return true;
  const QHostAddress address(host);
  return !address.isNull() && address.isLoopback();
}

bool replayJustSucceeded(const QueueSnapshot* previous, const QueueSnapshot& next) {
  // From syncing to idle with nothing pending, no error and no conflict counts; idle to idle does
  // not, so one replay reports once.
  return previous && previous->syncing && !next.syncing && !next.hasError && next.pending == 0 && !next.hasConflict;
}

bool conflictJustAppeared(const QueueSnapshot* previous, const QueueSnapshot& next) {
  return next.hasConflict && (!previous || !previous->hasConflict);
}

BackOnlineTracker::BackOnlineTracker(Clock& clock, std::function<void()> changed)
    : m_clock(clock), m_changed(std::move(changed)) {}

BackOnlineTracker::~BackOnlineTracker() = default;

void BackOnlineTracker::connectionChanged(bool wasOnline, bool isOnline) {
  if (!wasOnline && isOnline) {
    // The earlier countdown is dropped first, so it cannot end the new message early.
    m_timer.reset();
    m_show = true;
    m_timer = m_clock.singleShot(kDuration, [this] {
      m_show = false;
      if (m_changed) m_changed();
    });
    if (m_changed) m_changed();
  } else if (wasOnline && !isOnline) {
    m_timer.reset();
    // Reports only if the message was showing; the flag is cleared before the callback reads it.
    const bool was = m_show;
    m_show = false;
    if (was && m_changed) m_changed();
  }
}

}  // namespace qv
