#pragma once

// Imports a read Scrivener project into a new book: draft, chapters and scenes (with synopses and
// document notes as scene notes), optionally its front matter as pages and its research texts as a
// research board. A failing item is listed and skipped; the import goes on.

#ifndef Q_MOC_RUN  // moc cannot read the record macros
#include "client/protocol/definitions/front_matter_page.h"
#include "client/protocol/definitions/project.h"
#endif

#include "export/import/scrivener_parser.h"
#include "platform/state/shared_ref.h"
#include "studio/providers/research_notes/research_board_maker.h"

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

namespace qv {

// A scene's text: its inserts joined and trimmed, its words, and its characters without line feeds.
struct ScrivenerSceneCounts {
  QString plainText;
  int words = 0;
  int characters = 0;
};
ScrivenerSceneCounts scrivenerSceneCounts(const ScrivenerScene& scene);
// A scene's notes on the server: its synopsis, then a blank line and the document's own notes.
std::optional<QString> scrivenerSceneNotes(const ScrivenerScene& scene);
int scrivenerTotalScenes(const ScrivenerProject& project);  // chapters' scenes only
int scrivenerTotalWords(const ScrivenerProject& project);

// The page type a front-matter text's title suggests ("Title Page" a title page, "Map" custom).
FrontMatterPageType frontMatterTypeFor(const QString& title);

// One note per research text, three to a row: its title, a blank line and its text (cut at 5,000
// units with "…").
std::vector<BoardTextNote> researchBoardNotes(const std::vector<ScrivenerScene>& research);

struct ScrivenerImportOptions {
  QString bookTitle;
  QString draftName = QStringLiteral("Draft 1");
  bool includeFrontMatter = true;
  bool includeResearch = true;
};

struct ScrivenerImportReport {
  QString bookTitle;
  int chapterCount = 0;  // the project's, failed ones included
  int totalScenes = 0;
  int sceneCount = 0;    // scenes created and saved
  int pageCount = 0;     // front-matter pages created
  bool boardCreated = false;
  QStringList failures;
};

QString scrivenerImportSummary(const ScrivenerImportReport& report);
std::chrono::milliseconds scrivenerImportSummaryDuration(const ScrivenerImportReport& report);

class ScrivenerImport {
 public:
  using Status = std::function<void(const QString&)>;
  using StillOpen = std::function<bool()>;

  // Runs the import into `project`. `stillOpen` is asked after every server call: once it answers
  // false the run stops without a word and completes with none. Otherwise fires the imported event and
  // completes with the report. Throws when the book or the draft cannot be created.
  static QCoro::Task<std::optional<ScrivenerImportReport>> run(state::SharedRef ref, Project project,
                                                               ScrivenerProject scrivener,
                                                               ScrivenerImportOptions options, Status status,
                                                               StillOpen stillOpen);
};

}  // namespace qv
