/*
 * Holds the flags kept in preferences and the guard for unsaved world edits, then defines the
 * navigation providers. A preference flag takes its first state from the store in build and writes
 * back on toggle, with the state changed first. The guard pairs its boolean with a save callback:
 * markDirty sets both, and saveAndClear awaits the callback before markClean drops both.
 */
#include "studio/providers/navigation_providers.h"

#include "platform/state/try_read.h"
#include "platform/prefs/preferences.h"
#include "studio/providers/preferences_provider.h"

#include <qcoro/qcorotask.h>

namespace qv {

namespace {

// The store, or null while start-up has not installed one (the flag then keeps its default).
Preferences* storeOf(state::Ref& ref) { return state::tryRead(ref, preferencesProvider).value_or(nullptr); }

}  // namespace

bool PreferenceFlagNotifier::build(state::Ref& ref) {
  // Two cases end in the default: no store yet, or a store without a value for this key. With
  // nothing stored, "tree_collapsed" starts false and "show_scene_names" starts true.
  if (Preferences* store = storeOf(ref)) return store->getBool(m_key).value_or(m_default);
  return m_default;
}

void PreferenceFlagNotifier::toggle() {
  // Computed once, so the state and the store receive the same value.
  const bool next = !state();
  setState(next);
  Preferences* store = storeOf(ref());
  if (!store) return;
  try {
    store->setBool(m_key, next);
  } catch (const Error&) {
    // The toggle already shows; a lost write only means the default returns next run.
  }
}

void WorldBuildingGuardNotifier::markDirty(Save save) {
  // Stored before the state turns true, so whoever reacts to the change finds the save in place. A
  // second call replaces the first callback; only the latest one can run.
  m_pendingSave = std::move(save);
  setState(true);
}

void WorldBuildingGuardNotifier::markClean() {
  m_pendingSave = nullptr;
  setState(false);
}

QCoro::Task<void> WorldBuildingGuardNotifier::saveAndClear() {
  if (m_pendingSave) {
    // The callback may itself call markDirty or markClean, which reassigns m_pendingSave. The copy
    // keeps the running function and its captures alive until the await ends.
    const Save save = m_pendingSave;
    co_await save();
  }
  // A save that throws never gets here, so its callback stays for another try.
  markClean();
}

const state::NotifierProvider<RequestedSectionNotifier> requestedSectionProvider(
    [] { return std::make_unique<RequestedSectionNotifier>(); }, {.name = QStringLiteral("requestedSectionProvider")});
const state::NotifierProvider<SocialSubSectionNotifier> socialSubSectionProvider(
    [] { return std::make_unique<SocialSubSectionNotifier>(); }, {.name = QStringLiteral("socialSubSectionProvider")});
const state::NotifierProvider<RequestedWorldNodeNotifier> requestedWorldNodeProvider(
    [] { return std::make_unique<RequestedWorldNodeNotifier>(); },
    {.name = QStringLiteral("requestedWorldNodeProvider"), .accountData = true});
const state::NotifierProvider<ShowSceneNamesNotifier> showSceneNamesProvider(
    [] { return std::make_unique<ShowSceneNamesNotifier>(); }, {.name = QStringLiteral("showSceneNamesProvider")});
const state::NotifierProvider<TreeCollapsedNotifier> treeCollapsedProvider(
    [] { return std::make_unique<TreeCollapsedNotifier>(); }, {.name = QStringLiteral("treeCollapsedProvider")});
const state::NotifierProvider<DistractionFreeModeNotifier> distractionFreeModeProvider(
    [] { return std::make_unique<DistractionFreeModeNotifier>(); },
    {.name = QStringLiteral("distractionFreeModeProvider")});
const state::NotifierProvider<ActiveSharedCollaborationNotifier> activeSharedCollaborationProvider(
    [] { return std::make_unique<ActiveSharedCollaborationNotifier>(); },
    {.name = QStringLiteral("activeSharedCollaborationProvider"), .accountData = true});
const state::NotifierProvider<AiEditorRequestNotifier> aiEditorRequestProvider(
    [] { return std::make_unique<AiEditorRequestNotifier>(); }, {.name = QStringLiteral("aiEditorRequestProvider")});
const state::NotifierProvider<WorldBuildingGuardNotifier> worldBuildingGuardProvider(
    [] { return std::make_unique<WorldBuildingGuardNotifier>(); },
    {.name = QStringLiteral("worldBuildingGuardProvider")});

}  // namespace qv
