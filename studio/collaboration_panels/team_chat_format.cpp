#include "studio/collaboration_panels/team_chat_format.h"

#include <QDateTime>
#include <QLocale>

#include <algorithm>

namespace qv {

QString chatDisplayName(const ChatMessage& message) {
  if (message.author && message.author->penName) return *message.author->penName;
  return QStringLiteral("Unknown");
}

QString avatarLetter(const QString& displayName) {
  if (displayName.isEmpty()) return QStringLiteral("?");
  // A pen name may start with a character outside the basic plane; keep the pair together.
  const int length = displayName.at(0).isHighSurrogate() && displayName.size() > 1 ? 2 : 1;
  return displayName.left(length).toUpper();
}

QString chatTimeText(Timestamp sentAt) {
  return QLocale(QLocale::English, QLocale::UnitedStates)
      .toString(sentAt.toDateTime().toLocalTime().time(), QStringLiteral("h:mm AP"));
}

QString presenceStatusOf(const std::map<QString, AuthorPresence>& presences, const Uuid& authorId) {
  const auto found = presences.find(authorId.toString());
  return found == presences.end() ? QStringLiteral("offline") : found->second.status;
}

std::vector<AuthorProfile> sortedByPresence(std::vector<AuthorProfile> profiles,
                                            const std::map<QString, AuthorPresence>& presences) {
  const auto rank = [&](const AuthorProfile& profile) {
    const QString status = presenceStatusOf(presences, profile.id);
    if (status == u"active") return 0;
    if (status == u"idle") return 1;
    return 2;
  };
  std::stable_sort(profiles.begin(), profiles.end(),
                   [&](const AuthorProfile& a, const AuthorProfile& b) { return rank(a) < rank(b); });
  return profiles;
}

QColor presenceDotColor(const QString& status, const QColor& softInk) {
  if (status == u"active") return QColor(0xFF6DBF9E);
  if (status == u"idle") return QColor(0xFFCFAE52);
  return softInk;
}

}  // namespace qv
