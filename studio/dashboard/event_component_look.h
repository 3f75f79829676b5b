#pragma once

// What each kind of activity looks like wherever the activity log is shown: its label, icon and
// colour. Scene and task share a colour, so do draft and backup.

#include "client/protocol/definitions/event_component.h"
#include "studio/theme/material_icons.h"

#include <QColor>
#include <QString>

#include <array>

namespace qv {

struct EventComponentLook {
  QString label;
  QString icon;
  IconStyle iconStyle = IconStyle::outlined;
  QColor color;
};

EventComponentLook eventComponentLook(EventComponent component);

// Every component, in the order of the enumeration.
const std::array<EventComponent, 14>& allEventComponents();

}  // namespace qv
