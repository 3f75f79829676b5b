/*
 * Writes an already parsed document into a project as a book, a draft, chapters and scenes, one
 * server call after another. The entry point takes the given book and draft or creates them, then
 * feeds the sections in document order to a run object. That object remembers the current chapter,
 * holds scenes met before any chapter, and collects a report. A chapter or scene that fails goes
 * into the report and the import continues, while closing the dialog ends it with no report. The
 * report then feeds the closing event and the summary text.
 */
#include "studio/import_export/book_import.h"

#include "client/protocol/client.h"
#include "export/import/docx_parser.h"
#include "export/import/markdown_parser.h"
#include "platform/richtext/document_text.h"
#include "studio/events/app_event.h"
#include "studio/events/tool_events.h"
#include "studio/providers/server_client_provider.h"
#include "studio/providers/project_actions.h"

#include <memory>

namespace qv {

namespace book_import_detail {
namespace {

bool isBlank(const QString& text) { return trimForCounts(text).isEmpty(); }

// The parts of a Markdown text between rules that hold more than white space.
QStringList nonBlankParts(const QString& text) {
  // Parts keep their order and their own white space; trimming only decides whether a part counts
  // as blank.
  QStringList parts;
  for (const QString& part : MarkdownParser::splitOnHr(text))
    if (!isBlank(part)) parts << part;
  return parts;
}

// One run of the import: its report, the current chapter and the scenes waiting for one.
class _BookImportRun {
 public:
  _BookImportRun(state::SharedRef ref, ImportFormat format, BookImport::Status status, BookImport::StillOpen stillOpen)
      : m_ref(std::move(ref)), m_format(format), m_status(std::move(status)), m_stillOpen(std::move(stillOpen)) {}

  ImportReport report;
  // Goes from false to true once and never back. Loops and callers read it after each await, so
  // any step that awaits the server must refresh it through goOn().
  bool stopped = false;

  void status(const QString& text) const { m_status(text); }

  // False, and stopped from then on, once the dialog has been closed.
  bool goOn() {
    if (!stopped && !m_stillOpen()) stopped = true;
    return !stopped;
  }

  QCoro::Task<void> section(Uuid draftId, ImportSection section) {
    if (section.kind == SectionKind::chapter) {
      // Held scenes are written first, so they are created ahead of the chapter that follows them
      // in the document.
      co_await holdingChapter(draftId);
      if (stopped) co_return;
      status(QStringLiteral("Creating chapter ") + quoted(section.title) + QStringLiteral("…"));
      // A failed creation also clears the previous chapter, so scenes after it are held again
      // instead of landing in the wrong chapter.
      m_chapter = co_await createChapter(draftId, section.title);
      // Tested before the missing id, so that closing the dialog is not reported as a failed
      // chapter.
      if (stopped) co_return;
      if (!m_chapter) {
        report.failures << QStringLiteral("Chapter ") + quoted(section.title) + QStringLiteral(" (skipped entirely)");
        co_return;
      }
      co_await chapterContent(*m_chapter, section);
    } else if (!m_chapter) {
      m_pending.push_back(std::move(section));
    } else {
      status(QStringLiteral("Creating scene ") + quoted(section.title) + QStringLiteral("…"));
      co_await sceneSection(*m_chapter, section);
    }
  }

  // A chapter "Chapter 1" for the scenes met while there was no chapter.
  QCoro::Task<void> holdingChapter(Uuid draftId) {
    if (m_pending.empty()) co_return;
    // The list is emptied before the first await, so a later call finds nothing to do and no scene
    // is written twice.
    const std::vector<ImportSection> pending = std::exchange(m_pending, {});
    status(QStringLiteral("Creating chapter…"));
    const std::optional<Uuid> chapter = co_await createChapter(draftId, QStringLiteral("Chapter 1"));
    if (stopped) co_return;
    if (!chapter) {
      for (const ImportSection& scene : pending) report.failures << quoted(scene.title);
      co_return;
    }
    for (const ImportSection& scene : pending) {
      co_await createScene(*chapter, scene.title, scene.content, scene, quoted(scene.title));
      if (stopped) co_return;
    }
  }

