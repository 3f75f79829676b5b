#pragma once

// The two dialogs that name research boards: a new board with its starting template chosen from a
// grid of small drawings, and renaming a board. Both save through ResearchBoardActions on the shared
// naming frame.

#ifndef Q_MOC_RUN  // moc cannot read the record macros
#include "client/protocol/definitions/research_board.h"
#endif
#include "platform/state/ref.h"
#include "platform/state/shared_ref.h"
#include "studio/components/canvas_editor/canvas_name_dialog.h"
#include "studio/planning/research_board/research_board_templates.h"

#include <QColor>
#include <QRectF>
#include <QSizeF>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QPushButton;

namespace qv {

struct ResearchBoard;

// Columns of the template grid for the width it has: width / 120 rounded down, held within 2..5.
int researchBoardTemplateColumns(double availableWidth);

// What a template card draws in an area of `area`: each element's box scaled to fit with a margin
// of 6 on the tighter axis and centred (corner radius 3), or, for a board without elements, one
// 40 × 28 outline (corner radius 4) in the middle.
struct TemplatePreviewShapes {
  std::vector<QRectF> boxes;
  std::optional<QRectF> blankOutline;
};
TemplatePreviewShapes templatePreviewShapes(const ResearchBoardContent& content, const QSizeF& area);

class NewResearchBoardDialog : public CanvasNameDialog {
  Q_OBJECT
 public:
  NewResearchBoardDialog(state::Ref& ref, Uuid projectId, QWidget* parent = nullptr);

  // The created board, or nothing when the user cancels or closes the dialog.
  static QCoro::Task<std::optional<ResearchBoard>> show(QWidget* anchor, state::SharedRef ref, Uuid projectId);

  const ResearchBoardTemplate& selectedTemplate() const;
  void selectTemplate(int index);
  std::shared_ptr<std::optional<ResearchBoard>> created() const { return m_created; }

 protected:
  QCoro::Task<void> save(QString name) override;

 private:
  std::shared_ptr<state::Ref> m_ref;
  Uuid m_projectId;
  std::vector<QPushButton*> m_cards;
  int m_selected = 0;
  std::shared_ptr<std::optional<ResearchBoard>> m_created;
};

class RenameResearchBoardDialog : public CanvasRenameDialog {
  Q_OBJECT
 public:
  // Renames a copy of the record; `onSaved` hears the new name once it is stored.
  RenameResearchBoardDialog(state::Ref& ref, ResearchBoard board, std::function<void(const QString&)> onSaved = {},
      QWidget* parent = nullptr);

  // As showRename: true when renamed, false when cancelled or unchanged, nothing when dismissed.
  static QCoro::Task<std::optional<bool>> show(QWidget* anchor, state::SharedRef ref, ResearchBoard board,
                                               std::function<void(const QString&)> onSaved = {});
};

}  // namespace qv
