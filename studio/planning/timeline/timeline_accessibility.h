#pragma once

// What assistive technology sees of the timeline view: one button per event, named with its title,
// its place and its lane, and pressed to open the event.

class QAccessibleInterface;
class QObject;
class QString;

namespace qv {

// The accessibility factory for timeline viewports; installed once by the first view.
QAccessibleInterface* timelineAccessibleFactory(const QString& className, QObject* object);
void installTimelineAccessibility();

}  // namespace qv
