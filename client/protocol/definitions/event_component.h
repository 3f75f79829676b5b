#pragma once

// The area of the studio an event, activity entry or notification belongs to; the order is the feed's filter
// order.

#include "client/protocol/record.h"

namespace qv {

enum class EventComponent {
  project,
  book,
  draft,
  chapter,
  scene,
  mindMap,
  worldNode,
  collaboration,
  timelineEvent,
  researchBoard,
  task,
  plot,
  backup,
  server
};

}  // namespace qv

QV_ENUM(qv::EventComponent, "EventComponent", "project", "book", "draft", "chapter", "scene", "mindMap",
        "worldNode", "collaboration", "timelineEvent", "researchBoard", "task", "plot", "backup", "server");
