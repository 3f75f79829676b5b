/*
 * Turns a notification's age into a short label, dropping the remainder at each unit: 3,599
 * seconds gives "59m ago".
 */
#include "studio/frame/notifications/notification_time.h"

#include <QDateTime>

namespace qv {

QString _formatTime(Timestamp createdAt, Timestamp now) {
  const std::int64_t seconds = (now.micros() - createdAt.micros()) / 1'000'000;
  // A creation time ahead of now gives a negative age and also lands here.
  if (seconds < 60) return QStringLiteral("Just now");
  if (seconds < 3600) return QString::number(seconds / 60) + QStringLiteral("m ago");
  if (seconds < 86400) return QString::number(seconds / 3600) + QStringLiteral("h ago");
  if (seconds < 7 * 86400) return QString::number(seconds / 86400) + QStringLiteral("d ago");
  const QDate date = createdAt.toDateTime().toUTC().date();
  return QStringLiteral("%1/%2/%3").arg(date.day()).arg(date.month()).arg(date.year());
}

}  // namespace qv
