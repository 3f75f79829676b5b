/*
 * Builds scene and chapter records with predictable titles and numbers, ties each scene to the
 * chapter it is handed to, and counts string writes on their way into an in-memory store.
 */
#pragma once

// Small plots for the canvas, inspector and scene dialog tests, and a preference store that counts its
// writes.

#include "client/protocol/definitions/plot_chapter.h"
#include "client/protocol/definitions/plot_scene.h"
#include "platform/prefs/memory_preferences.h"

#include <QString>

#include <optional>
#include <vector>

namespace qv::plotting::test {

// A negative sortOrder falls back to the number, so makeScene(3) sorts as 3.
inline PlotScene makeScene(std::int64_t number, std::int64_t sortOrder = -1, QString title = {}) {
  PlotScene s;
  s.title = title.isEmpty() ? QStringLiteral("Lantern scene %1").arg(number) : title;
  s.sceneNumber = number;
  s.sortOrder = sortOrder < 0 ? number : sortOrder;
  s.status = QStringLiteral("outlined");
  return s;
}

inline PlotChapter makeChapter(std::int64_t number, std::vector<PlotScene> scenes = {},
                               std::optional<Uuid> bookId = std::nullopt, std::int64_t sortOrder = -1) {
  PlotChapter c;
  c.title = QStringLiteral("Harbour chapter %1").arg(number);
  c.chapterNumber = number;
  c.sortOrder = sortOrder < 0 ? number : sortOrder;
  c.plotBookId = bookId;
  // The list came in by value, so only the chapter's own copies get its id; a caller's scenes keep
  // the field as it was.
  for (PlotScene& s : scenes) s.plotChapterId = c.id;
  c.scenes = std::move(scenes);
  return c;
}

inline QString idOf(const PlotChapter& c) { return c.id.toString(); }
inline QString idOf(const PlotScene& s) { return s.id.toString(); }

class CountingPreferences : public MemoryPreferences {
 public:
  void setString(const QString& key, const QString& value) override {
    // Counted before the base class is asked, so a write that fails there counts too.
    ++writes;
    MemoryPreferences::setString(key, value);
  }
  int writes = 0;
};

}  // namespace qv::plotting::test
