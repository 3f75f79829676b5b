#pragma once

#include "platform/state/notifier.h"

namespace qv {

// Whether the focused script element shows its type label: true until the author turns it off, kept
// on the device under "show_screenplay_element_labels".
class ScreenplayElementLabelsNotifier : public state::Notifier<bool> {
 public:
  static const QString kPreferenceKey;

  bool build(state::Ref& ref) override;
  // The state changes at once; the stored value follows.
  QCoro::Task<void> setEnabled(bool enabled);
};

extern const state::NotifierProvider<ScreenplayElementLabelsNotifier> showScreenplayElementLabelsProvider;

}  // namespace qv
