#pragma once

#include "studio/providers/stored_switch.h"

namespace qv {

// Whether open mind maps save by themselves after the idle delay ("mind_map_auto_save_enabled",
// default on); shared by every mind-map tab for the whole run.
using MindMapAutoSaveNotifier = StoredSwitchNotifier;
extern const state::NotifierProvider<MindMapAutoSaveNotifier> mindMapAutoSaveProvider;

}  // namespace qv
