#pragma once

// The two dialogs of mind maps: naming a new map and choosing its starting pattern, and renaming a
// map. Both save through MindMapActions on the shared naming frame.

#ifndef Q_MOC_RUN  // moc cannot read the record macros
#include "client/protocol/definitions/mind_map.h"
#endif
#include "platform/state/ref.h"
#include "platform/state/shared_ref.h"
#include "studio/components/canvas_editor/canvas_name_dialog.h"
#include "studio/planning/mind_map/mind_map_patterns.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QPushButton;

namespace qv {

struct MindMap;

// Columns of the pattern grid for the width it has: width / 140 rounded down, held within 2..4.
int mindMapPatternColumns(double availableWidth);

class NewMindMapDialog : public CanvasNameDialog {
  Q_OBJECT
 public:
  NewMindMapDialog(state::Ref& ref, Uuid projectId, QWidget* parent = nullptr);

  // The created map, or nothing when the user cancels or closes the dialog.
  static QCoro::Task<std::optional<MindMap>> show(QWidget* anchor, state::SharedRef ref, Uuid projectId);

  const MindMapPatternTemplate& selectedPattern() const;
  void selectPattern(int index);
  // The created map once Create succeeded; shared so it outlives the dialog, which deletes itself
  // when it closes.
  std::shared_ptr<std::optional<MindMap>> created() const { return m_created; }

 protected:
  QCoro::Task<void> save(QString name) override;

 private:
  std::shared_ptr<state::Ref> m_ref;
  Uuid m_projectId;
  std::vector<QPushButton*> m_cards;
  int m_selected = 0;
  // Shared with show(), which reads it after the dialog has gone.
  std::shared_ptr<std::optional<MindMap>> m_created;
};

class RenameMindMapDialog : public CanvasRenameDialog {
  Q_OBJECT
 public:
  // Renames a copy of the record; `onSaved` hears the new name once it is stored.
  RenameMindMapDialog(state::Ref& ref, MindMap mindMap, std::function<void(const QString&)> onSaved = {},
      QWidget* parent = nullptr);

  // As showRename: true when renamed, false when cancelled or unchanged, nothing when dismissed.
  static QCoro::Task<std::optional<bool>> show(QWidget* anchor, state::SharedRef ref, MindMap mindMap,
                                               std::function<void(const QString&)> onSaved = {});
};

}  // namespace qv
