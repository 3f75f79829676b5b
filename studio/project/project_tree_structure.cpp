/*
 * Decides whether a section's view can be kept when its tree is rebuilt. A tree is flattened into
 * a map from node key to ordered child keys, and the tracker compares the new map with that of the
 * previous build. A change made up of removals, or of rows added at the end of open parents, keeps
 * the old signature; other changes replace the view. Keys must be unique within a section, since
 * the map holds one entry per key.
 */
#include "studio/project/project_tree_structure.h"

namespace qv {

namespace project_tree_structure {
namespace {

const QString kRootKey = QStringLiteral("/");

void collect(const ProjectTreeNode& node, TreeChildrenMap& map) {
  QStringList keys;
  keys.reserve(int(node.children.size()));
  for (const auto& child : node.children) keys << child.key;
  map.insert(node.payload ? node.key : kRootKey, keys);
  for (const auto& child : node.children) collect(child, map);
}

void hashBytes(std::uint64_t& h, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  for (std::size_t i = 0; i < size; ++i) {
    h ^= bytes[i];
    h *= 1099511628211ULL;
  }
}

// The root itself is not hashed. Depth tells nesting from order: b under a gives (0,a),(1,b),
// while b beside a gives (0,a),(0,b). The length written before the key keeps neighbours apart, so
// "ab","c" and "a","bc" feed different bytes.
void hashNodes(const ProjectTreeNode& node, std::int32_t depth, std::uint64_t& h) {
  for (const auto& child : node.children) {
    hashBytes(h, &depth, sizeof depth);
    const auto length = std::int32_t(child.key.size());
    hashBytes(h, &length, sizeof length);
    hashBytes(h, child.key.utf16(), std::size_t(child.key.size()) * sizeof(char16_t));
    hashNodes(child, depth + 1, h);
  }
}

bool isSubsequence(const QStringList& previous, const QStringList& next) {
  // j counts the keys of next matched so far. With previous a,b,c and next a,c it ends at 2 and
  // passes; with next c,a it stops at 1, so a reorder is refused.
  int j = 0;
  for (const auto& key : previous) {
    if (j < next.size() && next[j] == key) ++j;
  }
  return j == next.size();
}

void visibleExpandedParents(const TreeChildrenMap& map, const QString& parent, const QSet<QString>& expanded,
                            QSet<QString>& out) {
  for (const auto& child : map.value(parent)) {
    // The walk does not go below a closed node, so a recorded key under a closed parent does not
    // count as open.
    if (!expanded.contains(child) || out.contains(child)) continue;
    out.insert(child);
    visibleExpandedParents(map, child, expanded, out);
  }
}

}  // namespace
}  // namespace project_tree_structure

TreeChildrenMap treeChildrenMap(const ProjectTreeNode& root) {
  TreeChildrenMap map;
  project_tree_structure::collect(root, map);
  return map;
}

std::uint64_t treeStructureSignature(const ProjectTreeNode& root) {
  std::uint64_t h = 14695981039346656037ULL;
  project_tree_structure::hashNodes(root, 0, h);
  return h;
}

bool treeIsPureRemoval(const TreeChildrenMap& previous, const TreeChildrenMap& next) {
  for (auto it = next.cbegin(); it != next.cend(); ++it) {
    const auto before = previous.constFind(it.key());
    if (before == previous.cend()) return false;
    if (!project_tree_structure::isSubsequence(*before, it.value())) return false;
  }
  return true;
}

bool treeIsSafeAppend(const TreeChildrenMap& previous, const TreeChildrenMap& next, const QSet<QString>& expandedKeys) {
  QSet<QString> openParents;
  project_tree_structure::visibleExpandedParents(next, project_tree_structure::kRootKey, expandedKeys, openParents);
  bool appended = false;
  for (auto it = next.cbegin(); it != next.cend(); ++it) {
    const auto before = previous.constFind(it.key());
    if (before == previous.cend()) continue;  // a new node
    const QStringList& old = *before;
    const QStringList& now = it.value();
    if (now.size() < old.size()) return false;
    for (int i = 0; i < old.size(); ++i)
      if (now[i] != old[i]) return false;
    if (now.size() == old.size()) continue;
    // Rows may be appended to a non-root node that already had children and stands open on screen.
    // A first child, or a new top-level row, asks for a new view.
    if (it.key() == project_tree_structure::kRootKey || old.isEmpty() || !openParents.contains(it.key())) return false;
    appended = true;
  }
  return appended;
}

TreeSignatureTracker::Result TreeSignatureTracker::update(TreeSection section, const ProjectTreeNode& root,
                                                          const QSet<QString>& expandedKeys) {
  TreeChildrenMap next = treeChildrenMap(root);
  const auto previous = m_lastChildren.find(section);
  const auto signature = m_signatures.find(section);
  bool replaced = false;
  if (previous == m_lastChildren.end() || signature == m_signatures.end()) {
    m_signatures[section] = treeStructureSignature(root);
    replaced = true;
  } else if (!treeIsPureRemoval(previous->second, next) && !treeIsSafeAppend(previous->second, next, expandedKeys)) {
    // Replaced even when the new hash happens to equal the old one: the view cannot follow this change.
    signature->second = treeStructureSignature(root);
    replaced = true;
  }
  // Stored also when the view is kept, so the next build is compared with the latest structure,
  // while the signature still names the view in use.
  m_lastChildren[section] = std::move(next);
  return {m_signatures[section], replaced};
}

std::optional<std::uint64_t> TreeSignatureTracker::signature(TreeSection section) const {
  const auto it = m_signatures.find(section);
  if (it == m_signatures.end()) return std::nullopt;
  return it->second;
}

QString treeSectionViewKey(TreeSection section, const Uuid& projectId, std::uint64_t signature) {
  return treeSectionName(section) + QLatin1Char('-') + projectId.toString() + QLatin1Char('-') +
         QString::number(signature);
}

}  // namespace qv
