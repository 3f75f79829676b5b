/*
 * Two dialogs for the templates of a project's world nodes: a manager that lists them and an
 * editor for one template's name, target type and fields. The editor works on its own copy of the
 * fields, and its answer is true once a save has gone through, which makes the manager load its
 * list again. Loads and writes run as background coroutines that hold the dialog through a
 * QPointer and test it after a wait before touching it, because the dialog can be closed
 * meanwhile. In the manager, m_all is what was loaded, m_shown is what the type filter leaves of
 * it, and rebuildRows draws from m_shown and m_loading, so both must be set before it runs.
 */
#include "studio/planning/world/world_node_template_manager.h"

#include "platform/async/user_action.h"
#include "platform/state/ref.h"
#include "studio/components/dialogs/confirm_delete_dialog.h"
#include "studio/components/snack_bar_host.h"
#include "studio/planning/world/world_node_type_style.h"
#include "studio/providers/theme_provider.h"
#include "studio/providers/world_node_store.h"
#include "studio/theme/material_icons.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace qv {

namespace world_template_manager {
namespace {

const QColor kIconInk(0x5A, 0x5A, 0x6E);

// Plain text format matters because template names come through here: a name such as "<b>Elf</b>"
// is shown as typed instead of being rendered as markup.
QLabel* caption(const QString& text, QWidget* parent, bool bold = false) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  if (bold) {
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
  }
  return label;
}

// `name` is the object name used to find the button, not a visible text. The button shows an icon
// alone, so the tooltip doubles as its accessible name.
QToolButton* iconButton(const QString& icon, const QString& tip, const QString& name, QWidget* parent,
                        const QColor& color = kIconInk) {
  auto* button = new QToolButton(parent);
  button->setObjectName(name);
  button->setAutoRaise(true);
  button->setIcon(materialIcon(icon, color, 20));
  button->setToolTip(tip);
  button->setAccessibleName(tip);
  return button;
}

// One entry of a field's type list: `label` is what the user reads, `value` is what is stored in
// the field's fieldType.
struct FieldTypeChoice {
  const char* label;
  const char* value;
};
constexpr FieldTypeChoice kFieldTypes[] = {
    {"Text", "text"}, {"Multiline", "multiline"}, {"Number", "number"}, {"Checkbox", "checkbox"}};

}  // namespace
}  // namespace world_template_manager

using namespace world_template_manager;

// ---- the template editor ----

