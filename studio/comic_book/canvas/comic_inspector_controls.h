#pragma once

// The small controls the comic inspectors share: a labelled slider that shows its value beside its
// label, and a colour field that takes "#RRGGBB" on Enter.

#include <QString>
#include <QWidget>

class QLabel;
class QLineEdit;
class QSlider;

namespace qv {

// Whether `text`, without the white space around it, is "#" and six hexadecimal digits.
bool isHexColor(const QString& text);

// A label line ("Font size 18.00") over a slider from `minimum` to `maximum`, in `divisions` steps
// (continuous for 0). The value shown is kept inside the range; a stored value outside it stays
// stored until the slider is moved.
class ComicLabeledSlider : public QWidget {
  Q_OBJECT

 public:
  ComicLabeledSlider(const QString& label, double minimum, double maximum, int divisions, int decimals,
                     QWidget* parent = nullptr);

  // Shows `value` clamped into the range, without reporting a move.
  void setValue(double value);
  double value() const { return m_value; }
  QString labelText() const;
  QSlider* slider() const { return m_slider; }

 signals:
  void moved(double value);
  // A drag of the handle starts and ends; a step taken with the keyboard comes between its own pair.
  void dragStarted();
  void dragEnded();

 private:
  double valueAt(int position) const;
  int positionOf(double value) const;
  void showLabel();

  QString m_label;
  double m_minimum;
  double m_maximum;
  int m_steps;
  int m_decimals;
  double m_value = 0;
  QLabel* m_text;
  QSlider* m_slider;
};

// A one-line colour field. Enter hands the trimmed text to `submitted` when it is a colour (or
// empty, where the field allows that); any other text is refused, with "Use #RRGGBB." under the
// field where the field says so, and the field keeps what was typed.
class ComicColorField : public QWidget {
  Q_OBJECT

 public:
  struct Options {
    bool allowsEmpty = false;
    bool explainsRefusal = true;
    QString placeholder;
  };
  ComicColorField(const QString& label, const QString& key, const QString& initial, Options options,
                  QWidget* parent = nullptr);

  QLineEdit* edit() const { return m_edit; }
  // The refusal under the field; empty when there is none.
  QString refusal() const;

 signals:
  void submitted(const QString& trimmed);

 private:
  void submit();

  Options m_options;
  QLineEdit* m_edit;
  QLabel* m_refusal;
};

}  // namespace qv
