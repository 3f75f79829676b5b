// What the Projects section works out of each project: card statistics, search matches and the
// values of pinned entries.

#include "studio/project/projects_section_model.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <optional>

namespace qv::test {
namespace {

// Builds small projects in memory and compares the card statistics, search matches and
// pinned-entry values worked out from them with values written by hand. The helpers nest: drafts
// go into a book and books into a project, and an optional part is passed as nullopt when a case
// needs it absent. The tests then walk a table of cases and name the current one with
// SCOPED_TRACE, so a failure says which row broke. No server, storage or window takes part, and
// kAt gives the built records one fixed creation time.
const Timestamp kAt = Timestamp::fromMillis(1'700'000'000'000);

// A draft with `scenesPerChapter.size()` chapters holding that many scenes each.
Draft draft(bool active, std::int64_t words, std::vector<int> scenesPerChapter = {}) {
  Draft d{};
  d.bookId = Uuid::mint();
  d.name = QStringLiteral("Draft");
  d.version = 1;
  d.status = QStringLiteral("draft");
  d.isActive = active;
  d.isLocked = false;
  d.wordCount = words;
  d.createdAt = kAt;
  std::vector<Chapter> chapters;
  for (int count : scenesPerChapter) {
    Chapter c{};
    c.draftId = d.id;
    c.title = QStringLiteral("Chapter");
    c.createdAt = kAt;
    // The parentheses pick the constructor that makes `count` copies of an empty scene. Identical
    // scenes are enough because the statistics count them: {2, 3} gives two chapters and five
    // scenes.
    std::vector<Scene> scenes(std::size_t(count), Scene{});
    c.scenes = scenes;
    chapters.push_back(c);
  }
  // Assigned even when no counts were given, so such a draft has an empty chapter list and not an
  // absent one; the "Over" case relies on this to reach "0 Chapters" through an active draft.
  d.chapters = chapters;
  return d;
}

// An absent target and a target of 0 are different inputs here, as are absent drafts and a list
// without an active one; the cases below use all of these. The cover comes last, with a default,
// since just the pinned-entry cases need it.
Book book(const QString& title, std::optional<QString> genre, std::optional<std::int64_t> target,
          std::optional<std::vector<Draft>> drafts, std::optional<QString> cover = std::nullopt) {
  Book b{};
  b.projectId = Uuid::mint();
  b.title = title;
  b.genre = std::move(genre);
  b.targetWordCount = target;
  b.drafts = std::move(drafts);
  b.frontCoverPath = std::move(cover);
  b.status = QStringLiteral("draft");
  b.sortOrder = 0;
  b.createdAt = kAt;
  return b;
}

// Each number in `wordTargets` becomes one creative progress entry tied to this project, which is
// how a case adds targets that belong to no book.
Project project(const QString& name, std::optional<std::vector<Book>> books, std::vector<std::int64_t> wordTargets = {}) {
  Project p{};
  p.name = name;
  p.books = std::move(books);
  p.createdAt = kAt;
  p.authorId = Uuid::mint();
  if (!wordTargets.empty()) {
    std::vector<CreativeProgress> progress;
    for (std::int64_t t : wordTargets) {
      CreativeProgress entry{};
      entry.projectId = p.id;
      entry.documentType = CreativeDocumentType::comicBook;
      entry.documentId = Uuid::mint();
      entry.wordTarget = t;
      entry.createdAt = kAt;
      progress.push_back(entry);
    }
    p.creativeProgress = progress;
  }
  return p;
}

// The order book, chapter, scene must match the label lists in the cases, which are compared as
// whole lists. Passing both word forms lets the cases cover 0, 1 and more.
QStringList labels(const ProjectCardStats& s) {
  return {projectStatLabel(s.bookCount, "Book", "Books"), projectStatLabel(s.chapterCount, "Chapter", "Chapters"),
          projectStatLabel(s.sceneCount, "Scene", "Scenes")};
}

TEST(ProjectCardStats, CountsTheFirstActiveDraftOfEachBook) {
  struct Case {
    const char* name;
    Project project;
    QStringList labels;
    QString genres;
    QString words;
    double progress;
  };
  // In "Pair" the inactive draft of Beta gives none of its 9,000 words or 4 scenes, yet its target
  // counts: 500 / (1,000 + 1,000) = 0.25. In "Twice" the total target is 0, so progress must be 0
  // and not the result of a division by zero. The last case also gives book D an empty genre,
  // which must not leave a stray comma in the list.
  const Case cases[] = {
      {"no books", project("Empty", std::nullopt), {"0 Books", "0 Chapters", "0 Scenes"}, "No genres specified", "0 / 0", 0},
      {"one book, one chapter of one scene",
       project("Single", std::vector<Book>{book("Alpha", "Mystery", 80000, std::vector<Draft>{draft(true, 12345, {1})})}),
       {"1 Book", "1 Chapter", "1 Scene"}, "Mystery", "12,345 / 80,000", 12345.0 / 80000.0},
      {"a book without an active draft adds its target only",
       project("Pair", std::vector<Book>{book("Alpha", "Mystery", 1000, std::vector<Draft>{draft(true, 500, {2, 3})}),
                                         book("Beta", std::nullopt, 1000, std::vector<Draft>{draft(false, 9000, {4})})}),
       {"2 Books", "2 Chapters", "5 Scenes"}, "Mystery", "500 / 2,000", 0.25},
      {"only the first active draft counts",
       project("Twice", std::vector<Book>{book("Alpha", std::nullopt, std::nullopt,
                                               std::vector<Draft>{draft(false, 1, {9}), draft(true, 300, {2}),
                                                                  draft(true, 700, {5, 5})})}),
       {"1 Book", "1 Chapter", "2 Scenes"}, "No genres specified", "300 / 0", 0},
      {"words above the target are not capped",
       project("Over", std::vector<Book>{book("Alpha", "Fantasy", 100, std::vector<Draft>{draft(true, 250)})}),
       {"1 Book", "0 Chapters", "0 Scenes"}, "Fantasy", "250 / 100", 2.5},
      {"creative progress targets add to the books' targets",
       project("Mixed", std::vector<Book>{book("Alpha", std::nullopt, 1000, std::nullopt)}, {500, 500}),
       {"1 Book", "0 Chapters", "0 Scenes"}, "No genres specified", "0 / 2,000", 0},
      {"a genre shared by two books is listed once, in book order",
       project("Genres", std::vector<Book>{book("A", "Horror", 0, std::nullopt), book("B", "Fantasy", 0, std::nullopt),
                                           book("C", "Horror", 0, std::nullopt), book("D", QString(), 0, std::nullopt)}),
       {"4 Books", "0 Chapters", "0 Scenes"}, "Horror, Fantasy", "0 / 0", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ProjectCardStats stats = projectCardStats(c.project);
    EXPECT_EQ(labels(stats), c.labels);
    EXPECT_EQ(stats.genresText, c.genres);
    EXPECT_EQ(stats.wordsText, c.words);
    EXPECT_DOUBLE_EQ(stats.progress, c.progress);
  }
}

// Queries pass through projectSearchQuery before matching, as projectMatchesQuery is given text
// already in lower case.
TEST(ProjectSearch, MatchesNameBookTitleOrGenreInLowerCase) {
  const Project saga = project("Harbour Saga", std::vector<Book>{book("The Lamp", "Fantasy", 0, std::nullopt)});
  const Project bare = project("Notes", std::nullopt);
  struct Case {
    const char* typed;
    bool sagaShown;
    bool bareShown;
  };
  // An empty query shows every project. Spaces are kept as typed: " saga" is found inside "harbour
  // saga", while "saga " is not, because nothing follows the last word.
  const Case cases[] = {{"", true, true},       {"Ab", false, false},  {"HARBOUR", true, false},
                        {"lamp", true, false},  {"fan", true, false},  {"notes", false, true},
                        {" saga", true, false}, {"saga ", false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    const QString query = projectSearchQuery(QString::fromUtf8(c.typed));
    EXPECT_EQ(projectMatchesQuery(saga, query), c.sagaShown);
    EXPECT_EQ(projectMatchesQuery(bare, query), c.bareShown);
  }
  EXPECT_EQ(projectSearchQuery(QStringLiteral("Ab")), QStringLiteral("ab"));
  // The message quotes the query it is handed, so it shows "zebra" and not the "ZeBrA" that was
  // typed.
  EXPECT_EQ(projectNoMatchText(projectSearchQuery(QStringLiteral("ZeBrA"))), QStringLiteral("No projects match \"zebra\""));
}

TEST(PinnedProjectValues, TakeTheFirstBooksTitleAndCoverFileName) {
  struct Case {
    const char* name;
    Project project;
    PinnedProjectValues expected;
  };
  // Without books the title is an empty string but the cover is absent. "covers/u1/front.png" must
  // lose its folders and give "front.png", and the second book's "b.png" must not be picked up.
  const Case cases[] = {
      {"no books", project("Bare", std::nullopt), {"Bare", "", std::nullopt}},
      {"a book without a cover", project("Plain", std::vector<Book>{book("First", std::nullopt, 0, std::nullopt)}),
       {"Plain", "First", std::nullopt}},
      {"a cover in a folder",
       project("Covered", std::vector<Book>{book("First", std::nullopt, 0, std::nullopt, QStringLiteral("covers/u1/front.png")),
                                            book("Second", std::nullopt, 0, std::nullopt, QStringLiteral("b.png"))}),
       {"Covered", "First", QStringLiteral("front.png")}},
      {"a cover without a folder",
       project("Flat", std::vector<Book>{book("First", std::nullopt, 0, std::nullopt, QStringLiteral("front.png"))}),
       {"Flat", "First", QStringLiteral("front.png")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(pinnedProjectValues(c.project), c.expected);
  }
}

}  // namespace
}  // namespace qv::test
