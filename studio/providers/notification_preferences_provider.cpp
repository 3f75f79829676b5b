/*
 * Loads the author's notification channel for each event group and saves changes, showing them
 * before the server has answered. build depends on the session and passes the server's records
 * through _merge, which fills the gaps. setPreference changes the state first, then awaits the
 * server through the m_client that build stored, and on failure undoes only its own group.
 */
#include "studio/providers/notification_preferences_provider.h"

#include "client/protocol/definitions/author_profile.h"
#include "platform/core/errors.h"
#include "client/protocol/client.h"
#include "studio/providers/collaboration_session.h"
#include "studio/providers/server_client_provider.h"

#include <qcoro/qcorotask.h>

#include <map>

namespace qv {

namespace {

// Fixes both the content and the order of a merged map. A group missing here is dropped by _merge
// even when the server sends a record for it.
constexpr NotificationEventGroup kGroups[] = {NotificationEventGroup::teamMembership,
                                              NotificationEventGroup::bookCollaboration,
                                              NotificationEventGroup::taskAssignment, NotificationEventGroup::backup};

QCoro::Task<NotificationPreferenceMap> loadPreferences(Client* client) {
  QCoro::Task<std::vector<UserNotificationPreference>> load = client->notificationPreferences.getPreferences();
  const auto records = co_await std::move(load);
  co_return NotificationPreferencesNotifier::_merge(records);
}

QCoro::Task<NotificationPreferenceMap> noPreferences() { co_return NotificationPreferenceMap{}; }

// Works on its own copy: a known group keeps its position, an unknown one is appended.
NotificationPreferenceMap withChannel(NotificationPreferenceMap map, NotificationEventGroup group,
                                      NotificationChannel channel) {
  for (auto& [g, c] : map) {
    if (g == group) {
      c = channel;
      return map;
    }
  }
  map.emplace_back(group, channel);
  return map;
}

std::optional<NotificationChannel> channelOf(const NotificationPreferenceMap& map, NotificationEventGroup group) {
  for (const auto& [g, c] : map) {
    if (g == group) return c;
  }
  return std::nullopt;
}

}  // namespace

// For repeated groups the last record wins, and a group without a record gets `both`. A single
// record for backup thus gives four entries: the first three on `both`, backup on its recorded
// channel.
NotificationPreferenceMap NotificationPreferencesNotifier::_merge(const std::vector<UserNotificationPreference>& records) {
  std::map<NotificationEventGroup, NotificationChannel> byGroup;
  for (const auto& record : records) byGroup.insert_or_assign(record.eventGroup, record.channel);
  NotificationPreferenceMap merged;
  for (NotificationEventGroup group : kGroups) {
    const auto found = byGroup.find(group);
    merged.emplace_back(group, found == byGroup.end() ? NotificationChannel::both : found->second);
  }
  return merged;
}

QCoro::Task<NotificationPreferenceMap> NotificationPreferencesNotifier::build(state::SharedRef ref) {
  // Watched, so a change of session runs build again; without a profile the map is empty rather
  // than filled with defaults.
  const auto& profile = ref->watch(sessionAuthorProvider);
  if (!profile.hasValue()) return noPreferences();
  m_client = ref->read(serverClientProvider);
  return loadPreferences(m_client);
}

QCoro::Task<void> NotificationPreferencesNotifier::setPreference(NotificationEventGroup group,
                                                                 NotificationChannel channel) {
  const auto& current = state();
  // A copy, so the old channel is still known after setData replaces the state.
  const NotificationPreferenceMap before = current.value.value_or(NotificationPreferenceMap{});
  const std::optional<NotificationChannel> previous = channelOf(before, group);
  setData(withChannel(before, group, channel));
  try {
    // Thrown inside the try, so a missing client takes the same way back as a failed save.
    if (!m_client) throw Error(QStringLiteral("Not signed in"));
    QCoro::Task<UserNotificationPreference> save = m_client->notificationPreferences.setPreference(group, channel);
    co_await std::move(save);
  } catch (...) {
    // Put back the old channel unless the choice was changed again meanwhile.
    const auto& now = state();
    // Read again because other groups may have changed during the wait; restoring `before` as a
    // whole would lose those changes.
    const NotificationPreferenceMap shown = now.value.value_or(NotificationPreferenceMap{});
    if (channelOf(shown, group) == channel) {
      NotificationPreferenceMap restored;
      if (previous) {
        restored = withChannel(shown, group, *previous);
      } else {
        // The group had no entry before, so undoing means removing it.
        for (const auto& entry : shown)
          if (entry.first != group) restored.push_back(entry);
      }
      setData(std::move(restored));
    }
    // The caller gets the error whether or not the channel was put back.
    throw;
  }
}

const state::AsyncNotifierProvider<NotificationPreferencesNotifier> notificationPreferencesProvider(
    [] { return std::make_unique<NotificationPreferencesNotifier>(); },
    {.name = QStringLiteral("notificationPreferencesProvider"), .accountData = true});

}  // namespace qv