TemplateEditorDialog::TemplateEditorDialog(state::Ref& ref, Uuid projectId,
                                           std::optional<WorldNodeTemplate> nodeTemplate,
                                           std::optional<WorldNodeType> initialType, QWidget* parent)
    : QuorvantaDialog(ref, nodeTemplate ? QStringLiteral("Edit Template") : QStringLiteral("Create Template"), new QWidget,
                      std::vector<QWidget*>{QuorvantaDialog::actionButton(QStringLiteral("Cancel"), {}, false),
                                            QuorvantaDialog::actionButton(QStringLiteral("Save"), {})},
                      700, parent),
      m_ref(ref.shared_from_this()),
      m_projectId(projectId),
      m_template(std::move(nodeTemplate)),
      m_selectedType(m_template ? m_template->type : initialType.value_or(WorldNodeType::character)) {
  // The base initializer chose the title from nodeTemplate before the member initializer moved it
  // into m_template, so the constructor body must read m_template.
  if (m_template) m_fields = m_template->fields;  // copies: the template itself stays as it was
  QWidget* body = content();
  body->setMinimumHeight(600);
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);

  column->addWidget(caption(QStringLiteral("Template Name"), body));
  m_name = new QLineEdit(m_template ? m_template->name : QString(), body);
  m_name->setObjectName(QStringLiteral("templateName"));
  QuorvantaDialog::inputDecoration(ref, m_name, QStringLiteral("Template Name"));
  column->addWidget(m_name);
  // Stays hidden until save() finds the name empty; save() hides it again once the name passes.
  m_nameError = new QLabel(body);
  m_nameError->setObjectName(QStringLiteral("fieldError"));
  m_nameError->setStyleSheet(QStringLiteral("color: #B3261E; font-size: 12px;"));
  m_nameError->hide();
  column->addWidget(m_nameError);

  column->addWidget(caption(QStringLiteral("Target Node Type"), body));
  m_typeChoice = new QComboBox(body);
  m_typeChoice->setObjectName(QStringLiteral("targetType"));
  m_typeChoice->setAccessibleName(QStringLiteral("Target Node Type"));
  for (const WorldNodeTypeStyle& style : worldNodeTypeStyles()) {
    // Folders take no template, so they are not offered as a target.
    if (style.type == WorldNodeType::folder) continue;
    m_typeChoice->addItem(worldNodeTypeIcon(style.type, kIconInk), QString::fromLatin1(style.label), int(style.type));
  }
  // The lookup goes by the enum value stored as item data, because skipping the folder means that
  // a row number need not equal the type's value.
  m_typeChoice->setCurrentIndex(std::max(0, m_typeChoice->findData(int(m_selectedType))));
  // Connected after the first selection, so filling the list does not write to m_selectedType. An
  // index of -1 means no selection; its data would convert to 0 and pass for a real type, hence
  // the test.
  connect(m_typeChoice, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (index >= 0) m_selectedType = WorldNodeType(m_typeChoice->itemData(index).toInt());
  });
  column->addWidget(m_typeChoice);

  auto* fieldsRow = new QHBoxLayout;
  fieldsRow->addWidget(caption(QStringLiteral("Fields"), body, true));
  fieldsRow->addStretch(1);
  auto* add = new QPushButton(materialIcon(QStringLiteral("add"), kIconInk, 18), QStringLiteral("Add Field"), body);
  add->setObjectName(QStringLiteral("addField"));
  connect(add, &QPushButton::clicked, this, [this] { addField(); });
  fieldsRow->addWidget(add);
  column->addLayout(fieldsRow);

  m_fieldList = new QVBoxLayout;
  m_fieldList->setSpacing(8);
  column->addLayout(m_fieldList);
  column->addStretch(1);
  rebuildFieldCards();

  // The two action buttons were created in the base initializer without handlers, which leaves
  // them disabled, so they are enabled and wired here. They are recognised by their caption:
  // changing a caption above without changing it here leaves that button dead. "Add Field" is also
  // among the buttons found, but matches neither caption.
  const auto buttons = findChildren<QPushButton*>();
  for (QPushButton* button : buttons) {
    if (button->text() == QStringLiteral("Cancel")) {
      button->setEnabled(true);
      connect(button, &QPushButton::clicked, this, [this] { closeWith(false); });
    } else if (button->text() == QStringLiteral("Save")) {
      button->setObjectName(QStringLiteral("saveTemplate"));
      button->setEnabled(true);
      connect(button, &QPushButton::clicked, this, [this] { save(); });
    }
  }
}

// Turns typed text into the stored field name: "Eye Color" becomes "eye_color". Each space gives
// one underscore, so two spaces give two, and other characters are kept apart from the
// lower-casing.
QString TemplateEditorDialog::internalName(const QString& typed) {
  return typed.toLower().replace(QLatin1Char(' '), QLatin1Char('_'));
}

// Returns the lowest free "field_N", so gaps are filled: with field_0 and field_2 present the
// result is field_1. The loop ends because a finite list cannot occupy every number.
QString TemplateEditorDialog::nextFieldName(const std::vector<WorldNodeTemplateField>& fields) {
  for (int n = 0;; ++n) {
    const QString name = QStringLiteral("field_") + QString::number(n);
    if (std::none_of(fields.begin(), fields.end(), [&](const WorldNodeTemplateField& f) { return f.name == name; }))
      return name;
  }
}

std::vector<QWidget*> TemplateEditorDialog::fieldCards() const { return m_cards; }

// The new field goes to the end with a name not yet used in the list, then the cards are redrawn
// to include it.
void TemplateEditorDialog::addField() {
  WorldNodeTemplateField field{};
  field.name = nextFieldName(m_fields);
  field.label = QStringLiteral("New Field");
  field.fieldType = QStringLiteral("text");
  m_fields.push_back(std::move(field));
  rebuildFieldCards();
}

// Later fields move down by one: removing index 1 of three makes the old field 2 the new field 1.
// The cards' handlers hold positions, so they must be rebuilt right after the erase. An index
// outside the list changes nothing.
void TemplateEditorDialog::removeField(int index) {
  if (index < 0 || index >= int(m_fields.size())) return;
  m_fields.erase(m_fields.begin() + index);
  rebuildFieldCards();
}

