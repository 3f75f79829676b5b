#pragma once

#include "platform/state/notifier.h"

namespace qv {

// Whether open mind maps save by themselves after the idle delay ("mind_map_auto_save_enabled",
// default on); shared by every mind-map tab for the whole run.
class MindMapAutoSaveNotifier : public state::Notifier<bool> {
 public:
  bool build(state::Ref& ref) override;
  // Takes effect at once, then is stored.
  void setEnabled(bool value);
};

extern const state::NotifierProvider<MindMapAutoSaveNotifier> mindMapAutoSaveProvider;

}  // namespace qv
