#include "studio/providers/book_formats_provider.h"

#include "client/protocol/client.h"
#include "studio/providers/app_session.h"

namespace qv {

const state::NotifierProvider<BookFormatsNotifier> bookFormatsProvider(
    [] { return std::make_unique<BookFormatsNotifier>(); }, {.name = QStringLiteral("bookFormatsProvider"), .accountData = true});

QCoro::Task<void> BookFormatsNotifier::load() {
  // The session is held across the call: its client must outlive it.
  const std::shared_ptr<AppSession> session = ref().read(appSessionProvider);
  if (!session || !session->appContext.profile || !session->client) co_return;
  const Uuid authorId = session->appContext.profile->id;
  std::vector<BookFormat> formats;
  try {
    formats = co_await session->client->bookFormat.listMyFormats(authorId);
  } catch (...) {
    co_return;  // the list stays; the next fresh profile tries again
  }
  // Another author signed in meanwhile: these themes are not theirs.
  const std::shared_ptr<AppSession> now = ref().read(appSessionProvider);
  if (now != session || !now->appContext.profile || now->appContext.profile->id != authorId) co_return;
  setState(std::move(formats));
}

}  // namespace qv
