#pragma once

#include "studio/help/help_topic.h"

namespace qv {

// The studio's built-in help, in the order of the documentation browser's list.
const QList<HelpTopic>& helpTopics();

// The topics to show for the author's AI switch: all of them when it is on; otherwise copies without
// the AI-only topics and sections.
QList<HelpTopic> visibleHelpTopics(bool aiEnabled);

// The topic with exactly this id in the whole list, whatever the AI switch; the Dashboard topic when
// none has it.
const HelpTopic& topicById(const QString& id);

}  // namespace qv
