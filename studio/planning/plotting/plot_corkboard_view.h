// The corkboard: one horizontal strip of index-card columns, one per chapter, grouped by plot book and part
// behind thin vertical dividers, ending with a tile that adds a chapter at plot level. It writes nothing:
// every card, tile and menu entry calls the editor's handler. A reload updates the widgets whose records
// changed, keyed by id, and keeps the rest.
#pragma once

#include <QColor>
#include <QString>

#include <functional>
#include <optional>

#include "studio/planning/plotting/plot_view_handlers.h"
#include "studio/planning/plotting/plot_view_pieces.h"

class QBoxLayout;
class QLabel;
class QScrollArea;

namespace qv::plotting {

class BeatTag;

// One scene of a corkboard column: status dot, "Scene n", beat tag, title, summary, POV and word target.
// A tap (click, Enter or Space) selects the scene; it has no menu and cannot be dragged.
class SceneIndexCard : public TapBox {
 public:
  SceneIndexCard(std::function<void(const Uuid&)> onTap, QWidget* parent = nullptr);
  void setScene(const PlotScene& scene, bool selected, const QColor& accent);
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
  void hoverChanged() override { restyle(); }

 private:
  void restyle();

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

// One chapter's column: header with the chapter menu, title, count line, scene cards and "Add scene".
class ChapterColumn : public QWidget {
 public:
  ChapterColumn(const PlotViewHandlers& handlers, QWidget* parent = nullptr);
  void setChapter(const PlotChapter& chapter, const std::optional<Uuid>& selectedSceneId, const QColor& accent);
  const PlotChapter& chapter() const { return chapter_; }

  QString numberText() const;
  QString actPillText() const;  // empty when no pill shows
  QString titleText() const;
  QString countText() const;
  MenuButton* menuButton() const { return menu_; }
  QWidget* addSceneTile() const { return addScene_; }
  std::vector<SceneIndexCard*> cards() const { return cards_.ordered(); }

 private:
  std::vector<MenuEntry> menuEntries();

  const PlotViewHandlers& handlers_;
  PlotChapter chapter_;
  QColor accent_;
  QLabel* number_;
  BeatTag* actPill_;
  MenuButton* menu_;
  ElidedLabel* title_;
  QLabel* count_;
  QBoxLayout* cardsLayout_;
  QWidget* addScene_;
  KeyedWidgets<Uuid, SceneIndexCard> cards_;
};

// A book's or part's divider: a label turned a quarter counter-clockwise that opens the menu, over a line
// that runs to the bottom of the view.
class CorkboardDivider : public QWidget {
 public:
  enum class Kind { book, part };
  CorkboardDivider(Kind kind, std::function<std::vector<MenuEntry>()> entries, QWidget* parent = nullptr);
  void setLabel(const QString& text, const QString& toolTip, const QColor& accent);
  QString labelText() const { return text_; }
  MenuButton* menuButton() const { return button_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Kind kind_;
  QString text_;
  QColor accent_;
  MenuButton* button_;
};

class CorkboardView : public PlotView {
 public:
  CorkboardView(PlotViewHandlers handlers, QWidget* parent = nullptr);
  void showPlot(const Plot& plot, StructureTemplate structure, const std::optional<Uuid>& selectedSceneId) override;

  // The strip's items in order: dividers, chapter columns and the "New chapter" tile.
  std::vector<QWidget*> stripItems() const;
  ChapterColumn* columnFor(const Uuid& chapterId) const;
  SceneIndexCard* cardFor(const Uuid& sceneId) const;
  CorkboardDivider* bookDivider(const Uuid& bookId) const;
  CorkboardDivider* partDivider(const Uuid& partId) const;
  QWidget* addChapterTile() const { return addChapter_; }

 private:
  PlotViewHandlers handlers_;
  QScrollArea* scroll_;
  QBoxLayout* strip_;
  QWidget* addChapter_;
  QWidget* addChapterHolder_;
  KeyedWidgets<QString, QWidget> items_;
  std::map<Uuid, PlotBook> books_;
  std::map<Uuid, PlotPart> parts_;
};

}  // namespace qv::plotting
