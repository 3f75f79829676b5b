#include "studio/help/show_help.h"

#include "studio/help/help_topic_view.h"
#include "studio/help/help_topics.h"

#include <QPointer>
#include <QVBoxLayout>

namespace qv {

void showDocumentation(QWidget* parent, bool aiEnabled, HelpIconResolver icons) {
  DocumentationDialog dialog(aiEnabled, std::move(icons), parent);
  dialog.exec();
}

HelpTopicDialog::HelpTopicDialog(const HelpTopic& topic, bool aiEnabled, QWidget* parent)
    : QuorvantaDialog(topic.title, new QWidget, std::nullopt, kWidth, parent), m_topicId(topic.id) {
  setObjectName(QStringLiteral("helpTopicDialog"));
  setWindowTitle(topic.title);
  m_column = new QVBoxLayout(content());
  m_column->setContentsMargins(0, 0, 0, 0);
  setAiEnabled(aiEnabled);
}

void HelpTopicDialog::setAiEnabled(bool aiEnabled) {
  // The topic is looked up in the whole list, so AI-only topics keep their summary and shortcuts.
  HelpTopic shown = topicById(m_topicId);
  if (!aiEnabled) {
    shown.sections.removeIf([](const HelpSection& section) { return section.requiresAi; });
  }
  auto* view = new HelpTopicView(shown, false, content());
  if (m_view) {
    m_column->replaceWidget(m_view, view);
    delete m_view;
  } else {
    m_column->addWidget(view);
  }
  m_view = view;
  // Open over a window: the card grows or shrinks with its sections and stays centred.
  if (QWidget* host = parentWidget()) {
    fitTo(host->size());
    move((host->width() - width()) / 2, (host->height() - height()) / 2);
  }
}

QCoro::Task<void> showHelpTopic(QWidget* anchor, QString id, bool aiEnabled) {
  auto* dialog = new HelpTopicDialog(topicById(id), aiEnabled);
  co_await showOverlayDialog(anchor, dialog);
}

}  // namespace qv
