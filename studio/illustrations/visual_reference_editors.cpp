/*
 * Builds the two reference forms and turns their input into records to save. The shared base
 * dialog holds the buttons, the saving flag and the labelled fields; each subclass fills the form
 * in its constructor and supplies save(). A click on Save runs save(), which hands a guarded
 * pointer and the shared ref to a static coroutine. That coroutine reads the fields back by label,
 * awaits the matching action, then closes the dialog with true or reports the failure. A label
 * doubles as its field's object name, so the text that adds a field and the text that reads it
 * must stay identical.
 */
#include "studio/illustrations/visual_reference_editors.h"

#include "platform/async/clock.h"
#include "platform/async/user_action.h"
#include "platform/core/errors.h"
#include "platform/json/json.h"
#include "platform/state/clock_provider.h"
#include "studio/components/snack_bar_host.h"
#include "studio/illustrations/illustration_picker_parts.h"
#include "studio/providers/illustration_actions.h"
#include "studio/providers/theme_provider.h"
#include "studio/theme/material_icons.h"
#include "studio/theme/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace qv {

namespace reference_lists {

// Commas have to split as well as line breaks, because joinJson shows a loaded list joined with ",
// ": without that, an untouched list of two prompt fragments would be saved as one item. For
// example "#7FB6C4, ,#F4E9CD" splits into three pieces, the blank one is dropped, and an array of
// two strings results. A "\r\n" pair yields an empty piece that is dropped in the same way.
std::optional<QString> toJson(const QString& text) {
  Json pieces = Json::array();
  for (const QString& piece : text.split(QRegularExpression(QStringLiteral("[,\\n\\r]")))) {
    const QString trimmed = piece.trimmed();
    if (!trimmed.isEmpty()) pieces.push_back(trimmed.toStdString());
  }
  // An emptied field is stored as none, not as the text "[]".
  if (pieces.empty()) return std::nullopt;
  return QString::fromUtf8(dumpJson(pieces));
}

// Items that are not strings are written as JSON instead of being dropped, so ["a", 3] reads "a,
// 3". An empty array gives an empty field.
QString joinJson(const std::optional<QString>& json) {
  if (!json || json->isEmpty()) return {};
  try {
    const Json decoded = parseJson(json->toUtf8());
    // Valid JSON of another shape, such as an object, is shown unchanged instead of being lost
    // from the form.
    if (!decoded.is_array()) return *json;
    QStringList items;
    for (const Json& item : decoded)
      items << (item.is_string() ? QString::fromStdString(item.get<std::string>()) : QString::fromUtf8(dumpJson(item)));
    return items.join(QStringLiteral(", "));
  } catch (const FormatError&) {
    // Text that does not parse as JSON is shown as stored; the next save passes it through toJson,
    // which makes an array of it.
    return *json;
  }
}

}  // namespace reference_lists

namespace visual_reference_editors {
namespace {

// Keeps blank input out of the optional fields: "  " becomes none, not an empty string.
std::optional<QString> trimmedOrNone(const QString& text) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  return trimmed;
}

// Throws instead of returning a flag, so both saveRun coroutines must call it inside their try
// block; the message then reaches the author through saveFailed and nothing has been sent yet.
QString requiredName(const QString& text) {
  const QString name = text.trimmed();
  if (name.isEmpty()) throw Error(QStringLiteral("Please enter a name."));
  return name;
}

}  // namespace
}  // namespace visual_reference_editors

using namespace visual_reference_editors;
using reference_lists::joinJson;
using reference_lists::toJson;

// The shared frame -------------------------------------------------------------------------------

ReferenceEditorDialog::ReferenceEditorDialog(QString title, state::SharedRef ref, Uuid projectId, QWidget* parent)
    : QuorvantaDialog(*ref, std::move(title), new QWidget(),
                      std::vector<QWidget*>{QuorvantaDialog::actionButton(QStringLiteral("Cancel"), [] {}, false),
                                            QuorvantaDialog::actionButton(QStringLiteral("Save"), [] {})},
                      kWidth, parent),
      m_ref(std::move(ref)),
      m_projectId(projectId) {
  // The base initializer makes both buttons with empty actions and keeps no pointer to them, so
  // they are found here by their text. The two texts must match the ones passed above, or the
  // pointers stay null. This has to run before setSaving, which changes the text of the Save
  // button.
  for (auto* button : findChildren<QPushButton*>()) {
    if (button->text() == QStringLiteral("Cancel")) m_cancel = button;
    if (button->text() == QStringLiteral("Save")) m_save = button;
  }
  // The false given here is what show() hands back to its caller.
  connect(m_cancel, &QPushButton::clicked, this, [this] { closeWith(QVariant(false)); });
  connect(m_save, &QPushButton::clicked, this, [this] {
    // The guard keeps a second click from starting another save while one is running. A QCoro task
    // starts at once, so saveRun has already set m_saving by the time this handler returns.
    if (!m_saving) startUserAction(this, QStringLiteral("saving the reference"), save());
  });
}

