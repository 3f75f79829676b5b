#pragma once

#include "studio/components/dialogs/quorvanta_dialog.h"
#include "studio/help/documentation_dialog.h"

#include <qcoro/qcorotask.h>

#include <memory>

class QVBoxLayout;

namespace qv {

struct HelpTopic;
namespace state {
class Ref;
}

// Shows the documentation browser over `anchor`'s window and completes when it closes.
QCoro::Task<void> showDocumentation(QWidget* anchor, bool aiEnabled);
// The same, following the author's AI switch while the browser is open.
QCoro::Task<void> showDocumentation(QWidget* anchor, std::shared_ptr<state::Ref> ref);

// The help dialog of one topic in the studio's dialog frame: its summary, the sections the AI switch
// allows and its shortcuts.
class HelpTopicDialog : public QuorvantaDialog {
  Q_OBJECT
 public:
  static constexpr int kWidth = 640;

  HelpTopicDialog(const Theme& theme, const HelpTopic& topic, bool aiEnabled, QWidget* parent = nullptr);
  void setAiEnabled(bool aiEnabled);

 private:
  QString m_topicId;
  QVBoxLayout* m_column;
  QWidget* m_view = nullptr;
};

// Shows the help dialog of the topic with that id (the Dashboard topic when none has it) over
// `anchor`'s window and completes when it closes.
QCoro::Task<void> showHelpTopic(Theme theme, QWidget* anchor, QString id, bool aiEnabled);

// Answers the palette's Open Help with the documentation browser; the start-up calls it once.
void registerHelpPaletteCommands();

}  // namespace qv
