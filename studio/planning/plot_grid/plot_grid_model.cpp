/*
 * Turns the loaded chapter, thread and cell lists into the plain values that the grid draws and
 * lays out. Nothing is kept between calls apart from a fixed palette. The column order and the
 * cell lookup both feed the row heights, which find a note by the ids of its thread and of its
 * column's scene.
 */
#include "studio/planning/plot_grid/plot_grid_model.h"

#include <algorithm>

namespace qv::plot_grid {

std::vector<_SceneCol> orderedScenes(const std::vector<Chapter>& chapters) {
  std::vector<const Chapter*> sorted;
  sorted.reserve(chapters.size());
  for (const Chapter& chapter : chapters) sorted.push_back(&chapter);
  // The stable sort keeps chapters with equal sortOrder in the order they came, so ties do not
  // shuffle the columns. Sorting pointers leaves the caller's list untouched.
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const Chapter* a, const Chapter* b) { return a->sortOrder < b->sortOrder; });
  std::vector<_SceneCol> columns;
  for (const Chapter* chapter : sorted) {
    if (!chapter->scenes) continue;
    std::vector<Scene> scenes = *chapter->scenes;
    std::stable_sort(scenes.begin(), scenes.end(), [](const Scene& a, const Scene& b) { return a.sortOrder < b.sortOrder; });
    for (Scene& scene : scenes) columns.push_back({std::move(scene), chapter->title});
  }
  return columns;
}

std::optional<QColor> parseColor(const std::optional<QString>& text) {
  if (!text) return std::nullopt;
  QString hex = *text;
  hex.remove(QLatin1Char('#'));
  hex = hex.trimmed();
  // "#8E6DAD" arrives here as "8E6DAD" and becomes "FF8E6DAD", which is alpha 255.
  if (hex.size() == 6) hex.prepend(QStringLiteral("FF"));
  if (hex.size() != 8) return std::nullopt;
  bool ok = false;
  const uint argb = hex.toUInt(&ok, 16);
  if (!ok) return std::nullopt;
  return QColor::fromRgba(QRgb(argb));
}

const std::vector<QString>& threadPalette() {
  static const std::vector<QString> palette{
      QStringLiteral("#8E6DAD"), QStringLiteral("#4E86C6"), QStringLiteral("#4CA57D"), QStringLiteral("#C6893F"),
      QStringLiteral("#C25B5B"), QStringLiteral("#5BA6A6"), QStringLiteral("#B0567F"), QStringLiteral("#7E8A3C"),
  };
  return palette;
}

QString nextThreadColor(int threadCount) {
  const auto& palette = threadPalette();
  // The count must not be negative. Three threads give index 3, "#C6893F"; eight wrap round to
  // index 0.
  return palette[std::size_t(threadCount % int(palette.size()))];
}

size_t qHash(const CellKey& key, size_t seed) noexcept {
  const auto& thread = key.threadId.bytes();
  const auto& scene = key.sceneId.bytes();
  // The thread's hash seeds the scene's, so both ids and their order count in the result.
  seed = qHashBits(thread.data(), thread.size(), seed);
  return qHashBits(scene.data(), scene.size(), seed);
}

QHash<CellKey, PlotThreadCell> cellsByKey(const std::vector<PlotThreadCell>& cells) {
  QHash<CellKey, PlotThreadCell> out;
  out.reserve(qsizetype(cells.size()));
  for (const PlotThreadCell& cell : cells) out.insert(cellKey(cell.threadId, cell.sceneId), cell);
  return out;
}

QString deleteThreadMessage(const QString& threadName) {
  return QLatin1Char('"') + threadName + QStringLiteral("\" and its notes will be permanently removed.");
}

std::vector<int> rowHeights(const std::vector<PlotThread>& threads, const std::vector<_SceneCol>& columns,
                            const QHash<CellKey, PlotThreadCell>& cells,
                            const std::function<int(const QString& text, bool isName)>& cellHeight) {
  std::vector<int> heights;
  heights.reserve(threads.size());
  for (const PlotThread& thread : threads) {
    int height = std::max(kMinRowHeight, cellHeight(thread.name, true));
    for (const _SceneCol& column : columns) {
      const auto found = cells.constFind(cellKey(thread.id, column.scene.id));
      // cellHeight is not asked about a missing or empty note, so a row without notes is sized by
      // its name and kMinRowHeight alone.
      if (found == cells.constEnd() || found->note.isEmpty()) continue;
      height = std::max(height, cellHeight(found->note, false));
    }
    heights.push_back(height);
  }
  return heights;
}

}  // namespace qv::plot_grid
