/*
 * Keeps two process-wide tables, one of tree kinds by name and one of added context-menu entries
 * by row kind and label. Registering moves a record into its table, and the lookups give out
 * pointers rather than copies. Both tables are function-local statics, built on first use, so a
 * registration works however early it runs.
 */
#include "studio/frame/workspace_tabs/tree_kind_registry.h"

#include "platform/core/kind_registry.h"

namespace qv {

namespace tree_kind_registry {
namespace {

KindRegistry<TreeKind>& kinds() {
  static KindRegistry<TreeKind> registry;
  return registry;
}

// Keyed by the row kind and the label, so the entries of one kind sit together.
KindRegistry<TreeMenuAddition>& menuEntries() {
  static KindRegistry<TreeMenuAddition> registry;
  return registry;
}

// The line break ends the row kind, so "scene" and "Send" give "scene\nSend", and a search for
// "scene" cannot match a longer kind that starts with the same letters.
QString menuKey(const QString& rowKind, const QString& label) { return rowKind + QLatin1Char('\n') + label; }

}  // namespace
}  // namespace tree_kind_registry

using tree_kind_registry::kinds;
using tree_kind_registry::menuEntries;
using tree_kind_registry::menuKey;

void registerTreeKind(TreeKind kind) {
  Q_ASSERT(!kind.kind.isEmpty() && kind.create);
  // Copied first because the next call moves `kind`, and argument order is unspecified: reading
  // the name there could find it already emptied.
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

void registerTreeMenuEntry(const QString& rowKind, TreeMenuAddition entry) {
  Q_ASSERT(!rowKind.isEmpty() && !entry.label.isEmpty() && entry.run);
  const QString key = menuKey(rowKind, entry.label);
  menuEntries().add(key, std::move(entry));
}

void unregisterTreeMenuEntry(const QString& rowKind, const QString& label) { menuEntries().remove(menuKey(rowKind, label)); }

std::vector<const TreeMenuAddition*> registeredTreeMenuEntries(const QString& rowKind) {
  std::vector<const TreeMenuAddition*> out;
  // An empty label leaves just "scene\n", the common start of that row kind's keys.
  const QString prefix = menuKey(rowKind, QString());
  for (const QString& key : menuEntries().kinds())
    if (key.startsWith(prefix)) out.push_back(menuEntries().find(key));
  return out;
}

}  // namespace qv
