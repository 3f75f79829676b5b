#pragma once

// The research-board canvas: the 40000 × 40000 scene through a pan-and-zoom view, with the grid,
// group frames, shapes, connections, cards, the selection toolbar, guides and the Shift marquee,
// and the zoom controls floating at the bottom left. It edits the content it is given in place
// (through ResearchBoardCanvasState) and reports every change through `onChanged`; a host that must
// show other content builds a new canvas.

#include "studio/components/canvas/canvas_backdrop.h"
#include "studio/components/canvas/canvas_box_index.h"
#include "studio/components/canvas/canvas_gestures.h"
#include "studio/components/canvas/canvas_repaint.h"
#include "studio/components/hairline_painter.h"
#include "studio/frame/workspace_tabs/workspace_tab.h"
#include "studio/planning/research_board/board_image_source.h"
#include "studio/planning/research_board/research_board_canvas_state.h"

#include <QHash>
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QLineEdit;
class QTextDocument;
class QToolButton;

namespace qv {

class AvatarImageLoader;
class ResearchBoardNoteView;
struct Theme;

namespace state {
class Ref;
}

class ResearchBoardCanvas : public QWidget, private BoardViewport {
  Q_OBJECT
 public:
  struct MenuItem {
    QString value;  // empty: a divider
    QString label;
    bool bold = false;
    bool checked = false;
    std::optional<QRgb> color = std::nullopt;  // a swatch before the label
  };
  struct Callbacks {
    std::function<void(const ResearchBoardContent&)> onChanged;
    std::function<void(const WorkspaceTab&)> onOpenTab;
    // Picks and uploads a picture for the board; nothing when cancelled. Failures reach the caller.
    std::function<QCoro::Task<std::optional<UploadedBoardImage>>(QWidget* anchor)> pickAndUploadImage;
    std::function<QCoro::Task<std::optional<EntityLinkTarget>>(QWidget* anchor)> pickEntity;
    // ConfirmDeleteDialog when unset.
    std::function<QCoro::Task<bool>(QWidget* anchor, QString title, QString message)> confirmDelete;
    // A pop-up menu at a point of the canvas; the chosen value or nothing. A QMenu when unset.
    std::function<QCoro::Task<std::optional<QString>>(QWidget* anchor, QPoint at, std::vector<MenuItem> items)>
        chooseFromMenu;
    std::function<void(QString)> notify;  // a snack bar
    ResearchBoardCanvasState::LinkPreviewFetch fetchLinkPreview;
    AvatarImageLoader* images = nullptr;  // web pictures; none shows none
  };

  ResearchBoardCanvas(state::Ref& ref, ResearchBoardContent& content, QString boardId, Callbacks callbacks,
                      std::vector<QRgb> groupColors, QWidget* parent = nullptr);
  ~ResearchBoardCanvas() override;

  ResearchBoardCanvasState& state() { return *m_state; }
  void setSnapToGrid(bool on);
  void setSearchQuery(const QString& query);

  // Scene and view.
  QTransform viewTransform() const override { return m_transform; }
  QPointF toScene(const QPointF& viewportPoint) const;
  // The box a card or shape is drawn in, in the canvas's coordinates.
  QRectF drawnRect(const QString& id) const;
  QWidget* selectionToolbar() const { return m_toolbar; }
  QWidget* zoomControls() const { return m_zoomBar; }
  QToolButton* toolbarButton(const QString& name) const;
  ResearchBoardNoteView* noteEditor() const { return m_noteView; }
  QLineEdit* groupTitleField() const { return m_titleField; }
  // Element under a canvas point (cards above shapes above group frames); empty for none.
  QString elementAt(const QPointF& viewportPoint) const;
  // The tooltip under a canvas point: an entity link's title and kind, or "Linked entity
  // unavailable"; empty elsewhere.
  QString toolTipAt(const QPointF& viewportPoint) const;
  // Where the k-th checkbox of a rendered note is drawn, in the canvas's coordinates; empty when
  // there is none.
  QRectF checkboxRect(const QString& noteId, int k) const;

