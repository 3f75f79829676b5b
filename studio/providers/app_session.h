#pragma once

// What the bootstrap builds for the process: the secure store of the sign-in result, the session
// manager, the server client and the author in use. A Retry after a failed bootstrap builds a new one.

#include "platform/state/notifier.h"
#include "studio/providers/app_config.h"
#include "studio/providers/app_context.h"

#include <memory>

namespace qv {

class Client;
class SecureStore;
class SignInManager;

struct AppSession {
  AppConfig config;
  std::unique_ptr<SecureStore> secureStore;
  std::unique_ptr<Client> client;
  std::unique_ptr<SignInManager> signIn;
  AppContext appContext;
  // True while a sign-out the author chose is under way: the sign-in screen that hears of it says
  // nothing of an expired session.
  bool signOutChosen = false;

  AppSession();
  ~AppSession();
  AppSession(const AppSession&) = delete;
  AppSession& operator=(const AppSession&) = delete;
};

class AppSessionNotifier : public state::Notifier<std::shared_ptr<AppSession>> {
 public:
  std::shared_ptr<AppSession> build(state::Ref&) override { return nullptr; }
  void set(std::shared_ptr<AppSession> session) { setState(std::move(session)); }
};

// The session of the running studio; empty until a bootstrap has built one.
extern const state::NotifierProvider<AppSessionNotifier> appSessionProvider;

// The session's parts; each throws Error when no session exists yet.
AppSession& sessionOf(state::Ref& ref);
Client& clientOf(state::Ref& ref);
AppContext& appContextOf(state::Ref& ref);
// The author profile in use, or nothing (also before a session exists).
std::optional<AuthorProfile> currentProfile(state::Ref& ref);
// True when the studio's session holds nobody signed in: calls made for an account wait until someone
// signs in. Without a session (a part used on its own) nothing is known and this is false.
bool nobodySignedIn(state::Ref& ref);

}  // namespace qv
