#pragma once

// The pieces the import and export dialogs share: the small heavy section label with its rule, the
// field label, the outlined pick button, the tinted error box and the progress view.

#include <QFrame>
#include <QString>

#include <optional>

class QCheckBox;
class QLabel;
class QPushButton;

namespace qv {

class BusyRing;
struct Theme;

// Small heavy capitals followed by a thin rule across the rest of the row.
class DialogSectionLabel : public QWidget {
 public:
  DialogSectionLabel(const Theme& theme, const QString& text, QWidget* parent = nullptr);
  void setText(const QString& text);
  QString text() const;

 private:
  QLabel* m_label;
};

// A form field's caption in small bold soft type.
QLabel* dialogFieldLabel(const Theme& theme, const QString& text, QWidget* parent);

// A centred outlined button with an icon, as the pick views offer.
QPushButton* outlinedPickButton(const Theme& theme, const QString& icon, const QString& label, QWidget* parent);

// The message under the pick controls: a rounded box tinted with the error colour, with an error icon
// and the message wrapping over as many lines as it needs. Hidden while there is no message.
class ImportErrorBox : public QFrame {
 public:
  explicit ImportErrorBox(QWidget* parent = nullptr);
  void setMessage(const std::optional<QString>& message);
  QString message() const;

 private:
  QLabel* m_text;
};

// A small spinner above the status line ("Importing…" while there is none), centred in 140 pixels.
class ImportProgressView : public QWidget {
 public:
  explicit ImportProgressView(const Theme& theme, QWidget* parent = nullptr, QString idleText = QStringLiteral("Importing…"));
  void setStatus(const std::optional<QString>& status);
  QString status() const;

 private:
  BusyRing* m_ring;
  QLabel* m_status;
  QString m_idleText;
};

// A checkbox with an icon, a label and an optional one-line subtitle; a tap anywhere on the row but the
// box flips it.
class CheckRow : public QFrame {
 public:
  CheckRow(const Theme& theme, const QString& icon, const QString& label, const QString& subtitle, QWidget* parent = nullptr);
  QCheckBox* box() const { return m_box; }
  QLabel* iconLabel() const { return m_icon; }
  QLabel* label() const { return m_label; }

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QCheckBox* m_box;
  QLabel* m_icon;
  QLabel* m_label;
};

// "1 chapter", "2 chapters": the count and the noun with "s" unless the count is 1.
QString countOf(int count, const QString& noun);
// A count for a list: the number below 1000, else thousands with one decimal and "k" ("12.3k").
QString compactCount(int count);

}  // namespace qv
