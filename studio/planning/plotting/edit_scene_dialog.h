// The dialog that edits every planning field of one plot scene. It writes nothing: Save hands the edited
// copy back to the plot editor, which stores it; Delete closes and runs the editor's delete action.
#pragma once

#ifndef Q_MOC_RUN  // moc cannot read the record macros
#include "platform/state/shared_ref.h"

#include "client/protocol/definitions/plot_scene.h"
#include "client/protocol/definitions/world_node_type.h"
#endif

#include "studio/components/dialogs/entity/entity_dialog.h"
#include "studio/planning/plotting/edit_scene_world_nodes.h"

#include <QString>

#include <functional>
#include <optional>
#include <variant>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace qv {
class BusyRing;
namespace state {
class ProviderWatcher;
}
}  // namespace qv

namespace qv::plotting {

// What the author has in the dialog, as typed.
struct EditSceneForm {
  QString title;
  QString summary;
  QString sceneType;
  QString goal;
  QString conflict;
  QString outcome;
  QString targetWordCount;
  QString notes;
  QString status;
  std::optional<QString> povName;
  std::optional<QString> locationName;

  static EditSceneForm fromScene(const PlotScene& scene);
};

// The edited copy of `scene`, or the message that refuses the form. Texts are trimmed and an empty one
// clears its field; the beat tag, numbers, chapter and links stay as they are.
std::variant<PlotScene, QString> editedScene(const PlotScene& scene, const EditSceneForm& form);

// A search box over the project's world nodes of one type; typing filters the open list, picking a row
// sets the name. Typed text never becomes the name by itself.
class WorldNodePicker : public QWidget {
 public:
  WorldNodePicker(state::Ref& ref, Uuid projectId, WorldNodeType type, const QString& label, const QString& iconName,
                  std::optional<QString> name, SceneWorldNodes nodes, QWidget* parent = nullptr);

  const std::optional<QString>& name() const { return m_name; }
  bool isOpen() const { return m_open; }
  const QString& query() const { return m_query; }
  // What a tap on the search field or the arrow does: reload the lists, then open or close.
  void toggle();
  void refresh();
  void pick(const QString& name);
  void clear();

  QLineEdit* searchField() const { return m_search; }
  QToolButton* clearButton() const { return m_clear; }
  QToolButton* refreshButton() const { return m_refresh; }
  QToolButton* toggleButton() const { return m_toggle; }
  QListWidget* list() const { return m_list; }
  QLabel* message() const { return m_message; }
  BusyRing* ring() const { return m_ring; }
  QLabel* chip() const { return m_chipText; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void render();
  QString typeName() const;

  std::shared_ptr<state::Ref> m_ref;
  Uuid m_projectId;
  WorldNodeType m_type;
  SceneWorldNodes m_nodes;
  std::optional<QString> m_name;
  bool m_open = false;
  QString m_query;
  state::ProviderWatcher* m_watcher = nullptr;
  QLineEdit* m_search;
  QToolButton* m_clear;
  QToolButton* m_refresh;
  QToolButton* m_toggle;
  QWidget* m_dropdown;
  BusyRing* m_ring;
  QLabel* m_message;
  QListWidget* m_list;
  QWidget* m_chip;
  QLabel* m_chipText;
};

class EditSceneDialog : public EntityDialog {
  Q_OBJECT
 public:
  EditSceneDialog(state::Ref& ref, Uuid projectId, PlotScene scene, std::function<void()> onDelete,
                  SceneWorldNodes nodes = defaultSceneWorldNodes(), QWidget* parent = nullptr);

  // The edited copy after Save; nothing after Cancel or Delete (Delete then runs `onDelete` once).
  static QCoro::Task<std::optional<PlotScene>> show(QWidget* anchor, state::SharedRef ref, Uuid projectId, PlotScene scene,
                                                    std::function<void()> onDelete);
  // The same dialog with another source of world nodes.
  static QCoro::Task<std::optional<PlotScene>> show(QWidget* anchor, state::SharedRef ref, Uuid projectId, PlotScene scene,
                                                    std::function<void()> onDelete, SceneWorldNodes nodes);

  // The fields as typed now.
  EditSceneForm typedForm() const;
  QLineEdit* titleField() const { return m_title; }
  QPlainTextEdit* summaryField() const { return m_summary; }
  QLineEdit* sceneTypeField() const { return m_sceneType; }
  QPlainTextEdit* goalField() const { return m_goal; }
  QPlainTextEdit* conflictField() const { return m_conflict; }
  QPlainTextEdit* outcomeField() const { return m_outcome; }
  QLineEdit* targetField() const { return m_target; }
  QPlainTextEdit* notesField() const { return m_notes; }
  QComboBox* statusChoice() const { return m_statusChoice; }
  const QString& status() const { return m_status; }
  WorldNodePicker* povPicker() const { return m_pov; }
  WorldNodePicker* locationPicker() const { return m_location; }
  QPushButton* deleteButton() const { return m_delete; }

 protected:
  void onSubmit() override;

 private:
  void onDeletePressed();

  PlotScene m_scene;
  std::function<void()> m_onDelete;
  QString m_status;
  QLineEdit* m_title;
  QPlainTextEdit* m_summary;
  WorldNodePicker* m_pov;
  WorldNodePicker* m_location;
  QComboBox* m_statusChoice;
  QLineEdit* m_sceneType;
  QPlainTextEdit* m_goal;
  QPlainTextEdit* m_conflict;
  QPlainTextEdit* m_outcome;
  QLineEdit* m_target;
  QPlainTextEdit* m_notes;
  QPushButton* m_delete;
};

}  // namespace qv::plotting

Q_DECLARE_METATYPE(qv::PlotScene)
