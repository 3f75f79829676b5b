/*
 * Listens on the event bus, builds an entry for each event while a profile is in use, and writes
 * it in the background. The callback and each write share ownership of the dependencies and hold
 * no pointer to the logger, so a write already under way can outlast it.
 */
#include "studio/events/activity_logger.h"

#include "platform/async/user_action.h"

namespace qv {

namespace {

// Both parameters are taken by value because the coroutine outlives the callback that starts it.
// If the write throws, onLogged is not reached.
QCoro::Task<void> writeEntry(std::shared_ptr<const ActivityLogger::Dependencies> dependencies, ActivityLog entry) {
  co_await dependencies->logActivity(std::move(entry));
  if (dependencies->onLogged) dependencies->onLogged();
}

}  // namespace

std::optional<ActivityLog> createActivityLog(const AppEvent& event, const std::optional<AuthorProfile>& profile) {
  if (!profile) return std::nullopt;
  ActivityLog log{
      .id = Uuid::mint(),
      .component = event.component(),
      .timestamp = event.timestamp(),
      .description = event.text(),
      .subDescription = event.subDescription(),
      .authorId = profile->id,
  };
  return log;
}

ActivityLogger::ActivityLogger(AppEventBus& bus, Dependencies dependencies)
    : m_bus(bus), m_dependencies(std::make_shared<const Dependencies>(std::move(dependencies))) {}

// Dropping a subscription would leave it delivering, so each one is cancelled explicitly.
ActivityLogger::~ActivityLogger() {
  for (auto& subscription : m_subscriptions) subscription.cancel();
}

void ActivityLogger::listen() {
  // Each call adds another subscription, so a second listen() would log every event twice.
  m_subscriptions.push_back(m_bus.subscribe([dependencies = m_dependencies](const AppEventPtr& event) {
    const std::optional<AuthorProfile> profile = dependencies->profileInUse ? dependencies->profileInUse()
                                                                            : std::nullopt;
    std::optional<ActivityLog> entry = createActivityLog(*event, profile);
    if (!entry) return;
    // Runs up to its first wait inside the post; a failure must never reach the code that fired.
    startBackground(QStringLiteral("logging activity"), writeEntry(dependencies, std::move(*entry)));
  }));
}

}  // namespace qv
