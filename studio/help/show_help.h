#pragma once

#include "studio/help/documentation_dialog.h"

#include <QDialog>

class QScrollArea;

namespace qv {

struct HelpTopic;

// Shows the documentation browser over `parent`'s window and returns when it closes.
void showDocumentation(QWidget* parent, bool aiEnabled, HelpIconResolver icons = {});

// The help dialog of one topic: its summary, the sections the AI switch allows and its shortcuts.
class HelpTopicDialog : public QDialog {
  Q_OBJECT
 public:
  HelpTopicDialog(const HelpTopic& topic, bool aiEnabled, QWidget* parent = nullptr);
  void setAiEnabled(bool aiEnabled);

 private:
  QString m_topicId;
  QScrollArea* m_scroll;
};

// Shows the help dialog of the topic with that id (the Dashboard topic when none has it) and
// returns when it closes.
void showHelpTopic(QWidget* parent, const QString& id, bool aiEnabled);

}  // namespace qv
