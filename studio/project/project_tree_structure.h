#pragma once

// Whether a section's view survives a rebuild. A kept view is updated in place (removed rows go,
// appended rows come, payloads change) with its open nodes intact; any other change of structure
// gives the section a new view, into which the recorded open nodes are re-applied.

#include "studio/project/project_tree_model.h"

#include <QHash>
#include <QSet>
#include <QStringList>

#include <cstdint>
#include <map>
#include <optional>

namespace qv {

// For the root ("/") and every node, the ordered keys of its children.
using TreeChildrenMap = QHash<QString, QStringList>;

TreeChildrenMap treeChildrenMap(const ProjectTreeNode& root);
// A stable hash (FNV-1a) of the (depth, key) list in depth-first pre-order.
std::uint64_t treeStructureSignature(const ProjectTreeNode& root);
bool treeIsPureRemoval(const TreeChildrenMap& previous, const TreeChildrenMap& next);
bool treeIsSafeAppend(const TreeChildrenMap& previous, const TreeChildrenMap& next, const QSet<QString>& expandedKeys);

// Per section: the structure seen last and the signature of the view in use.
class TreeSignatureTracker {
 public:
  struct Result {
    std::uint64_t signature = 0;
    bool replaced = false;  // the view must be replaced (first build or a change of structure)
  };
  // Called on every build.
  Result update(TreeSection section, const ProjectTreeNode& root, const QSet<QString>& expandedKeys);
  std::optional<std::uint64_t> signature(TreeSection section) const;

 private:
  std::map<TreeSection, std::uint64_t> m_signatures;
  std::map<TreeSection, TreeChildrenMap> m_lastChildren;
};

// "books-<project id>-<signature>": while it stays the same the section's view is kept.
QString treeSectionViewKey(TreeSection section, const Uuid& projectId, std::uint64_t signature);

}  // namespace qv
