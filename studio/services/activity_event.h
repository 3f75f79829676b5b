#pragma once

// The part of an application event that collaboration writes fire and that notifications read: its
// component, its activity text, its second line and when it happened.

#include "client/protocol/definitions/all_records.h"
#include "platform/core/timestamp.h"
#include "studio/events/app_event.h"

#include <QString>

#include <functional>

namespace qv {

namespace state {
class Ref;
}

struct ActivityEvent {
  EventComponent component = EventComponent::collaboration;
  QString text;            // the activity description
  QString subDescription;  // empty when the event has no second line
  Timestamp timestamp;
};

// The single optional hook every fired event is handed to; its work is started, never awaited.
using ActivityEventHook = std::function<void(const ActivityEvent&)>;
ActivityEventHook& activityEventHook();

// Posts the event and then hands it to the hook.
void fireActivityEvent(state::Ref& ref, ActivityEvent event);

}  // namespace qv
