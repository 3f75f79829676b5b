#pragma once

// The home frame's navigation state: requests to show a section, distraction-free mode and the guard
// of unsaved world-building edits.

#include "platform/state/notifier.h"
#include "studio/screens/quorvanta_section.h"

#include <functional>
#include <optional>

namespace qv {

// A view asks the home page to show a section by writing it here; the home page clears it and
// switches, so the same section can be asked for again later.
class RequestedSectionNotifier : public state::Notifier<std::optional<QuorvantaSection>> {
 public:
  std::optional<QuorvantaSection> build(state::Ref&) override { return std::nullopt; }
  void request(QuorvantaSection section) { setState(section); }
  void clear() { setState(std::nullopt); }
};

// Lasts for the process; every change of section ends it.
class DistractionFreeModeNotifier : public state::Notifier<bool> {
 public:
  bool build(state::Ref&) override { return false; }
  bool toggle() {
    setState(!state());
    return state();
  }
  void disable() {
    if (state()) setState(false);
  }
};

// Set by the world-node editor while it holds unsaved changes, with the callback that saves them.
class WorldBuildingGuardNotifier : public state::Notifier<bool> {
 public:
  bool build(state::Ref&) override { return false; }
  void markDirty(std::function<QCoro::Task<void>()> save) {
    m_save = std::move(save);
    setState(true);
  }
  void markClean() {
    m_save = nullptr;
    setState(false);
  }
  QCoro::Task<void> saveAndClear();

 private:
  std::function<QCoro::Task<void>()> m_save;
};

extern const state::NotifierProvider<RequestedSectionNotifier> requestedSectionProvider;
extern const state::NotifierProvider<DistractionFreeModeNotifier> distractionFreeModeProvider;
extern const state::NotifierProvider<WorldBuildingGuardNotifier> worldBuildingGuardProvider;

}  // namespace qv
