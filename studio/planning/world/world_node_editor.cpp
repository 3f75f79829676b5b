/*
 * Shows one world node in a workspace tab and writes its edits back to the store. _load() finds
 * the node in the project's list, and _applyNode() closes the old save session, rebuilds the view
 * and starts a new session. Edits reach that session through _markDirty(); when it saves, it asks
 * _buildUpdatedNode() for the node as shown. Templates and mentioning scenes arrive later from
 * background loads, which hold a QPointer and check that their result still fits before touching
 * the editor. A guard shared with the rest of the studio is held while changes are unsaved.
 */
#include "studio/planning/world/world_node_editor.h"

#include "studio/components/resize_watcher.h"
#include "studio/providers/theme_provider.h"
#include "studio/theme/theme.h"

#include "platform/async/clock.h"
#include "platform/async/user_action.h"
#include "platform/richtext/delta_json.h"
#include "platform/richtext/rich_text_editor.h"
#include "platform/state/clock_provider.h"
#include "platform/state/ref.h"
#include "studio/components/editor_session/editor_save_session.h"
#include "studio/components/editor_session/editor_session_deps.h"
#include "studio/components/flow_layout.h"
#include "studio/components/markdown/markdown_note_body.h"
#include "studio/components/rich_text_field.h"
#include "studio/components/rich_text_toolbar.h"
#include "studio/frame/workspace_tabs/workspace_tab_widgets.h"
#include "studio/planning/world/world_node_template_manager.h"
#include "studio/planning/world/world_node_type_style.h"
#include "studio/providers/navigation_providers.h"
#include "studio/providers/project_loaders.h"
#include "studio/providers/world_node_store.h"
#include "studio/theme/material_icons.h"
#include "studio/theme/quorvanta_theme.h"
#include "studio/world_building/world_node_tag_editor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace qv {

// The saving of one loaded node: the editor supplies the node as it shows it and hears of each
// save that reached the server.
class WorldNodeSaveSession : public EditorSaveSession<WorldNode> {
 public:
  // The constructor is private, so a session is always owned by a shared_ptr; that also puts it
  // out of reach of make_shared, hence the plain new.
  static std::shared_ptr<WorldNodeSaveSession> create(std::shared_ptr<state::Ref> ref, Deps deps) {
    return std::shared_ptr<WorldNodeSaveSession>(new WorldNodeSaveSession(std::move(ref), std::move(deps)));
  }

  std::function<WorldNode()> build;                // the node as the editor shows it
  std::function<void(const WorldNode&)> saved;     // a save of it reached the server

  // The editor is going (or shows another node): saves already asked for send `last`.
  void editorGone(WorldNode last) {
    // The function now owns a copy of the node and no longer reads the editor's widgets, so a
    // later save can run without them.
    build = [last = std::move(last)] { return last; };
    saved = nullptr;
    detachEditor();
  }

 protected:
  WorldNode prepareSave(const SaveStep&) override {
    // build must be set by now, as calling an empty function throws; _startSession() sets it right
    // after create(). The node is kept so that saveSucceeded() reports what was sent, not what has
    // been typed since.
    m_sending = build();
    return m_sending;
  }
  void saveSucceeded(const SaveStep&) override {
    // Empty once editorGone() has run; the invalidation below still happens then.
    if (saved) saved(m_sending);
    // Every scene's list of mentioned nodes is read again, through the container: the editor may be gone.
    m_ref->invalidate(linkedWorldNodesProvider);
  }

 private:
  WorldNodeSaveSession(std::shared_ptr<state::Ref> ref, Deps deps)
      : EditorSaveSession(std::move(deps), {.saveErrorPrefix = QStringLiteral("Error saving world node: "),
                                            .savedMessage = {},
                                            .taskName = QStringLiteral("saving world node"),
                                            .followUp = FollowUp::afterDelay}),
        m_ref(std::move(ref)) {}

  std::shared_ptr<state::Ref> m_ref;
  WorldNode m_sending{};
};

