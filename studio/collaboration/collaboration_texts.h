#pragma once

// The texts and colours the collaboration page and its sheets derive from team and task records.

#include <QColor>
#include <QString>

namespace qv {

struct Team;
struct TeamMember;

// "n member(s)" over the accepted members, then " · p pending" when invitations are open.
QString teamMemberLine(const Team& team);
// The state line of a member row: "Invited <date> — awaiting sign-up" / "— pending", or "Joined <date>";
// the date is the invitation's, in local time.
QString teamMemberStateLine(const TeamMember& member);
// The label and colour of a task's status chip, and the colour of its priority dot.
QString teamTaskStatusLabel(const QString& status);
QColor teamTaskStatusColor(const QString& status);
QColor teamTaskPriorityColor(const QString& priority);
// The invite dialog shows a failure's text without its first "Exception: ".
QString withoutExceptionPrefix(QString text);

}  // namespace qv
