/*
 * Builds the service bundle the palette works with and opens the palette over the home page. The
 * bundle holds the Ref itself, while its callbacks lock a weak pointer on each call and look up
 * client and profile afresh, so a change of session or profile shows at the next call.
 */
#include "studio/screens/palette/power_bar_launcher.h"

#include "client/protocol/client.h"
#include "platform/state/container.h"
#include "studio/providers/app_session.h"
#include "studio/components/snack_bar_host.h"
#include "studio/providers/author_profile_provider.h"
#include "platform/state/clock_provider.h"
#include "studio/providers/server_client_provider.h"

#include <QPointer>

namespace qv {

PowerBarServices powerBarServices(state::Ref& ref, QWidget* home) {
  PowerBarServices services;
  services.ref = ref.shared_from_this();
  // The clock is read once here, unlike what the callbacks look up.
  services.clock = ref.read(clockProvider);
  std::weak_ptr<state::Ref> weak = services.ref;
  // A plain lambda, not a coroutine: its own throws leave the call directly, before a task exists,
  // so a caller must guard the call as well as the await.
  services.search = [weak](Uuid authorId, QString query) -> QCoro::Task<std::vector<SearchResult>> {
    const auto ref = weak.lock();
    if (!ref) throw Error(QStringLiteral("The studio is closing."));
    // Throws while no session exists; the palette drops a failed search.
    return ref->read(serverClientProvider)->search.search(authorId, std::move(query));
  };
  services.authorId = [weak]() -> std::optional<Uuid> {
    const auto ref = weak.lock();
    if (!ref) return std::nullopt;
    const auto profile = currentProfile(*ref);
    if (!profile) return std::nullopt;
    return profile->id;
  };
  services.availability = [weak] {
    const auto ref = weak.lock();
    // A lost Ref gets the same answer as a missing profile.
    if (!ref) return commandAvailability(nullptr);
    // While the profile reloads its last value still counts.
    const auto& profile = ref->read(authorProfileProvider);
    return commandAvailability(profile.value ? &*profile.value : nullptr);
  };
  // The page may be destroyed while a command still runs; its messages are then dropped.
  QPointer<QWidget> anchor(home);
  services.showSnackBar = [anchor](const QString& text) {
    if (anchor) SnackBarHost::showMessage(anchor, text);
  };
  return services;
}

PowerBarLauncher::PowerBarLauncher(state::Ref& ref) : m_ref(ref.shared_from_this()) {}

QCoro::Task<void> PowerBarLauncher::show(QWidget* anchor) {
  const auto ref = m_ref.lock();
  // With the Ref or the anchor gone, the task completes at once and no palette opens.
  if (!ref || !anchor) co_return;
  co_await showPowerBar(anchor, powerBarServices(*ref, anchor));
}

}  // namespace qv
