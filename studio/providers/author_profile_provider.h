#pragma once

#include "platform/async/task_fwd.h"
#include "platform/state/notifier.h"
#include "client/protocol/definitions/author_profile.h"

#include <functional>
#include <memory>
#include <optional>

namespace qv {

// The author a support user is viewing the studio as; nothing while nobody impersonates.
class ImpersonationController : public state::Notifier<std::optional<AuthorProfile>> {
 public:
  std::optional<AuthorProfile> build(state::Ref&) override { return std::nullopt; }
  void start(AuthorProfile profile) { setState(std::move(profile)); }
  void stop() { setState(std::nullopt); }
};
extern const state::NotifierProvider<ImpersonationController> impersonatedProfileProvider;

// The profile of the signed-in author (or the impersonated one). Loaded from the server, stored in
// the disk cache and served from there when the server fails; it brings the profile's interface
// preferences into the appearance state.
extern const state::FutureProvider<AuthorProfile> authorProfileProvider;

// The fixed id and pen name of the profile made locally when the server knows no profile for the
// signed-in user.
Uuid placeholderProfileId();
QString placeholderPenName();

// Drops every provider that holds account data, and the author in use, when the account changes:
// after a sign-in, on sign-out and when impersonation starts or stops. The disk cache is not touched.
//
// A provider holds account data when what it shows depends on who is signed in (anything loaded for
// the author or their projects, anything the author typed that is not yet sent). Such a provider says
// so where it is defined, and that one option is all it takes:
//
//   const state::FutureProvider<std::vector<Plot>> plotsProvider(
//       loadPlots, {.name = QStringLiteral("plotsProvider"), .accountData = true});
//
// Families take the same option, and it covers every member. A marked provider is dropped
// completely: its value (views see it start over from nothing, never the previous account's data),
// its notifier object, and any load still in flight for the previous account. Device settings
// (appearance, layout, the auto-save delay) are not account data.
//
// `change` is the switch of author itself when it is state (starting or ending impersonation); it
// runs in the same step as the reset, so nothing computed for the previous author shows in between.
void invalidateAllProviders(state::Ref& ref, const std::function<void()>& change = {});
// Signs this device out because the author asked to: the server ends the session, the stored sign-in
// goes, and then the account's data is dropped, once nothing can load it again under the old token.
// Nothing happens without a session.
QCoro::Task<void> signOutByChoice(std::shared_ptr<state::Ref> ref);

}  // namespace qv
