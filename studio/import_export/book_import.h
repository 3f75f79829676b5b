#pragma once

// Imports reviewed sections of a Word document or of Markdown into a book: the book and draft when
// new, then chapters and scenes in section order with their texts. A failing chapter or scene is
// listed and skipped; the import goes on.

#ifndef Q_MOC_RUN  // moc cannot read the record macros
#include "client/protocol/definitions/book.h"
#include "client/protocol/definitions/draft.h"
#include "client/protocol/definitions/project.h"
#endif

#include "export/import/section_kind.h"
#include "platform/state/shared_ref.h"

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

namespace qv {

struct DocxSection;
struct ParsedSection;

enum class ImportFormat { word, markdown };

// A section under review, from either reader. Word sections carry Delta content and their counts;
// Markdown sections carry Markdown, counted when saved.
struct ImportSection {
  QString title;
  QString content;
  SectionKind kind = SectionKind::scene;
  int wordCount = 0;
  int charCount = 0;

  static ImportSection fromDocx(const DocxSection& section);
  static ImportSection fromMarkdown(const ParsedSection& section);
};

// Where the text goes: an existing book (none: a new one titled `bookTitle`) and an existing draft of
// it (none: a new one named `draftName`).
struct ImportDestination {
  std::optional<Book> book;
  std::optional<Draft> draft;
  QString bookTitle = QStringLiteral("My Book");
  QString draftName = QStringLiteral("Draft 1");
};

struct ImportReport {
  QString bookTitle;
  int sceneCount = 0;
  QStringList failures;  // in the order they happened
};

// "Imported "<title>" — …", and how long it shows (4 s, or 8 s with failures).
QString importSummary(const ImportReport& report);
std::chrono::milliseconds importSummaryDuration(const ImportReport& report);

// The counts a Markdown scene is saved with: words of its text without markup, and its characters
// without white space.
struct MarkdownSaveCounts {
  int words = 0;
  int characters = 0;
};
MarkdownSaveCounts markdownSaveCounts(const QString& markdown);

class BookImport {
 public:
  using Status = std::function<void(const QString&)>;
  using StillOpen = std::function<bool()>;

  // Runs the import into `project`, reporting each step through `status`. `stillOpen` is asked after
  // every server call: once it answers false the run stops without a word (created items stay) and
  // completes with none. Otherwise fires the format's imported event and completes with the report.
  // Throws when the book or the draft cannot be created.
  static QCoro::Task<std::optional<ImportReport>> run(state::SharedRef ref, Project project, ImportFormat format,
                                                      std::vector<ImportSection> sections,
                                                      ImportDestination destination, Status status,
                                                      StillOpen stillOpen);
};

}  // namespace qv