// Replaces all cards instead of patching them, since each card's handlers write to m_fields by the
// position they captured. Any change to the order or number of fields must therefore be followed
// by this call. Texts survive the rebuild because edits are stored in m_fields as they are typed.
void TemplateEditorDialog::rebuildFieldCards() {
  for (QWidget* card : m_cards) {
    m_fieldList->removeWidget(card);
    card->hide();
    // Deletion is deferred because the call can come from the delete button inside one of these
    // cards, and destroying a button during its own click signal would crash. Until the event loop
    // runs, the old card still exists, so it is taken out of the layout and hidden first.
    card->deleteLater();
  }
  m_cards.clear();
  for (int i = 0; i < int(m_fields.size()); ++i) {
    const WorldNodeTemplateField& field = m_fields[std::size_t(i)];
    auto* card = new QFrame(content());
    card->setObjectName(QStringLiteral("fieldCard"));
    card->setFrameShape(QFrame::StyledPanel);
    auto* column = new QVBoxLayout(card);
    auto* row = new QHBoxLayout;
    auto* label = new QLineEdit(field.label, card);
    label->setObjectName(QStringLiteral("fieldLabel"));
    QuorvantaDialog::inputDecoration(*m_ref, label, QStringLiteral("Label"));
    // The handler captures the index, not the `field` reference: adding a field can reallocate
    // m_fields and leave a reference dangling.
    connect(label, &QLineEdit::textEdited, this, [this, i](const QString& text) { m_fields[std::size_t(i)].label = text; });
    row->addWidget(label, 1);
    auto* type = new QComboBox(card);
    type->setObjectName(QStringLiteral("fieldType"));
    type->setAccessibleName(QStringLiteral("Type"));
    for (const FieldTypeChoice& choice : kFieldTypes)
      type->addItem(QString::fromLatin1(choice.label), QString::fromLatin1(choice.value));
    // Looks up the stored value, not the label, so "multiline" selects the "Multiline" entry.
    const int at = type->findData(field.fieldType);
    if (at >= 0) {
      type->setCurrentIndex(at);
    } else {
      // A type this editor does not offer is kept until another is chosen.
      type->addItem(field.fieldType, field.fieldType);
      type->setCurrentIndex(type->count() - 1);
    }
    // Must be connected after the selection is set. Adding the first item to an empty combo box
    // selects it, so an earlier connection would overwrite a stored "number" with "text" before it
    // could be looked up.
    connect(type, &QComboBox::currentIndexChanged, this, [this, i, type](int index) {
      if (index >= 0) m_fields[std::size_t(i)].fieldType = type->itemData(index).toString();
    });
    row->addWidget(type);
    auto* remove = iconButton(QStringLiteral("delete"), QStringLiteral("Delete field"), QStringLiteral("deleteField"),
                              card, QColor(0xB3, 0x26, 0x1E));
    connect(remove, &QToolButton::clicked, this, [this, i] { removeField(i); });
    row->addWidget(remove);
    column->addLayout(row);
    auto* internal = new QLineEdit(field.name, card);
    internal->setObjectName(QStringLiteral("fieldInternalName"));
    QuorvantaDialog::inputDecoration(*m_ref, internal, QStringLiteral("Internal Name"), QStringLiteral("e.g. eye_color"));
    // The box keeps the text as typed while m_fields receives the converted name, so the cursor is
    // not disturbed. Typing "Eye Color" stores "eye_color", and the box shows that form after the
    // next rebuild of the cards.
    connect(internal, &QLineEdit::textEdited, this,
            [this, i](const QString& text) { m_fields[std::size_t(i)].name = internalName(text); });
    column->addWidget(internal);
    m_fieldList->addWidget(card);
    m_cards.push_back(card);
  }
}

// Combines the name box, the chosen type and the working fields into the template to write. An
// edited template keeps its id; a new one leaves the id at its default. The project is the one the
// dialog was opened for.
WorldNodeTemplate TemplateEditorDialog::buildTemplate() const {
  WorldNodeTemplate out{};
  if (m_template) out.id = m_template->id;
  out.projectId = m_projectId;
  out.name = m_name->text();
  out.type = m_selectedType;
  out.fields = m_fields;
  return out;
}