namespace world_node_editor {
namespace {

const QString kSaving = QStringLiteral("saving world node");

// A task that is already finished, for saveNode() to return when there is nothing to save.
QCoro::Task<void> nothing() { co_return; }

// The guard's save: the editor's save while it is open, nothing once it is gone (closing it has
// already sent its changes through flushPendingSaves).
QCoro::Task<void> guardSave(QPointer<WorldNodeEditor> editor) {
  if (!editor) co_return;
  co_await editor->saveNode();
}

// Searches the pairs in order and answers the first match. A missing key gives nothing, which
// differs from a key stored with an empty value.
std::optional<QString> valueOf(const StringMap& map, const QString& key) {
  for (const auto& [k, v] : map) {
    if (k == key) return v;
  }
  return std::nullopt;
}

QLabel* sectionTitle(const Theme& theme, const QString& text, QWidget* parent) {
  auto* label = new QLabel(text.toUpper(), parent);
  // The template fields' title later shows a template's name through such a label; plain text
  // keeps markup in a name from being rendered.
  label->setTextFormat(Qt::PlainText);
  label->setStyleSheet(QStringLiteral("color: %1; font-size: 11px; font-weight: 600; letter-spacing: 1px;")
                           .arg(theme.softInk.name()));
  return label;
}

// A section: its title in capitals with a thin rule to its right, and its content below.
QWidget* section(const Theme& theme, const QString& title, QWidget* content, QWidget* parent,
                 QLabel** titleLabel = nullptr) {
  auto* box = new QWidget(parent);
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);
  auto* row = new QHBoxLayout;
  QLabel* label = sectionTitle(theme, title, box);
  // Hands the label out for a title that changes later, as the template fields' does.
  if (titleLabel) *titleLabel = label;
  row->addWidget(label);
  auto* rule = new QFrame(box);
  rule->setFrameShape(QFrame::HLine);
  rule->setStyleSheet(QStringLiteral("color: rgba(0,0,0,0.10);"));
  row->addWidget(rule, 1);
  column->addLayout(row);
  // The box takes ownership here, so callers may pass content created without a parent.
  content->setParent(box);
  column->addWidget(content);
  return box;
}

}  // namespace
}  // namespace world_node_editor

using namespace world_node_editor;

// The ref must already be owned by a shared_ptr, because shared_from_this() is called on it. The
// editor and its background work share that ownership. The spinner is the stack's one page until a
// node has been applied.
WorldNodeEditor::WorldNodeEditor(state::Ref& ref, Uuid nodeId, QString tabId, WorkspaceEditorRegistry* editors,
                                 WorldNodeEditorHooks hooks, QWidget* parent)
    : QWidget(parent),
      m_ref(ref.shared_from_this()),
      m_nodeId(nodeId),
      m_tabId(std::move(tabId)),
      m_editors(editors),
      m_hooks(std::move(hooks)) {
  setObjectName(QStringLiteral("worldNodeEditor"));
  m_stack = new QStackedLayout(this);
  m_spinner = new WorkspaceTabLoading(themeOf(m_ref), this);
  m_stack->addWidget(m_spinner);
  if (m_editors) m_editors->registerDirtyAware(m_tabId, this);
  // The load starts from the event loop, after construction has finished. With the editor as the
  // timer's context, the call is dropped if the editor is destroyed first.
  QTimer::singleShot(0, this, [this] { _loadNode(); });
}

// This has to happen in the destructor's body: _buildUpdatedNode() reads the name and notes
// widgets, and QWidget's own destructor, which runs afterwards, deletes them.
WorldNodeEditor::~WorldNodeEditor() {
  // A save asked for may still write: with the node as it stands now.
  if (m_session) m_session->editorGone(_buildUpdatedNode());
  if (m_editors) m_editors->unregisterDirtyAware(m_tabId, this);
}

// Content on its way to the server still counts as dirty, so the guard is not let go before that
// write has ended. Without a session, before the first load, nothing is dirty.
bool WorldNodeEditor::isDirty() const { return m_session && (m_session->unsaved() || m_session->savingContent()); }

bool WorldNodeEditor::isSaving() const { return m_session && m_session->saving(); }

// The node shown so far stays on screen, with its session working, until the new one has been
// found and _applyNode() replaces it. The same id again does not reload.
void WorldNodeEditor::setNodeId(Uuid nodeId) {
  if (nodeId == m_nodeId) return;
  m_nodeId = nodeId;
  _loadNode();
}

QWidget* WorldNodeEditor::loadedView() const { return m_node ? m_view : nullptr; }

// Finds an input by the object name renderTemplateFields() gives it: the node's id, an underscore
// and the field's name, so the field "age" is "<id>_age". A folder has no fields section and
// answers null.
QWidget* WorldNodeEditor::fieldInput(const QString& fieldName) const {
  if (!m_node || !m_fieldsSection) return nullptr;
  return m_fieldsSection->findChild<QWidget*>(m_node->id.toString() + QLatin1Char('_') + fieldName);
}

// ---- loading ----

void WorldNodeEditor::_loadNode() {
  // _loadTemplates() remembers this number and drops its answer if a newer load has begun
  // meanwhile.
  ++m_loadSeq;
  startBackground(QStringLiteral("loading world node"), _load(QPointer<WorldNodeEditor>(this), m_ref, m_nodeId));
}