QLineEdit* ReferenceEditorDialog::addLine(QVBoxLayout* column, const QString& label, const QString& hint,
                                          const QString& value) {
  auto* caption = new QLabel(label, content());
  caption->setStyleSheet(QStringLiteral("color: #5C5F6E; font-size: 12px;"));
  column->addWidget(caption);
  auto* edit = new QLineEdit(value, content());
  // This name is the key line() searches by, so a label may be used for only one QLineEdit in a
  // dialog.
  edit->setObjectName(label);
  QuorvantaDialog::inputDecoration(*m_ref, edit, label, hint);
  caption->setBuddy(edit);
  column->addWidget(edit);
  return edit;
}

QPlainTextEdit* ReferenceEditorDialog::addText(QVBoxLayout* column, const QString& label, const QString& hint,
                                               const QString& value) {
  auto* caption = new QLabel(label, content());
  caption->setStyleSheet(QStringLiteral("color: #5C5F6E; font-size: 12px;"));
  column->addWidget(caption);
  // Hint and accessible name are set by hand for this widget, where addLine passes them to
  // inputDecoration.
  auto* edit = new QPlainTextEdit(value, content());
  edit->setObjectName(label);
  edit->setAccessibleName(label);
  edit->setPlaceholderText(hint);
  // Tab moves on to the next field instead of typing a tab character into the text.
  edit->setTabChangesFocus(true);
  styleTextArea(themeOf(m_ref), edit, 2);
  caption->setBuddy(edit);
  column->addWidget(edit);
  return edit;
}

// The lookup goes by widget type as well as name and gives null when nothing fits. The saveRun
// coroutines use the result without a check, so a field added with addText must be read with
// text(), never with line().
QLineEdit* ReferenceEditorDialog::line(const QString& label) const { return findChild<QLineEdit*>(label); }
QPlainTextEdit* ReferenceEditorDialog::text(const QString& label) const { return findChild<QPlainTextEdit*>(label); }

// The flag, Cancel and the look of Save change together; m_saving is also what the click handler
// tests before it starts a save.
void ReferenceEditorDialog::setSaving(bool saving) {
  m_saving = saving;
  m_cancel->setEnabled(!saving);
  setBusyLook(m_save, saving, QStringLiteral("Save"), QStringLiteral("Saving…"), true);
}

// Static, with a guarded pointer, because the dialog may be gone by the time the failed call
// returns; then nothing is shown. Otherwise the buttons are released first, so the author can try
// again with the input still in the fields.
void ReferenceEditorDialog::saveFailed(QPointer<ReferenceEditorDialog> self, const std::exception_ptr& error) {
  if (!open(self.data())) return;
  self->setSaving(false);
  SnackBarHost::showMessage(self, userFailureText(QStringLiteral("Save failed: "), error));
}

// Character sheets --------------------------------------------------------------------------------

