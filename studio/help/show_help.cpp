#include "studio/help/show_help.h"

#include "studio/help/help_topic_view.h"
#include "studio/help/help_topics.h"

#include <QScrollArea>
#include <QVBoxLayout>

namespace qv {

void showDocumentation(QWidget* parent, bool aiEnabled, HelpIconResolver icons) {
  DocumentationDialog dialog(aiEnabled, std::move(icons), parent);
  dialog.exec();
}

HelpTopicDialog::HelpTopicDialog(const HelpTopic& topic, bool aiEnabled, QWidget* parent)
    : QDialog(parent), m_topicId(topic.id), m_scroll(new QScrollArea(this)) {
  setModal(true);
  setWindowTitle(topic.title);
  resize(640, 560);
  m_scroll->setWidgetResizable(true);
  m_scroll->setFrameShape(QFrame::NoFrame);
  auto* column = new QVBoxLayout(this);
  column->addWidget(m_scroll);
  setAiEnabled(aiEnabled);
}

void HelpTopicDialog::setAiEnabled(bool aiEnabled) {
  // The topic is looked up in the whole list, so AI-only topics keep their summary and shortcuts.
  HelpTopic shown = topicById(m_topicId);
  if (!aiEnabled) {
    shown.sections.removeIf([](const HelpSection& section) { return section.requiresAi; });
  }
  m_scroll->setWidget(new HelpTopicView(shown, false));
}

void showHelpTopic(QWidget* parent, const QString& id, bool aiEnabled) {
  HelpTopicDialog dialog(topicById(id), aiEnabled, parent);
  dialog.exec();
}

}  // namespace qv
