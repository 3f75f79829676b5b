/*
 * Builds the update notifier together with the release source and link opener it refers to, and
 * publishes it as one shared object. The server client is looked up through a callback rather than
 * stored here.
 */
#include "studio/services/update_providers.h"

#include "build_info.h"
#include "platform/core/errors.h"
#include "studio/providers/app_session.h"
#include "studio/providers/preferences_provider.h"
#include "studio/services/client_release_services.h"
#include "studio/services/update_notifier.h"
#include "studio/services/url_opener.h"

namespace qv {

namespace {

// The notifier together with the parts it refers to, so they go away with it.
struct UpdateCheckParts {
  // Both are declared before the notifier, which holds references to them: members are built in
  // this order and destroyed in reverse.
  ClientReleaseSource releases;
  DesktopUrlOpener opener;
  UpdateNotifier notifier;

  UpdateCheckParts(ClientLookup client, Preferences& preferences)
      : releases(std::move(client)),
        notifier(releases, preferences, opener,
                 RunningBuild{QStringLiteral(QV_APP_VERSION), QStringLiteral(QV_BUILD_NUMBER)}) {}
};

std::shared_ptr<UpdateNotifier> buildUpdateNotifier(state::Ref& ref) {
  Preferences* preferences = ref.read(preferencesProvider);
  // Held weakly, so the lookup does not keep the ref alive; once the ref is gone, the lookup
  // throws.
  std::weak_ptr<state::Ref> weak = ref.shared_from_this();
  auto parts = std::make_shared<UpdateCheckParts>(
      [weak]() -> Client& {
        const auto r = weak.lock();
        if (!r) throw Error(QStringLiteral("The studio has closed."));
        return clientOf(*r);
      },
      *preferences);
  // This pointer gives access to the notifier but shares ownership of the whole parts object.
  return std::shared_ptr<UpdateNotifier>(parts, &parts->notifier);
}

}  // namespace

const state::Provider<std::shared_ptr<UpdateNotifier>> updateProvider(buildUpdateNotifier,
                                                                      {.name = QStringLiteral("updateProvider")});

}  // namespace qv