void TemplateEditorDialog::save() {
  // A second click while a write is running is dropped; otherwise a new template could be sent
  // twice. _save clears the flag when the write ends, whether it succeeded or not.
  if (m_saving) return;
  // Only emptiness is refused: a name of spaces is saved as typed.
  if (m_name->text().isEmpty()) {
    m_nameError->setText(QStringLiteral("Required"));
    m_nameError->show();
    return;
  }
  m_nameError->hide();
  m_saving = true;
  // The template is built now and handed over by value, so edits made while the write runs do not
  // reach it.
  startBackground(QStringLiteral("saving template"), _save(QPointer<TemplateEditorDialog>(this), m_ref, buildTemplate()));
}

// Static, with a guarded pointer and a shared Ref, so the write can finish even when the dialog is
// destroyed during the wait. Success closes the dialog with true; a failure just clears m_saving,
// which makes the Save button work again with the user's input intact.
QCoro::Task<void> TemplateEditorDialog::_save(QPointer<TemplateEditorDialog> self, std::shared_ptr<state::Ref> ref,
                                              WorldNodeTemplate nodeTemplate) {
  bool saved = false;
  try {
    auto write = WorldBuilderActions::saveTemplate(*ref, std::move(nodeTemplate));
    co_await std::move(write);
    saved = true;
  } catch (...) {
    // The dialog stays open for another try; the store logs nothing for template saves.
  }
  if (!self) co_return;
  self->m_saving = false;
  if (saved) self->closeWith(true);
}

QCoro::Task<bool> TemplateEditorDialog::show(QWidget* anchor, state::SharedRef ref, Uuid projectId,
                                             std::optional<WorldNodeTemplate> nodeTemplate,
                                             std::optional<WorldNodeType> initialType) {
  auto* dialog = new TemplateEditorDialog(*ref, projectId, std::move(nodeTemplate), initialType);
  const std::optional<QVariant> answer = co_await showOverlayDialog(anchor, dialog);
  // A dialog dismissed without an answer gives no value, which counts as not saved, just like
  // Cancel.
  co_return answer && answer->toBool();
}

// ---- the manager ----

namespace world_template_manager {
namespace {

// The action row: "Add Template", with a filter "Show all types", and "Close" at the far end. It sits
// in the dialog's own action row, so it stays in view when the list scrolls in a short window.
QWidget* managerActions(bool filtered) {
  auto* actions = new QWidget;
  actions->setObjectName(QStringLiteral("managerActions"));
  actions->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  auto* row = new QHBoxLayout(actions);
  row->setContentsMargins(0, 0, 0, 0);
  // Wired by the manager once it exists; a button without a handler would be disabled.
  QPushButton* add = QuorvantaDialog::actionButton(QStringLiteral("Add Template"), [] {});
  add->setObjectName(QStringLiteral("addTemplate"));
  row->addWidget(add);
  // The checkbox makes sense only when the manager was opened for one type; without a type, the
  // full list is shown anyway.
  if (filtered) {
    auto* showAll = new QCheckBox(QStringLiteral("Show all types"), actions);
    showAll->setObjectName(QStringLiteral("showAllTypes"));
    row->addWidget(showAll);
  }
  row->addStretch(1);
  QPushButton* close = QuorvantaDialog::actionButton(QStringLiteral("Close"), [] {}, false);
  close->setObjectName(QStringLiteral("closeManager"));
  row->addWidget(close);
  return actions;
}

}  // namespace
}  // namespace world_template_manager

