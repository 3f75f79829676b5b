#pragma once

// How the team chat names and orders people: message headers and the member column.

#include "client/protocol/definitions/author_presence.h"
#include "client/protocol/definitions/author_profile.h"
#include "client/protocol/definitions/chat_message.h"

#include <QColor>
#include <QString>

#include <map>
#include <vector>

namespace qv {

// The author's pen name; "Unknown" when the message has no author or the author no pen name.
QString chatDisplayName(const ChatMessage& message);
// The first character of a display name in upper case; "?" for an empty name.
QString avatarLetter(const QString& displayName);
// The local time of day a message was sent, e.g. "9:05 PM".
QString chatTimeText(Timestamp sentAt);

// One author's status in the presence map; "offline" when the map has no entry.
QString presenceStatusOf(const std::map<QString, AuthorPresence>& presences, const Uuid& authorId);
// A copy of the profiles, active first, then idle, then everyone else; equal ranks keep their order.
std::vector<AuthorProfile> sortedByPresence(std::vector<AuthorProfile> profiles,
                                            const std::map<QString, AuthorPresence>& presences);
// The colour of a member's presence dot.
QColor presenceDotColor(const QString& status, const QColor& softInk);

}  // namespace qv
