#include "studio/providers/auto_save_delay_notifier.h"

#include "platform/state/try_read.h"
#include "client/protocol/client.h"
#include "client/protocol/definitions/author_profile.h"
#include "platform/prefs/preferences.h"
#include "studio/providers/app_context_author.h"
#include "studio/providers/preferences_provider.h"
#include "studio/providers/server_client_provider.h"

#include <qcoro/qcorotask.h>

#include <algorithm>

namespace qv {

namespace {
const QString kKey = QStringLiteral("auto_save_delay_seconds");

Preferences* delayStore(state::Ref& ref) { return state::tryRead(ref, preferencesProvider).value_or(nullptr); }
}  // namespace

// The stored value is read at once, so a later setDelay or syncFromProfile is never replaced by it.
int AutoSaveDelayNotifier::build(state::Ref& ref) { return _loadFromPrefs(ref); }

int AutoSaveDelayNotifier::_loadFromPrefs(state::Ref& ref) const {
  if (Preferences* store = delayStore(ref)) return store->getInt(kKey).value_or(kDefault);
  return kDefault;
}

void AutoSaveDelayNotifier::_store(int seconds) {
  Preferences* store = delayStore(ref());
  if (!store) return;
  try {
    store->setInt(kKey, seconds);
  } catch (const Error&) {
    // The state holds the value for this run.
  }
}

QCoro::Task<void> AutoSaveDelayNotifier::setDelay(int seconds) {
  const int clamped = std::clamp(seconds, 1, 60);
  setState(clamped);
  _store(clamped);
  const auto author = appContextAuthor(ref());
  if (!author) co_return;
  Client* client = ref().read(serverClientProvider);
  try {
    auto call = client->author.setAutoSaveDelay(author->id, clamped);
    co_await std::move(call);
  } catch (...) {
    // The local value stands; the profile catches up on the next change.
  }
}

void AutoSaveDelayNotifier::syncFromProfile(int seconds) {
  setState(seconds);
  _store(seconds);
}

const state::NotifierProvider<AutoSaveDelayNotifier> autoSaveDelayProvider(
    [] { return std::make_unique<AutoSaveDelayNotifier>(); }, {.name = QStringLiteral("autoSaveDelayProvider")});

int autoSaveDelaySeconds(state::Ref& ref) { return std::clamp(ref.watch(autoSaveDelayProvider), 1, 60); }

}  // namespace qv
