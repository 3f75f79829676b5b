/*
 * Keeps one process-wide registry of tree kinds, keyed by name, which features add to and the tree
 * looks up or lists.
 */
#include "studio/components/workspace_tabs/tree_kind_registry.h"

#include "platform/core/kind_registry.h"

namespace qv {

namespace tree_kind_registry {
namespace {

// Built on first use, so registrations made during static initialisation work whatever order the
// files initialise in.
KindRegistry<TreeKind>& kinds() {
  static KindRegistry<TreeKind> registry;
  return registry;
}

}  // namespace
}  // namespace tree_kind_registry

using tree_kind_registry::kinds;

void registerTreeKind(TreeKind kind) {
  Q_ASSERT(!kind.kind.isEmpty() && kind.create);
  // Copied first because the call below moves `kind`, its name included.
  const QString name = kind.kind;
  kinds().add(name, std::move(kind));
}

void unregisterTreeKind(const QString& kind) { kinds().remove(kind); }

const TreeKind* registeredTreeKind(const QString& kind) { return kinds().find(kind); }

std::vector<const TreeKind*> registeredTreeKinds() {
  std::vector<const TreeKind*> out;
  for (const QString& name : kinds().kinds()) out.push_back(kinds().find(name));
  return out;
}

}  // namespace qv
