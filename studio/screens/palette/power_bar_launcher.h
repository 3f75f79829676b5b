#pragma once

// Opens the command palette from the home page with the studio's own services: the server's content
// search for the author in use, the commands the author's profile allows, and the page's snack bar.

#include "studio/screens/palette/command_palette_launcher.h"
#include "studio/screens/palette/power_bar_overlay.h"

#include <memory>

namespace qv {

namespace state {
class Ref;
}

// What the palette reads, taken from the state container at each use.
PowerBarServices powerBarServices(state::Ref& ref, QWidget* home);

class PowerBarLauncher : public CommandPaletteLauncher {
 public:
  explicit PowerBarLauncher(state::Ref& ref);
  QCoro::Task<void> show(QWidget* anchor) override;

 private:
  std::weak_ptr<state::Ref> m_ref;
};

}  // namespace qv
