#pragma once

// What the offline strip shows for the connection and the write queue, and when the home frame
// must reload or ask about a conflict. Plain values so tables of cases cover every row.

#include <QRgb>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>

namespace qv {

class Clock;
class TimerHandle;

// The parts of the write queue's state the strip reads.
struct QueueSnapshot {
  int pending = 0;
  bool syncing = false;
  bool hasError = false;
  bool hasConflict = false;
  int refused = 0;  // changes the server refused for good, kept for the author
  bool operator==(const QueueSnapshot&) const = default;
};

struct OfflineBannerRow {
  enum class Kind { none, offline, syncing, failed, refused, backOnline };
  Kind kind = Kind::none;
  QRgb background = 0;
  QString text;
  bool hasRetry = false;
  bool hasShow = false;  // a button that shows the refused changes
  bool operator==(const OfflineBannerRow&) const = default;
};

// The Material icon leading a row (white, filled); empty for the syncing row, which shows a ring, and
// for none.
QString offlineBannerIcon(OfflineBannerRow::Kind kind);

// First matching row wins; `online` is the connectivity value, true while there is none. With the
// server on this computer being offline says nothing of the internet: the server cannot be reached.
OfflineBannerRow offlineBannerRow(bool online, const QueueSnapshot& queue, bool showBackOnline,
                                  bool serverOnThisComputer = false);
// Whether the server's address names this computer (localhost or a loopback address).
bool isServerOnThisComputer(const QUrl& apiUrl);

// A replay that just ended well: everything it changed on the server must be reloaded.
bool replayJustSucceeded(const QueueSnapshot* previous, const QueueSnapshot& next);
// A conflict that just appeared (or was there when the strip first saw the queue).
bool conflictJustAppeared(const QueueSnapshot* previous, const QueueSnapshot& next);

// "Back online." for 4 s after each return of the connection, ended at once when it drops again.
class BackOnlineTracker {
 public:
  static constexpr std::chrono::seconds kDuration{4};
  BackOnlineTracker(Clock& clock, std::function<void()> changed);
  ~BackOnlineTracker();
  // Previous and new connectivity, each true when absent.
  void connectionChanged(bool wasOnline, bool isOnline);
  bool showBackOnline() const { return m_show; }

 private:
  Clock& m_clock;
  std::function<void()> m_changed;
  bool m_show = false;
  std::unique_ptr<TimerHandle> m_timer;
};

}  // namespace qv
