#pragma once

// The inspector of the selected panel: its border and background colours, whether it clips its
// artwork, its border width, gutter, corner radius and turn. A colour or the clip switch is one
// undoable change (checkpoint, change, changed); a slider changes the panel live while it is dragged
// and makes one undoable change per drag.

#include "export/fixed_layout/comic_panel_data.h"

#include <QHash>
#include <QScrollArea>

#include <functional>

class QCheckBox;
class QLabel;

namespace qv {

class ComicColorField;
class ComicLabeledSlider;

struct ComicPanelInspectorCallbacks {
  // The panel with its new frame, turn and style.
  std::function<void(const ComicPanelData&)> panelDataChanged{};
  // The studio asks before it deletes the panel.
  std::function<void()> remove{};
  std::function<void()> checkpoint{};
  std::function<void()> changed{};
};

class ComicPanelInspector : public QScrollArea {
  Q_OBJECT

 public:
  explicit ComicPanelInspector(ComicPanelInspectorCallbacks callbacks, QWidget* parent = nullptr);

  void setPanel(const ComicPanelData& panel);
  const ComicPanelData& panel() const { return m_panel; }

  QString headingText() const;
  ComicColorField* colorField(const QString& label) const;
  ComicLabeledSlider* slider(const QString& label) const;
  QCheckBox* clipSwitch() const { return m_clip; }

 private:
  void build();
  void refresh();
  void commit(const ComicPanelData& panel);
  void live(const ComicPanelData& panel);
  ComicPanelData withStyle(const ComicPanelStyle::Changes& changes) const;

  ComicPanelInspectorCallbacks m_callbacks;
  ComicPanelData m_panel;
  bool m_built = false;
  QLabel* m_heading = nullptr;
  QCheckBox* m_clip = nullptr;
  QHash<QString, QWidget*> m_controls;
};

}  // namespace qv
