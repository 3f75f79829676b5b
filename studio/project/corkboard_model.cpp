/*
 * Stateless helpers that put a chapter's scenes in order and turn their counts, synopsis and
 * status into the text and colours to show.
 */
#include "studio/project/corkboard_model.h"

#include <algorithm>

namespace qv::corkboard {

// Sorts a copy, leaving the chapter untouched; missing scenes give an empty list, and scenes with
// equal sortOrder keep their relative order.
std::vector<Scene> scenesInOrder(const Chapter& chapter) {
  std::vector<Scene> scenes = chapter.scenes.value_or(std::vector<Scene>{});
  std::stable_sort(scenes.begin(), scenes.end(),
                   [](const Scene& a, const Scene& b) { return a.sortOrder < b.sortOrder; });
  return scenes;
}

QString countLine(const std::vector<Scene>& scenes) {
  std::int64_t words = 0;
  for (const Scene& scene : scenes) words += scene.wordCount;
  const qsizetype count = qsizetype(scenes.size());
  // One scene of 250 words gives "1 scene · 250 words"; an empty list gives "0 scenes · 0 words".
  return QStringLiteral("%1 %2 · %3 words")
      .arg(count)
      .arg(count == 1 ? QStringLiteral("scene") : QStringLiteral("scenes"))
      .arg(words);
}

QString wordsLabel(std::int64_t words) { return QString::number(words) + QStringLiteral(" words"); }

QString shownSynopsis(const Scene& scene) { return scene.summary.value_or(QString()).trimmed(); }

QString statusLabel(const QString& status) {
  if (status.isEmpty()) return QStringLiteral("Outline");
  return status.left(1).toUpper() + status.mid(1);
}

// Matching is case-sensitive, and "outline", an empty status or an unknown one gets the last
// colour.
QColor statusColor(const QString& status, const QColor& info) {
  if (status == u"final") return QColor::fromRgba(0xFF5C8A64);
  if (status == u"revised") return info;
  if (status == u"draft") return QColor::fromRgba(0xFFB88A3B);
  return QColor::fromRgba(0xFF9698B4);
}

QStringList statusChoices() {
  return {QStringLiteral("outline"), QStringLiteral("draft"), QStringLiteral("revised"), QStringLiteral("final")};
}

}  // namespace qv::corkboard