// Takes the ref and the id by value, so the work does not lean on the editor's members while it
// waits. The editor is looked at again only after the last wait.
QCoro::Task<void> WorldNodeEditor::_load(QPointer<WorldNodeEditor> self, std::shared_ptr<state::Ref> ref, Uuid nodeId) {
  std::optional<WorldNode> found;
  try {
    auto loadProject = ref->future(initialLoadProvider);
    const std::optional<Project> project = co_await std::move(loadProject);
    // Without an open project there is nothing to search; what is on screen stays.
    if (!project) co_return;
    auto loadNodes = ref->future(worldNodesProvider(ListOwnerId(project->id)));
    const std::vector<WorldNode> nodes = co_await std::move(loadNodes);
    for (const WorldNode& node : nodes) {
      if (node.id.toString() == nodeId.toString()) {
        found = node;
        break;
      }
    }
  } catch (...) {
    co_return;  // the spinner stays, as for a node that is not there
  }
  // If the tab moved from node A to node B while A was loading, m_nodeId is already B and A's late
  // answer is dropped here.
  if (!found || !self || self->m_nodeId != nodeId) co_return;
  self->_applyNode(*found);
}

// The order matters: the old session is closed first because _buildUpdatedNode() reads m_node, the
// tags, the field values and the widgets, which the lines below replace. The new session starts
// last, once the view shows the new node.
void WorldNodeEditor::_applyNode(const WorldNode& node) {
  // The node shown before keeps the saves it asked for; what it had not asked for is dropped.
  if (m_session) m_session->editorGone(_buildUpdatedNode());
  m_session.reset();
  // While this is set, _markDirty() returns at once, so filling the widgets does not count as an
  // edit by the author.
  m_loading = true;
  m_node = node;
  m_tags.clear();
  for (const QString& tag : node.tags.value_or(std::vector<QString>{})) m_tags << tag;
  m_fieldValues = node.extraFields.value_or(StringMap{});
  // Emptied before the view is built, so it does not show the previous node's scenes or templates
  // while the new ones load.
  m_scenes.clear();
  m_templates.clear();
  m_selected.reset();
  buildLoadedView();
  m_name->setText(node.name);
  if (m_notes) {
    // Text that is not a list of rich-text operations opens as plain text and is saved as operations.
    m_notes->load(parseQuillDocument(node.notes.value_or(QString())));
    // Otherwise undo could step back past the loaded text.
    m_notes->clearHistory();
  }
  // A folder's view has neither a template choice nor a scene list, so neither is fetched.
  if (node.type != WorldNodeType::folder) {
    _loadMentionedScenes();
    _loadTemplatesForType(node.type, node.templateId);
  }
  m_loading = false;
  _startSession();
  // A guard taken for the node shown before is released, since its edits were either dropped or
  // left to its own session.
  m_holdsGuard = false;
  m_ref->notifier(worldBuildingGuardProvider).markClean();
  renderSaveButton();
}

void WorldNodeEditor::_startSession() {
  WorldNodeSaveSession::Deps deps;
  deps.clock = m_ref->read(clockProvider);
  // The writes hold the studio's state, so a flush on close still reaches the server.
  deps.write = [ref = m_ref](WorldNode node) {
    return detail::dropResult(WorldBuilderActions::updateNode(*ref, std::move(node)));
  };
  deps.autoSaveEnabled = [] { return true; };
  deps.delaySeconds = editor_session::settingsDelay(m_ref);
  deps.notify = editor_session::snackBarsOn(this, QStringLiteral("error"));
  // The session can outlive the editor to finish a save, so its callbacks hold the editor weakly.
  const QPointer<WorldNodeEditor> self(this);
  deps.changed = [self] {
    if (self) self->_saveStateChanged();
  };
  // Two tabs of one node take turns: the older text never lands after the newer.
  deps.lane = SaveLane::of(*m_ref, QStringLiteral("worldNode:") + m_node->id.toString());
  m_session = WorldNodeSaveSession::create(m_ref, std::move(deps));
  // Reads the editor without a check, unlike the callbacks around it. That holds because
  // editorGone() replaces this function before the editor is destroyed or takes another node; keep
  // that call in both places.
  m_session->build = [self] { return self->_buildUpdatedNode(); };
  m_session->saved = [self](const WorldNode& node) {
    if (!self) return;
    // The saved node becomes the base for the next _buildUpdatedNode(). The tab's title follows
    // here too, so it changes with a successful save and not with typing.
    self->m_node = node;
    if (self->m_hooks.updateTabTitle) self->m_hooks.updateTabTitle(*self->m_ref, self->m_tabId, node.name);
  };
}

// Called by the session through deps.changed. It is the counterpart of _markDirty(), which takes
// the guard.
void WorldNodeEditor::_saveStateChanged() {
  renderSaveButton();
  // The guard is let go once everything the author changed has reached the server.
  if (m_holdsGuard && !isDirty()) {
    m_holdsGuard = false;
    m_ref->notifier(worldBuildingGuardProvider).markClean();
  }
}

void WorldNodeEditor::_loadTemplatesForType(WorldNodeType type, std::optional<Uuid> templateId) {
  startBackground(QStringLiteral("loading world node templates"),
                  _loadTemplates(QPointer<WorldNodeEditor>(this), m_ref, type, templateId));
}

