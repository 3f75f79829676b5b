#pragma once

// How many events this container has fired. What must reload after any change of the author's (the
// activity feed) watches it; the events themselves know nothing about who reloads.

#include "platform/state/notifier.h"

namespace qv {

class FiredEventsNotifier : public state::Notifier<qint64> {
 public:
  qint64 build(state::Ref&) override { return 0; }
  void count() { setState(state() + 1); }
};

extern const state::NotifierProvider<FiredEventsNotifier> firedEventsProvider;

}  // namespace qv
