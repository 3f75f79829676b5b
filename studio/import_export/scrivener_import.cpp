/*
 * Turns a parsed Scrivener project into records under one new book and words the outcome for the
 * user. The run works from the top down because each level needs the id of the one above it: the
 * book, its draft, the chapters, then the scenes of each chapter; front matter pages and the
 * research board follow. One report travels through the whole run, gathering counts and the names
 * of failed items, and the summary functions read it afterwards. The smaller helpers work on the
 * parsed data alone, which lets the import dialog use the same totals for its preview.
 */
#include "studio/import_export/scrivener_import.h"

#include "client/protocol/client.h"
#include "export/import/import_ops.h"
#include "platform/async/clock.h"
#include "platform/richtext/document_text.h"
#include "platform/state/ref.h"
#include "studio/events/app_event.h"
#include "studio/events/tool_events.h"
#include "studio/import_export/import_export_looks.h"
#include "platform/state/clock_provider.h"
#include "studio/providers/manuscript_stores.h"
#include "studio/providers/project_actions.h"
#include "studio/providers/server_client_provider.h"

namespace qv {

// Only the plain text is trimmed; the word and character counts come from the untrimmed join.
// Scene saving, the word total, the empty-page test for front matter and the board notes all go
// through here, so a change shifts them together.
ScrivenerSceneCounts scrivenerSceneCounts(const ScrivenerScene& scene) {
  const ImportOpsText text = importOpsText(scene.content);
  ScrivenerSceneCounts counts;
  counts.plainText = trimForCounts(text.joined).toString();
  counts.words = countWords(text.joined);
  counts.characters = text.characters;
  return counts;
}

// With one part present it is returned alone, without the blank line. The first return also covers
// the case of neither, since the synopsis is then none itself. The two dereferences at the end
// rely on both tests having passed.
std::optional<QString> scrivenerSceneNotes(const ScrivenerScene& scene) {
  if (!scene.notes) return scene.synopsis;
  if (!scene.synopsis) return scene.notes;
  return *scene.synopsis + QStringLiteral("\n\n") + *scene.notes;
}

int scrivenerTotalScenes(const ScrivenerProject& project) {
  int total = 0;
  for (const ScrivenerChapter& chapter : project.chapters) total += int(chapter.scenes.size());
  return total;
}

// Goes through the content of each chapter scene again on every call, so the cost grows with the
// manuscript. Front matter and research texts are not in the sum.
int scrivenerTotalWords(const ScrivenerProject& project) {
  int total = 0;
  for (const ScrivenerChapter& chapter : project.chapters)
    for (const ScrivenerScene& scene : chapter.scenes) total += scrivenerSceneCounts(scene).words;
  return total;
}

// The first fragment in the list that occurs in the title wins, so the order matters: "Author's
// Introduction" contains both "introduction" and "author" and becomes an introduction, because
// that entry stands earlier. The stem "acknowledg" matches both "Acknowledgments" and
// "Acknowledgements". A new fragment must be lower case, since it is compared with the lowercased
// title.
FrontMatterPageType frontMatterTypeFor(const QString& title) {
  static const std::vector<std::pair<QString, FrontMatterPageType>> fragments = {
      {QStringLiteral("title"), FrontMatterPageType::titlePage},
      {QStringLiteral("copyright"), FrontMatterPageType::copyright},
      {QStringLiteral("dedication"), FrontMatterPageType::dedication},
      {QStringLiteral("epigraph"), FrontMatterPageType::epigraph},
      {QStringLiteral("contents"), FrontMatterPageType::tableOfContents},
      {QStringLiteral("foreword"), FrontMatterPageType::foreword},
      {QStringLiteral("preface"), FrontMatterPageType::preface},
      {QStringLiteral("acknowledg"), FrontMatterPageType::acknowledgements},
      {QStringLiteral("introduction"), FrontMatterPageType::introduction},
      {QStringLiteral("prologue"), FrontMatterPageType::prologue},
      {QStringLiteral("epilogue"), FrontMatterPageType::epilogue},
      {QStringLiteral("afterword"), FrontMatterPageType::afterword},
      {QStringLiteral("author"), FrontMatterPageType::aboutAuthor},
      {QStringLiteral("blank"), FrontMatterPageType::blank},
  };
  const QString lower = title.toLower();
  for (const auto& [fragment, type] : fragments)
    if (lower.contains(fragment)) return type;
  return FrontMatterPageType::custom;
}

std::vector<BoardTextNote> researchBoardNotes(const std::vector<ScrivenerScene>& research) {
  std::vector<BoardTextNote> notes;
  for (size_t k = 0; k < research.size(); ++k) {
    const ScrivenerScene& scene = research[k];
    const QString plain = scrivenerSceneCounts(scene).plainText;
    QString text = scene.title;
    // A text without content leaves a note with the title alone, with no trailing blank line.
    if (!plain.isEmpty()) {
      text += QStringLiteral("\n\n");
      text += plain.size() > 5000 ? cutWithoutSplittingPair(plain, 5000) + QStringLiteral("…") : plain;
    }
    // The steps are the note size plus a gap of 24: 250 + 24 across and 160 + 24 down. For k = 4
    // the column is 4 % 3 = 1 and the row 4 / 3 = 1, which puts the note at (354, 264). The row
    // must stay an integer division, or notes in one row would drift downwards.
    notes.push_back({text, QPointF(80 + 274 * double(k % 3), 80 + 184 * double(k / 3)), QSizeF(250, 160)});
  }
  return notes;
}

// Without failures the chapter and scene counts are given; with failures it is scenes made against
// scenes expected, such as "10 of 12 scenes succeeded.", then the number of failed items and the
// first three names, with "…" from the fourth on. A skipped chapter is one item in that number,
// while all its scenes are lacking from the scene count.
QString scrivenerImportSummary(const ScrivenerImportReport& report) {
  QStringList extras;
  if (report.pageCount > 0) extras << countOf(report.pageCount, QStringLiteral("front matter page"));
  if (report.boardCreated) extras << QStringLiteral("a research board");
  const QString also = extras.isEmpty() ? QString() : QStringLiteral(" Also imported ") + extras.join(QStringLiteral(" and ")) + u'.';
  const QString head = QStringLiteral("Imported ") + quoted(report.bookTitle) + QStringLiteral(" — ");
  if (report.failures.isEmpty()) {
    return head + QString::number(report.chapterCount) + QStringLiteral(" chapters, ") +
           QString::number(report.sceneCount) + QStringLiteral(" scenes.") + also;
  }
  return head + QString::number(report.sceneCount) + QStringLiteral(" of ") + QString::number(report.totalScenes) +
         QStringLiteral(" scenes succeeded.") + also + u' ' + countOf(int(report.failures.size()), QStringLiteral("item")) +
         QStringLiteral(" failed: ") + report.failures.mid(0, 3).join(QStringLiteral(", ")) +
         (report.failures.size() > 3 ? QStringLiteral("…") : QString()) + u'.';
}

std::chrono::milliseconds scrivenerImportSummaryDuration(const ScrivenerImportReport& report) {
  return std::chrono::milliseconds(report.failures.isEmpty() ? 4000 : 8000);
}

QCoro::Task<std::optional<ScrivenerImportReport>> ScrivenerImport::run(state::SharedRef ref, Project project,
                                                                       ScrivenerProject scrivener,
                                                                       ScrivenerImportOptions options, Status status,
                                                                       StillOpen stillOpen) {
  // The chapter count and the scene total are taken from the parsed project before anything is
  // created, so later failures do not lower them and the summary has a fixed figure to compare
  // with.
  ScrivenerImportReport report;
  report.bookTitle = trimForCounts(options.bookTitle).toString();
  report.chapterCount = int(scrivener.chapters.size());
  report.totalScenes = scrivenerTotalScenes(scrivener);
  status(QStringLiteral("Creating book…"));
  NewBookRequest bookRequest{};
  bookRequest.project = project;
  bookRequest.title = report.bookTitle;
  // The draft is requested separately below under the user's chosen name, so the book is asked for
  // without an initial one. The draft and chapter requests skip their initial content in the same
  // way.
  bookRequest.skipInitialDraft = true;
  const Book book = co_await ProjectActions::createBook(ref, bookRequest, project.id);
  if (!stillOpen()) co_return std::nullopt;

  status(QStringLiteral("Creating draft…"));
  NewDraftRequest draftRequest{};
  draftRequest.name = trimForCounts(options.draftName).toString();
  draftRequest.bookId = book.id;
  draftRequest.skipInitialContent = true;
  const Draft draft = co_await ProjectActions::createDraft(ref, draftRequest);
  if (!stillOpen()) co_return std::nullopt;

  const int chapterTotal = int(scrivener.chapters.size());
  for (int i = 0; i < chapterTotal; ++i) {
    const ScrivenerChapter& chapter = scrivener.chapters[size_t(i)];
    status(QStringLiteral("Creating chapter %1 of %2…").arg(i + 1).arg(chapterTotal));
    NewChapterRequest chapterRequest{};
    chapterRequest.draftId = draft.id;
    chapterRequest.title = chapter.title;
    chapterRequest.skipInitialScene = true;
    // Stays empty when the call throws. The handler is left blank so that the question whether the
    // dialog is still open comes first for success and failure alike, and only then is the chapter
    // listed as failed.
    std::optional<Chapter> created;
    try {
      created = co_await ref->read(serverClientProvider)->projects.createChapter(chapterRequest);
    } catch (...) {
    }
    if (!stillOpen()) co_return std::nullopt;
    if (!created) {
      report.failures << QStringLiteral("Chapter ") + quoted(chapter.title) + QStringLiteral(" (skipped entirely)");
      // Scenes need the id of a created chapter, so the whole chapter is passed over and its
      // scenes are not listed one by one.
      continue;
    }
    const int sceneTotal = int(chapter.scenes.size());
    for (int j = 0; j < sceneTotal; ++j) {
      const ScrivenerScene& scene = chapter.scenes[size_t(j)];
      status(QStringLiteral("Importing scene %1 of %2 (chapter %3)…").arg(j + 1).arg(sceneTotal).arg(i + 1));
      try {
        NewSceneRequest sceneRequest{};
        sceneRequest.chapterId = created->id;
        sceneRequest.name = scene.title;
        sceneRequest.notes = scrivenerSceneNotes(scene);
        const std::optional<Scene> made = co_await ProjectActions::createScene(ref, sceneRequest);
        if (!stillOpen()) co_return std::nullopt;
        // A scene can fail in two ways, by coming back as none or by an exception; both put its
        // title in the failures, and the loop goes on with the next scene.
        if (!made) {
          report.failures << quoted(scene.title);
          continue;
        }
        const ScrivenerSceneCounts counts = scrivenerSceneCounts(scene);
        co_await ProjectActions::saveSceneContent(ref, made->id, scene.content, counts.words, 0, counts.characters);
        // Counted only once the content is saved, so a scene whose save throws is a failure even
        // though its record was created.
        ++report.sceneCount;
      } catch (...) {
        report.failures << quoted(scene.title);
      }
      if (!stillOpen()) co_return std::nullopt;
    }
  }

  if (options.includeFrontMatter && !scrivener.frontMatter.empty()) {
    status(QStringLiteral("Importing front matter…"));
    for (size_t k = 0; k < scrivener.frontMatter.size(); ++k) {
      const ScrivenerScene& text = scrivener.frontMatter[k];
      FrontMatterPage page{};
      page.id = Uuid::mint();
      page.bookId = book.id;
      page.placement = BookMatterPlacement::front;
      page.pageType = frontMatterTypeFor(text.title);
      page.title = text.title;
      // A page with no characters keeps its content unset. Line feeds are not counted, so a text
      // of blank lines alone is treated as empty too.
      if (scrivenerSceneCounts(text).characters >= 1) page.content = text.content;
      page.sortOrder = std::int64_t(k);  // a failed page keeps its place
      page.isEnabled = true;
      page.createdAt = ref->read(clockProvider)->now();
      try {
        co_await FrontMatterActions::createPage(ref, page, report.bookTitle);
        ++report.pageCount;
      } catch (...) {
        report.failures << QStringLiteral("Front matter ") + quoted(text.title);
      }
      if (!stillOpen()) co_return std::nullopt;
    }
  }

  if (options.includeResearch && !scrivener.research.empty()) {
    status(QStringLiteral("Creating research board…"));
    try {
      // The provider is read inside the try, so a failure there is also listed as a failed
      // research board and does not end the run.
      const std::shared_ptr<ResearchBoardMaker> maker = ref->read(researchBoardMakerProvider);
      QCoro::Task<void> creating = maker->createNotesBoard(ref, project.id, report.bookTitle + QStringLiteral(" Research"),
                                                            researchBoardNotes(scrivener.research));
      co_await std::move(creating);
      report.boardCreated = true;
    } catch (...) {
      report.failures << QStringLiteral("Research board");
    }
    if (!stillOpen()) co_return std::nullopt;
  }

  // Reached only when the run was not stopped; failed items do not hold the event back.
  AppEvent::fire(*ref, std::make_shared<ScrivenerImportedEvent>(report.bookTitle, report.chapterCount, report.sceneCount));
  co_return report;
}

}  // namespace qv
