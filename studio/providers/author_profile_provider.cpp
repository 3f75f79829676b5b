#include "studio/providers/author_profile_provider.h"

#include "client/protocol/auth/sign_in_manager.h"
#include "client/protocol/record_codec.h"
#include "platform/async/user_action.h"
#include "platform/json/json.h"
#include "studio/providers/app_session.h"
#include "studio/local/cache_store.h"
#include "studio/providers/auto_save_delay_notifier.h"
#include "studio/providers/book_formats_provider.h"
#include "client/protocol/client.h"
#include "studio/providers/appearance_notifiers.h"

#include <algorithm>
#include <limits>

namespace qv {

namespace {

// The profile's delay as the notifier takes it; values beyond an int saturate (the editors clamp).
int profileAutoSaveDelay(const AuthorProfile& profile) {
  return int(std::clamp<std::int64_t>(profile.autoSaveDelaySeconds, std::numeric_limits<int>::min(),
                                      std::numeric_limits<int>::max()));
}

// Hands the profile's stored preferences to the local state without waiting; a profile fresh from
// the server also reloads the author's formatting themes.
void syncPreferences(state::Ref& ref, const AuthorProfile& profile, bool fresh) {
  if (profile.accentColor) {
    startBackground(QStringLiteral("syncing the accent colour"),
                    ref.notifier(accentColorProvider).syncFromProfile(Argb(quint64(*profile.accentColor) & 0xFFFFFFFFu)));
  }
  startBackground(QStringLiteral("syncing the palette"),
                  ref.notifier(themePaletteProvider).syncFromProfile(profile.themePalette));
  startBackground(QStringLiteral("loading the colour schemes"), ref.notifier(customColorSchemesProvider).load());
  if (fresh) startBackground(QStringLiteral("loading the formatting themes"), ref.notifier(bookFormatsProvider).load());
  ref.notifier(autoSaveDelayProvider).syncFromProfile(profileAutoSaveDelay(profile));
}

QCoro::Task<AuthorProfile> loadProfile(std::shared_ptr<AppSession> session, CacheStore cache,
                                       std::shared_ptr<state::Ref> ref) {
  if (!session || !session->signIn || !session->signIn->current()) {
    throw Error(QStringLiteral("Cannot load author profile: not authenticated"));
  }
  const Uuid authUserId = session->signIn->current()->authUserId;
  const QString key = CK::profile(authUserId);
  // A load overtaken by a reload or by another account coming in leaves no trace: its result is
  // dropped, and it must not set the author in use or the preferences either.
  const state::NodeToken load = ref->token();
  std::exception_ptr failure;
  try {
    std::optional<AuthorProfile> fetched = co_await session->client->author.getAuthorProfile(authUserId);
    AuthorProfile profile;
    if (fetched) {
      profile = std::move(*fetched);
    } else {
      profile.id = placeholderProfileId();
      profile.authUserId = authUserId;
      profile.penName = placeholderPenName();
    }
    if (!load.isCurrent()) co_return profile;
    session->appContext.profile = profile;
    const QString text = QString::fromUtf8(dumpJson(toJson(profile)));
    co_await cache.mirror(key, text);
    if (load.isCurrent()) syncPreferences(*ref, profile, true);
    co_return profile;
  } catch (...) {
    failure = std::current_exception();
  }
  const std::optional<QString> stored = co_await cache.get(key);
  if (!stored) std::rethrow_exception(failure);
  AuthorProfile profile = fromJson<AuthorProfile>(parseJson(stored->toUtf8()));
  if (!load.isCurrent()) co_return profile;
  session->appContext.profile = profile;
  syncPreferences(*ref, profile, false);
  co_return profile;
}

}  // namespace

const state::NotifierProvider<ImpersonationController> impersonatedProfileProvider(
    [] { return std::make_unique<ImpersonationController>(); },
    {.name = QStringLiteral("impersonatedProfileProvider")});

Uuid placeholderProfileId() { return Uuid::parse(QStringLiteral("00000000-0000-4000-8000-000000000001")); }
QString placeholderPenName() { return QStringLiteral("New Author"); }

const state::FutureProvider<AuthorProfile> authorProfileProvider(
    [](state::SharedRef ref) -> QCoro::Task<AuthorProfile> {
      const auto& session = ref->watch(appSessionProvider);
      const auto& impersonated = ref->watch(impersonatedProfileProvider);
      if (impersonated) {
        if (session) session->appContext.profile = *impersonated;
        AuthorProfile profile = *impersonated;
        return [](AuthorProfile p) -> QCoro::Task<AuthorProfile> { co_return p; }(std::move(profile));
      }
      return loadProfile(session, ref->read(cacheStoreProvider), ref->shared_from_this());
    },
    {.name = QStringLiteral("authorProfileProvider"), .accountData = true});

void invalidateAllProviders(state::Ref& ref, const std::function<void()>& change) {
  // The author in use goes too: whatever reads it before the profile loads again finds nobody.
  if (const auto& session = ref.read(appSessionProvider)) session->appContext.profile.reset();
  ref.resetAccountData(change);
}

QCoro::Task<void> signOutByChoice(std::shared_ptr<state::Ref> ref) {
  // Held across the wait: a Retry of the start-up may replace the session meanwhile.
  const std::shared_ptr<AppSession> session = ref->read(appSessionProvider);
  if (!session || !session->signIn) co_return;
  session->signOutChosen = true;
  // Signed out locally whatever the server says; listeners hear of it before this returns.
  co_await session->signIn->signOutDevice();
  session->signOutChosen = false;
  // Whatever was loaded for the account goes; what reloads now finds nobody signed in and asks nothing.
  invalidateAllProviders(*ref);
}

}  // namespace qv
