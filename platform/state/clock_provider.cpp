#include "platform/state/clock_provider.h"

#include "platform/async/clock.h"

namespace qv {

const state::Provider<Clock*> clockProvider(
    [](state::Ref&) -> Clock* {
      static QtClock clock;  // stateless: one for the whole process is enough
      return &clock;
    },
    {.name = QStringLiteral("clockProvider")});

}  // namespace qv
