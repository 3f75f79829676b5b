#pragma once

// Changes to a plot record and its nested lists, as the offline plot writes apply them to the cached
// copies: each takes a plot and returns the changed copy. A plot holds its own chapters (those in no
// plot book), its plot books (each with its chapters) and one flat list of parts; scenes sit in their
// chapter. Nothing is sorted; a nested list that was missing comes back as a list when it is rebuilt.

#include "client/protocol/definitions/plot.h"
#include "client/protocol/definitions/plot_book.h"
#include "client/protocol/definitions/plot_chapter.h"
#include "client/protocol/definitions/plot_part.h"
#include "client/protocol/definitions/plot_scene.h"

#include <optional>
#include <vector>

namespace qv {

// Exactly one of the three is meant to be set; they are tried in this order: `add` appends,
// `update` replaces the first element with its id (no match: no change), `removeId` drops every
// element with that id.
template <class T>
struct ListEdit {
  std::optional<T> add{};
  std::optional<T> update{};
  std::optional<Uuid> removeId{};

  static ListEdit adding(T item) { return {std::move(item), std::nullopt, std::nullopt}; }
  static ListEdit updating(T item) { return {std::nullopt, std::move(item), std::nullopt}; }
  static ListEdit removing(Uuid id) { return {std::nullopt, std::nullopt, id}; }
};

template <class T>
void applyListEdit(std::vector<T>& list, const ListEdit<T>& edit) {
  if (edit.add) {
    list.push_back(*edit.add);
  } else if (edit.update) {
    for (T& item : list) {
      if (item.id == edit.update->id) {
        item = *edit.update;
        break;
      }
    }
  } else if (edit.removeId) {
    std::erase_if(list, [&](const T& item) { return item.id == *edit.removeId; });
  }
}

Plot editPlotBooks(Plot plot, const ListEdit<PlotBook>& edit);
Plot editPlotParts(Plot plot, const ListEdit<PlotPart>& edit);
// With a book id: that book's chapters (no such book: nothing changes). Without one: the plot's own
// chapters; an update or removal also reaches the chapters of every plot book that holds the id, so a
// book's chapter edited offline shows before the write reaches the server.
Plot editPlotChapters(Plot plot, const std::optional<Uuid>& plotBookId, const ListEdit<PlotChapter>& edit);
// The scenes of the chapter with `chapterId`: in the plot's own chapters when they hold it, else in
// every plot book that holds it.
Plot editPlotScenes(Plot plot, const Uuid& chapterId, const ListEdit<PlotScene>& edit);
// Every chapter filed under the part (own and in books) becomes ungrouped; nothing moves.
Plot clearPartFromChapters(Plot plot, const Uuid& partId);
// The chapter with the id (own or in a book) is filed under `partId`; none makes it ungrouped.
Plot setChapterPart(Plot plot, const Uuid& chapterId, const std::optional<Uuid>& partId);

// Look-ups in a loaded plot, searching its own chapters first, then each book's in book order.
std::optional<QString> plotChapterTitle(const Plot& plot, const Uuid& chapterId);
std::optional<QString> plotSceneTitle(const Plot& plot, const Uuid& sceneId);
// The first chapter whose scenes hold the scene.
std::optional<Uuid> plotChapterHoldingScene(const Plot& plot, const Uuid& sceneId);

}  // namespace qv
