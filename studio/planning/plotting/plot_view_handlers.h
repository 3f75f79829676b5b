// What a plot view can ask of the plot editor. Each view is handed the subset it offers; the editor fills
// every entry with one of its handlers (each asks, writes and reports on its own, so the calls return at once).
#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include "client/protocol/definitions/plot.h"
#include "studio/planning/plotting/plot_structure.h"

namespace qv::plotting {

struct PlotViewHandlers {
  std::function<void(const Uuid& sceneId)> selectScene;
  // Without a chapter the editor picks the first plot-level chapter.
  std::function<void(const std::optional<PlotChapter>& chapter)> createScene;
  std::function<void(const PlotScene& scene)> editScene;
  std::function<void(const PlotScene& scene)> deleteScene;
  std::function<void(const PlotScene& scene, const QString& status)> updateSceneStatus;

  // Without a book the chapter (or part) goes to the plot level.
  std::function<void(const std::optional<Uuid>& plotBookId)> createChapter;
  std::function<void(const PlotChapter& chapter)> renameChapter;
  std::function<void(const PlotChapter& chapter)> setChapterActLabel;
  std::function<void(const PlotChapter& chapter)> deleteChapter;
  std::function<void(const PlotChapter& chapter)> moveChapterToPart;

  std::function<void(const PlotBook& book)> renameBook;
  std::function<void(const PlotBook& book)> deleteBook;

  std::function<void(const std::optional<Uuid>& plotBookId)> createPart;
  std::function<void(const PlotPart& part)> addChapterToPart;
  std::function<void(const PlotPart& part)> renamePart;
  std::function<void(const PlotPart& part)> deletePart;
};

// One of the editor's four views (corkboard, outline, beat grid, canvas). The editor builds a view when it
// is first shown and keeps it, and hands the shown view the plot again after every reload, template change
// or selection change; a view updates the widgets whose records changed (keyed by id) instead of
// rebuilding everything.
class PlotView : public QWidget {
 public:
  using QWidget::QWidget;
  virtual void showPlot(const Plot& plot, StructureTemplate structure, const std::optional<Uuid>& selectedSceneId) = 0;
  // Scrolls the scene into view where the view shows it.
  virtual void revealScene(const Uuid& sceneId) { (void)sceneId; }
};

}  // namespace qv::plotting
