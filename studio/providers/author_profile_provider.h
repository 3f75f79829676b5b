#pragma once

#include "platform/state/notifier.h"
#include "client/protocol/definitions/all_records.h"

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

// Drops every data provider when the signed-in user changes. The disk cache is not touched.
void invalidateAllProviders(state::Ref& ref);

}  // namespace qv
