// The outline: a table-like column of the plot. Column titles, one collapsible block per plot book, then
// the plot's own chapters; inside each scope the parts with their acts, then the acts of the chapters
// without part; each chapter opens into one row per scene. Blocks start open and keep their state while
// they stay in the view; a block made anew (its parent was closed and opened again, or its record came
// back) starts open again. Nothing here writes: every control calls the editor's handler.
//
// The blocks are laid out as one run of rows (headers, scene rows, notes) with the blocks' cards painted
// behind them; widgets exist only for the rows in or near the viewport and are handed on while scrolling.
#pragma once

#include <QColor>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <set>
#include <unordered_map>
#include <vector>

#include "studio/planning/plotting/plot_lazy_area.h"
#include "studio/planning/plotting/plot_view_handlers.h"
#include "studio/planning/plotting/plot_view_pieces.h"

class QLabel;

namespace qv {
struct Theme;
namespace state {
class Ref;
}
}  // namespace qv

namespace qv::plotting {

class BeatTag;
class StatusChip;

// One block of a scope: a part with its chapter count and act groups, or an act of the chapters without
// part.
struct OutlineScopeSection {
  std::optional<PlotPart> part;
  int chapterCount = 0;          // of a part block
  std::vector<ActGroup> acts;    // of a part block
  ActGroup act;                  // of an act block
};

// A scope's blocks: one per part in the given order (its chapters grouped by act), then one per act group of
// the chapters without part. A chapter filed under a part the scope does not hold counts as without part.
std::vector<OutlineScopeSection> outlineScopeSections(const std::vector<PlotChapter>& chapters,
                                                      const std::vector<PlotPart>& parts, StructureTemplate structure);

// The header row of a block: a tap (click, Enter or Space) opens or closes the block. The rows keep the
// Ref of their view and take the theme it serves.
class OutlineBlockHeader : public TapBox {
 public:
  OutlineBlockHeader(std::shared_ptr<state::Ref> ref, std::function<void()> onToggle, bool triangle,
                     QWidget* parent = nullptr);
  bool isExpanded() const { return expanded_; }
  void setExpanded(bool expanded);

 protected:
  std::shared_ptr<state::Ref> ref_;
  QBoxLayout* row_;

 private:
  void setChevron();
  QLabel* chevron_;
  bool triangle_;
  bool expanded_ = true;
  bool chevronSet_ = false;
};

class OutlineSceneRow : public TapBox {
 public:
  OutlineSceneRow(std::shared_ptr<state::Ref> ref, const PlotViewHandlers* handlers, QWidget* parent = nullptr);
  void setScene(const PlotScene& scene, bool selected, const QColor& accent);
  const PlotScene& scene() const { return scene_; }
  bool isSelected() const { return selected_; }
  QString titleText() const;
  std::optional<QString> summaryText() const;  // none when no summary line shows
  QString beatText() const;                     // empty without a beat tag
  QString povText() const;
  QString statusText() const;
  QString targetText() const;
  static int heightFor(const Theme& theme, const PlotScene& scene);
  // The narrowest row that still shows the title beside the four fixed columns.
  static int minimumRowWidth(const Theme& theme);

 protected:
  void hoverChanged() override { restyle(); }

 private:
  void restyle();
  std::shared_ptr<state::Ref> ref_;
  PlotScene scene_;
  bool hasScene_ = false;
  bool selected_ = false;
  QColor accent_;
  Dot* dot_;
  ElidedLabel* title_;
  ElidedLabel* summary_;
  BeatTag* beat_;
  QLabel* pov_;
  StatusChip* status_;
  QLabel* target_;
};

class OutlineChapterRow : public OutlineBlockHeader {
 public:
  OutlineChapterRow(std::shared_ptr<state::Ref> ref, std::function<void()> onToggle, QWidget* parent = nullptr);
  void setChapter(const PlotChapter& chapter);
  const PlotChapter& chapter() const { return chapter_; }
  QString headerText() const;  // "n. title"
  std::optional<QString> summaryText() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  PlotChapter chapter_;
  QLabel* number_;
  QLabel* title_;
  ElidedLabel* summary_;
};

class ActSection : public OutlineBlockHeader {
 public:
  ActSection(std::shared_ptr<state::Ref> ref, std::function<void()> onToggle, QWidget* parent = nullptr);
  void setGroup(const ActGroup& group, const QColor& accent);
  QString labelText() const;
  QString descriptionText() const;
  QString countText() const;

