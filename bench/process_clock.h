// Milliseconds since this process started, so that a start-up figure includes what happens before main()
// (loading and relocating the libraries). A bench that starts the program itself passes the moment it
// did so in QV_BENCH_STARTED_NS (nanoseconds on the monotonic clock), which is exact; otherwise the
// kernel's start time of the process is read, which comes in clock ticks (10 ms here).
#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <unistd.h>

namespace qvbench {

inline constexpr const char* kStartedAtVariable = "QV_BENCH_STARTED_NS";

inline std::int64_t monotonicNanos() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return std::int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

inline double millisSinceProcessStart() {
  if (const char* startedAt = std::getenv(kStartedAtVariable); startedAt && *startedAt)
    return double(monotonicNanos() - std::strtoll(startedAt, nullptr, 10)) / 1e6;
  QFile stat(QStringLiteral("/proc/self/stat"));
  if (!stat.open(QIODevice::ReadOnly)) return -1;
  const QByteArray line = stat.readAll();
  // Fields after the command name, which is in parentheses and may hold spaces; start time is field 22.
  const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
  if (fields.size() < 20) return -1;
  const double startSeconds = fields.at(19).toDouble() / double(sysconf(_SC_CLK_TCK));
  timespec now{};
  clock_gettime(CLOCK_BOOTTIME, &now);
  return (double(now.tv_sec) + double(now.tv_nsec) / 1e9 - startSeconds) * 1000.0;
}

}  // namespace qvbench
