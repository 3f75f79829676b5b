#pragma once

// The tab of one world node: its type and name, a template of its type whose fields it fills, tags,
// rich-text notes and the scenes that mention it. A folder shows only its type, name and a hint.
// Every change is saved one auto-save delay after the last one (the Save button saves at once), through
// the node's save session; the home page's guard holds the save of the editor that turned dirty last.

#ifndef Q_MOC_RUN  // moc cannot read the record macros
#include "client/protocol/definitions/scene.h"
#include "client/protocol/definitions/world_node.h"
#include "client/protocol/definitions/world_node_template.h"
#include "client/protocol/definitions/world_node_type.h"
#include "studio/frame/workspace_tabs/workspace_tab_content.h"
#endif
#include "studio/frame/workspace_tabs/workspace_editors.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedLayout;
class QVBoxLayout;

namespace qv {

class RichTextEditor;
class WorldNodeSaveSession;
class WorldNodeTagEditor;
namespace state {
class Ref;
}

// What the editor reaches outside its feature: the workspace's tab titles.
struct WorldNodeEditorHooks {
  std::function<void(state::Ref& ref, const QString& tabId, const QString& title)> updateTabTitle;
};

class WorldNodeEditor : public QWidget, public WorkspaceDirtyAware {
  Q_OBJECT
 public:
  // `editors` (may be null) is where the editor registers as the tab's dirty-aware editor.
  WorldNodeEditor(state::Ref& ref, Uuid nodeId, QString tabId, WorkspaceEditorRegistry* editors,
                  WorldNodeEditorHooks hooks = {}, QWidget* parent = nullptr);
  ~WorldNodeEditor() override;

  // Shows another node (loaded afresh; the editor is clean afterwards).
  void setNodeId(Uuid nodeId);

  bool hasUnsavedChanges() const override { return isDirty() || isSaving(); }
  // Cancels the autosave and, when there are unsaved changes, sends them after the save in flight;
  // the guard stays as it is.
  void flushPendingSaves() override;

  // Saves now (the Save button and the guard run it), after the save in flight, and ends when the
  // write carrying the changes ends. Nothing without a loaded node. A failure is told and passes on;
  // the editor stays dirty.
  QCoro::Task<void> saveNode();
  // The node a save writes: the loaded node with the edited values.
  WorldNode _buildUpdatedNode() const;

  const std::optional<WorldNode>& node() const { return m_node; }
  // Changes not yet on the server: unsaved, or in the write on its way.
  bool isDirty() const;
  bool isSaving() const;
  const QStringList& tags() const { return m_tags; }
  const StringMap& fieldValues() const { return m_fieldValues; }
  const std::vector<WorldNodeTemplate>& templates() const { return m_templates; }
  const std::optional<WorldNodeTemplate>& selectedTemplate() const { return m_selected; }
  const std::vector<Scene>& mentionedScenes() const { return m_scenes; }

  QLineEdit* nameEdit() const { return m_name; }
  RichTextEditor* notesEditor() const { return m_notes; }
  WorldNodeTagEditor* tagEditor() const { return m_tagEditor; }
  QComboBox* templateChoice() const { return m_templateChoice; }
  QPushButton* saveButton() const { return m_save; }
  // The input of a template field, named "<node id>_<field name>"; null when not shown.
  QWidget* fieldInput(const QString& fieldName) const;
  // The loaded view; null while the node loads.
  QWidget* loadedView() const;

 private:
  void _loadNode();
  static QCoro::Task<void> _load(QPointer<WorldNodeEditor> self, std::shared_ptr<state::Ref> ref, Uuid nodeId);
  void _applyNode(const WorldNode& node);
  void _loadTemplatesForType(WorldNodeType type, std::optional<Uuid> templateId);
  static QCoro::Task<void> _loadTemplates(QPointer<WorldNodeEditor> self, std::shared_ptr<state::Ref> ref,
                                          WorldNodeType type, std::optional<Uuid> templateId);
  void _loadMentionedScenes();
  static QCoro::Task<void> _loadScenes(QPointer<WorldNodeEditor> self, std::shared_ptr<state::Ref> ref, Uuid nodeId);
  void _markDirty();
  void _startSession();
  void _saveStateChanged();
  void _showTemplateManager();
  static QCoro::Task<void> _templateManager(QPointer<WorldNodeEditor> self, std::shared_ptr<state::Ref> ref,
                                            Uuid projectId, WorldNodeType type);

  void buildLoadedView();
  void renderTemplateChoice();
  void renderTemplateFields();
  void renderScenes();
  void renderSaveButton();
  void setFieldValue(const QString& name, const QString& value);

  std::shared_ptr<state::Ref> m_ref;
  Uuid m_nodeId;
  QString m_tabId;
  WorkspaceEditorRegistry* m_editors;
  WorldNodeEditorHooks m_hooks;

  std::optional<WorldNode> m_node;
  QStringList m_tags;
  std::vector<Scene> m_scenes;
  std::vector<WorldNodeTemplate> m_templates;
  std::optional<WorldNodeTemplate> m_selected;
  StringMap m_fieldValues;
  // The loaded node's saving; none while the node loads.
  std::shared_ptr<WorldNodeSaveSession> m_session;
  bool m_holdsGuard = false;  // the guard holds this editor's save
  bool m_loading = false;
  std::uint64_t m_loadSeq = 0;

  QStackedLayout* m_stack;
  QWidget* m_spinner;
  QWidget* m_view = nullptr;
  QLineEdit* m_name = nullptr;
  RichTextEditor* m_notes = nullptr;
  WorldNodeTagEditor* m_tagEditor = nullptr;
  QComboBox* m_templateChoice = nullptr;
  QWidget* m_templateBox = nullptr;
  QPushButton* m_save = nullptr;
  QWidget* m_fieldsSection = nullptr;
  QVBoxLayout* m_fieldsColumn = nullptr;
  QLabel* m_fieldsTitle = nullptr;
  QWidget* m_scenesBox = nullptr;
};

// The content of world-node tabs: the editor of the tab's node.
void addWorldNodeTabContent(WorkspaceTabContentBuilders& builders, WorldNodeEditorHooks hooks);

}  // namespace qv