QCoro::Task<void> WorldNodeEditor::_loadTemplates(QPointer<WorldNodeEditor> self, std::shared_ptr<state::Ref> ref,
                                                  WorldNodeType type, std::optional<Uuid> templateId) {
  if (!self || !self->m_node) co_return;
  const Uuid projectId = self->m_node->projectId;
  // Taken before the wait and compared after it. If this is 1 and setNodeId() starts another load
  // meanwhile, m_loadSeq is 2 and these templates are dropped.
  const std::uint64_t seq = self->m_loadSeq;
  std::vector<WorldNodeTemplate> all;
  try {
    auto load = WorldBuilderActions::getTemplates(*ref, projectId);
    all = co_await std::move(load);
  } catch (...) {
    co_return;  // the selector stays as it was
  }
  if (!self || self->m_loadSeq != seq) co_return;
  std::vector<WorldNodeTemplate> ofType;
  // Keeps the order of the store's list; the combo box relies on positions in m_templates.
  std::copy_if(all.begin(), all.end(), std::back_inserter(ofType), [type](const WorldNodeTemplate& t) { return t.type == type; });
  self->m_templates = std::move(ofType);
  const auto& list = self->m_templates;
  // A stored id that is still in the list selects its template. One that is not falls back to the
  // first: with Hero and Villain in the list and an unknown id, Hero is selected. Nothing here
  // calls _markDirty(), so the fallback alone writes nothing.
  if (templateId) {
    const auto it = std::find_if(list.begin(), list.end(), [&](const WorldNodeTemplate& t) { return t.id == templateId; });
    if (it != list.end()) {
      self->m_selected = *it;
    } else if (!list.empty()) {
      self->m_selected = list.front();
    }
  } else {
    // A node without a stored template starts with the first one of its type, or with none if the
    // type has none.
    self->m_selected = list.empty() ? std::nullopt : std::optional<WorldNodeTemplate>(list.front());
  }
  self->renderTemplateChoice();
  self->renderTemplateFields();
}

void WorldNodeEditor::_loadMentionedScenes() {
  if (!m_node) return;
  startBackground(QStringLiteral("loading mentioning scenes"), _loadScenes(QPointer<WorldNodeEditor>(this), m_ref, m_node->id));
}

QCoro::Task<void> WorldNodeEditor::_loadScenes(QPointer<WorldNodeEditor> self, std::shared_ptr<state::Ref> ref,
                                               Uuid nodeId) {
  std::vector<Scene> scenes;
  try {
    auto load = WorldBuilderActions::getMentionedScenes(*ref, nodeId);
    scenes = co_await std::move(load);
  } catch (...) {
    // A failed read is shown like an empty list, with the label renderScenes() draws for no
    // scenes.
    scenes.clear();
  }
  // Compares the node rather than the load number: the scenes still fit after a reload of the same
  // node, but not after a change to another.
  if (!self || !self->m_node || self->m_node->id != nodeId) co_return;
  self->m_scenes = std::move(scenes);
  self->renderScenes();
}

// ---- changes and saving ----

void WorldNodeEditor::_markDirty() {
  // Changes made while a node is being filled in, or before there is a session to save them, are
  // not edits to keep.
  if (m_loading || !m_node || !m_session) return;
  m_session->markChanged();
  // Taken once for a run of edits, not again at each keystroke, until _saveStateChanged() or a new
  // load lets it go.
  if (!m_holdsGuard) {
    m_holdsGuard = true;
    const QPointer<WorldNodeEditor> self(this);
    // The guard is given a save function that holds the editor weakly, so calling it after the tab
    // has closed is harmless.
    m_ref->notifier(worldBuildingGuardProvider).markDirty([self] { return guardSave(self); });
  }
}

// Not a coroutine itself: it passes on the session's task, or a finished one when no node is
// loaded, so callers can await the result either way.
QCoro::Task<void> WorldNodeEditor::saveNode() {
  if (!m_node || !m_session) return nothing();
  return m_session->saveAndWait(false);
}

void WorldNodeEditor::flushPendingSaves() {
  // Written after a save in flight, never beside it.
  if (m_session) m_session->flush();
}

