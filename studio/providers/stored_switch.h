#pragma once

// An on/off switch kept in a local preference, at its default until the author changes it. The preferences
// answer at once, so the stored choice is the first state (no flash of the default). Changes take
// effect at once and are then stored; a store that fails keeps the value for this run.

#include "platform/state/notifier.h"

#include <QString>

namespace qv {

class StoredSwitchNotifier : public state::Notifier<bool> {
 public:
  explicit StoredSwitchNotifier(QString key, bool defaultValue = true)
      : m_key(std::move(key)), m_default(defaultValue) {}
  bool build(state::Ref& ref) override;
  void setEnabled(bool enabled);

 private:
  QString m_key;
  bool m_default;
};

}  // namespace qv
