// The small questions the plot editor puts to the author: a text, a new chapter, a part to move a
// chapter to, an act label, and what to do with a draft that already has chapters. Each only answers;
// the editor decides and writes. Every dialog answers nothing when cancelled, closed or dismissed.
#pragma once

#ifndef Q_MOC_RUN  // moc cannot read the record macros
#include "client/protocol/definitions/plot.h"
#endif
#include "platform/state/shared_ref.h"
#include "studio/components/dialogs/quorvanta_dialog.h"

#include <QMetaType>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

class QComboBox;
class QLabel;

namespace qv {
class EntityTextField;
struct Theme;
}

namespace qv::plotting {

// One text field. Submitting (the primary button or Enter) answers the text trimmed, possibly empty.
class PromptDialog : public QuorvantaDialog {
  Q_OBJECT
 public:
  PromptDialog(const Theme& theme, const QString& title, const QString& label, const QString& initialValue,
               const QString& submitLabel, QWidget* parent = nullptr);
  QLineEdit* field() const { return m_field; }
  QPushButton* submitButton() const { return m_submit; }
  QPushButton* cancelButton() const { return m_cancel; }
  void submit();

 private:
  QLineEdit* m_field;
  QPushButton* m_submit = nullptr;
  QPushButton* m_cancel = nullptr;
};

QCoro::Task<std::optional<QString>> promptForText(QWidget* anchor, state::SharedRef ref, QString label, QString title,
                                                  QString initialValue = {},
                                                  QString submitLabel = QStringLiteral("Create"));

struct NewChapterData {
  QString title;  // trimmed, never blank
  std::optional<QString> actLabel;
  bool operator==(const NewChapterData&) const = default;
};

// A chapter title (a blank one is refused with "Please enter a title") and, when the template has act
// labels, one of them. Enter in the title submits only when there is no act choice.
class NewChapterDialog : public QuorvantaDialog {
  Q_OBJECT
 public:
  NewChapterDialog(const Theme& theme, const QStringList& actLabels, QWidget* parent = nullptr);
  static QCoro::Task<std::optional<NewChapterData>> show(QWidget* anchor, state::SharedRef ref, QStringList actLabels);

  EntityTextField* titleField() const { return m_title; }
  QComboBox* actChoice() const { return m_act; }  // null without act labels
  QPushButton* createButton() const { return m_create; }
  void submit();

 private:
  EntityTextField* m_title;
  QComboBox* m_act = nullptr;
  QPushButton* m_create = nullptr;
};

struct MovePartChoice {
  std::optional<Uuid> partId;  // none: ungrouped
  bool createNew = false;
  bool operator==(const MovePartChoice&) const = default;
};

// "Move to Part": ungrouped, one row per part of the chapter's scope, and "Create new part…". A tap
// on a row answers at once; the row of the current part is marked.
class MovePartDialog : public QuorvantaDialog {
  Q_OBJECT
 public:
  MovePartDialog(const Theme& theme, const std::vector<PlotPart>& parts, const std::optional<Uuid>& currentPartId,
                 QWidget* parent = nullptr);
  static QCoro::Task<std::optional<MovePartChoice>> show(QWidget* anchor, state::SharedRef ref,
                                                         std::optional<Uuid> currentPartId, std::vector<PlotPart> parts);
  // The option rows in order (the divider is not one).
  const std::vector<QPushButton*>& options() const { return m_options; }

 private:
  std::vector<QPushButton*> m_options;
};

// "Set Act Label": the offered labels and "None". Save answers the chosen label, the empty text for
// "None", and an unknown current label unchanged when nothing was tapped.
class ActLabelPickerDialog : public QuorvantaDialog {
  Q_OBJECT
 public:
  ActLabelPickerDialog(std::shared_ptr<state::Ref> ref, const std::optional<QString>& currentLabel,
                       const QStringList& labels, QWidget* parent = nullptr);
  static QCoro::Task<std::optional<QString>> show(QWidget* anchor, state::SharedRef ref,
                                                  std::optional<QString> currentLabel, QStringList labels);

  // The label rows in order, then "None".
  const std::vector<QPushButton*>& options() const { return m_options; }
  QPushButton* saveButton() const { return m_save; }
  QPushButton* cancelButton() const { return m_cancel; }
  std::optional<QString> selected() const { return m_selected; }
  void choose(const QString& label);  // the empty text is "None"

 private:
  void renderSelection();

  std::shared_ptr<state::Ref> m_ref;
  QStringList m_labels;
  std::optional<QString> m_selected;
  std::vector<QPushButton*> m_options;
  QPushButton* m_save = nullptr;
  QPushButton* m_cancel = nullptr;
};

// "Draft Has Existing Chapters": Cancel answers nothing, Append false, Replace true.
class ExistingChaptersDialog : public QuorvantaDialog {
  Q_OBJECT
 public:
  ExistingChaptersDialog(const Theme& theme, int count, const QString& draftName, QWidget* parent = nullptr);
  QLabel* message() const { return m_message; }
  QPushButton* cancelButton() const { return m_cancel; }
  QPushButton* appendButton() const { return m_append; }
  QPushButton* replaceButton() const { return m_replace; }

 private:
  QLabel* m_message;
  QPushButton* m_cancel = nullptr;
  QPushButton* m_append = nullptr;
  QPushButton* m_replace = nullptr;
};

QCoro::Task<std::optional<bool>> promptExistingChapters(QWidget* anchor, state::SharedRef ref, int count,
                                                        QString draftName);

// The filled look of a button in `color` with bold white text (Append, Replace), outlined in the
// theme's ink when focused.
void paintFilledButton(const Theme& theme, QPushButton* button, const QColor& color);

}  // namespace qv::plotting

Q_DECLARE_METATYPE(qv::plotting::NewChapterData)
Q_DECLARE_METATYPE(qv::plotting::MovePartChoice)
