#pragma once

// The writes on plots and on the books, parts, chapters and scenes inside them. Each reads the
// connectivity once at its start (no answer yet counts as online). Online: the server call, the
// event where there is one, then the invalidation of the plot providers, which also runs after a
// failed call before the error travels on. Offline: the cached project plot list and the plot's own
// entry are patched so the views show the change at once, one write is queued for replay, the
// providers are invalidated, and the optimistic record (a create) or the given one is returned; no
// event and no log line.
//
// Every patch reads, changes and writes its cache entry with no other await in between (the cache
// store completes on the UI thread), so overlapping offline writes never undo each other's patch.

#include "platform/state/shared_ref.h"

#include "client/protocol/definitions/new_plot_book_request.h"
#include "client/protocol/definitions/new_plot_chapter_request.h"
#include "client/protocol/definitions/new_plot_part_request.h"
#include "client/protocol/definitions/new_plot_request.h"
#include "client/protocol/definitions/new_plot_scene_request.h"
#include "client/protocol/definitions/plot.h"
#include "client/protocol/definitions/plot_book.h"
#include "client/protocol/definitions/plot_chapter.h"
#include "client/protocol/definitions/plot_part.h"
#include "client/protocol/definitions/plot_scene.h"
#include "studio/providers/plot_edits.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace qv {

namespace state {
class Ref;
}

class PlotActions {
 public:
  PlotActions() = delete;

  // Plots. A create returns the server's plot, or offline the optimistic one under a temporary id.
  static QCoro::Task<Plot> createPlot(state::SharedRef ref, NewPlotRequest request);
  static QCoro::Task<Plot> updatePlot(state::SharedRef ref, Uuid projectId, Plot plot);
  static QCoro::Task<void> deletePlot(state::SharedRef ref, Uuid projectId, Uuid plotId);

  // Chapters (the create takes its plot from the request) and scenes.
  static QCoro::Task<PlotChapter> createChapter(state::SharedRef ref, Uuid projectId, NewPlotChapterRequest request);
  static QCoro::Task<PlotChapter> updateChapter(state::SharedRef ref, Uuid projectId, Uuid plotId, PlotChapter chapter);
  static QCoro::Task<void> deleteChapter(state::SharedRef ref, Uuid projectId, Uuid plotId, Uuid chapterId);
  static QCoro::Task<PlotScene> createScene(state::SharedRef ref, Uuid projectId, Uuid plotId, NewPlotSceneRequest request);
  static QCoro::Task<PlotScene> updateScene(state::SharedRef ref, Uuid projectId, Uuid plotId, PlotScene scene);
  static QCoro::Task<void> deleteScene(state::SharedRef ref, Uuid projectId, Uuid plotId, Uuid sceneId);

  // The project's cached plot list with one change; a missing list starts empty and is always
  // written back.
  static QCoro::Task<void> _patchPlotList(state::SharedRef ref, Uuid projectId, ListEdit<Plot> edit);
  // Both cached copies of the plot changed by `change`: the list entry only when it holds the plot,
  // the plot's own entry only when it exists.
  static QCoro::Task<void> _mutatePlot(state::SharedRef ref, Uuid projectId, Uuid plotId, std::function<Plot(Plot)> change);
};

class PlotBookActions {
 public:
  PlotBookActions() = delete;
  static QCoro::Task<PlotBook> createBook(state::SharedRef ref, Uuid projectId, NewPlotBookRequest request);
  static QCoro::Task<PlotBook> updateBook(state::SharedRef ref, Uuid projectId, Uuid plotId, PlotBook book);
  static QCoro::Task<void> deleteBook(state::SharedRef ref, Uuid projectId, Uuid plotId, Uuid bookId);
};

class PlotPartActions {
 public:
  PlotPartActions() = delete;
  static QCoro::Task<PlotPart> createPart(state::SharedRef ref, Uuid projectId, NewPlotPartRequest request);
  static QCoro::Task<PlotPart> updatePart(state::SharedRef ref, Uuid projectId, Uuid plotId, PlotPart part);
  // The chapters filed under the part stay where they are, ungrouped.
  static QCoro::Task<void> deletePart(state::SharedRef ref, Uuid projectId, Uuid plotId, Uuid partId);
  // No part: the chapter becomes ungrouped.
  static QCoro::Task<void> assignChapterToPart(state::SharedRef ref, Uuid projectId, Uuid plotId, Uuid chapterId,
                                               std::optional<Uuid> partId);
};

}  // namespace qv
