#pragma once

// The board canvas's state and the board-level operations its toolbar, menus, cards and gestures
// call: adding elements, connecting, auto-arranging, refreshing group frames, stepping through
// search matches and turning a web address in a note into a link preview; and the view's zoom and
// fit, the selection, marquee, dragging, connecting, group menu and deleting behind the canvas's
// pointer and keys. It edits the content it
// is given in place and tells the host through `onChanged`. The view it draws in is reached through
// `BoardViewport`, so the operations run without widgets.

#include "client/protocol/definitions/link_metadata.h"
#include "studio/frame/workspace_tabs/workspace_tab.h"
#include "studio/planning/research_board/board_geometry.h"
#include "studio/planning/research_board/research_board_entity_link.h"
#include "studio/planning/research_board/research_board_models.h"

#include <QHash>
#include <QPointF>
#include <QRectF>
#include <QSet>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QTransform>

#include "studio/components/canvas/canvas_view.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace qv {

// What the operations need of the canvas view. A scene point p shows at transform.map(p).
class BoardViewport {
 public:
  virtual ~BoardViewport() = default;
  // The laid-out size of the view; none before the first layout.
  virtual std::optional<QSizeF> laidOutSize() const = 0;
  virtual QTransform viewTransform() const = 0;
  // Takes the transform at once, without animation.
  virtual void setViewTransform(const QTransform& transform) = 0;
  // The state changed: redraw.
  virtual void stateChanged() = 0;
};

class ResearchBoardCanvasState {
 public:
  using LinkPreviewFetch = std::function<QCoro::Task<std::optional<LinkMetadata>>(QString url)>;

  // Note sizes and the link-preview height.
  static constexpr double kNoteHeight = 100;
  static constexpr double kLinkPreviewHeight = 220;

  // `groupColors`: the colours offered for groups and shapes, the theme's primary colour first.
  ResearchBoardCanvasState(ResearchBoardContent& content, BoardViewport& viewport, std::vector<QRgb> groupColors);
  ~ResearchBoardCanvasState();
  ResearchBoardCanvasState(const ResearchBoardCanvasState&) = delete;
  ResearchBoardCanvasState& operator=(const ResearchBoardCanvasState&) = delete;

  // Inputs from the host.
  std::function<void(const ResearchBoardContent&)> onChanged;
  bool snapToGrid = false;
  QString boardId;
  QString searchQuery;
  LinkPreviewFetch fetchLinkPreview;  // the server's page preview; none asked without it

  ResearchBoardContent& content() { return _content; }
  const ResearchBoardContent& content() const { return _content; }

  // Selection: ids in the order they were selected, and the element whose toolbar shows.
  const QStringList& selectedIds() const { return _selectedIds; }
  const CanvasElement* toolbarElement() const;
  // Only that element selected, with its toolbar.
  void selectElement(const QString& id);
  const std::optional<QString>& connectingFromId() const { return _connectingFromId; }
  void setConnectingFromId(std::optional<QString> id);
  const std::vector<QRgb>& groupColors() const { return _groupColors; }
  // When the theme changes. An empty list is ignored.
  void setGroupColors(std::vector<QRgb> colors);

  // A note or a group at the first free place from `position` (not snapped), selected.
  void addElement(ElementType type, QPointF position);
  // Pans the view the least that shows the element whole (24 pixels in from the edges), so an
  // element added out of view is seen to arrive; nothing when it shows already.
  void revealElement(const QString& id);
  // At `position`, else the middle of the view; snapped when snapping is on.
  void addImageElement(std::optional<QPointF> position, const QString& imageUrl);
  // "rectangle", "ellipse", "arrow" or "line", in the primary colour.
  void addShapeElement(const QString& shape, std::optional<QPointF> position);
  void addEntityLinkElement(const EntityLinkTarget& target, std::optional<QPointF> position);
  // Nothing for the same id twice or a pair already joined either way.
  void _addConnection(const QString& fromId, const QString& toId);
  // Top-level groups and loose elements in rows from (100, 100) on the 50-unit grid, wrapping past
  // x = 1500; a group takes everything inside it along.
  void autoArrange();
  // Every group with members takes its frame from them. Neither redraws nor reports a change.
  void _updateAllGroupBounds();
  // Selects and centres the match after the element with the toolbar (the first when none).
  void centerNextMatch(const QString& query);
  bool _matchesSearch(const CanvasElement& element) const;
  void _centerOnElement(const CanvasElement& element);
  QPointF _viewportCenterScene() const;
  // After a note's text changed to `text`: starts, refreshes or removes its link preview.
  void _checkForLinks(const QString& elementId, const QString& text);
  QPointF _snapPos(QPointF point) const;

