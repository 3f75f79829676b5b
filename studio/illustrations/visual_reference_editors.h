#pragma once

// The editors of a project's visual references: "New character sheet" / "Edit sheet" (name, notes,
// visual traits, palette, prompt fragments) and "New style bible" / "Edit style bible". Save checks
// the name, sends the record through IllustrationReferenceActions and closes with true; a failure
// shows "Save failed: " and the error and leaves the input as it was. What the editors do not show
// (a sheet's or bible's reference images, a loaded trait's id and creation time) goes back as it
// came, so a save here keeps what was set elsewhere.

#ifndef Q_MOC_RUN  // moc cannot read the record macros
#include "client/protocol/definitions/character_sheet.h"
#include "client/protocol/definitions/style_bible.h"
#include "client/protocol/definitions/visual_trait.h"
#endif
#include "platform/state/shared_ref.h"
#include "studio/components/dialogs/quorvanta_dialog.h"

#include <QPointer>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace qv {

// The list fields (palette, prompt fragments) as one line of text.
namespace reference_lists {
// Split at commas and line breaks, trimmed, empty pieces dropped: the compact JSON array of the
// pieces, or none when nothing is left.
std::optional<QString> toJson(const QString& text);
// A JSON array's items joined with ", "; none or "" gives ""; any other text comes back as it is.
QString joinJson(const std::optional<QString>& json);
}  // namespace reference_lists

// One editable trait row. Only kind and description (the value) are shown; the key, and the id and
// creation time of a loaded trait, are kept as they came.
struct TraitInput {
  QWidget* row = nullptr;
  QLineEdit* kind = nullptr;
  QLineEdit* value = nullptr;
  QToolButton* remove = nullptr;
  QString key;
  std::optional<Uuid> id;
  std::optional<Timestamp> createdAt;
};

class ReferenceEditorDialog : public QuorvantaDialog {
  Q_OBJECT
 public:
  static constexpr int kWidth = 460;
  bool saving() const { return m_saving; }
  QPushButton* saveButton() const { return m_save; }
  QPushButton* cancelButton() const { return m_cancel; }
  QLineEdit* line(const QString& label) const;
  QPlainTextEdit* text(const QString& label) const;

 protected:
  ReferenceEditorDialog(QString title, state::SharedRef ref, Uuid projectId, QWidget* parent);
  QLineEdit* addLine(QVBoxLayout* column, const QString& label, const QString& hint, const QString& value);
  QPlainTextEdit* addText(QVBoxLayout* column, const QString& label, const QString& hint, const QString& value);
  void setSaving(bool saving);
  virtual QCoro::Task<void> save() = 0;
  // Shows "Save failed: " and the error while the dialog is up, and lets the author try again.
  static void saveFailed(QPointer<ReferenceEditorDialog> self, const std::exception_ptr& error);
  static bool open(const ReferenceEditorDialog* self) { return self && !self->isFinished(); }

  state::SharedRef m_ref;
  Uuid m_projectId;

 private:
  bool m_saving = false;
  QPushButton* m_save = nullptr;
  QPushButton* m_cancel = nullptr;
};

class CharacterSheetEditorDialog : public ReferenceEditorDialog {
  Q_OBJECT
 public:
  CharacterSheetEditorDialog(state::SharedRef ref, Uuid projectId, std::optional<CharacterSheet> sheet,
                             QWidget* parent = nullptr);
  // True after a save, false after Cancel or a dismissal.
  static QCoro::Task<bool> show(QWidget* anchor, state::SharedRef ref, Uuid projectId,
                                std::optional<CharacterSheet> sheet);

  const std::vector<TraitInput>& traits() const { return m_traits; }
  QPushButton* addTraitButton() const { return m_addTrait; }
  void addTrait(const std::optional<VisualTrait>& trait = std::nullopt);
  void removeTrait(std::size_t index);

 protected:
  QCoro::Task<void> save() override;

 private:
  static QCoro::Task<void> saveRun(QPointer<CharacterSheetEditorDialog> self, state::SharedRef ref);
  void syncRemoveButtons();

  std::optional<CharacterSheet> m_sheet;
  std::vector<TraitInput> m_traits;
  QVBoxLayout* m_traitRows = nullptr;
  QPushButton* m_addTrait = nullptr;
};

class StyleBibleEditorDialog : public ReferenceEditorDialog {
  Q_OBJECT
 public:
  StyleBibleEditorDialog(state::SharedRef ref, Uuid projectId, std::optional<StyleBible> bible,
                         QWidget* parent = nullptr);
  static QCoro::Task<bool> show(QWidget* anchor, state::SharedRef ref, Uuid projectId, std::optional<StyleBible> bible);

 protected:
  QCoro::Task<void> save() override;

 private:
  static QCoro::Task<void> saveRun(QPointer<StyleBibleEditorDialog> self, state::SharedRef ref);

  std::optional<StyleBible> m_bible;
};

}  // namespace qv
