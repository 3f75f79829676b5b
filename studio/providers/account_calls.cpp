/*
 * Sends the account requests as raw calls to the server's "author" endpoint, with the arguments
 * added by name. Reading the profile is the one call that decodes the answer; the setters drop the
 * body, so their callers learn of a failure only by an exception that passes through the task.
 */
#include "studio/providers/account_calls.h"

#include "client/protocol/client.h"
#include "platform/json/json.h"

#include "client/protocol/call_arguments_codec.h"
#include "client/protocol/record_codec.h"

QV_INSTANTIATE_RECORD(qv::AuthorProfile);

namespace qv {

// The client is taken by reference and has to live until the task ends; the id is copied in, so
// the caller's own may go earlier.
QCoro::Task<std::optional<AuthorProfile>> AccountCalls::getAuthorProfile(Client& client, Uuid authUserId) {
  CallArguments arguments;
  arguments.add("authUserId", authUserId);
  const QByteArray body = co_await client.callRaw(QStringLiteral("author"), QStringLiteral("getAuthorProfile"),
                                                  std::move(arguments), true);
  const Json json = parseJson(body);
  // A JSON null is the answer for a user without a profile, and is turned into nullopt before a
  // record is decoded from it.
  if (json.is_null()) co_return std::nullopt;
  co_return fromJson<AuthorProfile>(json);
}

QCoro::Task<void> AccountCalls::setMyPassword(Client& client, QString newPassword) {
  CallArguments arguments;
  arguments.add("newPassword", newPassword);
  co_await client.callRaw(QStringLiteral("author"), QStringLiteral("setMyPassword"), std::move(arguments), true);
}

QCoro::Task<void> AccountCalls::setThemePalette(Client& client, Uuid authorId, QString paletteId) {
  CallArguments arguments;
  arguments.add("authorId", authorId).add("paletteId", paletteId);
  co_await client.callRaw(QStringLiteral("author"), QStringLiteral("setThemePalette"), std::move(arguments), true);
}

QCoro::Task<void> AccountCalls::setAccentColor(Client& client, Uuid authorId, std::int64_t colorValue) {
  CallArguments arguments;
  arguments.add("authorId", authorId).add("colorValue", colorValue);
  co_await client.callRaw(QStringLiteral("author"), QStringLiteral("setAccentColor"), std::move(arguments), true);
}

}  // namespace qv
