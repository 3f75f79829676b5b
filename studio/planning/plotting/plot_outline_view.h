// The outline: a table-like column of the plot. Column titles, one collapsible block per plot book, then
// the plot's own chapters; inside each scope the parts with their acts, then the acts of the chapters
// without part; each chapter opens into one row per scene. Blocks start open and keep their state while
// they stay in the view; a block made anew (its parent was closed and opened again, or its record came
// back) starts open again. Nothing here writes: every control calls the editor's handler.
#pragma once

#include <QColor>
#include <QString>

#include <optional>
#include <vector>

#include "studio/planning/plotting/plot_view_handlers.h"
#include "studio/planning/plotting/plot_view_pieces.h"

class QBoxLayout;
class QLabel;
class QScrollArea;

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

// What every block hands down to the rows inside it.
struct OutlineContext {
  const PlotViewHandlers* handlers = nullptr;
  QColor accent;
  std::optional<Uuid> selectedSceneId;
};

// A header that opens and closes a body. Closing drops the body's widgets, so that opening rebuilds them
// (and every inner block starts open).
class CollapsibleBlock : public PaintedBox {
 public:
  explicit CollapsibleBlock(QWidget* parent = nullptr);
  bool isExpanded() const { return expanded_; }
  void toggle();
  TapBox* header() const { return header_; }
  QWidget* body() const { return body_; }

 protected:
  virtual void fillBody() = 0;
  virtual void clearBody() = 0;
  void refreshBody();
  void setChevron(const QColor& color, bool triangle = false);
  QBoxLayout* headerRow_;
  QBoxLayout* bodyLayout_;

 private:
  TapBox* header_;
  QLabel* chevron_;
  QWidget* body_;
  QColor chevronColor_;
  bool triangle_ = false;
  bool expanded_ = true;
};

class OutlineSceneRow : public TapBox {
 public:
  explicit OutlineSceneRow(const PlotViewHandlers* handlers, QWidget* parent = nullptr);
  void setScene(const PlotScene& scene, bool selected, const QColor& accent);
  const PlotScene& scene() const { return scene_; }
  bool isSelected() const { return selected_; }
  QString titleText() const;
  std::optional<QString> summaryText() const;  // none when no summary line shows
  QString beatText() const;                     // empty without a beat tag
  QString povText() const;
  QString statusText() const;
  QString targetText() const;

 protected:
  void hoverChanged() override { restyle(); }

 private:
  void restyle();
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

class OutlineChapterRow : public CollapsibleBlock {
 public:
  explicit OutlineChapterRow(QWidget* parent = nullptr);
  void setChapter(const PlotChapter& chapter, const OutlineContext& context);
  const PlotChapter& chapter() const { return chapter_; }
  QString headerText() const;  // "n. title"
  std::optional<QString> summaryText() const;
  std::vector<OutlineSceneRow*> sceneRows() const { return rows_.ordered(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void fillBody() override;
  void clearBody() override { rows_.clear(); }

 private:
  PlotChapter chapter_;
  OutlineContext context_;
  QLabel* number_;
  QLabel* title_;
  ElidedLabel* summary_;
  KeyedWidgets<Uuid, OutlineSceneRow> rows_;
};

class ActSection : public CollapsibleBlock {
 public:
  explicit ActSection(QWidget* parent = nullptr);
  void setGroup(const ActGroup& group, const OutlineContext& context);
  QString labelText() const;
  QString descriptionText() const;
  QString countText() const;
  std::vector<OutlineChapterRow*> chapterRows() const { return rows_.ordered(); }

 protected:
  void fillBody() override;
  void clearBody() override { rows_.clear(); }

 private:
  ActGroup group_;
  OutlineContext context_;
  QLabel* label_;
  ElidedLabel* description_;
  QLabel* count_;
  KeyedWidgets<Uuid, OutlineChapterRow> rows_;
};

class PartSection : public CollapsibleBlock {
 public:
  explicit PartSection(QWidget* parent = nullptr);
  void setSection(const OutlineScopeSection& section, const OutlineContext& context);
  const PlotPart& part() const { return part_; }
  QString titleText() const;
  std::optional<QString> subtitleText() const;  // none when hidden
  QString countText() const;
  QString emptyText() const;                    // empty when the part has act groups
  MenuButton* menuButton() const { return menu_; }
  std::vector<ActSection*> actSections() const { return acts_.ordered(); }

 protected:
  void fillBody() override;
  void clearBody() override;

 private:
  PlotPart part_;
  std::vector<ActGroup> groups_;
  OutlineContext context_;
  QLabel* title_;
  ElidedLabel* subtitle_;
  QLabel* count_;
  MenuButton* menu_;
  QLabel* empty_ = nullptr;
  KeyedWidgets<QString, ActSection> acts_;
};

// The part and act blocks of one scope, re-used by key across reloads.
class ScopeSections : public QWidget {
 public:
  explicit ScopeSections(QWidget* parent = nullptr);
  void setSections(const std::vector<OutlineScopeSection>& sections, const OutlineContext& context);
  // PartSection or ActSection, in order.
  std::vector<QWidget*> blocks() const { return blocks_.ordered(); }
  void clear() { blocks_.clear(); }

 private:
  QBoxLayout* layout_;
  KeyedWidgets<QString, QWidget> blocks_;
};

class OutlineBookSection : public CollapsibleBlock {
 public:
  explicit OutlineBookSection(QWidget* parent = nullptr);
  void setBook(const PlotBook& book, const std::vector<PlotChapter>& chapters, const std::vector<PlotPart>& parts,
               StructureTemplate structure, const OutlineContext& context);
  const PlotBook& book() const { return book_; }
  QString titleText() const;
  QString countText() const;
  QString emptyText() const;  // empty when the book shows blocks
  MenuButton* menuButton() const { return menu_; }
  ScopeSections* sections() const { return sections_; }

 protected:
  void fillBody() override;
  void clearBody() override;

 private:
  PlotBook book_;
  std::vector<OutlineScopeSection> content_;
  OutlineContext context_;
  QLabel* title_;
  QLabel* count_;
  MenuButton* menu_;
  QLabel* empty_ = nullptr;
  ScopeSections* sections_ = nullptr;
};

class OutlineView : public PlotView {
 public:
  OutlineView(PlotViewHandlers handlers, QWidget* parent = nullptr);
  void showPlot(const Plot& plot, StructureTemplate structure, const std::optional<Uuid>& selectedSceneId) override;

  QStringList columnTitles() const;
  std::vector<OutlineBookSection*> bookSections() const { return books_.ordered(); }
  // The "UNGROUPED" heading row; shown only when the plot has books and plot-level chapters.
  QWidget* ungroupedRow() const { return ungrouped_; }
  QAbstractButton* newPartButton() const { return newPart_; }
  ScopeSections* plotSections() const { return plotSections_; }
  OutlineSceneRow* sceneRowFor(const Uuid& sceneId) const;

 private:
  PlotViewHandlers handlers_;
  QScrollArea* scroll_;
  QBoxLayout* column_;
  QWidget* header_;
  QWidget* ungrouped_;
  QAbstractButton* newPart_;
  ScopeSections* plotSections_;
  KeyedWidgets<Uuid, OutlineBookSection> books_;
};

}  // namespace qv::plotting
