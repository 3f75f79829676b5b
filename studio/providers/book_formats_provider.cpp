/*
 * Holds one author's themes and, after a write, fetches the whole list again instead of editing it
 * in place. A write first takes a Caller, makes its call with that session's client, and runs
 * load() only if the notifier still exists. load() checks session and author again after its own
 * wait, so a late answer cannot replace another author's list.
 */
#include "studio/providers/book_formats_provider.h"

#include "client/protocol/client.h"
#include "studio/providers/app_session.h"

namespace qv {

const state::NotifierProvider<BookFormatsNotifier> bookFormatsProvider(
    [] { return std::make_unique<BookFormatsNotifier>(); }, {.name = QStringLiteral("bookFormatsProvider"), .accountData = true});

struct BookFormatsNotifier::Caller {
  // Held across a call: the session's client must outlive it.
  std::shared_ptr<AppSession> session;
  // Fixed when the call starts, so a change of author during the wait does not alter whose themes
  // are written.
  Uuid authorId;
};

std::optional<BookFormatsNotifier::Caller> BookFormatsNotifier::caller() {
  std::shared_ptr<AppSession> session = ref().read(appSessionProvider);
  if (!session || !session->appContext.profile || !session->client) return std::nullopt;
  // Read before the session is moved into the Caller, since the local pointer is empty after that.
  const Uuid authorId = session->appContext.profile->id;
  return Caller{std::move(session), authorId};
}

QCoro::Task<void> BookFormatsNotifier::deleteFormat(Uuid formatId) {
  const std::optional<Caller> call = caller();
  if (!call) co_return;
  // A weak handle taken before the wait: once it has expired the notifier is gone, and its load()
  // must not be called.
  const auto alive = lifetime();
  co_await call->session->client->bookFormat.deleteFormat(call->authorId, formatId);
  if (!alive.expired()) co_await load();
}

QCoro::Task<std::optional<BookFormat>> BookFormatsNotifier::saveCopy(Uuid sourceFormatId) {
  const std::optional<Caller> call = caller();
  if (!call) co_return std::nullopt;
  const auto alive = lifetime();
  BookFormat copy = co_await call->session->client->bookFormat.saveCopy(call->authorId, sourceFormatId);
  if (!alive.expired()) co_await load();
  // Returned even when the reload failed or was skipped, because load() swallows fetch errors.
  co_return copy;
}

QCoro::Task<std::optional<BookFormat>> BookFormatsNotifier::save(BookFormat format) {
  const std::optional<Caller> call = caller();
  if (!call) co_return std::nullopt;
  // Replaces whatever author the caller filled in, so the theme and the call name the same one.
  format.authorId = call->authorId;
  const auto alive = lifetime();
  BookFormat stored = co_await call->session->client->bookFormat.saveFormat(call->authorId, format);
  if (!alive.expired()) co_await load();
  co_return stored;
}

QCoro::Task<void> BookFormatsNotifier::load() {
  // The session is held across the call: its client must outlive it.
  const std::shared_ptr<AppSession> session = ref().read(appSessionProvider);
  if (!session || !session->appContext.profile || !session->client) co_return;
  const Uuid authorId = session->appContext.profile->id;
  const auto alive = lifetime();
  std::vector<BookFormat> formats;
  try {
    formats = co_await session->client->bookFormat.listMyFormats(authorId);
  } catch (...) {
    co_return;  // the list stays; the next fresh profile tries again
  }
  if (alive.expired()) co_return;  // the studio's scope closed meanwhile
  // Another author signed in meanwhile: these themes are not theirs.
  const std::shared_ptr<AppSession> now = ref().read(appSessionProvider);
  // The pointer comparison catches a replaced session, the id comparison a changed author within
  // the same session. Either way the fetched list is dropped and the current one stays.
  if (now != session || !now->appContext.profile || now->appContext.profile->id != authorId) co_return;
  setState(std::move(formats));
}

}  // namespace qv
