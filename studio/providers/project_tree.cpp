/*
 * Edits a project tree in place by walking its JSON recursively, without knowing which levels it
 * has. The static methods turn Qt strings into standard ones and pass them to the helpers, which
 * find nodes by id. Inserting and reordering stop at the first match and return whether there was
 * one, while removing and patching go through the whole tree.
 */
#include "studio/providers/project_tree.h"

#include "platform/json/json.h"

#include <QSet>

namespace qv {

namespace {

// Only a string id can match. A value that is not an object gives false, so callers may pass any
// list element.
bool hasId(const Json& node, const std::string& id) {
  if (!node.is_object()) return false;
  auto it = node.find("id");
  return it != node.end() && it->is_string() && it->get_ref<const std::string&>() == id;
}

bool insertInto(Json& node, const std::string& parentId, const std::string& listKey, const Json& child) {
  if (node.is_object()) {
    if (hasId(node, parentId)) {
      Json list = Json::array();
      // The list is built apart and then assigned, so a null under the key is replaced: "scenes":
      // null becomes a list holding just the child.
      if (auto it = node.find(listKey); it != node.end() && it->is_array()) list = *it;
      list.push_back(child);
      node[listKey] = std::move(list);
      return true;
    }
    for (auto& [key, value] : node.items()) {
      if (insertInto(value, parentId, listKey, child)) return true;
    }
  } else if (node.is_array()) {
    for (Json& element : node) {
      if (insertInto(element, parentId, listKey, child)) return true;
    }
  }
  return false;
}

// Drops matches only as elements of an array. An object held directly under a key stays even with
// this id, as does the root, and only their contents are searched.
void removeFrom(Json& node, const std::string& id) {
  if (node.is_object()) {
    for (auto& [key, value] : node.items()) {
      if (value.is_array()) {
        Json kept = Json::array();
        for (Json& element : value) {
          if (!hasId(element, id)) kept.push_back(std::move(element));
        }
        value = std::move(kept);
        // Only the kept elements are searched further, since a removed node takes its subtree with
        // it.
        for (Json& element : value) removeFrom(element, id);
      } else {
        removeFrom(value, id);
      }
    }
  } else if (node.is_array()) {
    Json kept = Json::array();
    for (Json& element : node) {
      if (!hasId(element, id)) kept.push_back(std::move(element));
    }
    node = std::move(kept);
    for (Json& element : node) removeFrom(element, id);
  }
}

void patchAll(Json& node, const std::string& id, const std::string& key, const Json& value) {
  if (node.is_object()) {
    // The key is set before the children are walked, and added if missing. The walk goes on below
    // a match, so a deeper node with the same id is patched too.
    if (hasId(node, id)) node[key] = value;
    for (auto& [k, child] : node.items()) patchAll(child, id, key, value);
  } else if (node.is_array()) {
    for (Json& element : node) patchAll(element, id, key, value);
  }
}

// Both arguments hold the same ids: the list gives the order, the set answers quickly whether a
// part is named. With no ids nothing matches and the tree stays as it was.
bool reorderFirst(Json& node, const QStringList& orderedIds, const QSet<QString>& ordered) {
  if (node.is_object()) {
    if (auto parts = node.find("parts"); parts != node.end() && parts->is_array()) {
      bool named = false;
      for (const Json& part : *parts) {
        if (part.is_object() && part.contains("id") && part["id"].is_string() &&
            ordered.contains(jsonToQString(part["id"].get<std::string>()))) {
          named = true;
          break;
        }
      }
      if (named) {
        Json next = Json::array();
        // The number is the position in orderedIds, not in the result. For parts a, b, c and the
        // order c, x, a, c gets 1, x matches nothing, a gets 3, and b follows with the sortOrder
        // it had.
        for (qsizetype i = 0; i < orderedIds.size(); ++i) {
          for (const Json& part : *parts) {
            if (!hasId(part, orderedIds[i].toStdString())) continue;
            Json moved = part;
            moved["sortOrder"] = std::int64_t(i + 1);
            next.push_back(std::move(moved));
            break;
          }
        }
        for (const Json& part : *parts) {
          // Entries that are not objects are left out of the new list, while objects without a
          // string id are kept.
          if (!part.is_object()) continue;
          const auto id = part.find("id");
          if (id != part.end() && id->is_string() && ordered.contains(jsonToQString(id->get<std::string>())))
            continue;
          next.push_back(part);
        }
        *parts = std::move(next);
        return true;
      }
    }
    for (auto& [key, value] : node.items()) {
      if (reorderFirst(value, orderedIds, ordered)) return true;
    }
  } else if (node.is_array()) {
    for (Json& element : node) {
      if (reorderFirst(element, orderedIds, ordered)) return true;
    }
  }
  return false;
}

}  // namespace

bool ProjectTree::_insertIntoTree(Json& tree, const QString& parentId, const QString& listKey, const Json& node) {
  return insertInto(tree, parentId.toStdString(), listKey.toStdString(), node);
}

void ProjectTree::_removeFromTree(Json& tree, const QString& id) { removeFrom(tree, id.toStdString()); }

void ProjectTree::_patchNode(Json& tree, const QString& id, const QString& key, const QString& value) {
  patchAll(tree, id.toStdString(), key.toStdString(), Json(value.toStdString()));
}

// A null value is stored as null under the key, which is not the same as erasing the key.
void ProjectTree::_patchNodeDynamic(Json& tree, const QString& id, const QString& key, const Json& value) {
  patchAll(tree, id.toStdString(), key.toStdString(), value);
}

bool ProjectTree::_reorderPartsNode(Json& tree, const QStringList& orderedIds) {
  // Built once here and passed by reference through the whole recursion.
  const QSet<QString> ordered(orderedIds.begin(), orderedIds.end());
  return reorderFirst(tree, orderedIds, ordered);
}

}  // namespace qv
