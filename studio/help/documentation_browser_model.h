#pragma once

#include "studio/help/help_topic.h"

#include <QSize>

namespace qv {

// The browser's size in a window of the given size: 900 wide at most, always 24 narrower than the
// window, 700 high at most and always 80 lower than the window.
QSize documentationDialogSize(const QSize& window);

// What the documentation browser shows: its topic list for the AI switch (the Activity Log topic is
// reached only from its section's help button), the selected topic and, on a narrow window, whether
// the detail pane replaces the list.
class DocumentationBrowserModel {
 public:
  explicit DocumentationBrowserModel(bool aiEnabled);

  // Rebuilds the list; a selection past its end moves to the last topic so the list stays usable.
  void setAiEnabled(bool aiEnabled);

  const QList<HelpTopic>& topics() const { return _topics; }
  int selectedIndex() const { return _selectedIndex; }
  bool showDetail() const { return _showDetail; }
  const HelpTopic& selectedTopic() const { return _topics.at(_selectedIndex); }

  void selectTopic(int index);
  // The narrow window's back arrow: the list again, with the selection kept.
  void showList() { _showDetail = false; }

  QString title(bool narrow) const;
  bool isTileSelected(int index, bool narrow) const { return !narrow && index == _selectedIndex; }
  // On a narrow window, whether the detail pane (rather than the list) fills the body.
  bool detailReplacesList(bool narrow) const { return narrow && _showDetail; }

 private:
  QList<HelpTopic> _topics;
  int _selectedIndex = 0;
  bool _showDetail = false;
};

}  // namespace qv
