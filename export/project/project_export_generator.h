#pragma once

// A whole project as one ZIP archive of plain files that mirrors the workspace: every chapter of every
// draft as Markdown, the world-building tree as nested folders of Markdown files, and the planning
// documents inside their planning folders as Mermaid diagrams or Markdown.

#include "client/protocol/definitions/mind_map.h"
#include "client/protocol/definitions/note.h"
#include "client/protocol/definitions/planning_folder.h"
#include "client/protocol/definitions/plot.h"
#include "client/protocol/definitions/project.h"
#include "client/protocol/definitions/research_board.h"
#include "client/protocol/definitions/timeline.h"
#include "client/protocol/definitions/world_node.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

namespace qv {

struct Chapter;

// Everything the archive is made of, loaded by the caller. The project's books, their drafts, the
// drafts' chapters and the chapters' scenes come from the project record's nested lists.
struct ProjectExportInput {
  Project project;
  // Each scene's stored content (rich-text JSON or plain text), by scene id; none when it has none.
  std::unordered_map<Uuid, std::optional<QString>> sceneContents;
  std::vector<WorldNode> worldNodes;
  // Every planning folder of the project, all categories.
  std::vector<PlanningFolder> planningFolders;
  std::vector<MindMap> mindMaps;
  std::vector<Timeline> timelines;
  std::vector<ResearchBoard> researchBoards;
  std::vector<Plot> plots;
  std::vector<Note> notes;
};

class ProjectExportGenerator {
 public:
  using ProgressCallback = std::function<void(const QString& status)>;

  // The archive's bytes. Pure and without state: it does no input or output of its own, so a caller
  // may run it on a worker thread; `onProgress` is then called on that thread, once before each stage
  // ("Writing books…", "Writing world building…", "Writing planning…"). Throws Error
  // "Failed to encode project archive." when the ZIP cannot be written.
  static QByteArray generate(const ProjectExportInput& input, const ProgressCallback& onProgress = {});

  // The text of one file of the archive.
  static QString chapterMarkdown(const Chapter& chapter,
                                 const std::unordered_map<Uuid, std::optional<QString>>& sceneContents);
  static QString worldNodeMarkdown(const WorldNode& node);
  static QString noteMarkdown(const Note& note);
  static QString plotMarkdown(const Plot& plot);
  static QString mindMapMermaid(const MindMap& mindMap);
  static QString researchBoardMermaid(const ResearchBoard& board);
  static QString timelineMermaid(const Timeline& timeline);
};

}  // namespace qv