CharacterSheetEditorDialog::CharacterSheetEditorDialog(state::SharedRef ref, Uuid projectId,
                                                       std::optional<CharacterSheet> sheet, QWidget* parent)
    : ReferenceEditorDialog(sheet ? QStringLiteral("Edit sheet") : QStringLiteral("New character sheet"), std::move(ref),
                            projectId, parent),
      m_sheet(std::move(sheet)) {
  // The parameters ref and sheet have been moved from by now, so the body has to read m_ref and
  // m_sheet.
  const Theme& theme = themeOf(m_ref);
  setObjectName(QStringLiteral("characterSheetEditor"));
  auto* column = new QVBoxLayout(content());
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);
  QLineEdit* name = addLine(column, QStringLiteral("Name"), QStringLiteral("e.g. Juniper"), m_sheet ? m_sheet->name : QString());
  addText(column, QStringLiteral("Notes"), QStringLiteral("Short description of the character"),
          m_sheet ? m_sheet->notes.value_or(QString()) : QString());
  auto* traitsCaption = new QLabel(QStringLiteral("Visual traits"), content());
  traitsCaption->setStyleSheet(QStringLiteral("font-weight: 600; margin-top: 6px;"));
  column->addWidget(traitsCaption);
  // The rows get a layout of their own, so a row appended later still lands above the "Add trait"
  // button and the palette field.
  m_traitRows = new QVBoxLayout();
  m_traitRows->setSpacing(6);
  column->addLayout(m_traitRows);
  const std::vector<VisualTrait> loaded = m_sheet && m_sheet->traits ? *m_sheet->traits : std::vector<VisualTrait>{};
  for (const VisualTrait& trait : loaded) addTrait(trait);
  // A new sheet, or one without traits, starts with one blank row. removeTrait refuses to take the
  // last one, so the form never has fewer than one row.
  if (loaded.empty()) addTrait();
  m_addTrait = new QPushButton(materialIcon(QStringLiteral("add"), theme.inkBlack, 18), QStringLiteral("Add trait"),
                               content());
  m_addTrait->setFlat(true);
  connect(m_addTrait, &QPushButton::clicked, this, [this] { addTrait(); });
  column->addWidget(m_addTrait, 0, Qt::AlignLeft);
  addLine(column, QStringLiteral("Palette colors (comma separated hex)"), QStringLiteral("#7FB6C4, #F4E9CD"),
          joinJson(m_sheet ? m_sheet->paletteColors : std::nullopt));
  addText(column, QStringLiteral("Prompt fragments (one per line)"), QStringLiteral("wears a mustard scarf"),
          joinJson(m_sheet ? m_sheet->promptFragments : std::nullopt));
  // Focus is set from the event loop, after the constructor has returned and the dialog can be
  // shown. The field is the timer's context object, so the call is dropped if the field is
  // destroyed first.
  QTimer::singleShot(0, name, [name] { name->setFocus(Qt::OtherFocusReason); });
}

// Serves both loaded traits and the button: without a trait the row starts blank, and its id and
// creation time stay empty until saveRun fills them in.
void CharacterSheetEditorDialog::addTrait(const std::optional<VisualTrait>& trait) {
  const Theme& theme = themeOf(m_ref);
  TraitInput input;
  input.row = new QWidget(content());
  auto* row = new QHBoxLayout(input.row);
  row->setContentsMargins(0, 0, 0, 0);
  input.kind = new QLineEdit(trait ? trait->kind : QString(), input.row);
  input.kind->setObjectName(QStringLiteral("traitKind"));
  QuorvantaDialog::inputDecoration(*m_ref, input.kind, QStringLiteral("Kind"), QStringLiteral("Hair / Eyes / Build"));
  // The hint stays whole: the field is never narrower than it.
  input.kind->setMinimumWidth(input.kind->fontMetrics().horizontalAdvance(input.kind->placeholderText()) + 48);
  input.value = new QLineEdit(trait ? trait->value : QString(), input.row);
  input.value->setObjectName(QStringLiteral("traitValue"));
  QuorvantaDialog::inputDecoration(*m_ref, input.value, QStringLiteral("Description"), QStringLiteral("auburn-orange fur"));
  input.remove = new QToolButton(input.row);
  input.remove->setToolTip(QStringLiteral("Remove trait"));
  input.remove->setAccessibleName(QStringLiteral("Remove trait"));
  input.remove->setAutoRaise(true);
  input.remove->setIcon(materialIcon(QStringLiteral("close"), theme.inkBlack, 18));
  row->addWidget(input.kind, 3);
  row->addWidget(input.value, 5);
  row->addWidget(input.remove);
  // These values have no field in the row, so they are carried along for saveRun to send back. An
  // empty id marks a trait that has not been saved before.
  if (trait) {
    input.key = trait->key;
    input.id = trait->id;
    input.createdAt = trait->createdAt;
  }
  QWidget* rowWidget = input.row;
  // The row widget is captured, not its index, because indexes shift: after row 0 of three is
  // removed, the last row moves from 2 to 1. The loop returns right after removeTrait, since that
  // call erases from the vector being walked.
  connect(input.remove, &QToolButton::clicked, this, [this, rowWidget] {
    for (std::size_t i = 0; i < m_traits.size(); ++i)
      if (m_traits[i].row == rowWidget) return removeTrait(i);
  });
  m_traitRows->addWidget(input.row);
  m_traits.push_back(input);
  // All rows are refreshed, not just the new one: going from one row to two must also enable the
  // first row's button.
  syncRemoveButtons();
}

