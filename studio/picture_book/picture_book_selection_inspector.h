#pragma once

// The "Selection" panel of the picture-book studio: exact controls for the one selected element. A
// text block's story text, size, weight, slant, alignment and colour; every element's position, size
// and turn; an illustration's crop; its layer, and its removal. Each change goes out as the element
// made by the editing operations; a slider drag or a run of typing is one gesture, whose first change
// takes the undo step.

#ifndef Q_MOC_RUN  // moc cannot read the record macros
#include "client/protocol/definitions/picture_book_page_element.h"
#endif

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QSlider;
class QVBoxLayout;

namespace qv {

namespace state {
class Ref;
}

// A label and its readout over a slider of 10,000 steps between the minimum and the maximum.
class InspectorSlider : public QWidget {
  Q_OBJECT
 public:
  InspectorSlider(QString label, double value, double minimum, double maximum, QString unit,
                  std::function<void(double value, bool startsGesture)> onChanged, QWidget* parent = nullptr);

  // The readout of a value: "%" as a whole percentage (half away from zero), "°" without decimals,
  // any other unit with one decimal ("24.0 pt", "1.5×").
  static QString readout(double value, const QString& unit);
  // Shows a value without reporting it; the range stays.
  void setValue(double value);
  void setRange(double minimum, double maximum);
  double value() const;
  double minimum() const { return m_minimum; }
  double maximum() const { return m_maximum; }
  QString readoutText() const;
  QSlider* slider() const { return m_slider; }

  static constexpr int kSteps = 10000;

 private:
  void moved(int position);

  QString m_unit;
  double m_minimum = 0;
  double m_maximum = 1;
  double m_value = 0;
  QLabel* m_readout = nullptr;
  QSlider* m_slider = nullptr;
  std::function<void(double, bool)> m_onChanged;
  bool m_gestureStarted = false;
};

class PictureBookSelectionInspector : public QWidget {
  Q_OBJECT
 public:
  struct Callbacks {
    std::function<void(const PictureBookPageElement&, bool startsGesture)> onChanged;
    std::function<void(const QString& text, bool startsGesture)> onTextChanged;
    std::function<void()> onForward;
    std::function<void()> onBackward;
    std::function<void()> onRemove;
  };

  PictureBookSelectionInspector(std::shared_ptr<state::Ref> ref, Callbacks callbacks, QWidget* parent = nullptr);
  ~PictureBookSelectionInspector() override;

  // The selected element, or none. The same element again keeps the typed texts and the controls.
  void setElement(const std::optional<PictureBookPageElement>& element);

  InspectorSlider* slider(const QString& label) const;

  // The plain text a block starts its "Story text" with: its inserts joined, trailing white space
  // removed; empty when the payload or its delta cannot be decoded.
  static QString storyText(const QString& payloadJson);

 private:
  struct Controls;
  void rebuild();
  void refresh();
  void changeFrame(double x, double y, double width, double height, double rotation, bool startsGesture);

  std::shared_ptr<state::Ref> m_ref;
  Callbacks m_callbacks;
  std::optional<PictureBookPageElement> m_element;
  QVBoxLayout* m_column = nullptr;
  QWidget* m_content = nullptr;
  std::unique_ptr<Controls> m_controls;
};

}  // namespace qv
