#pragma once

// Planning folders of a project: the list (planningFoldersProvider, declared with the project tree's
// lists) and the folder writes. Online they go to the server; offline they patch the stored lists
// and queue the write. Deleting a folder covers its sub-folders and the documents filed in any of
// them. Folder writes fire no application event.

#include "platform/state/shared_ref.h"

#include "client/protocol/definitions/planning_folder.h"
#include "studio/providers/project_tree_lists.h"

#include <qcoro/qcorotask.h>

#include <set>
#include <variant>
#include <vector>

namespace qv {

namespace state {
class Ref;
}

class PlanningFolderActions {
 public:
  // The server's record (online) or the record under a temporary id (offline).
  static QCoro::Task<PlanningFolder> createFolder(state::SharedRef ref, PlanningFolder folder);
  // The server's record (online) or the given one (offline).
  static QCoro::Task<PlanningFolder> updateFolder(state::SharedRef ref, PlanningFolder folder);
  // The server's answer (online) or true (offline, after the subtree left the stored lists).
  static QCoro::Task<bool> deleteFolder(state::SharedRef ref, PlanningFolder folder);

  struct Add { PlanningFolder folder; };
  struct Update { PlanningFolder folder; };
  struct RemoveIds { std::set<QString> ids; };
  using Patch = std::variant<Add, Update, RemoveIds>;

  static QCoro::Task<std::vector<PlanningFolder>> _readCachedFolders(state::SharedRef ref, Uuid projectId);
  static QCoro::Task<void> _patchFolderList(state::SharedRef ref, Uuid projectId, Patch patch);
  // The folder and every descendant in the stored folder list; each folder once, loops included.
  static QCoro::Task<std::set<QString>> _subtreeIds(state::SharedRef ref, Uuid projectId, Uuid folderId);
  // Takes every document filed in one of `ids` out of the stored lists of mind maps, research
  // boards, timelines, plots and notes.
  static QCoro::Task<void> _purgeItemsInFolders(state::SharedRef ref, Uuid projectId, std::set<QString> ids);
  // Reloads the folders and the five document lists of the project.
  static void _invalidateAll(state::Ref& ref, Uuid projectId);
};

// The subtree of `folderId` among `folders` (parent links by id); each folder visited once.
std::set<QString> planningFolderSubtree(const std::vector<PlanningFolder>& folders, const QString& folderId);

}  // namespace qv
