#pragma once

#include "studio/components/dialogs/overlay_dialog.h"
#include "studio/help/documentation_browser_model.h"

class QLabel;
class QListWidget;
class QScrollArea;
class QFrame;
class QToolButton;

namespace qv {

class HighlightFade;

// The documentation browser: the topic list on the left and the selected topic on the right, or one
// pane at a time on a narrow window. An in-window dialog: shown with showOverlayDialog, it follows
// the size of the window it is shown over.
class DocumentationDialog : public OverlayDialog {
  Q_OBJECT
 public:
  explicit DocumentationDialog(bool aiEnabled, QWidget* parent = nullptr);

  // The author's AI switch changed while the browser is open.
  void setAiEnabled(bool aiEnabled);
  // The size of the window the browser is shown over.
  void setWindowSize(const QSize& window);
  void fitTo(const QSize& window) override { setWindowSize(window); }

  const DocumentationBrowserModel& model() const { return _model; }
  void _selectTopic(int index);
  // The selected tile's background, which fades from one selection to the next.
  const HighlightFade& tileHighlight() const { return *m_tileHighlight; }

 private:
  void render();
  void renderList();
  void renderDetail();
  void paintTileBackgrounds();

  DocumentationBrowserModel _model;
  bool m_narrow = false;
  QToolButton* m_back;
  QLabel* m_title;
  QFrame* m_divider;
  QListWidget* m_list;
  HighlightFade* m_tileHighlight;
  QScrollArea* _detailScroll;
  QString m_renderedDetailId;
};

}  // namespace qv
