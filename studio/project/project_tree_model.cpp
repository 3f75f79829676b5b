/*
 * Turns a project's data into the row trees of the books, world and planning sections, and answers
 * what a row is called, where it belongs and which tab it opens. Control enters through
 * buildSectionRoot or one of the three section builders, each of which starts from a bare root and
 * works downwards, filling a payload and pairing it with a key. Keys come from ids and kinds, not
 * from titles or positions, so a renamed or moved item keeps its key and ProjectTreeItemModel can
 * match the rows of two builds. Sorting and grouping run on pointers into the inputs, which
 * therefore have to stay unchanged until the builder returns.
 */
#include "studio/project/project_tree_model.h"

#include "export/format/book_matter_pages.h"
#include "studio/frame/workspace_tabs/planning_kind_looks.h"
#include "studio/frame/workspace_tabs/tree_kind_registry.h"

#include <algorithm>
#include <iterator>
#include <set>

namespace qv {

namespace project_tree_model {
namespace {

// The bare id serves as key for most items; a row gets a prefix where its id alone could clash, or
// where it has no id of its own.
QString idKey(const Uuid& id) { return id.toString(); }

ProjectTreeNode node(QString key, WSNode payload) {
  ProjectTreeNode n;
  n.key = std::move(key);
  n.payload = std::move(payload);
  return n;
}

// The root has a key but no payload of its own, and is also the whole result when a section has
// nothing to show.
ProjectTreeNode root() {
  ProjectTreeNode n;
  n.key = QStringLiteral("/");
  return n;
}

// Returns a reference into the optional itself when it holds a list, so the optional must outlive
// the result. The shared empty list lets callers loop without testing first.
template <class T>
const std::vector<T>& orEmpty(const std::optional<std::vector<T>>& list) {
  static const std::vector<T> empty;
  return list ? *list : empty;
}

// Compares lowercased copies, so "apple" comes before "Banana". Names differing only in case count
// as equal, and the stable sorts then leave them in input order.
bool lessLower(const QString& a, const QString& b) { return a.toLower() < b.toLower(); }

ProjectTreeNode customPageNode(const FrontMatterPage& page, const Uuid& bookId) {
  WSNode n;
  n.kind = WSKind::customPage;
  n.id = page.id;
  // A title of spaces counts as missing and the page type's label stands in. A title with any
  // visible text is shown as stored, without trimming.
  const bool blank = !page.title || page.title->trimmed().isEmpty();
  n.title = blank ? frontMatterPageTypeLabel(page.pageType) : *page.title;
  n.bookId = bookId;
  n.pageType = page.pageType;
  return node(idKey(page.id), std::move(n));
}

ProjectTreeNode matterGroup(bool back, const Book& book, const std::vector<FrontMatterPage>& pages) {
  WSNode n;
  n.kind = back ? WSKind::backMatter : WSKind::frontMatter;
  n.title = back ? QStringLiteral("Back Matter") : QStringLiteral("Front Matter");
  n.bookId = book.id;
  // Both groups of a book build on the same book id, which is also the book row's own key, so the
  // prefixes keep the three apart.
  ProjectTreeNode group = node((back ? QStringLiteral("bm:") : QStringLiteral("fm:")) + idKey(book.id), std::move(n));
  const auto placement = back ? BookMatterPlacement::back : BookMatterPlacement::front;
  std::vector<const FrontMatterPage*> own;
  // The book's front and back pages arrive in one list, and each group picks out its own. A group
  // without pages still becomes a row.
  for (const auto& page : pages)
    if (page.placement == placement) own.push_back(&page);
  std::stable_sort(own.begin(), own.end(), [](auto* a, auto* b) { return a->sortOrder < b->sortOrder; });
  for (const auto* page : own) group.children.push_back(customPageNode(*page, book.id));
  return group;
}

// Scenes become rows in the order of the chapter's list; nothing is sorted here. The draft and
// part ids go into the payload, so the chapter row can be traced to both without walking up the
// tree.
ProjectTreeNode chapterNode(const Chapter& chapter, const Uuid& draftId, const ProjectTreeInputs& inputs) {
  WSNode n;
  n.kind = WSKind::chapter;
  n.id = chapter.id;
  n.title = chapter.title;
  // The number the chapter's own heading shows; the sort order counts from 0.
  n.displayTitle = QString::number(chapter.chapterNumber) + QStringLiteral(". ") + chapter.title;
  n.draftId = draftId;
  n.partId = chapter.partId;
  ProjectTreeNode c = node(idKey(chapter.id), std::move(n));
  for (const auto& scene : orEmpty(chapter.scenes)) {
    WSNode s;
    s.kind = WSKind::scene;
    s.id = scene.id;
    s.title = scene.title;
    std::optional<std::int64_t> override;
    if (inputs.wordCountOverride) override = inputs.wordCountOverride(scene.id);
    // An override wins over the stored count even when it is 0: a scene stored with 120 words and
    // an override of 0 is marked empty. Without an override the stored count decides.
    s.isEmpty = override.value_or(scene.wordCount) == 0;
    c.children.push_back(node(idKey(scene.id), std::move(s)));
  }
  return c;
}

// Parts come first, by sort order, then the chapters that belong to no listed part. Chapters keep
// the order of the draft's list, both inside a part and directly under the draft.
ProjectTreeNode draftNode(const Draft& draft, const ProjectTreeInputs& inputs) {
  WSNode n;
  n.kind = WSKind::draft;
  n.id = draft.id;
  n.title = draft.name;
  n.isActive = draft.isActive;
  ProjectTreeNode d = node(idKey(draft.id), std::move(n));
  std::vector<const BookPart*> parts;
  for (const auto& part : orEmpty(draft.parts)) parts.push_back(&part);
  std::stable_sort(parts.begin(), parts.end(), [](auto* a, auto* b) { return a->sortOrder < b->sortOrder; });
  // Holds positions in d.children, not pointers, because adding loose chapters later can
  // reallocate that vector and would leave pointers to the part rows dangling.
  std::map<Uuid, std::size_t> partIndex;
  for (const auto* part : parts) {
    WSNode p;
    p.kind = WSKind::part;
    p.id = part->id;
    p.title = part->title;
    p.draftId = draft.id;
    partIndex.emplace(part->id, d.children.size());
    d.children.push_back(node(QStringLiteral("part:") + idKey(part->id), std::move(p)));
  }
  for (const auto& chapter : orEmpty(draft.chapters)) {
    auto c = chapterNode(chapter, draft.id, inputs);
    // A chapter whose part id matches no part of this draft is treated like one without a part and
    // goes directly under the draft, so it stays visible.
    const auto found = chapter.partId ? partIndex.find(*chapter.partId) : partIndex.end();
    if (found != partIndex.end())
      d.children[found->second].children.push_back(std::move(c));
    else
      d.children.push_back(std::move(c));
  }
  return d;
}

ProjectTreeNode worldNode(const WorldNode& w) {
  WSNode n;
  n.kind = WSKind::world;
  n.id = w.id;
  n.title = w.name;
  n.worldNodeType = w.type;
  // tab() and isOpenable() read this flag to tell folders, which only group, from entries that can
  // be opened.
  n.isFolder = w.type == WorldNodeType::folder;
  return node(idKey(w.id), std::move(n));
}

// The common shape of the five planning item types, so that sorting and filing are written once.
// The kind travels along because the source type is lost here.
struct PlanningEntry {
  std::optional<Uuid> folderId;
  Uuid id;
  WSKind kind;
  QString name;
  std::optional<QString> thumbnailPath;
};

template <class T>
void addEntries(std::vector<PlanningEntry>& out, const std::vector<T>& items, WSKind kind) {
  for (const auto& item : items) out.push_back({item.folderId, item.id, kind, item.name, item.thumbnailPath});
}

// Attaches the folders and entries filed under `parentId` (none: the category itself) below `parent`.
// Only what is reached from the category is attached, so folders whose parents loop stay out.
void attachPlanning(ProjectTreeNode& parent, const std::optional<Uuid>& parentId, WSPlanningCat cat,
                    const std::map<std::optional<Uuid>, std::vector<const PlanningFolder*>>& folders,
                    const std::map<std::optional<Uuid>, std::vector<const PlanningEntry*>>& entries,
                    std::set<Uuid>& visited) {
  // Folders are added before entries, so at each level subfolders stand above the items.
  if (const auto f = folders.find(parentId); f != folders.end()) {
    for (const auto* folder : f->second) {
      // Each folder id is attached once. Should a second record with the same id be filed under
      // that id, the recursion would never end without this check.
      if (!visited.insert(folder->id).second) continue;
      WSNode n;
      n.kind = WSKind::planningFolder;
      n.id = folder->id;
      n.title = folder->name;
      n.planningCat = cat;
      auto child = node(idKey(folder->id), std::move(n));
      // The child's subtree is finished before the child is moved into the parent; afterwards
      // `child` is in a moved-from state.
      attachPlanning(child, folder->id, cat, folders, entries, visited);
      parent.children.push_back(std::move(child));
    }
  }
  if (const auto e = entries.find(parentId); e != entries.end()) {
    for (const auto* entry : e->second) {
      WSNode n;
      n.kind = entry->kind;
      n.id = entry->id;
      n.title = entry->name;
      n.planningCat = cat;
      n.thumbnailPath = entry->thumbnailPath;
      parent.children.push_back(node(idKey(entry->id), std::move(n)));
    }
  }
}

ProjectTreeNode planningCategory(WSPlanningCat cat, const std::vector<PlanningFolder>& allFolders,
                                 const std::vector<PlanningEntry>& items) {
  WSNode n;
  n.kind = WSKind::planningCat;
  n.title = planningCatCaption(cat);
  n.planningCat = cat;
  ProjectTreeNode category = node(QStringLiteral("cat:") + planningCatName(cat), std::move(n));
  std::vector<const PlanningFolder*> own;
  for (const auto& f : allFolders)
    if (f.category == planningFolderCategory(cat)) own.push_back(&f);
  // Sorting comes before grouping: the groups below are filled in this order, so each one is
  // sorted without a further pass.
  std::stable_sort(own.begin(), own.end(), [](auto* a, auto* b) { return lessLower(a->name, b->name); });
  std::vector<const PlanningEntry*> sortedItems;
  for (const auto& e : items) sortedItems.push_back(&e);
  std::stable_sort(sortedItems.begin(), sortedItems.end(), [](auto* a, auto* b) { return lessLower(a->name, b->name); });
  std::set<Uuid> ownIds;
  for (const auto* f : own) ownIds.insert(f->id);
  std::map<std::optional<Uuid>, std::vector<const PlanningFolder*>> byParent;
  for (const auto* f : own) {
    // A folder whose parent is missing, belongs to another category or is the folder itself moves
    // to the top level of the category. Longer loops pass this test: with A in B and B in A, both
    // count as filed, and neither is reached from the category.
    const bool filed = f->parentId && ownIds.count(*f->parentId) && *f->parentId != f->id;
    byParent[filed ? f->parentId : std::nullopt].push_back(f);
  }
  std::map<std::optional<Uuid>, std::vector<const PlanningEntry*>> byFolder;
  for (const auto* e : sortedItems) {
    // An item whose folder is not in this category is listed directly under the category instead
    // of vanishing.
    const bool filed = e->folderId && ownIds.count(*e->folderId);
    byFolder[filed ? e->folderId : std::nullopt].push_back(e);
  }
  std::set<Uuid> visited;
  attachPlanning(category, std::nullopt, cat, byParent, byFolder, visited);
  return category;
}

}  // namespace
}  // namespace project_tree_model

// The table is indexed by the enum value, so its order must follow WSKind exactly. The assertion
// checks only the number of names and would not notice two swapped ones. treePlanningKindOf looks
// planning kinds up by these names, so changing one affects more than display.
QString wsKindName(WSKind kind) {
  static const char* const names[] = {"book", "pictureBook", "pictureBookPage", "comicBook", "screenplayProject",
                                      "screenplayDocument", "screenplaySeason", "frontMatter", "backMatter",
                                      "customPage", "draft", "part", "chapter", "scene", "world", "planningCat",
                                      "planningFolder", "mindMap", "researchBoard", "timeline", "plot", "note",
                                      "registered"};
  static_assert(std::size(names) == std::size_t(WSKind::registered) + 1, "a name for every kind");
  return QString::fromUtf8(names[int(kind)]);
}

// Gives an empty string for a value outside the enum.
QString treeSectionName(TreeSection section) {
  switch (section) {
    case TreeSection::books: return QStringLiteral("books");
    case TreeSection::world: return QStringLiteral("world");
    case TreeSection::planning: return QStringLiteral("planning");
  }
  return {};
}

// Inverse of treeSectionName, found by trying each section in kTreeSections, so the two cannot
// drift apart. The match is exact, including case, and an unknown name gives no section.
std::optional<TreeSection> treeSectionFromName(const QString& name) {
  for (auto s : kTreeSections)
    if (treeSectionName(s) == name) return s;
  return std::nullopt;
}

// The planning items' row kinds, their categories and the planning kinds stand in one order.
static_assert(int(WSKind::note) - int(WSKind::mindMap) == int(WSPlanningCat::notes));
static_assert(int(TreePlanningKind::note) == int(WSPlanningCat::notes));

// Converts by position, which holds only while both enums list the kinds in the same order; the
// assertions above compare just the end points.
TreePlanningKind planningKindOfCategory(WSPlanningCat cat) { return TreePlanningKind(int(cat)); }

QString planningCatName(WSPlanningCat cat) { return planningKindLook(planningKindOfCategory(cat)).categoryName; }

QString planningCatCaption(WSPlanningCat cat) { return planningKindLook(planningKindOfCategory(cat)).caption; }

PlanningCategory planningFolderCategory(WSPlanningCat cat) {
  return planningKindLook(planningKindOfCategory(cat)).folderCategory;
}

// Uses the category's position as an offset from the first planning item kind, so
// WSPlanningCat::notes lands on WSKind::note, as the assertion above ensures.
WSKind planningItemKind(WSPlanningCat cat) { return WSKind(int(WSKind::mindMap) + int(cat)); }

// Goes through the kind's name instead of its number, so kinds outside planning simply find no
// match.
std::optional<TreePlanningKind> treePlanningKindOf(WSKind kind) { return treePlanningKindNamed(wsKindName(kind)); }

bool treeNodeIsPlanningItem(WSKind kind) { return treePlanningKindOf(kind).has_value(); }

// All registered rows share one WSKind, so their real kind name has to come from the payload.
QString treeRowKindName(const WSNode& node) {
  return node.kind == WSKind::registered ? node.registeredKind : wsKindName(node.kind);
}

// Books is the fallback: whatever is neither world nor planning belongs there, including
// registered rows, which buildBooksRoot appends.
TreeSection treeSectionOf(const WSNode& node) {
  if (node.kind == WSKind::world) return TreeSection::world;
  if (node.kind == WSKind::planningCat || node.kind == WSKind::planningFolder || treeNodeIsPlanningItem(node.kind))
    return TreeSection::planning;
  return TreeSection::books;
}

// Rows without an id, such as the matter groups and planning categories, have no tab, nor do kinds
// that fall to the default branch, such as drafts and parts. The tab takes the plain title, so a
// chapter shown as "3. Storm" opens as "Storm".
std::optional<WorkspaceTab> WSNode::tab() const {
  if (!id) return std::nullopt;
  std::optional<WorkspaceTabKind> tabKind;
  switch (kind) {
    case WSKind::book: tabKind = WorkspaceTabKind::book; break;
    case WSKind::pictureBook: tabKind = WorkspaceTabKind::pictureBook; break;
    case WSKind::comicBook: tabKind = WorkspaceTabKind::comicBook; break;
    case WSKind::screenplayProject: tabKind = WorkspaceTabKind::screenplayProject; break;
    case WSKind::screenplayDocument: tabKind = WorkspaceTabKind::screenplayDocument; break;
    case WSKind::chapter: tabKind = WorkspaceTabKind::chapter; break;
    case WSKind::scene: tabKind = WorkspaceTabKind::scene; break;
    case WSKind::world:
      if (!isFolder) tabKind = WorkspaceTabKind::worldNode;
      break;
    case WSKind::mindMap:
    case WSKind::researchBoard:
    case WSKind::timeline:
    case WSKind::plot:
    // The dereference relies on treePlanningKindNamed knowing these five names; a name changed in
    // wsKindName alone would leave the optional empty here.
    case WSKind::note: tabKind = planningKindLook(*treePlanningKindOf(kind)).tabKind; break;
    case WSKind::registered:
      // A row whose kind is not in the registry gets no tab, in step with isOpenable().
      if (const TreeKind* registered = registeredTreeKind(registeredKind)) tabKind = registered->tabKind;
      break;
    default: break;
  }
  if (!tabKind) return std::nullopt;
  WorkspaceTab t;
  t.kind = *tabKind;
  t.targetId = *id;
  t.title = title;
  if (kind == WSKind::world) t.worldNodeType = worldNodeType;
  return t;
}

// Not the same question as whether tab() has a value: a picture book page is openable but yields
// no tab, and the id is not looked at here. Callers must still check the result of tab().
bool WSNode::isOpenable() const {
  switch (kind) {
    case WSKind::book:
    case WSKind::pictureBook:
    case WSKind::pictureBookPage:
    case WSKind::comicBook:
    case WSKind::screenplayProject:
    case WSKind::screenplayDocument:
    case WSKind::scene:
    case WSKind::chapter:
    case WSKind::mindMap:
    case WSKind::researchBoard:
    case WSKind::timeline:
    case WSKind::plot:
    case WSKind::note: return true;
    case WSKind::world: return !isFolder;
    case WSKind::registered: return registeredTreeKind(registeredKind) != nullptr;
    default: return false;
  }
}

// displayTitle wins where it is set, as for chapters. The suffix is added only to this text, so
// the stored title of an active draft stays "Draft 1" while the row reads "Draft 1 (Active)".
QString WSNode::label() const {
  QString text = displayTitle.value_or(title);
  if (kind == WSKind::draft && isActive) text += QStringLiteral(" (Active)");
  return text;
}

// Top-level rows come in a fixed order: standalone screenplays, seasons, books, picture books,
// comic books, registered rows. Without a project the root stays bare, and registered rows are
// left out too.
ProjectTreeNode buildBooksRoot(const ProjectTreeInputs& inputs) {
  using namespace project_tree_model;
  ProjectTreeNode r = root();
  if (!inputs.project) return r;
  const Project& project = *inputs.project;
  const auto& documents = orEmpty(project.screenplayDocuments);
  const auto& seasons = orEmpty(project.screenplaySeasons);
  // An empty screenplay project gets one row that stands for the project itself and carries its
  // id. It goes away once a document or a season exists.
  if (project.type == ProjectType::screenplay && documents.empty() && seasons.empty()) {
    WSNode n;
    n.kind = WSKind::screenplayProject;
    n.id = project.id;
    n.title = QStringLiteral("Start screenplay");
    r.children.push_back(node(QStringLiteral("screenplay-project:") + idKey(project.id), std::move(n)));
  }
  for (const auto& doc : documents) {
    // Scripts tied to an episode are listed under their season below, so they are skipped here to
    // avoid a second row with the same key.
    if (doc.episodeId) continue;
    WSNode n;
    n.kind = WSKind::screenplayDocument;
    n.id = doc.id;
    n.title = doc.title;
    n.projectId = doc.projectId;
    r.children.push_back(node(idKey(doc.id), std::move(n)));
  }
  for (const auto& season : seasons) {
    WSNode n;
    n.kind = WSKind::screenplaySeason;
    n.id = season.id;
    n.title = season.name;
    n.projectId = project.id;
    n.season = season;
    auto s = node(QStringLiteral("season:") + idKey(season.id), std::move(n));
    for (const auto& episode : orEmpty(season.episodes)) {
      // The search runs to the end, so if several documents name the same episode the last one is
      // used. An episode without a script gets no row.
      const ScreenplayDocument* script = nullptr;
      for (const auto& doc : documents)
        if (doc.episodeId == episode.id) script = &doc;
      if (!script) continue;
      WSNode e;
      e.kind = WSKind::screenplayDocument;
      e.id = script->id;
      // The row combines both titles: code "E2" and script "Storm" give "E2 · Storm". The id and
      // key are the script's, since the script is what opens.
      e.title = episode.code + QStringLiteral(" · ") + script->title;
      e.projectId = project.id;
      e.episode = episode;
      s.children.push_back(node(idKey(script->id), std::move(e)));
    }
    r.children.push_back(std::move(s));
  }
  // A named list lets `matter` below bind by reference in both cases; a temporary in the
  // conditional would force a copy of the book's pages.
  static const std::vector<FrontMatterPage> noPages;
  for (const auto& book : orEmpty(project.books)) {
    WSNode n;
    n.kind = WSKind::book;
    n.id = book.id;
    n.title = book.title;
    n.coverPath = book.frontCoverPath;
    auto b = node(idKey(book.id), std::move(n));
    const auto pages = inputs.matterPages.find(book.id);
    const auto& matter = pages != inputs.matterPages.end() ? pages->second : noPages;
    // The order of these three steps is the order on screen: front matter, drafts, back matter.
    // Both matter groups appear even when the book has no pages for them.
    b.children.push_back(matterGroup(false, book, matter));
    for (const auto& draft : orEmpty(book.drafts)) b.children.push_back(draftNode(draft, inputs));
    b.children.push_back(matterGroup(true, book, matter));
    r.children.push_back(std::move(b));
  }
  for (const auto& doc : orEmpty(project.pictureBookDocuments)) {
    WSNode n;
    n.kind = WSKind::pictureBook;
    n.id = doc.id;
    n.title = doc.title;
    auto p = node(idKey(doc.id), std::move(n));
    if (const auto spreads = inputs.spreads.find(doc.id); spreads != inputs.spreads.end()) {
      std::vector<const PictureBookSpread*> sorted;
      for (const auto& s : spreads->second) sorted.push_back(&s);
      std::stable_sort(sorted.begin(), sorted.end(), [](auto* a, auto* b) { return a->sortOrder < b->sortOrder; });
      // Declared outside the spread loop so that numbering runs through the whole book: two
      // spreads of two pages give Page 1 to Page 4. The numbers follow the sorted order and shift
      // when pages move, while the keys stay.
      int number = 0;
      for (const auto* spread : sorted) {
        std::vector<const PictureBookPage*> pagesOfSpread;
        for (const auto& page : orEmpty(spread->pages)) pagesOfSpread.push_back(&page);
        std::stable_sort(pagesOfSpread.begin(), pagesOfSpread.end(),
                         [](auto* a, auto* b) { return a->sortOrder < b->sortOrder; });
        for (const auto* page : pagesOfSpread) {
          WSNode pg;
          pg.kind = WSKind::pictureBookPage;
          pg.id = page->id;
          pg.title = QStringLiteral("Page ") + QString::number(++number);
          pg.pictureBookId = doc.id;
          pg.pictureBookTitle = doc.title;
          p.children.push_back(node(QStringLiteral("picture-book-page:") + idKey(page->id), std::move(pg)));
        }
      }
    }
    r.children.push_back(std::move(p));
  }
  for (const auto& doc : orEmpty(project.comicBookDocuments)) {
    WSNode n;
    n.kind = WSKind::comicBook;
    n.id = doc.id;
    n.title = doc.title;
    r.children.push_back(node(idKey(doc.id), std::move(n)));
  }
  for (const auto& [kind, items] : inputs.registeredRows)
    for (const TreeCreatedItem& item : items) {
      WSNode n;
      n.kind = WSKind::registered;
      n.registeredKind = kind;
      n.id = item.id;
      n.title = item.title;
      // The kind goes into the key so that items of two registered kinds stay distinct even if
      // their ids coincide.
      r.children.push_back(node(kind + QLatin1Char(':') + idKey(item.id), std::move(n)));
    }
  return r;
}

namespace project_tree_model {
namespace {

void attachWorld(ProjectTreeNode& parent, const std::optional<Uuid>& parentId,
                 const std::map<std::optional<Uuid>, std::vector<const WorldNode*>>& byParent, std::set<Uuid>& visited) {
  const auto found = byParent.find(parentId);
  if (found == byParent.end()) return;
  for (const auto* w : found->second) {
    // Loops are already out of reach from the root; this guards against repeated ids. If X stood
    // at the top and a second record X were filed under X, the recursion would not end without it.
    if (!visited.insert(w->id).second) continue;
    auto child = worldNode(*w);
    attachWorld(child, w->id, byParent, visited);
    parent.children.push_back(std::move(child));
  }
}

}  // namespace
}  // namespace project_tree_model

// Unlike planning folders, a node with a missing parent is not lifted to the top level here.
ProjectTreeNode buildWorldRoot(const std::vector<WorldNode>& worldNodes) {
  using namespace project_tree_model;
  ProjectTreeNode r = root();
  std::vector<const WorldNode*> sorted;
  for (const auto& w : worldNodes) sorted.push_back(&w);
  std::stable_sort(sorted.begin(), sorted.end(), [](const WorldNode* a, const WorldNode* b) {
    const bool fa = a->type == WorldNodeType::folder, fb = b->type == WorldNodeType::folder;
    // Folders sort before all other nodes whatever their names, so a folder "Zoo" stands above a
    // character "Anna"; names decide only between two folders or two non-folders.
    if (fa != fb) return fa;
    return lessLower(a->name, b->name);
  });
  // Nodes are attached only from the root down, so a node whose parent chain never reaches the root
  // (a missing parent or a loop of parent links) stays out with everything under it.
  std::map<std::optional<Uuid>, std::vector<const WorldNode*>> byParent;
  // Filled from the sorted list, so the children of each parent come out already in order.
  for (const auto* w : sorted) byParent[w->parentId].push_back(w);
  std::set<Uuid> visited;
  attachWorld(r, std::nullopt, byParent, visited);
  return r;
}

// Every category in kPlanningCats gets a row, empty or not. The full folder list goes to each
// call, and planningCategory picks out the folders of its own category.
ProjectTreeNode buildPlanningRoot(const ProjectTreeInputs& inputs) {
  using namespace project_tree_model;
  ProjectTreeNode r = root();
  for (auto cat : kPlanningCats) {
    std::vector<PlanningEntry> entries;
    switch (cat) {
      case WSPlanningCat::mindMaps: addEntries(entries, inputs.mindMaps, WSKind::mindMap); break;
      case WSPlanningCat::researchBoards: addEntries(entries, inputs.researchBoards, WSKind::researchBoard); break;
      case WSPlanningCat::timelines: addEntries(entries, inputs.timelines, WSKind::timeline); break;
      case WSPlanningCat::plots: addEntries(entries, inputs.plots, WSKind::plot); break;
      case WSPlanningCat::notes: addEntries(entries, inputs.notes, WSKind::note); break;
    }
    r.children.push_back(planningCategory(cat, inputs.planningFolders, entries));
  }
  return r;
}

// The switch has no default, which lets compilers warn when a new section is not handled; the bare
// root after it covers only values outside the enum.
ProjectTreeNode buildSectionRoot(TreeSection section, const ProjectTreeInputs& inputs) {
  using namespace project_tree_model;
  switch (section) {
    case TreeSection::books: return buildBooksRoot(inputs);
    case TreeSection::world: return buildWorldRoot(inputs.worldNodes);
    case TreeSection::planning: return buildPlanningRoot(inputs);
  }
  return root();
}

}  // namespace qv
