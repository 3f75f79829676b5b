#pragma once

namespace qv {

// Something that subscribes to the application event bus once the session exists; the quest
// tracker is one.
class EventBusListener {
 public:
  virtual ~EventBusListener() = default;
  virtual void listen() = 0;
};

}  // namespace qv
