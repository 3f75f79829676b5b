#pragma once

// What the Projects section shows of each project, worked out apart from its widgets: the search
// match, the card's statistics and the pinned entry's values.

#include "client/protocol/definitions/project.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace qv {

struct ProjectCardStats {
  QString genresText;  // distinct genres in book order, or "No genres specified"
  std::int64_t bookCount = 0;
  std::int64_t chapterCount = 0;
  std::int64_t sceneCount = 0;
  std::int64_t writtenWords = 0;
  std::int64_t targetWords = 0;
  QString wordsText;  // "12,345 / 80,000"
  double progress = 0;  // written / target; 0 below a target of 1, not capped
  bool operator==(const ProjectCardStats&) const = default;
};

// Counts come from each book's first active draft; a book without one adds only to the book count
// and its target. Missing numbers count as 0 and missing lists as empty.
ProjectCardStats projectCardStats(const Project& project);

// The query is the search text lower-cased (not trimmed). An empty query matches every project;
// otherwise the project's name, or any book's title or genre, must contain it.
QString projectSearchQuery(const QString& text);
bool projectMatchesQuery(const Project& project, const QString& query);

// "No projects match \"<query>\"".
QString projectNoMatchText(const QString& query);

// "0 Book", "1 Book", "2 Books": the singular for 0 and 1.
QString projectStatLabel(std::int64_t count, const QString& singular, const QString& plural);

struct PinnedProjectValues {
  QString name;
  QString subtitle;                  // the first book's title, or empty
  std::optional<QString> coverName;  // the first book's front cover path after its last "/"
  bool operator==(const PinnedProjectValues&) const = default;
};
PinnedProjectValues pinnedProjectValues(const Project& project);

}  // namespace qv
