#pragma once

// What the plot grid shows, worked out without widgets: the draft's scenes in reading order (the
// columns), the thread colours, the cells by thread and scene, and each row's height.

#include "client/protocol/definitions/chapter.h"
#include "client/protocol/definitions/plot_thread.h"
#include "client/protocol/definitions/plot_thread_cell.h"
#include "client/protocol/definitions/scene.h"

#include <QColor>
#include <QHash>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace qv {

// One column: a manuscript scene and the title of the chapter holding it.
struct _SceneCol {
  Scene scene;
  QString chapterTitle;
};

// What the edit-thread dialog closed with: the delete choice, or the trimmed name.
struct _ThreadEditResult {
  bool remove = false;
  std::optional<QString> name;
};

namespace plot_grid {

inline constexpr int kThreadColumnWidth = 170;
inline constexpr int kSceneColumnWidth = 190;
inline constexpr int kMinRowHeight = 74;
inline constexpr int kNoteMaxLines = 5;
inline constexpr int kThreadNameMaxLines = 2;

// Chapters by sortOrder, then each chapter's scenes by sortOrder; parts play no part.
std::vector<_SceneCol> orderedScenes(const std::vector<Chapter>& chapters);

// "#" removed and spaces trimmed: six hex digits are an opaque RGB colour, eight are AARRGGBB; any
// other text (or none) gives none.
std::optional<QColor> parseColor(const std::optional<QString>& text);

// The eight colours new threads take in turn.
const std::vector<QString>& threadPalette();
// The colour of a new thread when `threadCount` threads exist.
QString nextThreadColor(int threadCount);

// A cell's place: its thread and its scene. Ids are compared as values, which matches comparing their
// texts ("thread|scene") since an id's text is always lower case.
struct CellKey {
  Uuid threadId;
  Uuid sceneId;
  bool operator==(const CellKey&) const = default;
};
size_t qHash(const CellKey& key, size_t seed = 0) noexcept;

inline CellKey cellKey(const Uuid& threadId, const Uuid& sceneId) { return {threadId, sceneId}; }
// The cells by key; of two with one key the later in the list wins.
QHash<CellKey, PlotThreadCell> cellsByKey(const std::vector<PlotThreadCell>& cells);

// The text under "Delete plot thread?".
QString deleteThreadMessage(const QString& threadName);

// Each row's height: at least kMinRowHeight, else the tallest of its cells (`cellHeight` measures one
// cell's content: the thread's name, then each column's note; an empty note measures 0).
std::vector<int> rowHeights(const std::vector<PlotThread>& threads, const std::vector<_SceneCol>& columns,
                            const QHash<CellKey, PlotThreadCell>& cells,
                            const std::function<int(const QString& text, bool isName)>& cellHeight);

}  // namespace plot_grid

}  // namespace qv
