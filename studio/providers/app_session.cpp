/*
 * Fixes the teardown order of the session and gives other code access to its parts through one
 * provider. That provider starts out holding null: sessionOf throws then, and clientOf and
 * appContextOf throw with it, while currentProfile and nobodySignedIn answer without throwing.
 */
#include "studio/providers/app_session.h"

#include "client/protocol/auth/secure_store.h"
#include "client/protocol/auth/sign_in_manager.h"
#include "client/protocol/client.h"
#include "platform/core/errors.h"

namespace qv {

AppSession::AppSession() = default;

// The manager is the client's key provider and the client its caller: the manager goes first.
AppSession::~AppSession() {
  // Detached while the manager still exists, so the client is not left pointing at a destroyed key
  // provider.
  if (client) client->setKeyProvider(nullptr);
  signIn.reset();
  client.reset();
}

const state::NotifierProvider<AppSessionNotifier> appSessionProvider(
    [] { return std::make_unique<AppSessionNotifier>(); }, {.name = QStringLiteral("appSessionProvider")});

AppSession& sessionOf(state::Ref& ref) {
  const auto& session = ref.read(appSessionProvider);
  if (!session) throw Error(QStringLiteral("The studio has not started its session yet"));
  return *session;
}

Client& clientOf(state::Ref& ref) { return *sessionOf(ref).client; }

AppContext& appContextOf(state::Ref& ref) { return sessionOf(ref).appContext; }

std::optional<AuthorProfile> currentProfile(state::Ref& ref) {
  const auto& session = ref.read(appSessionProvider);
  if (!session) return std::nullopt;
  return session->appContext.profile;
}

bool nobodySignedIn(state::Ref& ref) {
  const auto& session = ref.read(appSessionProvider);
  // A session whose sign-in manager is not built yet also gives false.
  return session && session->signIn && !session->signIn->current().has_value();
}

}  // namespace qv
