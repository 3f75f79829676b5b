#pragma once

#include "studio/help/help_topic.h"

#include <QWidget>

namespace qv {

// The content of one topic as a left-aligned column: optionally its title, the summary, every
// section given and the shortcut table when the topic has shortcuts. Callers pass the sections to
// show (the AI switch decides).
class HelpTopicView : public QWidget {
  Q_OBJECT
 public:
  HelpTopicView(const HelpTopic& topic, bool showTitle, QWidget* parent = nullptr);
};

}  // namespace qv
