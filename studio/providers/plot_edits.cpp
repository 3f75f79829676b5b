/*
 * Applies one edit at the right depth of a plot's tree, or searches that tree for a title or a
 * holder. The list edits take the nested list out, run applyListEdit on it and put it back.
 * Functions that concern chapters wherever they sit share two walks over the plot's own chapters
 * and then each book's: one changes every chapter in place, the other stops at the first hit.
 * Nothing outside the arguments is touched, so loading and storing the plot is the caller's work.
 */
#include "studio/providers/plot_edits.h"

#include <algorithm>

namespace qv {

namespace plot_edits {
namespace {

// An absent list holds nothing. A true result therefore also proves that the list exists, and
// callers dereference it on that ground.
bool holdsChapter(const std::optional<std::vector<PlotChapter>>& chapters, const Uuid& chapterId) {
  return chapters && std::any_of(chapters->begin(), chapters->end(),
                                 [&](const PlotChapter& chapter) { return chapter.id == chapterId; });
}

// `fn` returns true to go on and false to stop. A stop ends the whole walk and not just the
// current list, so a hit among the plot's own chapters means no book is visited.
template <class Fn>
void forEachChapter(const Plot& plot, Fn fn) {
  if (plot.chapters)
    for (const PlotChapter& chapter : *plot.chapters)
      if (!fn(chapter)) return;
  if (plot.books)
    for (const PlotBook& book : *plot.books)
      if (book.chapters)
        for (const PlotChapter& chapter : *book.chapters)
          if (!fn(chapter)) return;
}

// Applies `change` to the plot's own chapters and to every book's, rebuilding only the lists that exist.
template <class Fn>
Plot changeEveryChapter(Plot plot, Fn change) {
  if (plot.chapters)
    for (PlotChapter& chapter : *plot.chapters) change(chapter);
  if (plot.books)
    for (PlotBook& book : *plot.books)
      if (book.chapters)
        for (PlotChapter& chapter : *book.chapters) change(chapter);
  return plot;
}

void editScenesOf(std::vector<PlotChapter>& chapters, const Uuid& chapterId, const ListEdit<PlotScene>& edit) {
  for (PlotChapter& chapter : chapters) {
    if (chapter.id != chapterId) continue;
    // A chapter without a scene list starts from an empty one, so an added scene has somewhere to
    // go.
    std::vector<PlotScene> scenes = chapter.scenes.value_or(std::vector<PlotScene>{});
    applyListEdit(scenes, edit);
    chapter.scenes = std::move(scenes);
  }
}

}  // namespace
}  // namespace plot_edits

Plot editPlotBooks(Plot plot, const ListEdit<PlotBook>& edit) {
  std::vector<PlotBook> books = plot.books.value_or(std::vector<PlotBook>{});
  applyListEdit(books, edit);
  plot.books = std::move(books);
  return plot;
}

Plot editPlotParts(Plot plot, const ListEdit<PlotPart>& edit) {
  std::vector<PlotPart> parts = plot.parts.value_or(std::vector<PlotPart>{});
  applyListEdit(parts, edit);
  plot.parts = std::move(parts);
  return plot;
}

Plot editPlotChapters(Plot plot, const std::optional<Uuid>& plotBookId, const ListEdit<PlotChapter>& edit) {
  if (plotBookId) {
    std::vector<PlotBook> books = plot.books.value_or(std::vector<PlotBook>{});
    for (PlotBook& book : books) {
      if (book.id != *plotBookId) continue;
      std::vector<PlotChapter> chapters = book.chapters.value_or(std::vector<PlotChapter>{});
      applyListEdit(chapters, edit);
      book.chapters = std::move(chapters);
    }
    plot.books = std::move(books);
    return plot;
  }
  std::vector<PlotChapter> own = plot.chapters.value_or(std::vector<PlotChapter>{});
  applyListEdit(own, edit);
  plot.chapters = std::move(own);
  // An added chapter without a book id belongs to the plot's own list alone, so only updates and
  // removals go on to the books.
  if (edit.add || !plot.books) return plot;
  // Needs `update` or `removeId` to be set, which the ListEdit factories ensure once `add` is
  // ruled out.
  const Uuid target = edit.update ? edit.update->id : *edit.removeId;
  for (PlotBook& book : *plot.books) {
    // With own chapters [A] and a book holding [B, C], removing B leaves [A] as it was and turns
    // the book's list into [C].
    if (!plot_edits::holdsChapter(book.chapters, target)) continue;
    applyListEdit(*book.chapters, edit);
  }
  return plot;
}

Plot editPlotScenes(Plot plot, const Uuid& chapterId, const ListEdit<PlotScene>& edit) {
  if (plot_edits::holdsChapter(plot.chapters, chapterId)) {
    plot_edits::editScenesOf(*plot.chapters, chapterId, edit);
    return plot;
  }
  std::vector<PlotBook> books = plot.books.value_or(std::vector<PlotBook>{});
  for (PlotBook& book : books) {
    if (plot_edits::holdsChapter(book.chapters, chapterId)) plot_edits::editScenesOf(*book.chapters, chapterId, edit);
  }
  plot.books = std::move(books);
  return plot;
}

Plot clearPartFromChapters(Plot plot, const Uuid& partId) {
  return plot_edits::changeEveryChapter(std::move(plot), [&](PlotChapter& chapter) {
    // An ungrouped chapter has no part id, which never equals `partId`, so it is left alone.
    if (chapter.plotPartId == partId) chapter.plotPartId.reset();
  });
}

Plot setChapterPart(Plot plot, const Uuid& chapterId, const std::optional<Uuid>& partId) {
  return plot_edits::changeEveryChapter(std::move(plot), [&](PlotChapter& chapter) {
    if (chapter.id == chapterId) chapter.plotPartId = partId;
  });
}

std::optional<QString> plotChapterTitle(const Plot& plot, const Uuid& chapterId) {
  std::optional<QString> title;
  plot_edits::forEachChapter(plot, [&](const PlotChapter& chapter) {
    if (chapter.id == chapterId) title = chapter.title;
    // The test is on the optional and not on its text, so a chapter with an empty title still ends
    // the search.
    return !title;
  });
  return title;
}

std::optional<QString> plotSceneTitle(const Plot& plot, const Uuid& sceneId) {
  std::optional<QString> title;
  plot_edits::forEachChapter(plot, [&](const PlotChapter& chapter) {
    if (chapter.scenes)
      for (const PlotScene& scene : *chapter.scenes)
        if (scene.id == sceneId) {
          title = scene.title;
          break;
        }
    // The break above leaves only the scene loop; this result is what ends the walk over the
    // chapters.
    return !title;
  });
  return title;
}

std::optional<Uuid> plotChapterHoldingScene(const Plot& plot, const Uuid& sceneId) {
  std::optional<Uuid> holder;
  plot_edits::forEachChapter(plot, [&](const PlotChapter& chapter) {
    if (chapter.scenes)
      for (const PlotScene& scene : *chapter.scenes)
        if (scene.id == sceneId) {
          holder = chapter.id;
          break;
        }
    return !holder;
  });
  return holder;
}

}  // namespace qv