 private:
  QCoro::Task<std::optional<Uuid>> createChapter(Uuid draftId, QString title) {
    NewChapterRequest request{};
    request.draftId = draftId;
    request.title = title;
    request.skipInitialScene = true;
    std::optional<Uuid> id;
    try {
      const Chapter chapter = co_await m_ref->read(serverClientProvider)->projects.createChapter(request);
      id = chapter.id;
    } catch (...) {
    }
    // An exception leaves the id empty and the caller does the reporting. The check runs on both
    // paths because callers read only the flag.
    goOn();
    co_return id;
  }

  QCoro::Task<void> chapterContent(Uuid chapterId, ImportSection section) {
    if (m_format == ImportFormat::word) {
      // Text directly under a Word chapter heading becomes one scene with the chapter's title; a
      // chapter without words gets no scene.
      if (section.wordCount >= 1)
        co_await createScene(chapterId, section.title, section.content, section,
                             quoted(section.title) + QStringLiteral(" (content)"));
      co_return;
    }
    if (section.content.isEmpty()) co_return;
    const QStringList parts = nonBlankParts(section.content);
    for (qsizetype i = 0; i < parts.size() && !stopped; ++i) {
      // Blank parts are already gone, so the numbers have no gaps: two parts give "Scene 1" and
      // "Scene 2", while a single part keeps the chapter's title.
      const QString title = parts.size() == 1 ? section.title : QStringLiteral("Scene %1").arg(i + 1);
      co_await createScene(chapterId, title, parts[i], section, quoted(title));
    }
  }

  QCoro::Task<void> sceneSection(Uuid chapterId, ImportSection section) {
    if (m_format == ImportFormat::word) {
      co_await createScene(chapterId, section.title, section.content, section, quoted(section.title));
      co_return;
    }
    QStringList parts = nonBlankParts(section.content);
    // An empty Markdown scene still gets created under its own title: the one empty part passes
    // through the loop once and createScene saves no text for it.
    if (parts.isEmpty()) parts << QString();
    for (qsizetype i = 0; i < parts.size() && !stopped; ++i) {
      // A scene "Storm" split into three parts becomes "Storm (1)", "Storm (2)" and "Storm (3)".
      const QString title =
          parts.size() == 1 ? section.title : section.title + QStringLiteral(" (%1)").arg(i + 1);
      co_await createScene(chapterId, title, parts[i], section, quoted(title));
    }
  }

  // Creates one scene and saves its text. A scene the server does not make is skipped silently.
  QCoro::Task<void> createScene(Uuid chapterId, QString title, QString text, ImportSection section,
                                QString failure) {
    try {
      NewSceneRequest request{};
      request.chapterId = chapterId;
      request.name = title;
      const std::optional<Scene> scene = co_await ProjectActions::createScene(m_ref, request);
      if (!goOn() || !scene) co_return;
      if (m_format == ImportFormat::word) {
        co_await ProjectActions::saveSceneContent(m_ref, scene->id, text, section.wordCount, 0, section.charCount);
      } else if (!isBlank(text)) {
        // Counted per part, because the section's own word count covers all the parts together.
        const MarkdownSaveCounts counts = markdownSaveCounts(text);
        co_await ProjectActions::saveSceneContent(m_ref, scene->id, MarkdownParser::toQuillDelta(text), counts.words,
                                                  0, counts.characters);
      }
      // Reached only after the save, so a scene whose text could not be saved is listed as a
      // failure and not counted.
      ++report.sceneCount;
    } catch (...) {
      report.failures << failure;
    }
    goOn();
  }