 private:
  QColor accent_;
  QLabel* label_;
  ElidedLabel* description_;
  QLabel* count_;
};

class PartSection : public OutlineBlockHeader {
 public:
  PartSection(std::shared_ptr<state::Ref> ref, std::function<void()> onToggle, const PlotViewHandlers* handlers,
              QWidget* parent = nullptr);
  void setPart(const PlotPart& part, int chapterCount, const QColor& accent);
  const PlotPart& part() const { return part_; }
  QString titleText() const;
  std::optional<QString> subtitleText() const;  // none when hidden
  QString countText() const;
  MenuButton* menuButton() const { return menu_; }

 private:
  const PlotViewHandlers* handlers_;
  PlotPart part_;
  QColor accent_;
  QLabel* icon_;
  QLabel* word_;
  QLabel* title_;
  ElidedLabel* subtitle_;
  QLabel* count_;
  MenuButton* menu_;
};

class OutlineBookSection : public OutlineBlockHeader {
 public:
  OutlineBookSection(std::shared_ptr<state::Ref> ref, std::function<void()> onToggle, const PlotViewHandlers* handlers,
                     QWidget* parent = nullptr);
  void setBook(const PlotBook& book, int chapterCount, const QColor& accent);
  const PlotBook& book() const { return book_; }
  QString titleText() const;
  QString countText() const;
  MenuButton* menuButton() const { return menu_; }

 private:
  const PlotViewHandlers* handlers_;
  PlotBook book_;
  QColor accent_;
  QLabel* icon_;
  QLabel* title_;
  QLabel* count_;
  MenuButton* menu_;
};

class OutlineView : public PlotView {
 public:
  // The outline lays out and paints in the theme `ref` serves.
  OutlineView(PlotViewHandlers handlers, state::Ref& ref, QWidget* parent = nullptr);
  ~OutlineView() override;
  void showPlot(const Plot& plot, StructureTemplate structure, const std::optional<Uuid>& selectedSceneId) override;
  void revealScene(const Uuid& sceneId) override;

  // Every row of the outline in order, shown or not, each as one line indented two spaces a level:
  // the column titles, "▾ Book 1: Title · 4 ch" (▸ when closed), "▾ PART Title · subtitle · 1 ch",
  // "▾ ACT I · description · 2 chapters", "▾ 3. Title · summary", scene rows as
  // "title | beat | POV | status | target" (a summary line adds " / summary" after the title), the
  // empty-block notes and "UNGROUPED · New Part".
  QStringList outlineLines() const;
  // The widget of the row at that line, scrolled into view.
  QWidget* revealLine(int line);
  // The line of the first row whose text (without indentation and mark) starts with `prefix`, or -1.
  int lineOf(const QString& prefix) const;
  // The shown row of a scene (null while it is out of view), and the same scrolled into view.
  OutlineSceneRow* sceneRowFor(const Uuid& sceneId) const;
  OutlineSceneRow* revealSceneRow(const Uuid& sceneId);
  QStringList columnTitles() const;
  LazyItemArea* area() const { return area_; }

 private:
  struct Row;
  struct Frame;
  void layoutRows();
  void toggle(const QString& key);
  void bind(std::size_t index, QWidget* widget);
  void paintFrames(QPainter& painter, const QRect& exposed);

  PlotViewHandlers handlers_;
  std::shared_ptr<state::Ref> ref_;
  LazyItemArea* area_;
  // What the last plot gave: the rows are laid out again from these when a block opens or closes.
  Plot plot_;
  StructureTemplate structure_ = StructureTemplate::threeAct;
  std::optional<Uuid> selectedSceneId_;
  QColor accent_;
  std::vector<Row> rows_;
  std::vector<Frame> frames_;
  std::set<QString> closed_;
  std::unordered_map<QString, QString> parentOf_;
};

}  // namespace qv::plotting
