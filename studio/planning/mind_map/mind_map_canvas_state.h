#pragma once

// What the mind-map canvas knows and does apart from drawing: the content it edits in place, the
// selection and its modes, undo and redo of whole-content snapshots, the commands, inline editing,
// and finding nodes. The widget forwards gestures and keys here and draws what it reads back; the host
// hears of every change of the content through `onChanged`.

#include "studio/components/canvas/canvas_box_index.h"
#include "studio/components/canvas/undo_stack.h"
#include "studio/planning/mind_map/mind_map_content.h"

#include <QPointF>
#include <QRectF>
#include <QHash>
#include <QSet>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace qv {

// A project entity a node can link to, as the entity picker yields it.
struct MindMapEntityTarget {
  QString entityKind{};
  QString entityId{};
  QString entityTitle{};
  std::optional<QString> worldNodeType{};
};

struct MindMapDeletePrompt {
  QString title{};
  QString message{};
  QSet<QString> subtree{};  // the ids the confirmed delete removes, fixed before the user answers
};

class MindMapCanvasState {
 public:
  static constexpr int kUndoLimit = 100;
  static constexpr double kChildDistance = 180;

  using ChangeHandler = std::function<void(const MindMapContent&)>;
  // Node sizes come from the text measure by default; tests may pass a fixed one.
  using Measure = std::function<QSizeF(const QString&)>;

  explicit MindMapCanvasState(MindMapContent content, ChangeHandler onChanged = {}, Measure measure = {});

  const MindMapContent& content() const { return m_content; }
  int revision() const { return m_revision; }
  const QSet<QString>& hiddenIds() const;
  QRectF nodeBox(const MindMapNode& node) const;
  // Topmost visible node whose box holds the point (canvas units); nothing over empty canvas.
  const MindMapNode* nodeAt(const QPointF& point) const;
  // The boxes of the visible nodes, keyed by their place in the content's node list.
  const CanvasBoxIndex& nodeIndex() const;
  bool hasChildren(const QString& id) const;
  int descendantCount(const QString& id) const;

  // Selection and modes.
  const std::optional<QString>& selectedNodeId() const { return m_selectedNodeId; }
  const MindMapNode* selectedNode() const;
  const QSet<QString>& multiSelection() const { return m_multiSelection; }
  bool linkMode() const { return m_linkMode; }
  bool boxSelectMode() const { return m_boxSelectMode; }
  std::optional<QRectF> marqueeRect() const;
  void selectNode(const QString& id);
  void toggleLink();
  void toggleBoxSelect();
  void escape();

  // Undo and redo.
  void mutate(const std::function<void(MindMapContent&)>& change);
  bool canUndo() const { return m_history.canUndo(); }
  bool canRedo() const { return m_history.canRedo(); }
  int undoDepth() const { return int(m_history.undoDepth()); }
  void undo();
  void redo();

  // Gestures, in canvas units.
  void tapEmpty();
  void tapNode(const QString& id);
  void secondaryTapNode(const QString& id);
  void dragStart(const QString& id);
  void dragMove(const QString& id, const QPointF& delta);
  void dragEnd();
  void marqueeStart(const QPointF& point);
  void marqueeMove(const QPointF& point);
  void finishMarquee();
  void nudgeSelection(double dx, double dy);

  // Inline editing: the field's text lives here while a node is being edited.
  const std::optional<QString>& editingNodeId() const { return m_editingNodeId; }
  const QString& editText() const { return m_editText; }
  void startEditing(const QString& id);
  void setEditText(const QString& text) { m_editText = text; }
  void stopEditing();

  // Commands. Each that changes the content is one undo step.
  QString addNode(const QPointF& position, const std::optional<QString>& parentId = std::nullopt);
  void addChildNode();
  std::optional<MindMapDeletePrompt> deletePrompt(const QString& id) const;
  void deleteNodes(const QSet<QString>& subtree);
  void toggleCollapse(const QString& id);
  void updateNodeColor(const QString& id, MindMapNodeColor color);
  void addLink(const QString& fromId, const QString& toId);
  void linkEntity(const QString& id, const MindMapEntityTarget& target);
  void unlinkEntity();
  void autoLayout();

  // Find.
  bool searchOpen() const { return m_searchOpen; }
  const QString& searchText() const { return m_searchText; }
  const QStringList& searchMatches() const { return m_searchMatches; }
  int matchIndex() const { return m_matchIndex; }
  void openSearch() { m_searchOpen = true; }
  // Each returns the node to centre the view on, when a match was focused.
  std::optional<QString> runSearch(const QString& text);
  std::optional<QString> nextMatch();
  void closeSearch();
  void revealNode(const QString& id);

 private:
  void pushUndo();
  void changed();
  void reconcileSelection();
  void applyOverlapResolution(MindMapContent& content, const QString& id) const;
  std::optional<QString> focusMatch(int index);

  MindMapContent m_content;
  ChangeHandler m_onChanged;
  Measure m_measure;
  int m_revision = 0;
  mutable int m_hiddenRevision = -1;
  mutable QSet<QString> m_hidden;
  mutable QSet<QString> m_parents;  // ids some link starts at, as of m_hiddenRevision
  mutable QHash<QString, QSizeF> m_sizes;  // measured label sizes by text
  mutable CanvasBoxIndex m_nodeIndex;
  mutable int m_nodeIndexRevision = -1;

  std::optional<QString> m_selectedNodeId;
  QSet<QString> m_multiSelection;
  bool m_linkMode = false;
  bool m_boxSelectMode = false;
  std::optional<QPointF> m_marqueeStart, m_marqueeEnd;
  std::optional<QString> m_editingNodeId;
  QString m_editText;
  UndoStack<MindMapContent> m_history{kUndoLimit};

  bool m_searchOpen = false;
  QString m_searchText;
  QStringList m_searchMatches;
  int m_matchIndex = 0;
};

}  // namespace qv