  // The commands that wait for the user.
  QCoro::Task<void> confirmAndDeleteSelection();
  QCoro::Task<void> showGroupMenu(QString elementId, QPoint at);
  QCoro::Task<void> showContextMenu(QPoint at);
  QCoro::Task<void> uploadIntoPlaceholder(QString elementId);
  // "Rectangle", "Ellipse", "Arrow", "Line": the chosen value or nothing.
  QCoro::Task<std::optional<QString>> showShapeMenu(QPoint at);

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // BoardViewport
  std::optional<QSizeF> laidOutSize() const override;
  void setViewTransform(const QTransform& transform) override;
  void stateChanged() override;
  // One step of an element drag: the elements move, and only the areas they (with their
  // connections, frames and guides) covered before and cover now are drawn again.
  void dragStep(QPointF delta);

  struct CardLayout {
    QSizeF size;           // the card as drawn, before the selection scale
    double bodyTop = 0;    // where the inner column starts
    QRectF linkRow;        // an entity link's row, in card coordinates
    QRectF placeholder;    // an empty image card's drop area, in card coordinates
  };
  CardLayout layoutCard(const CanvasElement& element) const;
  void paintCard(QPainter& p, const Theme& theme, const CanvasElement& element, const CardLayout& layout);
  void paintDistantCard(QPainter& p, const CanvasElement& element, const CardLayout& layout, bool selected,
                        bool source);
  void paintShape(QPainter& p, const CanvasElement& element);
  // How a group's frame is drawn.
  struct GroupLook {
    QColor color;  // the group's own colour
    QColor fill;
    QColor outline;
    double outlineWidth = 1;
    double opacity = 1;  // dimmed when a search passes it over
  };
  GroupLook groupLook(const CanvasElement& group) const;
  static QRectF groupTitleRect(const CanvasElement& group);
  // `inView` is what the element index finds in `exposed`.
  void paintGroups(QPainter& p, const QRectF& exposed, const std::vector<int>& inView);
  void paintGroupFrame(QPainter& p, const CanvasElement& group, const GroupLook& look);
  void paintGroupTitle(QPainter& p, const CanvasElement& group);
  void scheduleSizeReports();
  void buildOverlays();
  void placeOverlays();
  void syncNoteEditor();
  void rebuildToolbar();
  QColor primary() const;
  QCoro::Task<std::optional<QString>> choose(QPoint at, std::vector<MenuItem> items);
  void tapAt(const QPointF& viewportPoint, bool shift);
  CanvasGestures makeGestures();
  QImage webImage(const std::optional<QString>& url, bool* failed) const;
  // The rendered text of a note at a width, laid out once per text and width (the cards of a
  // frame only look up its size).
  struct NoteLayoutCache {
    QString text;
    double width = 0;
    std::shared_ptr<QTextDocument> document;
    QSizeF size;  // the document's, taken when it was laid out
  };
  NoteLayoutCache& noteLayout(const CanvasElement& note, double width) const;
  QTextDocument& noteDocument(const CanvasElement& note, double width) const;
  QSizeF noteSize(const CanvasElement& note, double width) const;

  mutable QHash<QString, NoteLayoutCache> m_noteCache;

  // The boxes the elements are drawn and hit in (scene units), keyed by their place in the content:
  // cards above shapes above group frames, a later element above an earlier one. A drag step moves
  // elements without changing a card's size, so the index is then built from the sizes it last laid
  // out.
  const CanvasBoxIndex& elementIndex() const;
  enum class IndexState { stale, moved, valid };
  mutable CanvasBoxIndex m_elementIndex;
  mutable std::vector<QSizeF> m_indexedCardSizes;
  mutable IndexState m_indexState = IndexState::stale;

  std::shared_ptr<state::Ref> m_ref;
  ResearchBoardContent& m_content;
  Callbacks m_callbacks;
  QTransform m_transform;
  std::unique_ptr<ResearchBoardCanvasState> m_state;
  bool m_firstFrameDone = false;
  bool m_reportsQueued = false;
  QHash<QString, QSizeF> m_pendingSizes;
  // Far out, group frames and connections are written into this layer each frame; kept to reuse
  // its memory.
  HairlinePainter m_hairlineLayer;
  CanvasBackdrop m_backdrop;

  // The pointer gesture in progress and the element its press hit.
  CanvasGestures m_gestures;
  QString m_pressId;
  // Set while a drag step moves elements: the state's redraw then repaints only what moved.
  bool m_dragStep = false;
  DragRepaint m_dragRepaint;

  QWidget* m_toolbar = nullptr;
  QString m_toolbarFor;
  QWidget* m_zoomBar = nullptr;
  ResearchBoardNoteView* m_noteView = nullptr;
  QString m_noteViewFor;
  QLineEdit* m_titleField = nullptr;
  std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}  // namespace qv
