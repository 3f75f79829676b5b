// The beat grid: the plot's chapters crossed with its point-of-view characters. One row per chapter, one
// column per POV value found in the plot's scenes, and in each cell the chapter's scenes told from that POV
// as small chips; book and part bands separate the rows. It writes nothing: a chip selects its scene. Row
// heights are worked out from the plot, and only the bands and rows in or near the viewport have widgets,
// handed on to the next ones while scrolling.
#pragma once

#include <QColor>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "studio/planning/plotting/plot_lazy_area.h"
#include "studio/planning/plotting/plot_view_handlers.h"
#include "studio/planning/plotting/plot_view_pieces.h"

class QBoxLayout;
class QLabel;
class QPainter;

namespace qv {
struct Theme;
namespace state {
class Ref;
}
}  // namespace qv

namespace qv::plotting {

// Every present povCharacter of the chapters' scenes (each chapter's stored scene order), first occurrence
// first; the empty text is a value, and values differing in case are different.
std::vector<QString> povColumns(const std::vector<PlotChapter>& chapters);

// 32-bit FNV-1a over the text's UTF-16 code units (low byte first): the same value in every run, so a POV
// keeps its colour between sessions.
std::uint32_t povHash(const QString& text);
// One of six colours by povHash modulo 6; the sixth is the accent colour.
QColor povColor(const QString& pov, const QColor& accent);

// The grid's pieces keep its Ref and take the theme it serves.
class GridSceneChip : public TapBox {
 public:
  GridSceneChip(std::shared_ptr<state::Ref> ref, const PlotViewHandlers* handlers, QWidget* parent = nullptr);
  void setScene(const PlotScene& scene, const QColor& color, bool selected);
  const PlotScene& scene() const { return scene_; }
  bool isSelected() const { return selected_; }
  QColor color() const { return color_; }
  QString titleText() const;
  QColor dotColor() const;

 private:
  std::shared_ptr<state::Ref> ref_;
  PlotScene scene_;
  bool hasScene_ = false;
  QColor color_;
  bool selected_ = false;
  Dot* dot_;
  ElidedLabel* title_;
};

// A book's or part's band across the grid.
class BeatGridBand : public QWidget {
 public:
  enum class Kind { book, part };
  BeatGridBand(std::shared_ptr<state::Ref> ref, Kind kind, QWidget* parent = nullptr);
  void setBand(const QString& text, const QColor& accent, int columnCount);
  QString text() const;
  Kind kind() const { return kind_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::shared_ptr<state::Ref> ref_;
  Kind kind_;
  QColor accent_;
  int columns_ = 0;
  QLabel* icon_;
  QLabel* label_;
};

class BeatGridRow : public QWidget {
 public:
  BeatGridRow(std::shared_ptr<state::Ref> ref, const PlotViewHandlers* handlers, QWidget* parent = nullptr);
  void setChapter(const PlotChapter& chapter, const std::vector<QString>& povs, const QColor& accent,
                  const std::optional<Uuid>& selectedSceneId);
  const PlotChapter& chapter() const { return chapter_; }
  QString numberText() const;
  QString titleText() const;
  // The chips of the column at `index`, top to bottom.
  std::vector<GridSceneChip*> chips(std::size_t index) const;
  // The row's height for a chapter under these POV columns, as the grid places it; the chapter cell's
  // height comes from `cache`.
  static int heightFor(const Theme& theme, const PlotChapter& chapter, const std::vector<QString>& povs,
                       MeasureCache& cache);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  struct Cell {
    QWidget* widget;
    QBoxLayout* layout;
    KeyedWidgets<Uuid, GridSceneChip> chips;
  };
  std::shared_ptr<state::Ref> ref_;
  const PlotViewHandlers* handlers_;
  PlotChapter chapter_;
  std::vector<QString> povs_;
  QLabel* number_;
  ElidedLabel* title_;
  QBoxLayout* row_;
  std::vector<std::unique_ptr<Cell>> cells_;
};

class BeatGridView : public PlotView {
 public:
  // The grid lays out and paints in the theme `ref` serves.
  BeatGridView(PlotViewHandlers handlers, state::Ref& ref, QWidget* parent = nullptr);
  ~BeatGridView() override;
  void showPlot(const Plot& plot, StructureTemplate structure, const std::optional<Uuid>& selectedSceneId) override;
  void revealScene(const Uuid& sceneId) override;

  // The message shown instead of the grid when no scene has a POV; null while the grid shows.
  QString emptyMessage() const;
  std::vector<QString> columns() const { return povs_; }
  QStringList columnTitles() const;
  // Every band and row under the header in order, shown or not: the band's text or "CH n".
  QStringList gridLines() const;
  // The shown bands and rows under the header, in order.
  std::vector<QWidget*> gridItems() const;
  // Shown widgets (null while out of view).
  BeatGridRow* rowFor(const Uuid& chapterId) const;
  GridSceneChip* chipFor(const Uuid& sceneId) const;
  // Scrolls the scene's chip into view and answers it.
  GridSceneChip* revealChip(const Uuid& sceneId);
  LazyItemArea* area() const { return area_; }

 private:
  struct Entry;
  void bind(std::size_t index, QWidget* widget);
  void paintCard(QPainter& painter, const QRect& exposed);

  PlotViewHandlers handlers_;
  std::shared_ptr<state::Ref> ref_;
  LazyItemArea* area_;
  QLabel* empty_;
  QWidget* header_;
  QBoxLayout* headerRow_;
  std::vector<QString> povs_;
  QColor headerAccent_;
  QColor accent_;
  std::optional<Uuid> selectedSceneId_;
  std::vector<Entry> entries_;
  std::unordered_map<QString, QString> chipRows_;  // scene id → the key of its chapter's row
  int cardBottom_ = 0;
  MeasureCache heights_;
};

}  // namespace qv::plotting
