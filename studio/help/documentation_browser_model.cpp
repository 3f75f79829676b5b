/*
 * Computes the browser's size and keeps the selected index inside the filtered topic list, which
 * selectedTopic reads by position.
 */
#include "studio/help/documentation_browser_model.h"

#include "studio/help/help_topics.h"
#include "studio/theme/breakpoints.h"

#include <algorithm>

namespace qv {

QSize documentationDialogSize(const QSize& window) {
  const int width = isMobileWidth(window.width()) ? window.width() - 24 : std::min(900, window.width() - 24);
  // An 800 high window gives min(720, 700) = 700; a 600 high one gives 520.
  const int height = std::min(window.height() - 80, 700);
  return {width, height};
}

DocumentationBrowserModel::DocumentationBrowserModel(bool aiEnabled) { setAiEnabled(aiEnabled); }

void DocumentationBrowserModel::setAiEnabled(bool aiEnabled) {
  _topics = visibleHelpTopics(aiEnabled);
  _topics.removeIf([](const HelpTopic& topic) { return topic.id == QLatin1String("activity_log"); });
  _selectedIndex = std::clamp(_selectedIndex, 0, int(_topics.size()) - 1);
}

void DocumentationBrowserModel::selectTopic(int index) {
  if (index < 0 || index >= _topics.size()) return;
  _selectedIndex = index;
  // Set on wide windows too, so a later shrink to the narrow layout opens on the chosen topic's
  // detail.
  _showDetail = true;
}

QString DocumentationBrowserModel::title(bool narrow) const {
  return detailReplacesList(narrow) ? selectedTopic().title : QStringLiteral("Documentation");
}

}  // namespace qv
