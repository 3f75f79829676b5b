#pragma once

#include "studio/help/documentation_browser_model.h"

#include <QDialog>
#include <QIcon>

#include <functional>

class QLabel;
class QListWidget;
class QScrollArea;
class QFrame;
class QToolButton;

namespace qv {

// Looks up a topic's icon by name; the studio's icon set plugs in here.
using HelpIconResolver = std::function<QIcon(const QString& name)>;

// The documentation browser: the topic list on the left and the selected topic on the right, or one
// pane at a time on a narrow window.
class DocumentationDialog : public QDialog {
  Q_OBJECT
 public:
  DocumentationDialog(bool aiEnabled, HelpIconResolver icons = {}, QWidget* parent = nullptr);

  // The author's AI switch changed while the browser is open.
  void setAiEnabled(bool aiEnabled);
  // The size of the window the browser is shown over; it follows that window's resizes itself.
  void setWindowSize(const QSize& window);

  const DocumentationBrowserModel& model() const { return _model; }
  void _selectTopic(int index);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void render();
  void renderList();
  void renderDetail();

  DocumentationBrowserModel _model;
  HelpIconResolver m_icons;
  bool m_narrow = false;
  QToolButton* m_back;
  QLabel* m_title;
  QFrame* m_divider;
  QListWidget* m_list;
  QScrollArea* _detailScroll;
  QString m_renderedDetailId;
};

}  // namespace qv
