#pragma once

// Walkers over the cached project tree (a project's record JSON with its books, drafts, parts,
// chapters and scenes nested in it). A node is an object whose "id" is the given id text.

#include "platform/json/json_fwd.h"

#include <QString>
#include <QStringList>

namespace qv {

struct ProjectTree {
  // Appends `node` to the `listKey` list of the first node (depth first) with `parentId`; a missing or
  // non-list value counts as empty. False when no node has that id.
  static bool _insertIntoTree(Json& tree, const QString& parentId, const QString& listKey, const Json& node);
  // Removes every node with the id, wherever it occurs in a list.
  static void _removeFromTree(Json& tree, const QString& id);
  // Sets `key` of every node with the id ("title" or "name").
  static void _patchNode(Json& tree, const QString& id, const QString& key, const QString& value);
  // The same for any JSON value, null included ("partId").
  static void _patchNodeDynamic(Json& tree, const QString& id, const QString& key, const Json& value);
  // Gives the first "parts" list that holds one of the ids the new order, numbering "sortOrder" from 1;
  // parts not named follow in their old order. False when no such list exists.
  static bool _reorderPartsNode(Json& tree, const QStringList& orderedIds);
};

}  // namespace qv
