#pragma once

#include "platform/async/task_fwd.h"

class QWidget;

namespace qv {

// Opens the command palette and completes when it closes.
class CommandPaletteLauncher {
 public:
  virtual ~CommandPaletteLauncher() = default;
  virtual QCoro::Task<void> show(QWidget* anchor) = 0;
};

}  // namespace qv