// Needs m_node to be set. The record is built afresh, so a member that is not copied here goes out
// with its default value; a new member of WorldNode has to be added here to survive a save.
WorldNode WorldNodeEditor::_buildUpdatedNode() const {
  const WorldNode& loaded = *m_node;
  WorldNode out{};
  out.id = loaded.id;
  out.projectId = loaded.projectId;
  out.parentId = loaded.parentId;
  out.type = loaded.type;
  out.sortOrder = loaded.sortOrder;
  out.createdAt = loaded.createdAt;
  // Sent as it stands in the field, without trimming.
  out.name = m_name ? m_name->text() : loaded.name;
  // For a folder, notes, tags, template and extra fields stay unset.
  if (loaded.type != WorldNodeType::folder) {
    out.notes = m_notes ? writeQuillDocument(m_notes->delta()) : loaded.notes;
    out.tags = std::vector<QString>(m_tags.begin(), m_tags.end());
    out.templateId = m_selected ? m_selected->id : std::nullopt;
    // The values go out whole, including those of fields the selected template does not show, so
    // switching templates loses no entered text.
    out.extraFields = m_fieldValues;
  }
  // Stamped at each call, so two builds differ in time even when nothing was edited.
  out.updatedAt = m_ref->read(clockProvider)->now();
  return out;
}

// Replaces a value in place or appends a new pair. With age = 30 stored, setting age to 31 keeps
// its position, while setting home adds a pair at the end.
void WorldNodeEditor::setFieldValue(const QString& name, const QString& value) {
  auto it = std::find_if(m_fieldValues.begin(), m_fieldValues.end(), [&](const auto& kv) { return kv.first == name; });
  if (it != m_fieldValues.end()) {
    it->second = value;
  } else {
    m_fieldValues.emplace_back(name, value);
  }
  _markDirty();
}

void WorldNodeEditor::_showTemplateManager() {
  if (!m_node) return;
  startBackground(QStringLiteral("managing templates"),
                  _templateManager(QPointer<WorldNodeEditor>(this), m_ref, m_node->projectId, m_node->type));
}

QCoro::Task<void> WorldNodeEditor::_templateManager(QPointer<WorldNodeEditor> self, std::shared_ptr<state::Ref> ref,
                                                    Uuid projectId, WorldNodeType type) {
  co_await WorldNodeTemplateManager::show(self, *ref, projectId, type);
  // The editor may have closed, or taken another node, while the manager was open. The reload
  // therefore uses the type of the node shown now, not the one passed in.
  if (!self || !self->m_node) co_return;
  // The loaded (or last saved) node's template, not a selection not saved yet.
  self->_loadTemplatesForType(self->m_node->type, self->m_node->templateId);
}

// ---- the view ----

