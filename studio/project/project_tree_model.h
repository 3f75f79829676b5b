#pragma once

// What the project tree shows: three section trees (books or scripts, world building, planning)
// built afresh from the loaded project and lists each time they change. Nothing here is stored; a
// node keeps its identity from one build to the next only through its key.

#ifndef Q_MOC_RUN  // moc cannot read the record macros
#include "client/protocol/definitions/front_matter_page.h"
#include "client/protocol/definitions/mind_map.h"
#include "client/protocol/definitions/note.h"
#include "client/protocol/definitions/picture_book_spread.h"
#include "client/protocol/definitions/planning_folder.h"
#include "client/protocol/definitions/plot.h"
#include "client/protocol/definitions/project.h"
#include "client/protocol/definitions/research_board.h"
#include "client/protocol/definitions/screenplay_episode.h"
#include "client/protocol/definitions/screenplay_season.h"
#include "client/protocol/definitions/timeline.h"
#include "client/protocol/definitions/world_node.h"
#include "client/protocol/definitions/world_node_type.h"
#endif
#include "studio/frame/workspace_tabs/project_tree_services.h"
#include "studio/frame/workspace_tabs/workspace_tab.h"

#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace qv {

// Declaration order matters: rules and tables go by these names, and the planning items stand in
// the order of their categories.
enum class WSKind {
  book,
  pictureBook,
  pictureBookPage,
  comicBook,
  screenplayProject,
  screenplayDocument,
  screenplaySeason,
  frontMatter,
  backMatter,
  customPage,
  draft,
  part,
  chapter,
  scene,
  world,
  planningCat,
  planningFolder,
  mindMap,
  researchBoard,
  timeline,
  plot,
  note,
  registered  // a row of a kind a feature registered (tree_kind_registry.h), named by `registeredKind`
};

// The kind's member name ("scene", "comicBook"): what features register a row kind's menu entries by.
QString wsKindName(WSKind kind);

// In the order of the planning kinds (TreePlanningKind); their looks are planning_kind_looks.h.
enum class WSPlanningCat { mindMaps, researchBoards, timelines, plots, notes };
inline constexpr WSPlanningCat kPlanningCats[] = {WSPlanningCat::mindMaps, WSPlanningCat::researchBoards,
                                                  WSPlanningCat::timelines, WSPlanningCat::plots,
                                                  WSPlanningCat::notes};

// The three panes, top to bottom.
enum class TreeSection { books, world, planning };
inline constexpr TreeSection kTreeSections[] = {TreeSection::books, TreeSection::world, TreeSection::planning};
QString treeSectionName(TreeSection section);  // "books", "world", "planning"
std::optional<TreeSection> treeSectionFromName(const QString& name);

QString planningCatName(WSPlanningCat cat);     // "mindMaps" …
QString planningCatCaption(WSPlanningCat cat);  // "Mind Maps" …
PlanningCategory planningFolderCategory(WSPlanningCat cat);
WSKind planningItemKind(WSPlanningCat cat);
// The planning kind of a category (the same order), and of a row kind (none for a row of no planning
// item).
TreePlanningKind planningKindOfCategory(WSPlanningCat cat);
std::optional<TreePlanningKind> treePlanningKindOf(WSKind kind);

// The payload of every node below a section root.
struct WSNode {
  WSKind kind = WSKind::book;
  std::optional<Uuid> id;
  QString title;
  std::optional<QString> displayTitle;
  std::optional<WorldNodeType> worldNodeType;
  bool isFolder = false;
  std::optional<WSPlanningCat> planningCat;
  bool isActive = false;
  std::optional<QString> coverPath;
  std::optional<QString> thumbnailPath;
  std::optional<Uuid> bookId;
  std::optional<Uuid> draftId;
  std::optional<Uuid> partId;  // a chapter's part, none when it stands in the draft itself
  std::optional<FrontMatterPageType> pageType;
  bool isEmpty = false;
  std::optional<Uuid> projectId;
  std::optional<ScreenplaySeason> season;
  std::optional<ScreenplayEpisode> episode;
  std::optional<Uuid> pictureBookId;
  std::optional<QString> pictureBookTitle;
  QString registeredKind;  // the name of a registered kind ("almanac") for its rows

  // The tab this node opens; none for kinds that open nothing, nodes without an id and picture-book
  // pages (the tree opens those itself).
  std::optional<WorkspaceTab> tab() const;
  bool isOpenable() const;
  // The row text: the display title when set, a draft marked active.
  QString label() const;
};

struct ProjectTreeNode {
  QString key;
  std::optional<WSNode> payload;  // none on the section root ("/")
  std::vector<ProjectTreeNode> children;
};

bool treeNodeIsPlanningItem(WSKind kind);
// The name a row's kind goes by: its registered kind's for a registered row, else wsKindName.
QString treeRowKindName(const WSNode& node);
TreeSection treeSectionOf(const WSNode& node);

// Everything the three roots are built from. Lists without a value yet count as empty.
struct ProjectTreeInputs {
  std::optional<Project> project;
  std::map<Uuid, std::vector<FrontMatterPage>> matterPages;  // by book id
  std::function<std::optional<std::int64_t>(const Uuid& sceneId)> wordCountOverride;
  std::map<Uuid, std::vector<PictureBookSpread>> spreads;  // by picture book id; absent = not loaded
  std::vector<WorldNode> worldNodes;
  std::vector<MindMap> mindMaps;
  std::vector<ResearchBoard> researchBoards;
  std::vector<Timeline> timelines;
  std::vector<Plot> plots;
  std::vector<Note> notes;
  std::vector<PlanningFolder> planningFolders;
  std::map<QString, std::vector<TreeCreatedItem>> registeredRows;  // by the registered kind's name
};

ProjectTreeNode buildBooksRoot(const ProjectTreeInputs& inputs);
ProjectTreeNode buildWorldRoot(const std::vector<WorldNode>& worldNodes);
ProjectTreeNode buildPlanningRoot(const ProjectTreeInputs& inputs);
ProjectTreeNode buildSectionRoot(TreeSection section, const ProjectTreeInputs& inputs);

// A new timeline (newWorkspaceTimeline) built from the dialog's answer, handed to `create`.
template <class R>
R createWorkspaceTimeline(const std::function<R(Timeline)>& create, std::optional<Uuid> folderId, Uuid projectId,
                          const NewTimelineResult& result, Timestamp now);

template <class R>
R createWorkspaceTimeline(const std::function<R(Timeline)>& create, std::optional<Uuid> folderId, Uuid projectId,
                          const NewTimelineResult& result, Timestamp now) {
  return create(newWorkspaceTimeline(folderId, projectId, result, now));
}

}  // namespace qv
