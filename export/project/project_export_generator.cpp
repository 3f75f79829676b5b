/*
 * Builds a ZIP archive by turning project records into text files at slash-separated paths. The
 * stages for books, world and planning run in that order and add to one shared ArchiveFiles, whose
 * file count decides whether a README is needed. Books are written by nested loops, while the
 * world tree and the planning folders go through walkFolders, which calls a visit function that
 * names and writes one entry and hands back the entries below it. FolderNames keeps names apart
 * within one folder, so every walk that writes into the same folder has to share one instance.
 * Visited flags shared between the walk from the roots and the later pass over leftovers keep a
 * record from being written twice.
 */
#include "export/project/project_export_generator.h"

#include "export/delta_convert.h"

#include "export/project/project_export_text.h"
#include "platform/archive/zip_archive.h"
#include "platform/core/errors.h"

#include <QSet>

#include <algorithm>
#include <memory>
#include <unordered_set>

namespace qv {

namespace project_export {
namespace {

// Nested folders below a category's folder. Nothing limits how deep a stored parent chain goes;
// below this depth children are written into their parent's folder, so every path stays short
// enough to extract.
constexpr int kMaxFolderDepth = 32;

// Archive paths are joined with a forward slash on every platform, as the ZIP format requires.
const QString kSlash = QStringLiteral("/");

// The names used in one folder, compared in lower case. A file is compared by its name without the
// extension, so an item and a subfolder of one name get " (2)" on the second; a folder may not take a
// file's full name either (a folder "Notes.md" beside the file "Notes.md"), which no archive can hold.
class FolderNames {
 public:
  // With a file "Notes" of extension "md" already claimed, a folder "Notes.md" passes the shared
  // name test but is found among the full file names, so it becomes "Notes.md (2)". The returned
  // name keeps its case; only the stored copies are lowered.
  QString claimFolder(const QString& name) {
    const QString claimed = claim(name, [&](const QString& lower) { return !m_files.contains(lower); });
    m_folders.insert(claimed.toLower());
    return claimed;
  }

  // The file's name without the extension. `alsoFolder` when a folder of the same name holds what
  // belongs to the file (a world node with children).
  QString claimFile(const QString& name, const QString& extension, bool alsoFolder = false) {
    // The suffix is lowered because the sets hold lower-case names. Callers append the extension
    // themselves, as the returned name has none.
    const QString suffix = QLatin1Char('.') + extension.toLower();
    // The mirror of the folder test: after a folder "Notes.md", a file "Notes" with extension "md"
    // is tested as "notes.md", found taken and named "Notes (2)".
    const QString claimed = claim(name, [&](const QString& lower) { return !m_folders.contains(lower + suffix); });
    m_files.insert(claimed.toLower() + suffix);
    if (alsoFolder) m_folders.insert(claimed.toLower());
    return claimed;
  }

 private:
  template <class Free>
  QString claim(const QString& name, Free isFree) {
    // The name is fitted once, and each number is added to this fitted base, not to the previous
    // candidate: a third "Notes" becomes "Notes (3)", not "Notes (2) (3)".
    const QString base = fitName(name);
    QString candidate = base;
    // The loop ends because every round tries a new name against sets that hold finitely many.
    // Numbering starts at 2, since the first holder of a name carries no number.
    for (int n = 2;; ++n) {
      const QString lower = candidate.toLower();
      if (!m_names.contains(lower) && isFree(lower)) {
        m_names.insert(lower);
        return candidate;
      }
      candidate = base + QStringLiteral(" (") + QString::number(n) + QLatin1Char(')');
    }
  }