// Ignores an index past the end and any attempt to remove the only row, so callers need no check
// of their own.
void CharacterSheetEditorDialog::removeTrait(std::size_t index) {
  if (m_traits.size() <= 1 || index >= m_traits.size()) return;
  // The click comes from a button inside this row, so deleting the row at once would destroy the
  // sender during its own signal. Deletion waits for the event loop, and hide() takes the row out
  // of view until then.
  m_traits[index].row->deleteLater();
  m_traits[index].row->hide();
  m_traits.erase(m_traits.begin() + std::ptrdiff_t(index));
  syncRemoveButtons();
}

// With one row its button is disabled; with two or more they are all enabled. Must run after each
// change to m_traits.
void CharacterSheetEditorDialog::syncRemoveButtons() {
  for (TraitInput& t : m_traits) t.remove->setEnabled(m_traits.size() > 1);
}

// Forwards to a static coroutine, whose frame then holds a guarded pointer and its own ref instead
// of a bare this that could dangle across the await.
QCoro::Task<void> CharacterSheetEditorDialog::save() { return saveRun(this, m_ref); }

// Everything is read from the form before the await. After it, self may be null or the dialog
// finished, so it is touched only behind open().
QCoro::Task<void> CharacterSheetEditorDialog::saveRun(QPointer<CharacterSheetEditorDialog> self, state::SharedRef ref) {
  if (!open(self.data())) co_return;
  self->setSaving(true);
  try {
    // Read once, so a new sheet and its new traits carry the same creation time.
    const Timestamp now = ref->read(clockProvider)->now();
    const QString name = requiredName(self->line(QStringLiteral("Name"))->text());
    CharacterSheet sheet{};
    // An edited sheet keeps its id; only a new one gets a fresh id.
    sheet.id = self->m_sheet ? self->m_sheet->id : Uuid::mint();
    sheet.projectId = self->m_projectId;
    sheet.name = name;
    sheet.notes = trimmedOrNone(self->text(QStringLiteral("Notes"))->toPlainText());
    sheet.paletteColors = toJson(self->line(QStringLiteral("Palette colors (comma separated hex)"))->text());
    sheet.promptFragments = toJson(self->text(QStringLiteral("Prompt fragments (one per line)"))->toPlainText());
    sheet.createdAt = self->m_sheet ? self->m_sheet->createdAt : now;
    // Reference images are chosen elsewhere; they go back as they were loaded.
    if (self->m_sheet) sheet.referenceAssetIds = self->m_sheet->referenceAssetIds;
    std::vector<VisualTrait> traits;
    for (const TraitInput& row : self->m_traits) {
      const QString value = row.value->text().trimmed();
      // The description decides whether a row counts. "Hair" with no description is left out,
      // while a description with no kind is kept with an empty kind. Clearing a loaded trait's
      // description therefore leaves that trait out of the saved list.
      if (value.isEmpty()) continue;
      VisualTrait trait{};
      trait.id = row.id.value_or(Uuid::mint());
      // The id is copied into each trait here, before the sheet itself is moved into the call
      // below.
      trait.characterSheetId = sheet.id;
      trait.kind = row.kind->text().trimmed();
      trait.key = row.key.trimmed();
      trait.value = value;
      trait.createdAt = row.createdAt.value_or(now);
      traits.push_back(std::move(trait));
    }
    const Uuid projectId = self->m_projectId;
    co_await IllustrationReferenceActions::saveCharacterSheet(ref, projectId, std::move(sheet), std::move(traits));
    // The dialog may have been closed during the await; the save has still gone through, and there
    // is nothing left to close.
    if (open(self.data())) self->closeWith(QVariant(true));
  } catch (...) {
    saveFailed(self.data(), std::current_exception());
  }
}

QCoro::Task<bool> CharacterSheetEditorDialog::show(QWidget* anchor, state::SharedRef ref, Uuid projectId,
                                                   std::optional<CharacterSheet> sheet) {
  // Made without a parent; showOverlayDialog is given the anchor and the dialog together.
  auto* dialog = new CharacterSheetEditorDialog(std::move(ref), projectId, std::move(sheet));
  const std::optional<QVariant> result = co_await showOverlayDialog(anchor, dialog);
  // A missing result counts as false, just like the false from Cancel, so only the closeWith(true)
  // after a save gives true.
  co_return result && result->toBool();
}

// Style bibles ------------------------------------------------------------------------------------