  state::SharedRef m_ref;
  ImportFormat m_format;
  BookImport::Status m_status;
  BookImport::StillOpen m_stillOpen;
  std::optional<Uuid> m_chapter;
  std::vector<ImportSection> m_pending;
};

}  // namespace
}  // namespace book_import_detail

ImportSection ImportSection::fromDocx(const DocxSection& section) {
  return {section.title, section.content, section.kind, section.wordCount(), section.charCount()};
}

ImportSection ImportSection::fromMarkdown(const ParsedSection& section) {
  // The character count stays 0 because Markdown scenes are counted from their text when saved.
  return {section.title, section.content, section.kind, section.wordCount(), 0};
}

QString importSummary(const ImportReport& report) {
  const QString head = QStringLiteral("Imported \"") + report.bookTitle + QStringLiteral("\" — ");
  if (report.failures.isEmpty()) {
    return head + QString::number(report.sceneCount) +
           (report.sceneCount == 1 ? QStringLiteral(" scene.") : QStringLiteral(" scenes."));
  }
  // Names at most three failures: with A, B, C and D failed, the text says 4 failed, lists A, B
  // and C, and ends the list with an ellipsis.
  return head + QString::number(report.sceneCount) + QStringLiteral(" scenes succeeded, ") +
         QString::number(report.failures.size()) + QStringLiteral(" failed: ") +
         report.failures.mid(0, 3).join(QStringLiteral(", ")) +
         (report.failures.size() > 3 ? QStringLiteral("…") : QString()) + u'.';
}

std::chrono::milliseconds importSummaryDuration(const ImportReport& report) {
  return std::chrono::milliseconds(report.failures.isEmpty() ? 4000 : 8000);
}

MarkdownSaveCounts markdownSaveCounts(const QString& markdown) {
  const QString plain = trimForCounts(MarkdownParser::stripMarkup(markdown)).toString();
  MarkdownSaveCounts counts;
  counts.words = countWords(plain);
  // Counts UTF-16 units that are not separators: plain text "Hi there" gives 2 words and 7
  // characters, and a character outside the basic plane counts as two.
  for (QChar c : plain)
    if (!isWordSeparator(c.unicode())) ++counts.characters;
  return counts;
}

// Empty when the dialog was closed on the way; what was created until then is not removed here.
// Exceptions from creating the book or the draft are not caught and reach the caller, unlike those
// for chapters and scenes.
QCoro::Task<std::optional<ImportReport>> BookImport::run(state::SharedRef ref, Project project, ImportFormat format,
                                                         std::vector<ImportSection> sections,
                                                         ImportDestination destination, Status status,
                                                         StillOpen stillOpen) {
  using book_import_detail::_BookImportRun;
  auto run = std::make_shared<_BookImportRun>(ref, format, status, stillOpen);
  status(QStringLiteral("Preparing…"));
  Book book;
  if (destination.book) {
    book = *destination.book;
    run->report.bookTitle = book.title;
  } else {
    status(QStringLiteral("Creating book…"));
    NewBookRequest request{};
    request.project = project;
    request.title = trimForCounts(destination.bookTitle).toString();
    // A title of white space alone is empty after trimming and also becomes "Untitled".
    if (request.title.isEmpty()) request.title = QStringLiteral("Untitled");
    // The server's own first draft would stand empty beside the imported one.
    request.skipInitialDraft = true;
    book = co_await ProjectActions::createBook(ref, request, project.id);
    run->report.bookTitle = request.title;
    if (!run->goOn()) co_return std::nullopt;
  }
  Draft draft;
  if (destination.draft) {
    draft = *destination.draft;
  } else {
    status(QStringLiteral("Creating draft…"));
    NewDraftRequest request{};
    request.name = trimForCounts(destination.draftName).toString();
    if (request.name.isEmpty()) request.name = QStringLiteral("Draft 1");
    request.bookId = book.id;
    request.skipInitialContent = true;
    draft = co_await ProjectActions::createDraft(ref, request);
    if (!run->goOn()) co_return std::nullopt;
  }
  for (ImportSection& section : sections) {
    if (section.kind == SectionKind::ignore) continue;
    if (!run->goOn()) co_return std::nullopt;
    co_await run->section(draft.id, std::move(section));
  }
  if (!run->goOn()) co_return std::nullopt;
  // Scenes are otherwise released only by a following chapter. A document without chapters has all
  // its scenes still waiting here, and they go into "Chapter 1".
  co_await run->holdingChapter(draft.id);
  if (run->stopped) co_return std::nullopt;
  // Fired only by a run that reached the end, even if some scenes failed; the count covers the
  // successful ones.
  if (format == ImportFormat::word) {
    AppEvent::fire(*ref, std::make_shared<DocxImportedEvent>(run->report.bookTitle, run->report.sceneCount));
  } else {
    AppEvent::fire(*ref, std::make_shared<MarkdownImportedEvent>(run->report.bookTitle, run->report.sceneCount));
  }
  co_return run->report;
}

}  // namespace qv