  QSet<QString> m_names;    // every file (without extension) and folder
  QSet<QString> m_files;    // files with their extension
  QSet<QString> m_folders;  // folders
};

// The name must already be claimed in the parent folder. What an entry number means is up to the
// visit function that produced it; walkFolders only passes it back.
struct Subfolder {
  QString name;
  std::vector<int> entries;  // in the order they are written
};

// Fills a folder tree depth first without recursion. `visit(entry, folderPath, names)` writes one
// entry into the folder and may return a subfolder whose entries are written next.
template <class Visit>
void walkFolders(const QString& rootPath, FolderNames& rootNames, const std::vector<int>& entries, Visit visit) {
  // One open folder on the explicit stack, which takes the place of recursion so that a long
  // parent chain can't exhaust the call stack.
  struct Frame {
    QString path;
    int depth = 0;
    // Held by pointer so that the names stay at one address when the stack grows and moves its
    // frames.
    std::unique_ptr<FolderNames> ownNames;
    // Points at ownNames for a subfolder and at the caller's names for the root frame.
    FolderNames* names = nullptr;
    std::vector<int> pending;  // the next entry last
  };
  std::vector<Frame> stack;
  // The root frame borrows the caller's names, so a second walk into the same folder still sees
  // what the first one claimed. Entries are stored reversed to be taken from the back: 4, 7, 9 is
  // kept as 9, 7, 4 and 4 comes out first.
  stack.push_back({rootPath, 0, nullptr, &rootNames, {entries.rbegin(), entries.rend()}});
  while (!stack.empty()) {
    Frame& frame = stack.back();
    if (frame.pending.empty()) {
      stack.pop_back();
      continue;
    }
    const int entry = frame.pending.back();
    // The entry is removed before the visit, because at the depth limit its children are appended
    // to this same list.
    frame.pending.pop_back();
    std::optional<Subfolder> sub = visit(entry, frame.path, *frame.names);
    // A subfolder without entries gets no frame and so no path in the archive, but its claimed
    // name stays taken.
    if (!sub || sub->entries.empty()) continue;
    // The root has depth 0, so frames go down to depth 32. There the children join the current
    // folder's own list and are written next, ahead of the entry's remaining siblings, with names
    // claimed from the current folder's set.
    if (frame.depth >= kMaxFolderDepth) {
      frame.pending.insert(frame.pending.end(), sub->entries.rbegin(), sub->entries.rend());
      continue;
    }
    Frame child{frame.path + kSlash + sub->name,
                frame.depth + 1,
                std::make_unique<FolderNames>(),
                nullptr,
                {sub->entries.rbegin(), sub->entries.rend()}};
    // The pointer stays valid when the frame is moved below, since moving a unique_ptr leaves the
    // object it owns in place.
    child.names = child.ownNames.get();
    // This has to be the last use of the loop's frame: growing the stack may move the frames and
    // leave the reference dangling.
    stack.push_back(std::move(child));
  }
}

// Sorts positions and leaves the records where they are, so other index lists and the visited
// flags stay valid. Records with equal keys keep their stored order.
template <class T, class Key>
void sortIndices(std::vector<int>& indices, const std::vector<T>& records, Key key) {
  std::stable_sort(indices.begin(), indices.end(),
                   [&](int a, int b) { return key(records[std::size_t(a)]) < key(records[std::size_t(b)]); });
}

// The pointers lead into the given list, which must outlive them unchanged. No list gives an empty
// result, and equal sort orders keep the stored order.
template <class T>
std::vector<const T*> sortedBySortOrder(const std::optional<std::vector<T>>& records) {
  std::vector<const T*> out;
  if (!records) return out;
  for (const T& record : *records) out.push_back(&record);
  std::stable_sort(out.begin(), out.end(), [](const T* a, const T* b) { return a->sortOrder < b->sortOrder; });
  return out;
}

// Padding makes names sort in reading order up to 99: 7 gives "07" and 10 gives "10", while 123
// stays as it is.
QString twoDigits(int n) { return QString::number(n).rightJustified(2, QLatin1Char('0')); }

// Collects the archive's files; folders exist only through the files inside them.
class ArchiveFiles {
 public:
  void add(const QString& path, const QString& text) {
    m_zip.add(path, text.toUtf8(), ZipWriter::Compression::deflate);
    ++m_count;
  }
  // True until the first file is added; generate relies on this to decide on the README.
  bool empty() const { return m_count == 0; }
  QByteArray finish() const { return m_zip.finish(); }