  // --- The view ---------------------------------------------------------------------------------
  static constexpr double kMinScale = 0.1;
  static constexpr double kMaxScale = 5.0;
  // The zoom range, and a fit that leaves 80 pixels on each side.
  static CanvasLimits viewLimits() { return CanvasLimits{kMinScale, kMaxScale, 0, 0, 160}; }
  double scale() const;
  // About the middle of the view, within 0.1 … 5.0; nothing before the view has a size.
  void zoomBy(double factor);
  // Every element in view with 80 units each side (the identity for an empty board).
  void fitToView();
  // After the first frame: group frames that do not fit their members are corrected and reported
  // once. True when something moved.
  bool fixGroupFramesOnOpen();

  // --- Selection, marquee, dragging and connecting -------------------------------------------------
  const std::optional<QString>& editingNoteId() const { return _editingNoteId; }
  void startEditingNote(const QString& id);
  // The group title as the toolbar's title field shows it.
  const QString& titleText() const { return _titleText; }
  void setGroupTitle(const QString& id, const QString& text);
  bool isShiftDown() const { return _isShiftDown; }
  // The keyboard's Shift state; true when it changed.
  bool setShiftDown(bool down);
  const CanvasElement* _firstSelected() const;
  bool isSelectedForDisplay(const CanvasElement& element) const;
  void tapElement(const QString& id, bool shiftHeld);
  void tapEmptyCanvas();
  void escape();
  void marqueeDown(QPointF scenePoint);
  void marqueeMove(QPointF scenePoint);
  void marqueeUp();
  void marqueeCancel();
  bool isMarqueeActive() const { return _isMarqueeActive; }
  std::optional<QRectF> marqueeRect() const;
  void _startElementDrag(const QString& id);
  // `delta`: the pointer's movement since the last step, in scene units.
  void _updateElementPosition(const QString& id, QPointF delta);
  void endElementDrag();
  const std::vector<AlignmentGuide>& guides() const { return _guides; }
  const std::optional<QPointF>& pointerScenePos() const { return _pointerScenePos; }
  void hoverAt(QPointF scenePoint);

  // --- Cards ---------------------------------------------------------------------------------------
  // A note's text as typed: stored, link previews checked, reported, frames refitted.
  void noteTextChanged(const QString& id, const QString& text);
  // The laid-out outer size of a card; small or unchanged sizes are ignored.
  void reportCardSize(const QString& id, QSizeF size);
  // A placeholder image card got its picture.
  void placeholderUploaded(const QString& id, const QString& url);
  std::optional<WorkspaceTab> _openLinkedEntity(const CanvasElement& element) const;

  // --- Toolbar, menus and deleting -----------------------------------------------------------------
  struct ToolbarControls {
    bool color = false, connect = false, group = false, remove = false;
    bool operator==(const ToolbarControls&) const = default;
  };
  static ToolbarControls toolbarControls(ElementType type);
  static QString groupControlTooltip(const CanvasElement& element);
  QString deleteTooltip() const;
  // A colour for the toolbar's element, or for every selected note, shape and group.
  void applyColor(QRgb color);
  struct GroupMenuEntry {
    QString value;  // "add_note", "remove", or a group's id; empty for the divider
    QString label;
    bool current = false;  // shown bold with a check mark
    std::optional<QRgb> color;
    bool operator==(const GroupMenuEntry&) const = default;
  };
  std::vector<GroupMenuEntry> groupMenuEntries(const QString& elementId) const;
  void chooseGroupMenuEntry(const QString& elementId, const QString& value);
  void _toggleGroup(const QString& elementId, const QString& groupId);
  struct DeleteQuestion {
    QString title, message;
    QString targetId;
  };
  // What the confirmation asks; none when nothing is selected.
  std::optional<DeleteQuestion> deleteQuestion() const;
  void _deleteSelected(const QString& targetId);
  void _deleteElement(const QString& id);
  void _deleteBulk();
  // Whether Delete or Backspace starts deleting: only with the canvas itself focused and something
  // selected.
  bool deleteKeyApplies(bool canvasHasFocus) const;

 private:
  ResearchBoardContent& _content;
  BoardViewport& _viewport;
  QStringList _selectedIds;
  std::optional<QString> _toolbarElementId;
  std::optional<QString> _connectingFromId;
  std::vector<QRgb> _groupColors;
  std::optional<QString> _editingNoteId;
  QString _titleText;
  bool _isShiftDown = false;
  std::optional<QPointF> _marqueeStart, _marqueeEnd;
  bool _isMarqueeActive = false;
  QPointF _dragStartPos, _dragDelta;
  QHash<QString, QPointF> _groupDragStarts;
  std::vector<AlignmentGuide> _guides;
  std::optional<QPointF> _pointerScenePos;
  // Dropped with the state, so a late preview reply knows the canvas is gone.
  std::shared_ptr<ResearchBoardCanvasState*> _alive;

  void _commit(CanvasElement element, bool updateGroups);
  void _changed();
  void _deleteSingleElement(const QString& id);
  void _moveDescendants(const QString& groupId, QPointF move, const QSet<QString>& skip);
  static QCoro::Task<void> _fetchPreview(std::weak_ptr<ResearchBoardCanvasState*> alive, LinkPreviewFetch fetch,
                                         QString elementId, QString url);
};

}  // namespace qv