WorldNodeTemplateManager::WorldNodeTemplateManager(state::Ref& ref, Uuid projectId,
                                                   std::optional<WorldNodeType> nodeType, QWidget* parent)
    : QuorvantaDialog(ref, titleFor(nodeType), new QWidget,
                      std::vector<QWidget*>{world_template_manager::managerActions(nodeType.has_value())}, 800, parent),
      m_ref(ref.shared_from_this()),
      m_projectId(projectId),
      m_nodeType(nodeType) {
  // The action row was built in the base initializer, before this object could be captured, so its
  // buttons are found by object name and wired further down. Those names must match the ones set
  // in managerActions.
  QWidget* body = content();
  body->setMinimumHeight(600);
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  m_list = new QWidget(body);
  m_list->setObjectName(QStringLiteral("templateList"));
  m_rows = new QVBoxLayout(m_list);
  m_rows->setContentsMargins(0, 0, 0, 0);
  m_rows->setSpacing(6);
  column->addWidget(m_list);
  column->addStretch(1);

  // The frame's action row pushes its actions to the right; this one spans the row, "Add Template" first.
  if (auto* actions = findChild<QWidget*>(QStringLiteral("managerActions"))) {
    if (auto* row = qobject_cast<QBoxLayout*>(actions->parentWidget()->layout())) {
      // takeAt hands the layout item to the caller, so it has to be deleted here. The spacer test
      // keeps a real action from being removed if the row starts with one.
      if (QLayoutItem* lead = row->itemAt(0); lead && lead->spacerItem()) delete row->takeAt(0);
    }
  }
  connect(findChild<QPushButton*>(QStringLiteral("addTemplate")), &QPushButton::clicked, this,
          [this] { edit(std::nullopt); });
  connect(findChild<QPushButton*>(QStringLiteral("closeManager")), &QPushButton::clicked, this,
          [this] { closeWithoutResult(); });
  // Null when the manager was opened without a type, since managerActions then creates no
  // checkbox.
  m_showAll = findChild<QCheckBox*>(QStringLiteral("showAllTypes"));
  if (m_showAll) connect(m_showAll, &QCheckBox::toggled, this, [this](bool on) { setShowAll(on); });

  rebuildRows();
  reload();
}

// Works from its argument alone, because the constructor needs the title for the base class before
// any member is initialised.
QString WorldNodeTemplateManager::titleFor(std::optional<WorldNodeType> nodeType) {
  if (!nodeType) return QStringLiteral("World Node Templates");
  return worldNodeTypeLabel(*nodeType) + QStringLiteral(" Templates");
}

QString WorldNodeTemplateManager::rowLine(const WorldNodeTemplate& nodeTemplate) {
  return worldNodeTypeLabel(nodeTemplate.type) + QStringLiteral(" • ") + QString::number(nodeTemplate.fields.size()) +
         QStringLiteral(" fields");
}

// The id is not copied, so the result does not carry the identity of its source. It belongs to the
// given project even when the source is a default template without one, which is how a default
// becomes editable. "Elf" becomes "Copy of Elf", and cloning that gives "Copy of Copy of Elf".
WorldNodeTemplate WorldNodeTemplateManager::cloneOf(const WorldNodeTemplate& nodeTemplate, Uuid projectId) {
  WorldNodeTemplate copy{};
  copy.projectId = projectId;
  copy.name = QStringLiteral("Copy of ") + nodeTemplate.name;
  copy.type = nodeTemplate.type;
  copy.fields = nodeTemplate.fields;
  return copy;
}

// With five templates, two of them of the manager's type, this returns those two in their loaded
// order, or all five when showAll is set or the manager has no type.
std::vector<WorldNodeTemplate> WorldNodeTemplateManager::shownOf(const std::vector<WorldNodeTemplate>& all,
                                                                 std::optional<WorldNodeType> nodeType, bool showAll) {
  if (!nodeType || showAll) return all;
  std::vector<WorldNodeTemplate> out;
  std::copy_if(all.begin(), all.end(), std::back_inserter(out),
               [&](const WorldNodeTemplate& t) { return t.type == *nodeType; });
  return out;
}

// Filters the list already in memory, so no new load is needed. During a load the rows stay on the
// loading text, and _reload applies the new setting when it finishes.
void WorldNodeTemplateManager::setShowAll(bool showAll) {
  m_showAllTypes = showAll;
  m_shown = shownOf(m_all, m_nodeType, m_showAllTypes);
  rebuildRows();
}

void WorldNodeTemplateManager::reload() {
  // Set before the rebuild so that the old rows give way to the loading text at once.
  m_loading = true;
  rebuildRows();
  startBackground(QStringLiteral("loading templates"), _reload(QPointer<WorldNodeTemplateManager>(this), m_ref));
}

