#pragma once

// The inspector of the selected comic element: its text, balloon shape and tail, lettering style and
// colours, its owner (the page or one of its panels), paint order, frame, turn and, for artwork, the
// crop. Every edit goes to the studio at once; no control takes an undo checkpoint itself (the owner
// and order changes are the studio's, which take their own). The studio hands in the element after
// every change; while the same element stays selected the text fields keep what is being typed.

#include "export/fixed_layout/comic_element_data.h"
#include "export/fixed_layout/comic_panel_data.h"

#include <QHash>
#include <QScrollArea>

#include <functional>
#include <optional>
#include <vector>

class QComboBox;
class QPlainTextEdit;
class QPushButton;

namespace qv {

class ComicColorField;
class ComicLabeledSlider;

struct ComicInspectorCallbacks {
  std::function<void(const ComicElementData&)> elementUpdated{};
  std::function<void()> remove{};
  // The chosen panel's id, or none for the page.
  std::function<void(const std::optional<QString>&)> ownerChanged{};
  std::function<void()> sendBackward{};
  std::function<void()> bringForward{};
};

class ComicInspector : public QScrollArea {
  Q_OBJECT

 public:
  explicit ComicInspector(ComicInspectorCallbacks callbacks, QWidget* parent = nullptr);

  // The selected element and the panels of its page.
  void setElement(const ComicElementData& element, std::vector<ComicPanelData> panels);
  const ComicElementData& element() const { return m_element; }

  // The controls by their label ("Text", "Font size", "Fill color"...): none when the element's kind
  // has no such control.
  QWidget* control(const QString& label) const { return m_controls.value(label); }
  ComicLabeledSlider* slider(const QString& label) const;
  ComicColorField* colorField(const QString& label) const;

 private:
  void build();
  void refresh();
  void send(const ComicElementData& changed);
  void updateStyle(const char* key, const Json& value);
  void updateFrame(std::optional<double> x, std::optional<double> y, std::optional<double> width,
                   std::optional<double> height);
  void updateCrop(std::optional<double> x, std::optional<double> y, std::optional<double> width,
                  std::optional<double> height);

  ComicInspectorCallbacks m_callbacks;
  ComicElementData m_element;
  std::vector<ComicPanelData> m_panels;
  bool m_built = false;
  QHash<QString, QWidget*> m_controls;
};

}  // namespace qv
