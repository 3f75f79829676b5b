#include "studio/providers/author_profile_provider.h"

#include "studio/providers/author_activity_log_provider.h"

#include "client/protocol/auth/sign_in_manager.h"
#include "client/protocol/record_codec.h"
#include "platform/async/user_action.h"
#include "platform/json/json.h"
#include "studio/app_session.h"
#include "studio/local/cache_store.h"
#include "client/protocol/client.h"
#include "studio/settings/appearance/appearance_notifiers.h"

namespace qv {

namespace {

// Hands the profile's stored interface preferences to the appearance state without waiting.
void syncPreferences(state::Ref& ref, const AuthorProfile& profile) {
  if (profile.accentColor) {
    startBackground(QStringLiteral("syncing the accent colour"),
                    ref.notifier(accentColorProvider).syncFromProfile(Argb(quint64(*profile.accentColor) & 0xFFFFFFFFu)));
  }
  startBackground(QStringLiteral("syncing the palette"),
                  ref.notifier(themePaletteProvider).syncFromProfile(profile.themePalette));
  startBackground(QStringLiteral("loading the colour schemes"), ref.notifier(customColorSchemesProvider).load());
  // TODO: reload the formatting themes and the auto-save delay once those stores exist.
}

QCoro::Task<AuthorProfile> loadProfile(std::shared_ptr<AppSession> session, CacheStore cache,
                                       std::shared_ptr<state::Ref> ref) {
  if (!session || !session->signIn || !session->signIn->current()) {
    throw Error(QStringLiteral("Cannot load author profile: not authenticated"));
  }
  const Uuid authUserId = session->signIn->current()->authUserId;
  const QString key = CK::profile(authUserId);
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
    session->appContext.profile = profile;
    const QString text = QString::fromUtf8(dumpJson(toJson(profile)));
    co_await cache.put(key, text);
    syncPreferences(*ref, profile);
    co_return profile;
  } catch (...) {
    failure = std::current_exception();
  }
  const std::optional<QString> stored = co_await cache.get(key);
  if (!stored) std::rethrow_exception(failure);
  AuthorProfile profile = fromJson<AuthorProfile>(parseJson(stored->toUtf8()));
  session->appContext.profile = profile;
  syncPreferences(*ref, profile);
  co_return profile;
}

}  // namespace

const state::NotifierProvider<ImpersonationController> impersonatedProfileProvider(
    [] { return std::make_unique<ImpersonationController>(); },
    {.name = QStringLiteral("impersonatedProfileProvider")});

Uuid placeholderProfileId() { return Uuid::parse(QStringLiteral("00000000-0000-4000-8000-000000000001")); }
QString placeholderPenName() { return QStringLiteral("New Author"); }

const state::FutureProvider<AuthorProfile> authorProfileProvider(
    [](state::Ref& ref) -> QCoro::Task<AuthorProfile> {
      const auto& session = ref.watch(appSessionProvider);
      const auto& impersonated = ref.watch(impersonatedProfileProvider);
      if (impersonated) {
        if (session) session->appContext.profile = *impersonated;
        AuthorProfile profile = *impersonated;
        return [](AuthorProfile p) -> QCoro::Task<AuthorProfile> { co_return p; }(std::move(profile));
      }
      return loadProfile(session, ref.read(cacheStoreProvider), ref.shared_from_this());
    },
    {.name = QStringLiteral("authorProfileProvider")});

void invalidateAllProviders(state::Ref& ref) {
  // Each subsystem's data providers join this list as they are built.
  ref.invalidate(authorProfileProvider);
  ref.invalidate(authorActivityLogProvider);
}

}  // namespace qv