void WorldNodeEditor::buildLoadedView() {
  const Theme& theme = themeOf(m_ref);
  // Deleted through the event loop, so code still running inside the old view can return first.
  if (m_view) {
    m_stack->removeWidget(m_view);
    m_view->hide();
    m_view->deleteLater();
  }
  // These belong to the old view and a folder's view does not create them again; the render
  // methods and _buildUpdatedNode() take null as "not there". m_name and m_save are left out
  // because they are created anew below for both kinds of node.
  m_templateChoice = nullptr;
  m_templateBox = nullptr;
  m_notes = nullptr;
  m_tagEditor = nullptr;
  m_fieldsSection = nullptr;
  m_fieldsColumn = nullptr;
  m_fieldsTitle = nullptr;
  m_scenesBox = nullptr;

  const WorldNode& node = *m_node;
  const bool folder = node.type == WorldNodeType::folder;
  const QColor primary = palette().color(QPalette::Highlight);

  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("worldNodeView"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* page = new QWidget(scroll);
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(32, 24, 32, 32);
  column->setSpacing(28);
  scroll->setWidget(page);

  // Header: type badge, caption and name, template controls, Save.
  auto* header = new QHBoxLayout;
  header->setSpacing(12);
  auto* badge = new QLabel(page);
  badge->setObjectName(QStringLiteral("typeBadge"));
  badge->setFixedSize(44, 44);
  badge->setAlignment(Qt::AlignCenter);
  badge->setStyleSheet(QStringLiteral("background: %1; border-radius: 10px;").arg(cssColor(primary, 0.12)));
  badge->setPixmap(materialIconPixmap(worldNodeTypeIconName(node.type), primary, 24));
  header->addWidget(badge);
  auto* titleColumn = new QVBoxLayout;
  titleColumn->setSpacing(2);
  auto* typeCaption = sectionTitle(theme, worldNodeTypeLabel(node.type), page);
  typeCaption->setObjectName(QStringLiteral("typeCaption"));
  titleColumn->addWidget(typeCaption);
  m_name = new QLineEdit(page);
  m_name->setObjectName(QStringLiteral("nodeName"));
  m_name->setAccessibleName(QStringLiteral("Name"));
  m_name->setFrame(false);
  m_name->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; font-size: 22px; font-weight: 700; }"));
  // textEdited reports typing but not setText(), so _applyNode() can fill in the name without
  // marking a change.
  connect(m_name, &QLineEdit::textEdited, this, [this] { _markDirty(); });
  titleColumn->addWidget(m_name);
  header->addLayout(titleColumn, 1);
  // The template controls and Save: beside the name where it keeps room for a name, below it otherwise.
  auto* tail = new QWidget(page);
  auto* tailRow = new QHBoxLayout(tail);
  tailRow->setContentsMargins(0, 0, 0, 0);
  tailRow->setSpacing(12);
  if (!folder) {
    auto* manage = new QToolButton(tail);
    manage->setObjectName(QStringLiteral("manageTemplates"));
    manage->setAutoRaise(true);
    manage->setIcon(materialIcon(QStringLiteral("tune"), theme.softInk, 20));
    manage->setToolTip(QStringLiteral("Manage Templates"));
    manage->setAccessibleName(QStringLiteral("Manage Templates"));
    connect(manage, &QToolButton::clicked, this, [this] { _showTemplateManager(); });
    tailRow->addWidget(manage);
    // Holds the caption and the combo box, so renderTemplateChoice() can hide both together. The
    // manage button sits outside it and stays usable when the type has no templates.
    m_templateBox = new QWidget(tail);
    auto* templateColumn = new QVBoxLayout(m_templateBox);
    templateColumn->setContentsMargins(0, 0, 0, 0);
    templateColumn->setSpacing(2);
    templateColumn->addWidget(sectionTitle(theme, QStringLiteral("Template"), m_templateBox));
    m_templateChoice = new QComboBox(m_templateBox);
    m_templateChoice->setObjectName(QStringLiteral("templateChoice"));
    m_templateChoice->setAccessibleName(QStringLiteral("Template"));
    m_templateChoice->setFixedWidth(150);
    // activated reports a choice by the user, not an index set from code, so drawing the choice
    // again does not end up here.
    connect(m_templateChoice, &QComboBox::activated, this, [this](int index) {
      // Entry 0 is "None" and shifts the templates by one: entry 2 is m_templates[1].
      if (index <= 0) {
        m_selected.reset();
      } else if (index - 1 < int(m_templates.size())) {
        m_selected = m_templates[std::size_t(index - 1)];
      }
      renderTemplateFields();
      _markDirty();
    });
    templateColumn->addWidget(m_templateChoice);
    tailRow->addWidget(m_templateBox);
  }
  m_save = new QPushButton(QStringLiteral("Save"), tail);
  m_save->setObjectName(QStringLiteral("saveNode"));
  connect(m_save, &QPushButton::clicked, this, [this] { startBackground(kSaving, saveNode()); });
  tailRow->addWidget(m_save);
  header->addWidget(tail);
  column->addLayout(header);
  auto* secondLine = new QHBoxLayout;
  secondLine->addStretch(1);
  column->addLayout(secondLine);
  wrapWhenNarrow(page, header, secondLine, tail, [page, column, header, tail, badge](bool) {
    constexpr int kNameRoom = 220;
    const int room = page->width() - column->contentsMargins().left() - column->contentsMargins().right();
    // The badge, the room for a name, the controls and the two gaps between them must fit. On a
    // page 600 wide the margins leave 536: controls of 230 need 44 + 220 + 230 + 24 = 518 and fit,
    // controls of 260 need 548 and do not.
    return badge->width() + kNameRoom + tail->sizeHint().width() + 2 * header->spacing() <= room;
  });

  if (folder) {
    auto* hint = new QFrame(page);
    hint->setObjectName(QStringLiteral("folderHint"));
    hint->setStyleSheet(QStringLiteral("QFrame#folderHint { background: rgba(0,0,0,0.04); border-radius: 10px; }"));
    auto* row = new QHBoxLayout(hint);
    auto* icon = new QLabel(hint);
    icon->setPixmap(materialIconPixmap(QStringLiteral("folder"), theme.softInk, 20));
    row->addWidget(icon);
    auto* text = new QLabel(QStringLiteral("Folder — drag nodes here to organise them."), hint);
    text->setObjectName(QStringLiteral("folderHintText"));
    row->addWidget(text, 1);
    column->addWidget(hint);
  } else {
    // 1. The selected template's fields (shown only when it has some).
    auto* fields = new QWidget;
    m_fieldsColumn = new QVBoxLayout(fields);
    m_fieldsColumn->setContentsMargins(0, 0, 0, 0);
    m_fieldsColumn->setSpacing(10);
    // Starts without a title; renderTemplateFields() writes the template's name into
    // m_fieldsTitle.
    m_fieldsSection = section(theme, QString(), fields, page, &m_fieldsTitle);
    m_fieldsSection->setObjectName(QStringLiteral("templateFields"));
    column->addWidget(m_fieldsSection);

    // 2. Tags.
    m_tagEditor = new WorldNodeTagEditor(m_tags, [this](const QStringList& tags) {
      // m_tags is the copy that gets saved; the tag editor is given the new list back so that it
      // shows the same.
      m_tags = tags;
      m_tagEditor->setTags(tags);
      _markDirty();
    });
    column->addWidget(section(theme, QStringLiteral("Tags"), m_tagEditor, page));

    // 3. The scenes that mention the node.
    m_scenesBox = new QWidget;
    m_scenesBox->setObjectName(QStringLiteral("appearsIn"));
    // Needs no pointer here: the box owns its layout, and renderScenes() gets it back through
    // layout().
    new FlowLayout(m_scenesBox, 8);
    column->addWidget(section(theme, QStringLiteral("Appears In"), m_scenesBox, page));

    // 4. Notes: toolbar, divider and the spell-checked page in a bordered box.
    auto* notesBox = new QFrame;
    notesBox->setObjectName(QStringLiteral("notesBox"));
    notesBox->setFixedHeight(340);
    notesBox->setStyleSheet(QStringLiteral("QFrame#notesBox { border: 1px solid rgba(0,0,0,0.12); border-radius: 8px; }"));
    auto* notesColumn = new QVBoxLayout(notesBox);
    notesColumn->setContentsMargins(0, 0, 0, 0);
    notesColumn->setSpacing(0);
    m_notes = makeRichTextField(*m_ref, notesBox);
    m_notes->setObjectName(QStringLiteral("nodeNotes"));
    m_notes->setFrameShape(QFrame::NoFrame);
    auto* toolbar = new RichTextToolbar(
        theme, m_notes,
        {QStringLiteral("undo"), QStringLiteral("redo"), QStringLiteral("bold"), QStringLiteral("italic"),
         QStringLiteral("underline"), QStringLiteral("strike"), QStringLiteral("header"), QStringLiteral("list:ordered"),
         QStringLiteral("list:bullet"), QStringLiteral("blockquote"), QStringLiteral("link"), QStringLiteral("clean")},
        notesBox);
    notesColumn->addWidget(toolbar);
    auto* divider = new QFrame(notesBox);
    divider->setFrameShape(QFrame::HLine);
    divider->setFixedHeight(1);
    notesColumn->addWidget(divider);
    notesColumn->addWidget(m_notes, 1);
    // The source of the change is ignored, so it is m_loading that keeps the text set by
    // _applyNode() from counting as an edit.
    connect(m_notes, &RichTextEditor::deltaChanged, this, [this](const Delta&, ChangeSource) { _markDirty(); });
    column->addWidget(section(theme, QStringLiteral("Notes"), notesBox, page));
  }
  column->addStretch(1);

  m_view = scroll;
  m_stack->addWidget(m_view);
  m_stack->setCurrentWidget(m_view);
  // Templates and scenes are still empty at this point, so these calls draw the empty state. The
  // background loads draw their parts again when they finish.
  renderTemplateChoice();
  renderTemplateFields();
  renderScenes();
  renderSaveButton();
}

