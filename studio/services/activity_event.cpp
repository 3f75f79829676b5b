#include "studio/services/activity_event.h"

namespace qv {

ActivityEventHook& activityEventHook() {
  static ActivityEventHook hook;
  return hook;
}

void fireActivityEvent(state::Ref&, ActivityEvent event) {
  // Copied first: the hook may replace itself while it runs.
  if (const ActivityEventHook hook = activityEventHook()) hook(event);
}

}  // namespace qv
