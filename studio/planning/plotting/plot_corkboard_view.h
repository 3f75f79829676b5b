// The corkboard: one horizontal strip of index-card columns, one per chapter, grouped by plot book and part
// behind thin vertical dividers, ending with a tile that adds a chapter at plot level. It writes nothing:
// every card, tile and menu entry calls the editor's handler. Every divider, column head, card and tile
// has its place worked out from the plot alone; widgets exist only for those in or near the viewport and
// are handed on to the next ones while scrolling. A reload re-binds the shown widgets, so a card whose
// scene did not change is left as it was.
#pragma once

#include <QColor>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "studio/planning/plotting/plot_lazy_area.h"
#include "studio/planning/plotting/plot_view_handlers.h"
#include "studio/planning/plotting/plot_view_pieces.h"

class QLabel;

namespace qv {
class Clock;
struct Theme;
namespace state {
class Ref;
}
}  // namespace qv

namespace qv::plotting {

class BeatTag;
class HoverFade;

// One scene of a corkboard column: status dot, "Scene n", beat tag, title, summary, POV and word target.
// A tap (click, Enter or Space) selects the scene; it has no menu and cannot be dragged. The board's pieces
// keep its Ref and take the theme it serves.
class SceneIndexCard : public TapBox {
 public:
  // The hover change fades over 150 ms on `clock`.
  SceneIndexCard(std::shared_ptr<state::Ref> ref, std::function<void(const Uuid&)> onTap, Clock& clock,
                 QWidget* parent = nullptr);
  ~SceneIndexCard() override;
  void setScene(const PlotScene& scene, bool selected, const QColor& accent);
  // The card's height for a scene at the card width, the same figure the board places it with.
  static int heightFor(const Theme& theme, const PlotScene& scene);
  const PlotScene& scene() const { return scene_; }
  bool isSelected() const { return selected_; }

  QString numberText() const;
  QString titleText() const;
  QString summaryText() const;  // empty when the summary is hidden
  QString povText() const;      // empty when the POV is hidden
  QString targetText() const;   // empty when the scene has no target
  const BeatTag* beatTag() const;  // null when hidden
  QColor dotColor() const;

 protected:
  void hoverChanged() override;

 private:
  void restyle();

  std::shared_ptr<state::Ref> ref_;
  std::unique_ptr<HoverFade> fade_;
  PlotScene scene_;
  bool hasScene_ = false;
  bool selected_ = false;
  QColor accent_;
  Dot* dot_;
  QLabel* number_;
  BeatTag* beat_;
  ElidedLabel* title_;
  ElidedLabel* summary_;
  QWidget* povIcon_;
  QLabel* pov_;
  QLabel* target_;
};

// The head of one chapter's column: "CHAPTER n", the act pill and the chapter menu, the title and the count
// line. The column's cards and its "Add scene" tile are items of the board of their own.
class ChapterColumn : public QWidget {
 public:
  ChapterColumn(std::shared_ptr<state::Ref> ref, const PlotViewHandlers& handlers, QWidget* parent = nullptr);
  void setChapter(const PlotChapter& chapter, const QColor& accent);
  const PlotChapter& chapter() const { return chapter_; }
  // The head's height for a chapter, as the board places it.
  static int heightFor(const Theme& theme, const PlotChapter& chapter);

  QString numberText() const;
  QString actPillText() const;  // empty when no pill shows
  QString titleText() const;
  QString countText() const;
  MenuButton* menuButton() const { return menu_; }

 private:
  std::vector<MenuEntry> menuEntries();

  std::shared_ptr<state::Ref> ref_;
  const PlotViewHandlers& handlers_;
  PlotChapter chapter_;
  QColor accent_;
  QLabel* number_;
  BeatTag* actPill_;
  MenuButton* menu_;
  ElidedLabel* title_;
  QLabel* count_;
};

// A book's or part's divider: a label turned a quarter counter-clockwise that opens the menu, over a line
// that runs to the bottom of the view.
class CorkboardDivider : public QWidget {
 public:
  enum class Kind { book, part };
  CorkboardDivider(std::shared_ptr<state::Ref> ref, Kind kind, std::function<std::vector<MenuEntry>()> entries,
                   QWidget* parent = nullptr);
  void setLabel(const QString& text, const QString& toolTip, const QColor& accent);
  QString labelText() const { return text_; }
  MenuButton* menuButton() const { return button_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::shared_ptr<state::Ref> ref_;
  Kind kind_;
  QString text_;
  QColor accent_;
  MenuButton* button_;
};

class CorkboardView : public PlotView {
 public:
  // The board lays out and paints in the theme `ref` serves, and its cards fade on the clock it serves.
  CorkboardView(PlotViewHandlers handlers, state::Ref& ref, QWidget* parent = nullptr);
  ~CorkboardView() override;
  void showPlot(const Plot& plot, StructureTemplate structure, const std::optional<Uuid>& selectedSceneId) override;
  void revealScene(const Uuid& sceneId) override;

  // The strip in order, one line per divider, column and the "New chapter" tile, whether shown or not:
  // the divider's label, "CHAPTER n" for a column, the tile's text.
  QStringList stripLabels() const;
  // Shown widgets (null while the item is out of view).
  ChapterColumn* columnFor(const Uuid& chapterId) const;
  SceneIndexCard* cardFor(const Uuid& sceneId) const;
  QWidget* addSceneTileFor(const Uuid& chapterId) const;
  CorkboardDivider* bookDivider(const Uuid& bookId) const;
  CorkboardDivider* partDivider(const Uuid& partId) const;
  QWidget* addChapterTile() const;
  // The shown cards of a chapter's column, top to bottom.
  std::vector<SceneIndexCard*> cardsOf(const Uuid& chapterId) const;
  // Scrolls the card into view and answers it.
  SceneIndexCard* revealCard(const Uuid& sceneId);
  LazyItemArea* area() const { return area_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct Entry;
  void bind(std::size_t index, QWidget* widget);
  void placeItems();

  PlotViewHandlers handlers_;
  std::shared_ptr<state::Ref> ref_;
  Clock& clock_;
  LazyItemArea* area_;
  std::vector<Entry> entries_;
  std::vector<LazyItem> items_;
  int columnsBottom_ = 0;
  int contentWidth_ = 0;
  std::optional<Uuid> selectedSceneId_;
  QColor accent_;
  MeasureCache heights_;
};

}  // namespace qv::plotting
