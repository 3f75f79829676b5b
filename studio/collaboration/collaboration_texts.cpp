#include "studio/collaboration/collaboration_texts.h"

#include "client/protocol/definitions/team.h"
#include "client/protocol/definitions/team_member.h"

#include <QDateTime>
#include <QLocale>

namespace qv {

QString teamMemberLine(const Team& team) {
  int accepted = 0;
  int pending = 0;
  if (team.members) {
    for (const TeamMember& m : *team.members) (m.acceptedAt ? accepted : pending) += 1;
  }
  QString line = QString::number(accepted) + QStringLiteral(" member") + (accepted == 1 ? QString() : QStringLiteral("s"));
  if (pending > 0) line += QStringLiteral(" · %1 pending").arg(pending);
  return line;
}

QString teamMemberStateLine(const TeamMember& member) {
  const QString date = QLocale(QLocale::English).toString(member.invitedAt.toDateTime().toLocalTime().date(),
                                                          QStringLiteral("MMM d"));
  if (!member.profile) return QStringLiteral("Invited ") + date + QStringLiteral(" — awaiting sign-up");
  if (!member.acceptedAt) return QStringLiteral("Invited ") + date + QStringLiteral(" — pending");
  return QStringLiteral("Joined ") + date;
}

QString teamTaskStatusLabel(const QString& status) {
  if (status == QLatin1String("completed")) return QStringLiteral("Done");
  if (status == QLatin1String("in_progress")) return QStringLiteral("In Progress");
  return QStringLiteral("To Do");
}

QColor teamTaskStatusColor(const QString& status) {
  if (status == QLatin1String("completed")) return QColor::fromRgba(0xFF6F8A7Au);
  if (status == QLatin1String("in_progress")) return QColor::fromRgba(0xFF6366F1u);
  return QColor::fromRgba(0xFF9698B4u);
}

QColor teamTaskPriorityColor(const QString& priority) {
  if (priority == QLatin1String("high") || priority == QLatin1String("medium")) return QColor::fromRgba(0xFF6366F1u);
  return QColor::fromRgba(0xFF6F8A7Au);
}

QString withoutExceptionPrefix(QString text) {
  const int at = text.indexOf(QLatin1String("Exception: "));
  if (at >= 0) text.remove(at, 11);
  return text;
}

}  // namespace qv