void WorldNodeEditor::renderSaveButton() {
  if (!m_save) return;
  // Disabled during a save even if typing goes on. When the session reports its next change, the
  // button is enabled again if something is still unsaved.
  m_save->setEnabled(isDirty() && !isSaving());
  m_save->setText(isSaving() ? QStringLiteral("Saving…") : QStringLiteral("Save"));
}

void WorldNodeEditor::renderTemplateChoice() {
  if (!m_templateChoice || !m_templateBox) return;
  m_templateBox->setVisible(!m_templates.empty());
  // Silences the combo box while it is emptied and refilled, which changes its current index
  // several times.
  const QSignalBlocker quiet(m_templateChoice);
  m_templateChoice->clear();
  m_templateChoice->addItem(QStringLiteral("None"));
  QFont italic = m_templateChoice->font();
  italic.setItalic(true);
  m_templateChoice->setItemData(0, italic, Qt::FontRole);
  int current = 0;
  for (std::size_t i = 0; i < m_templates.size(); ++i) {
    m_templateChoice->addItem(m_templates[i].name);
    // One is added for the "None" entry: with Hero and Villain listed and Villain selected, the
    // index is 2. Without a match it stays 0, which is "None".
    if (m_selected && m_selected->id == m_templates[i].id) current = int(i) + 1;
  }
  m_templateChoice->setCurrentIndex(current);
}