StyleBibleEditorDialog::StyleBibleEditorDialog(state::SharedRef ref, Uuid projectId, std::optional<StyleBible> bible,
                                               QWidget* parent)
    : ReferenceEditorDialog(bible ? QStringLiteral("Edit style bible") : QStringLiteral("New style bible"), std::move(ref),
                            projectId, parent),
      m_bible(std::move(bible)) {
  setObjectName(QStringLiteral("styleBibleEditor"));
  auto* column = new QVBoxLayout(content());
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  // Takes a pointer to one of the optional text members, so a new bible and an unset member both
  // come out as an empty field.
  const auto field = [this](std::optional<QString> StyleBible::*member) {
    return m_bible ? ((*m_bible).*member).value_or(QString()) : QString();
  };
  // Each caption and field share a small box: 4 pixels between the two, 12 between one box and the
  // next. The add argument is a pointer to addLine or addText. It is named through
  // StyleBibleEditorDialog because C++ lets a derived class take the address of a protected base
  // member only through its own name.
  auto group = [&](auto add, const char* label, const char* hint, const QString& value) {
    auto* box = new QVBoxLayout();
    box->setSpacing(4);
    (this->*add)(box, QString::fromUtf8(label), QString::fromUtf8(hint), value);
    column->addLayout(box);
  };
  group(&StyleBibleEditorDialog::addLine, "Name", "e.g. Watercolor Storybook", m_bible ? m_bible->name : QString());
  group(&StyleBibleEditorDialog::addLine, "Art style", "soft watercolor storybook", field(&StyleBible::artStyle));
  group(&StyleBibleEditorDialog::addLine, "Mood", "warm and gentle", field(&StyleBible::mood));
  group(&StyleBibleEditorDialog::addLine, "Palette colors (comma separated hex)", "#7FB6C4, #F4E9CD",
        joinJson(m_bible ? m_bible->paletteColors : std::nullopt));
  group(&StyleBibleEditorDialog::addText, "Prompt fragments (one per line)", "thick textured brushwork",
        joinJson(m_bible ? m_bible->promptFragments : std::nullopt));
  group(&StyleBibleEditorDialog::addText, "Notes", "Any extra style notes", field(&StyleBible::notes));
  // group returns nothing, so the field is found again by its label.
  QLineEdit* name = line(QStringLiteral("Name"));
  QTimer::singleShot(0, name, [name] { name->setFocus(Qt::OtherFocusReason); });
}

QCoro::Task<void> StyleBibleEditorDialog::save() { return saveRun(this, m_ref); }

// Follows the same course as the character sheet's coroutine, without traits: read the form,
// await, then touch the dialog only behind open().
QCoro::Task<void> StyleBibleEditorDialog::saveRun(QPointer<StyleBibleEditorDialog> self, state::SharedRef ref) {
  if (!open(self.data())) co_return;
  self->setSaving(true);
  try {
    const Timestamp now = ref->read(clockProvider)->now();
    StyleBible bible{};
    // Checked first, so a missing name ends the attempt before the rest of the record is filled
    // in.
    bible.name = requiredName(self->line(QStringLiteral("Name"))->text());
    bible.id = self->m_bible ? self->m_bible->id : Uuid::mint();
    bible.projectId = self->m_projectId;
    bible.notes = trimmedOrNone(self->text(QStringLiteral("Notes"))->toPlainText());
    bible.artStyle = trimmedOrNone(self->line(QStringLiteral("Art style"))->text());
    bible.mood = trimmedOrNone(self->line(QStringLiteral("Mood"))->text());
    bible.paletteColors = toJson(self->line(QStringLiteral("Palette colors (comma separated hex)"))->text());
    bible.promptFragments = toJson(self->text(QStringLiteral("Prompt fragments (one per line)"))->toPlainText());
    bible.createdAt = self->m_bible ? self->m_bible->createdAt : now;
    // The form has no field for these ids, so without this line a save would send the bible with
    // none.
    if (self->m_bible) bible.referenceAssetIds = self->m_bible->referenceAssetIds;
    const Uuid projectId = self->m_projectId;
    // Here the record comes before the project id, the other way round from saveCharacterSheet.
    co_await IllustrationReferenceActions::saveStyleBible(ref, std::move(bible), projectId);
    if (open(self.data())) self->closeWith(QVariant(true));
  } catch (...) {
    saveFailed(self.data(), std::current_exception());
  }
}

QCoro::Task<bool> StyleBibleEditorDialog::show(QWidget* anchor, state::SharedRef ref, Uuid projectId,
                                               std::optional<StyleBible> bible) {
  auto* dialog = new StyleBibleEditorDialog(std::move(ref), projectId, std::move(bible));
  const std::optional<QVariant> result = co_await showOverlayDialog(anchor, dialog);
  // Same reading of the result as for character sheets: no result and false both mean that nothing
  // was saved.
  co_return result && result->toBool();
}

}  // namespace qv