QCoro::Task<void> WorldNodeTemplateManager::_reload(QPointer<WorldNodeTemplateManager> self,
                                                    std::shared_ptr<state::Ref> ref) {
  // Read without a test because a QCoro task starts running when it is called, while the dialog
  // still exists. After the first co_await that no longer holds.
  const Uuid projectId = self->m_projectId;
  std::optional<std::vector<WorldNodeTemplate>> loaded;
  QString error;
  try {
    auto load = WorldBuilderActions::getTemplates(*ref, projectId);
    loaded = co_await std::move(load);
  } catch (...) {
    // The exception has to be turned into text inside the handler, since std::current_exception is
    // empty outside it.
    error = describeException(std::current_exception());
  }
  if (!self) co_return;
  // Cleared on failure too; otherwise rebuildRows would keep showing the loading text. A failed
  // load leaves m_all and m_shown alone, so the previous list comes back beneath the error
  // message.
  self->m_loading = false;
  if (loaded) {
    self->m_all = std::move(*loaded);
    self->m_shown = shownOf(self->m_all, self->m_nodeType, self->m_showAllTypes);
  } else {
    SnackBarHost::showMessage(self, QStringLiteral("Error loading templates: ") + error, SnackBarHost::kDefaultDuration,
                              QStringLiteral("error"));
  }
  self->rebuildRows();
}

// The copy is complete before the coroutine starts, so nothing in the write depends on the row
// that was clicked.
void WorldNodeTemplateManager::clone(const WorldNodeTemplate& nodeTemplate) {
  startBackground(QStringLiteral("cloning template"),
                  _clone(QPointer<WorldNodeTemplateManager>(this), m_ref, cloneOf(nodeTemplate, m_projectId)));
}

QCoro::Task<void> WorldNodeTemplateManager::_clone(QPointer<WorldNodeTemplateManager> self,
                                                   std::shared_ptr<state::Ref> ref, WorldNodeTemplate copy) {
  try {
    auto write = WorldBuilderActions::saveTemplate(*ref, std::move(copy));
    co_await std::move(write);
  } catch (...) {
    co_return;  // a failed clone leaves the list as it was
  }
  if (self) self->reload();
}

// The reference points into the click handler of a row, which is destroyed when the rows are
// rebuilt. _remove takes the template by value so it can still use it after its waits.
void WorldNodeTemplateManager::remove(const WorldNodeTemplate& nodeTemplate) {
  startBackground(QStringLiteral("deleting template"),
                  _remove(QPointer<WorldNodeTemplateManager>(this), m_ref, nodeTemplate));
}

// Asks first, then deletes. There are three endings after a yes: an exception ends it silently
// here, false means the template was not deleted and is reported to the user, and true reloads the
// list.
QCoro::Task<void> WorldNodeTemplateManager::_remove(QPointer<WorldNodeTemplateManager> self,
                                                    std::shared_ptr<state::Ref> ref, WorldNodeTemplate nodeTemplate) {
  const bool yes = co_await ConfirmDeleteDialog::run(themeOf(ref),
      self, QStringLiteral("Delete Template"),
      QStringLiteral("Are you sure you want to delete \"") + nodeTemplate.name + QStringLiteral("\"?"));
  // The manager may have been closed while the question was open; then nothing is deleted, even
  // after a yes.
  if (!yes || !self) co_return;
  bool deleted = false;
  try {
    auto write = WorldBuilderActions::deleteTemplate(*ref, nodeTemplate);
    deleted = co_await std::move(write);
  } catch (...) {
    co_return;  // the store has logged it
  }
  if (!self) co_return;
  if (deleted) {
    self->reload();
  } else {
    SnackBarHost::showMessage(self, QStringLiteral("Cannot delete template. It might be in use."),
                              std::chrono::seconds(4));
  }
}

// Without a template the editor opens for a new one.
void WorldNodeTemplateManager::edit(std::optional<WorldNodeTemplate> nodeTemplate) {
  startBackground(QStringLiteral("editing template"),
                  _edit(QPointer<WorldNodeTemplateManager>(this), m_ref, std::move(nodeTemplate)));
}

QCoro::Task<void> WorldNodeTemplateManager::_edit(QPointer<WorldNodeTemplateManager> self,
                                                  std::shared_ptr<state::Ref> ref,
                                                  std::optional<WorldNodeTemplate> nodeTemplate) {
  // An existing template brings its own type. A new one starts with the manager's type, or with
  // character when the manager has none. This must be worked out before the template is moved in
  // the next statement.
  const std::optional<WorldNodeType> initialType = nodeTemplate ? std::nullopt : self->m_nodeType;
  const bool saved = co_await TemplateEditorDialog::show(self, *ref, self->m_projectId, std::move(nodeTemplate),
                                                         initialType);
  // A cancelled edit changed nothing, so the list is loaded again only after a save.
  if (saved && self) self->reload();
}