 private:
  ZipWriter m_zip;
  int m_count = 0;
};

void writeBooks(const ProjectExportInput& input, const QString& booksPath, ArchiveFiles& files) {
  FolderNames bookNames;
  int bookNumber = 0;
  for (const Book* book : sortedBySortOrder(input.project.books)) {
    // The number is the book's place after sorting, not its stored sort order: a first book with
    // sort order 40 still gets "01 - ".
    const QString bookPath = booksPath + kSlash +
                             bookNames.claimFolder(twoDigits(++bookNumber) + QStringLiteral(" - ") +
                                                   cleanName(book->title, QStringLiteral("Book")));
    // A book without drafts has used up its number by now, so the one after it keeps its place:
    // with an empty second book, the folders seen are 01 and 03.
    if (!book->drafts) continue;
    // One set of names per book, so drafts of different books may share a name without a number
    // being added.
    FolderNames draftNames;
    // Drafts are written in stored order and carry no number; two drafts of one name are told
    // apart by " (2)".
    for (const Draft& draft : *book->drafts) {
      const QString draftPath =
          bookPath + kSlash + draftNames.claimFolder(cleanName(draft.name, QStringLiteral("Draft")));
      FolderNames chapterNames;
      // Chapter numbers start again at 01 in each draft.
      int chapterNumber = 0;
      for (const Chapter* chapter : sortedBySortOrder(draft.chapters)) {
        const QString name = chapterNames.claimFile(
            twoDigits(++chapterNumber) + QStringLiteral(" - ") + cleanName(chapter->title, QStringLiteral("Chapter")),
            QStringLiteral("md"));
        files.add(draftPath + kSlash + name + QStringLiteral(".md"),
                  ProjectExportGenerator::chapterMarkdown(*chapter, input.sceneContents));
      }
    }
  }
}

void writeWorld(const std::vector<WorldNode>& nodes, const QString& worldPath, ArchiveFiles& files) {
  if (nodes.empty()) return;
  // All ids are collected before any parent is looked up, so a child may be stored ahead of its
  // parent.
  std::unordered_set<Uuid> ids;
  for (const WorldNode& node : nodes) ids.insert(node.id);
  std::unordered_map<Uuid, std::vector<int>> childrenOf;
  std::vector<int> roots;
  for (int i = 0; i < int(nodes.size()); ++i) {
    const auto& parentId = nodes[std::size_t(i)].parentId;
    // A node whose parent is not among the nodes goes to the top rather than being lost.
    if (parentId && ids.contains(*parentId)) {
      childrenOf[*parentId].push_back(i);
    } else {
      roots.push_back(i);
    }
  }
  const auto sortOrder = [](const WorldNode& node) { return node.sortOrder; };
  sortIndices(roots, nodes, sortOrder);
  // Each list of siblings is sorted once here, so the walk can take children in order without
  // sorting again.
  for (auto& [id, children] : childrenOf) sortIndices(children, nodes, sortOrder);

  // Indexed by node position and shared by both walks below, which is how the second one knows
  // what the first has written.
  std::vector<bool> visited(nodes.size(), false);
  const auto visit = [&](int i, const QString& path, FolderNames& names) -> std::optional<Subfolder> {
    // A node can be queued more than once, for example when two nodes carry the same id and so
    // find the same children. The first visit wins.
    if (visited[std::size_t(i)]) return std::nullopt;
    visited[std::size_t(i)] = true;
    const WorldNode& node = nodes[std::size_t(i)];
    // Children already written are left out before the name is claimed, since both the claim and
    // the returned subfolder depend on whether any remain.
    std::vector<int> children;
    if (const auto it = childrenOf.find(node.id); it != childrenOf.end()) {
      for (int child : it->second) {
        if (!visited[std::size_t(child)]) children.push_back(child);
      }
    }
    // A node of type folder gives only a folder and no Markdown file. If nothing is written below
    // it, it does not appear in the archive.
    if (node.type == WorldNodeType::folder) {
      return Subfolder{names.claimFolder(cleanName(node.name, QStringLiteral("Folder"))), std::move(children)};
    }
    const QString name =
        names.claimFile(cleanName(node.name, QStringLiteral("Node")), QStringLiteral("md"), !children.empty());
    files.add(path + kSlash + name + QStringLiteral(".md"), ProjectExportGenerator::worldNodeMarkdown(node));
    // The children go into a folder named like the file: a node "Castle" with children gives
    // "Castle.md" beside "Castle/".
    return Subfolder{name, std::move(children)};
  };
  FolderNames rootNames;
  walkFolders(worldPath, rootNames, roots, visit);
  // Nodes whose parents form a cycle are reachable from no root: each cycle starts at the top once.
  std::vector<int> all(nodes.size());
  // Take A with parent B and B with parent A: both parents exist, so neither is a root. The one
  // sorted first, say A, is written at the top and B inside its folder, and A is then left out of
  // B's children because it is already visited.
  for (int i = 0; i < int(nodes.size()); ++i) all[std::size_t(i)] = i;
  sortIndices(all, nodes, sortOrder);
  for (int i : all) {
    if (!visited[std::size_t(i)]) walkFolders(worldPath, rootNames, {i}, visit);
  }
}

// One planning category: its folders and items, written into `categoryPath`.
template <class Item, class Render>
void writeCategory(const QString& categoryPath, PlanningCategory category,
                   const std::vector<PlanningFolder>& allFolders, const std::vector<Item>& items,
                   const QString& extension, Render render, ArchiveFiles& files) {
  // A category without items is left out whole, even when it has folders, because folders alone
  // put nothing into the archive.
  if (items.empty()) return;
  std::vector<PlanningFolder> folders;
  // Only this category's folders take part, so a parent id that names a folder of another category
  // counts as not found.
  for (const PlanningFolder& folder : allFolders) {
    if (folder.category == category) folders.push_back(folder);
  }
  std::unordered_set<Uuid> folderIds;
  for (const PlanningFolder& folder : folders) folderIds.insert(folder.id);
  const auto lowerName = [](const auto& record) { return record.name.toLower(); };

  // Entries are item positions, then folder positions offset by the item count. An item or folder
  // whose folder is not among the category's folders goes to the top rather than being lost.
  const int folderBase = int(items.size());
  std::unordered_map<Uuid, std::vector<int>> itemsIn;
  std::vector<int> rootItems;
  for (int i = 0; i < int(items.size()); ++i) {
    const auto& folderId = items[std::size_t(i)].folderId;
    if (folderId && folderIds.contains(*folderId)) {
      itemsIn[*folderId].push_back(i);
    } else {
      rootItems.push_back(i);
    }
  }
  std::unordered_map<Uuid, std::vector<int>> foldersIn;
  std::vector<int> rootFolders;
  for (int j = 0; j < int(folders.size()); ++j) {
    const auto& parentId = folders[std::size_t(j)].parentId;
    if (parentId && folderIds.contains(*parentId)) {
      foldersIn[*parentId].push_back(j);
    } else {
      rootFolders.push_back(j);
    }
  }
  sortIndices(rootItems, items, lowerName);
  sortIndices(rootFolders, folders, lowerName);
  for (auto& [id, list] : itemsIn) sortIndices(list, items, lowerName);
  for (auto& [id, list] : foldersIn) sortIndices(list, folders, lowerName);

  std::vector<bool> itemWritten(items.size(), false);
  std::vector<bool> folderVisited(folders.size(), false);
  // Items come before folders, so an item claims a shared name first: an item and a folder both
  // called "Ideas" give the file "Ideas" and the folder "Ideas (2)".
  const auto entriesOf = [&](const std::vector<int>& itemList, const std::vector<int>& folderList) {
    std::vector<int> entries;
    for (int i : itemList) {
      if (!itemWritten[std::size_t(i)]) entries.push_back(i);
    }
    for (int j : folderList) {
      if (!folderVisited[std::size_t(j)]) entries.push_back(folderBase + j);
    }
    return entries;
  };
  const std::vector<int> none;
  const auto visit = [&](int entry, const QString& path, FolderNames& names) -> std::optional<Subfolder> {
    if (entry < folderBase) {
      // Duplicate folder ids make two folders share one list of items, so an item can be queued
      // twice; the second visit ends here.
      if (itemWritten[std::size_t(entry)]) return std::nullopt;
      itemWritten[std::size_t(entry)] = true;
      const Item& item = items[std::size_t(entry)];
      const QString name = names.claimFile(cleanName(item.name, QStringLiteral("Item")), extension);
      files.add(path + kSlash + name + QLatin1Char('.') + extension, render(item));
      // An item has nothing below it, so no subfolder is returned.
      return std::nullopt;
    }
    const int j = entry - folderBase;
    if (folderVisited[std::size_t(j)]) return std::nullopt;
    // The flag is set before the children are gathered, so a folder that names itself as parent is
    // not listed inside itself.
    folderVisited[std::size_t(j)] = true;
    const PlanningFolder& folder = folders[std::size_t(j)];
    const auto itemsHere = itemsIn.find(folder.id);
    const auto foldersHere = foldersIn.find(folder.id);
    return Subfolder{names.claimFolder(cleanName(folder.name, QStringLiteral("Folder"))),
                     entriesOf(itemsHere == itemsIn.end() ? none : itemsHere->second,
                               foldersHere == foldersIn.end() ? none : foldersHere->second)};
  };
  // Both walks share these names, so a folder started by the second one can't take a name already
  // used at the top of the category.
  FolderNames rootNames;
  walkFolders(categoryPath, rootNames, entriesOf(rootItems, rootFolders), visit);
  // Folders whose parents form a cycle are reachable from no root: each cycle starts at the top once.
  std::vector<int> all(folders.size());
  for (int j = 0; j < int(folders.size()); ++j) all[std::size_t(j)] = j;
  sortIndices(all, folders, lowerName);
  for (int j : all) {
    // Items inside a cycle are listed under their folder and not at the top, so without this pass
    // they would be missing from the archive too.
    if (!folderVisited[std::size_t(j)]) walkFolders(categoryPath, rootNames, {folderBase + j}, visit);
  }
}

}  // namespace
}  // namespace project_export

QString ProjectExportGenerator::chapterMarkdown(const Chapter& chapter,
                                                const std::unordered_map<Uuid, std::optional<QString>>& sceneContents) {
  using namespace project_export;
  QString out = QStringLiteral("# ") + chapter.title + QStringLiteral("\n\n");
  bool first = true;
  // The scenes' footnotes are numbered through the chapter and their notes close the file.
  std::vector<QString> notes;
  for (const Scene* scene : sortedBySortOrder(chapter.scenes)) {
    // The rule goes between scenes only, so none stands before the first one.
    if (!first) out += QStringLiteral("---\n\n");
    first = false;
    out += QStringLiteral("## ") + scene->title + QStringLiteral("\n\n");
    const auto stored = sceneContents.find(scene->id);
    // A scene with no entry in the map is handled like one stored without content: its heading
    // stays and no body follows. The same list is passed for every scene, which lets the footnote
    // numbers run on.
    const QString content = convertContent(stored == sceneContents.end() ? std::nullopt : stored->second, &notes);
    if (!content.isEmpty()) out += content + QStringLiteral("\n\n");
  }
  // Trailing space is cut first so that the notes follow after exactly one blank line, whatever
  // the last scene ended with.
  if (!notes.empty()) out = trimmedEnd(out) + QStringLiteral("\n\n") + DeltaConvert::markdownNotes(notes);
  return trimmedEnd(out) + QLatin1Char('\n');
}

QString ProjectExportGenerator::worldNodeMarkdown(const WorldNode& node) {
  using namespace project_export;
  // A string_view need not end in a zero byte, so its length is passed along when the text is
  // built.
  const std::string_view type = enumName(node.type);
  QString out = QStringLiteral("# ") + node.name + QStringLiteral("\n\n**Type:** ") +
                QString::fromLatin1(type.data(), qsizetype(type.size())) + QStringLiteral("\n\n");
  const QString notes = convertContent(node.notes);
  if (!notes.isEmpty()) out += notes + QStringLiteral("\n\n");
  if (node.extraFields && !node.extraFields->empty()) {
    // A bare pipe would end the table cell, so "a|b" is written as "a\|b". The text is taken by
    // value because replace changes it in place.
    const auto cell = [](QString text) { return lineText(text.replace(QLatin1Char('|'), QStringLiteral("\\|"))); };
    out += QStringLiteral("## Details\n\n| Field | Value |\n| --- | --- |\n");
    for (const auto& [key, value] : *node.extraFields) {
      out += QStringLiteral("| ") + cell(key) + QStringLiteral(" | ") + cell(value) + QStringLiteral(" |\n");
    }
    // The blank line ends the table; without it the tags line would be read as another row.
    out += QLatin1Char('\n');
  }
  if (node.tags && !node.tags->empty()) {
    out += QStringLiteral("**Tags:** ") + QStringList(node.tags->begin(), node.tags->end()).join(QStringLiteral(", ")) +
           QStringLiteral("\n\n");
  }
  return trimmedEnd(out) + QLatin1Char('\n');
}

QByteArray ProjectExportGenerator::generate(const ProjectExportInput& input, const ProgressCallback& onProgress) {
  using namespace project_export;
  const auto progress = [&](const QString& status) {
    // Calling an empty std::function throws, so a missing callback is skipped here.
    if (onProgress) onProgress(status);
  };
  // All paths start with this one folder. It is fitted directly because it has no siblings and so
  // claims no name from a FolderNames.
  const QString root = fitName(cleanName(input.project.name, QStringLiteral("Project")));
  ArchiveFiles files;

  progress(QStringLiteral("Writing books…"));
  writeBooks(input, root + QStringLiteral("/Books"), files);

  progress(QStringLiteral("Writing world building…"));
  writeWorld(input.worldNodes, root + QStringLiteral("/World"), files);

  progress(QStringLiteral("Writing planning…"));
  const QString planning = root + QStringLiteral("/Planning/");
  // Extensions are given without the dot, which writeCategory and FolderNames add themselves.
  const QString mermaid = QStringLiteral("mmd");
  const QString markdown = QStringLiteral("md");
  writeCategory(planning + QStringLiteral("Mind Maps"), PlanningCategory::mindMap, input.planningFolders,
                input.mindMaps, mermaid, &ProjectExportGenerator::mindMapMermaid, files);
  writeCategory(planning + QStringLiteral("Timelines"), PlanningCategory::timeline, input.planningFolders,
                input.timelines, mermaid, &ProjectExportGenerator::timelineMermaid, files);
  writeCategory(planning + QStringLiteral("Research Boards"), PlanningCategory::researchBoard, input.planningFolders,
                input.researchBoards, mermaid, &ProjectExportGenerator::researchBoardMermaid, files);
  writeCategory(planning + QStringLiteral("Plots"), PlanningCategory::plot, input.planningFolders, input.plots,
                markdown, &ProjectExportGenerator::plotMarkdown, files);
  writeCategory(planning + QStringLiteral("Notes"), PlanningCategory::note, input.planningFolders, input.notes,
                markdown, &ProjectExportGenerator::noteMarkdown, files);

  // This test has to follow all the stages. It also holds for a project that has books or folders
  // but no file inside them.
  if (files.empty()) {
    files.add(
        root + QStringLiteral("/README.md"),
        QStringLiteral("# ") + input.project.name + QStringLiteral("\n\nThis project has no content to export yet.\n"));
  }
  try {
    return files.finish();
  } catch (const Error&) {
    // The archive writer's own message is replaced by one fixed text. Exceptions not derived from
    // Error, such as std::bad_alloc, pass through unchanged.
    throw Error(QStringLiteral("Failed to encode project archive."));
  }
}

}  // namespace qv
