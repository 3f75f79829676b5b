/*
 * Works out the plain values shown for a project in the Projects section: card statistics, search
 * matches, labels and the pinned entry. The functions read a project and return new values without
 * keeping state. A search first passes its text through projectSearchQuery, and the result goes to
 * projectMatchesQuery.
 */
#include "studio/project/projects_section_model.h"

#include <QLocale>
#include <QStringList>

#include <algorithm>

namespace qv {

ProjectCardStats projectCardStats(const Project& project) {
  ProjectCardStats stats;
  QStringList genres;
  const std::vector<Book> books = project.books.value_or(std::vector<Book>{});
  stats.bookCount = std::int64_t(books.size());
  for (const Book& book : books) {
    // Genres are compared exactly, so "Fantasy" and "fantasy" are both listed.
    if (book.genre && !book.genre->isEmpty() && !genres.contains(*book.genre)) genres << *book.genre;
    // Added before the checks below, which skip the rest for a book without drafts or without an
    // active one.
    stats.targetWords += book.targetWordCount.value_or(0);
    if (!book.drafts) continue;
    const auto active = std::find_if(book.drafts->begin(), book.drafts->end(), [](const Draft& d) { return d.isActive; });
    if (active == book.drafts->end()) continue;
    stats.writtenWords += active->wordCount;
    if (!active->chapters) continue;
    stats.chapterCount += std::int64_t(active->chapters->size());
    for (const Chapter& chapter : *active->chapters) stats.sceneCount += std::int64_t(chapter.scenes ? chapter.scenes->size() : 0);
  }
  for (const CreativeProgress& progress : project.creativeProgress.value_or(std::vector<CreativeProgress>{}))
    stats.targetWords += progress.wordTarget.value_or(0);
  stats.genresText = genres.isEmpty() ? QStringLiteral("No genres specified") : genres.join(QStringLiteral(", "));
  const QLocale locale;
  stats.wordsText = locale.toString(qlonglong(stats.writtenWords)) + QStringLiteral(" / ") +
                    locale.toString(qlonglong(stats.targetWords));
  // 20,000 written of 80,000 gives 0.25, and 100,000 of 80,000 gives 1.25. A target below 1 gives
  // 0, which also avoids a division by zero.
  stats.progress = stats.targetWords < 1 ? 0.0 : double(stats.writtenWords) / double(stats.targetWords);
  return stats;
}

QString projectSearchQuery(const QString& text) { return text.toLower(); }

// The query must already be lower-cased: the names, titles and genres are lowered here, the query
// is not, so "Dragon" would match nothing.
bool projectMatchesQuery(const Project& project, const QString& query) {
  if (query.isEmpty()) return true;
  if (project.name.toLower().contains(query)) return true;
  for (const Book& book : project.books.value_or(std::vector<Book>{})) {
    if (book.title.toLower().contains(query)) return true;
    if (book.genre && book.genre->toLower().contains(query)) return true;
  }
  return false;
}

QString projectNoMatchText(const QString& query) {
  return QStringLiteral("No projects match \"") + query + QLatin1Char('"');
}

QString projectStatLabel(std::int64_t count, const QString& singular, const QString& plural) {
  // "0 Chapters", "1 Chapter", "2 Chapters".
  return QString::number(count) + QLatin1Char(' ') + (count == 1 ? singular : plural);
}

PinnedProjectValues pinnedProjectValues(const Project& project) {
  PinnedProjectValues values;
  values.name = project.name;
  if (project.books && !project.books->empty()) {
    const Book& first = project.books->front();
    values.subtitle = first.title;
    // "covers/a/front.png" gives "front.png", and a path without a slash comes back whole. A
    // missing or empty path leaves coverName unset.
    if (first.frontCoverPath && !first.frontCoverPath->isEmpty()) values.coverName = first.frontCoverPath->section(QLatin1Char('/'), -1);
  }
  return values;
}

}  // namespace qv
