#pragma once

// How the timeline view measures text for its layout: event titles at 11 px bold on one line, cut
// with "…" beyond 180, and axis labels at 10 px without a limit. UI thread only: the sizes are
// remembered for the run, since each zoom step lays the same texts out again.

#include <QSizeF>
#include <QString>

namespace qv {

QSizeF timelineEventLabelSize(const QString& title);
double timelineAxisLabelWidth(const QString& label);
// Drops the remembered sizes (the first layout of a timeline measures everything).
void forgetTimelineTextMetrics();

}  // namespace qv