// Clears the list, then draws one of three states in this order: loading, nothing to show, or one
// row per template. Loading comes first so that an empty m_shown during the first load does not
// claim there are no templates.
void WorldNodeTemplateManager::rebuildRows() {
  // Rows are rebuilt after loads and from the checkbox, never from inside a row's own button.
  while (QLayoutItem* item = m_rows->takeAt(0)) {
    // The layout item does not own its widget, so both are deleted. The widget takes its buttons
    // and their handlers with it at once, unlike the deferred deletion of the field cards.
    delete item->widget();
    delete item;
  }
  if (m_loading) {
    auto* busy = new QLabel(QStringLiteral("Loading…"), m_list);
    busy->setObjectName(QStringLiteral("templatesLoading"));
    busy->setAlignment(Qt::AlignCenter);
    m_rows->addWidget(busy);
    return;
  }
  // Tests the filtered list, so this text also appears when templates exist but none is of the
  // manager's type.
  if (m_shown.empty()) {
    auto* empty = new QLabel(QStringLiteral("No templates defined yet."), m_list);
    empty->setObjectName(QStringLiteral("noTemplates"));
    empty->setAlignment(Qt::AlignCenter);
    m_rows->addWidget(empty);
    return;
  }
  for (const WorldNodeTemplate& t : m_shown) {
    auto* row = new QFrame(m_list);
    row->setObjectName(QStringLiteral("templateRow"));
    auto* line = new QHBoxLayout(row);
    auto* icon = new QLabel(row);
    icon->setPixmap(materialIconPixmap(worldNodeTypeIconName(t.type), worldNodeTypeColor(t.type), 24));
    line->addWidget(icon);
    auto* texts = new QVBoxLayout;
    auto* name = caption(t.name, row, true);
    name->setObjectName(QStringLiteral("templateName"));
    texts->addWidget(name);
    auto* detail = caption(rowLine(t), row);
    detail->setObjectName(QStringLiteral("templateLine"));
    texts->addWidget(detail);
    line->addLayout(texts, 1);
    // A template without a project is a default shared beyond this one: it gets a chip in place of
    // the edit and delete buttons and can just be cloned.
    if (!t.projectId) {
      auto* chip = new QLabel(QStringLiteral("Default"), row);
      chip->setObjectName(QStringLiteral("defaultChip"));
      chip->setStyleSheet(QStringLiteral("background: #E8E8F0; border-radius: 8px; padding: 2px 8px;"));
      line->addWidget(chip);
    } else {
      auto* editButton = iconButton(QStringLiteral("edit"), QStringLiteral("Edit"), QStringLiteral("editTemplate"), row);
      // The handlers capture the template by value, because a reload or a change of the filter
      // replaces m_shown while a reference into it would be left dangling.
      connect(editButton, &QToolButton::clicked, this, [this, t] { edit(t); });
      line->addWidget(editButton);
      auto* deleteButton =
          iconButton(QStringLiteral("delete"), QStringLiteral("Delete"), QStringLiteral("deleteTemplate"), row);
      connect(deleteButton, &QToolButton::clicked, this, [this, t] { remove(t); });
      line->addWidget(deleteButton);
    }
    auto* cloneButton = iconButton(QStringLiteral("content_copy"), QStringLiteral("Clone"), QStringLiteral("cloneTemplate"), row);
    connect(cloneButton, &QToolButton::clicked, this, [this, t] { clone(t); });
    line->addWidget(cloneButton);
    m_rows->addWidget(row);
  }
}

// Ends when the dialog is closed and passes no result back, so a caller that shows templates has
// to fetch them again to see changes made here.
QCoro::Task<void> WorldNodeTemplateManager::show(QWidget* anchor, state::SharedRef ref, Uuid projectId,
                                                 std::optional<WorldNodeType> nodeType) {
  co_await showOverlayDialog(anchor, new WorldNodeTemplateManager(*ref, projectId, nodeType));
}

}  // namespace qv
