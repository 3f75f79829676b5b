#pragma once

// The account calls of start-up, sign-in and appearance.
// TODO: call the typed endpoint methods (client.author.getAuthorProfile, ...) once they land.

#include "platform/core/uuid.h"
#include "studio/providers/pending_account_records.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace qv {

class Client;

struct AccountCalls {
  // The profile of that sign-in user, or nothing when none exists.
  static QCoro::Task<std::optional<AuthorProfile>> getAuthorProfile(Client& client, Uuid authUserId);
  static QCoro::Task<void> setMyPassword(Client& client, QString newPassword);
  static QCoro::Task<void> setThemePalette(Client& client, Uuid authorId, QString paletteId);
  static QCoro::Task<void> setAccentColor(Client& client, Uuid authorId, std::int64_t colorValue);
};

}  // namespace qv