void WorldNodeEditor::renderTemplateFields() {
  const Theme& theme = themeOf(m_ref);
  if (!m_fieldsSection || !m_fieldsColumn) return;
  // takeAt() hands over the layout item but does not delete its widget, so both are deleted. Doing
  // it at once also keeps fieldInput() from finding an old input under the same object name.
  while (QLayoutItem* item = m_fieldsColumn->takeAt(0)) {
    delete item->widget();  // rebuilt from a choice or a load, never from inside one of these inputs
    delete item;
  }
  const bool shown = m_selected && !m_selected->fields.empty();
  m_fieldsSection->setVisible(shown);
  if (!shown) return;
  m_fieldsTitle->setText(m_selected->name.toUpper());
  QWidget* holder = m_fieldsColumn->parentWidget();
  const QString prefix = m_node->id.toString() + QLatin1Char('_');
  for (const WorldNodeTemplateField& field : m_selected->fields) {
    // Values are looked up by field name, so a field that two templates share keeps its text when
    // the template changes.
    const QString stored = valueOf(m_fieldValues, field.name).value_or(QString());
    const QString name = field.name;
    if (field.fieldType == QStringLiteral("checkbox")) {
      auto* box = new QCheckBox(field.label, holder);
      box->setObjectName(prefix + name);
      // Checkboxes are stored as the texts "true" and "false"; a missing or different value shows
      // as unchecked. Set before the signal is connected, so drawing the box does not mark a
      // change.
      box->setChecked(stored == QStringLiteral("true"));
      connect(box, &QCheckBox::toggled, this,
              [this, name](bool on) { setFieldValue(name, on ? QStringLiteral("true") : QStringLiteral("false")); });
      m_fieldsColumn->addWidget(box);
      continue;
    }
    if (field.fieldType == QStringLiteral("multiline")) {
      // Rendered Markdown that turns into an editor when tapped; the field shows its own label.
      auto* text = new MarkdownTextField(field.label, stored, theme.ink,
                                         QStringLiteral("Click to add ") + field.label.toLower() + QStringLiteral("…"),
                                         holder, 12, 6);
      text->setObjectName(prefix + name);
      text->setAccessibleName(field.label);
      text->onChanged = [this, name](const QString& markdown) { setFieldValue(name, markdown); };
      m_fieldsColumn->addWidget(text);
      continue;
    }
    // A type that is neither checkbox nor multiline, "number" included, gets a caption and a
    // single line.
    auto* caption = new QLabel(field.label, holder);
    caption->setTextFormat(Qt::PlainText);
    m_fieldsColumn->addWidget(caption);
    auto* line = new QLineEdit(stored, holder);
    line->setObjectName(prefix + name);
    QuorvantaDialog::inputDecoration(*m_ref, line, field.label);
    // A hint for on-screen keyboards, not a check of the input: the value is stored as the text
    // that was typed.
    if (field.fieldType == QStringLiteral("number")) line->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    connect(line, &QLineEdit::textEdited, this, [this, name](const QString& text) { setFieldValue(name, text); });
    m_fieldsColumn->addWidget(line);
  }
}

void WorldNodeEditor::renderScenes() {
  const Theme& theme = themeOf(m_ref);
  if (!m_scenesBox) return;
  QLayout* flow = m_scenesBox->layout();
  while (QLayoutItem* item = flow->takeAt(0)) {
    delete item->widget();  // rebuilt from a choice or a load, never from inside one of these inputs
    delete item;
  }
  // Also what is shown until _loadScenes() has answered.
  if (m_scenes.empty()) {
    auto* none = new QLabel(QStringLiteral("Not yet detected in any scene."), m_scenesBox);
    none->setObjectName(QStringLiteral("noScenes"));
    none->setStyleSheet(QStringLiteral("color: %1;").arg(theme.softInk.name()));
    flow->addWidget(none);
    return;
  }
  for (const Scene& scene : m_scenes) {
    auto* chip = new QFrame(m_scenesBox);
    chip->setObjectName(QStringLiteral("sceneChip"));
    chip->setStyleSheet(QStringLiteral("QFrame#sceneChip { background: rgba(0,0,0,0.05); border-radius: 12px; }"));
    auto* row = new QHBoxLayout(chip);
    row->setContentsMargins(8, 4, 10, 4);
    row->setSpacing(4);
    auto* icon = new QLabel(chip);
    icon->setPixmap(materialIconPixmap(QStringLiteral("article"), theme.softInk, 14));
    row->addWidget(icon);
    auto* title = new QLabel(scene.title, chip);
    // A title containing markup is shown literally.
    title->setTextFormat(Qt::PlainText);
    row->addWidget(title);
    flow->addWidget(chip);
  }
}

// ---- the tab ----

void addWorldNodeTabContent(WorkspaceTabContentBuilders& builders, WorldNodeEditorHooks hooks) {
  // The builder keeps its own copy of the hooks and passes it to the editor of each tab it builds.
  builders.set(WorkspaceTabKind::worldNode, [hooks](const WorkspaceTabContentContext& context, QWidget* parent) {
    auto* editor = new WorldNodeEditor(*context.ref, context.targetId, context.tabId, context.editors, hooks, parent);
    // The returned update function can be called after the editor is gone; it then does nothing.
    const QPointer<WorldNodeEditor> weak(editor);
    // The editor loads its node itself; a project reload only matters when the tab shows another node.
    return WorkspaceTabContent{editor, [weak](const WorkspaceTabContentContext& next) {
                                 if (weak) weak->setNodeId(next.targetId);
                               }};
  });
}

}  // namespace qv
