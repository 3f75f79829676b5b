#include "studio/help/show_help.h"

#include "platform/state/provider_watcher.h"
#include "platform/state/ref.h"
#include "studio/frame/palette_commands/palette_command_registry.h"
#include "studio/frame/title_bar/frame_sources.h"
#include "studio/help/help_topic_view.h"
#include "studio/help/help_topics.h"
#include "studio/theme/theme.h"

#include <QPointer>
#include <QVBoxLayout>

namespace qv {

QCoro::Task<void> showDocumentation(QWidget* anchor, bool aiEnabled) {
  auto* dialog = new DocumentationDialog(aiEnabled);
  co_await showOverlayDialog(anchor, dialog);
}

QCoro::Task<void> showDocumentation(QWidget* anchor, std::shared_ptr<state::Ref> ref) {
  auto* dialog = new DocumentationDialog(ref->read(aiSwitchProvider));
  // The watcher belongs to the dialog and stops with it.
  auto* watcher = new state::ProviderWatcher(*ref, dialog, [] {});
  watcher->listen(aiSwitchProvider, [dialog](const bool*, const bool& aiEnabled) { dialog->setAiEnabled(aiEnabled); });
  co_await showOverlayDialog(anchor, dialog);
}

HelpTopicDialog::HelpTopicDialog(const Theme& theme, const HelpTopic& topic, bool aiEnabled, QWidget* parent)
    : QuorvantaDialog(theme, topic.title, new QWidget, std::nullopt, kWidth, parent), m_topicId(topic.id) {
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

QCoro::Task<void> showHelpTopic(Theme theme, QWidget* anchor, QString id, bool aiEnabled) {
  auto* dialog = new HelpTopicDialog(theme, topicById(id), aiEnabled);
  co_await showOverlayDialog(anchor, dialog);
}

namespace help_palette_commands {
namespace {

QCoro::Task<void> openHelp(PaletteCommandContext context) {
  // The browser follows the author's AI switch while it is open.
  if (context.anchor) co_await showDocumentation(context.anchor, context.ref);
}

}  // namespace
}  // namespace help_palette_commands

void registerHelpPaletteCommands() { registerPaletteCommandRun("openHelp", help_palette_commands::openHelp); }

}  // namespace qv
