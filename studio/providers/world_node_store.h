#pragma once

// Every read and write of a project's world nodes and world-node templates. The node list loads
// network first with the disk cache behind it (worldNodesProvider, declared with the project tree's
// lists); the by-type, search, character and location lists follow it. Templates are asked for
// once, the cache serving after a failure. Node writes go to the server when online (then the
// event and a reload of the lists), otherwise into the cached list and the offline write queue.
// Template writes and the scene lookup need the server.

#include "client/protocol/definitions/scene.h"
#include "client/protocol/definitions/world_node.h"
#include "client/protocol/definitions/world_node_template.h"
#include "client/protocol/definitions/world_node_type.h"
#include "platform/async/task_fwd.h"
#include "platform/state/family.h"
#include "platform/state/provider.h"
#include "platform/state/ref.h"
#include "platform/state/shared_ref.h"
#include "studio/providers/project_tree_lists.h"

#include <QString>

#include <optional>
#include <variant>
#include <vector>

namespace qv {

// The nodes of one type in a project.
struct WorldNodesOfType {
  Uuid projectId;
  WorldNodeType type = WorldNodeType::character;
  bool operator==(const WorldNodesOfType&) const = default;
};
QString familyKey(const WorldNodesOfType& key);

// The nodes of one type whose name contains `query` in any letter case; an empty query is every node
// of the type. The query is taken as given (not trimmed).
struct WorldNodeSearch {
  Uuid projectId;
  WorldNodeType type = WorldNodeType::character;
  QString query;
  bool operator==(const WorldNodeSearch&) const = default;
};
QString familyKey(const WorldNodeSearch& key);

// In list order; empty while the project's list loads for the first time.
extern const state::Family<state::FutureProvider<std::vector<WorldNode>>, WorldNodesOfType> worldNodesByTypeProvider;
extern const state::Family<state::FutureProvider<std::vector<WorldNode>>, WorldNodeSearch> searchWorldNodesProvider;
// Keyed by the project's id.
extern const state::Family<state::FutureProvider<std::vector<WorldNode>>, Uuid> characterNodesProvider;
extern const state::Family<state::FutureProvider<std::vector<WorldNode>>, Uuid> locationNodesProvider;
// Keyed by the project's id. Never fails: one call, then the cached list, then an empty list.
extern const state::Family<state::FutureProvider<std::vector<WorldNodeTemplate>>, Uuid> worldNodeTemplatesProvider;

// The nodes with that type, in list order.
std::vector<WorldNode> worldNodesOfType(const std::vector<WorldNode>& nodes, WorldNodeType type);
// The nodes whose lower-cased name contains the lower-cased query; all of them for an empty query.
std::vector<WorldNode> worldNodesMatching(const std::vector<WorldNode>& nodes, const QString& query);

class WorldBuilderActions {
 public:
  // Online the server's record; offline the cached copy under a new temporary id (the caller's id is
  // dropped), which the event carries too.
  static QCoro::Task<WorldNode> createNode(state::SharedRef ref, WorldNode node);
  // Marks the save as the studio's own before anything else, so its echo reloads no tab. Online the
  // server's record, offline the node given.
  static QCoro::Task<WorldNode> updateNode(state::SharedRef ref, WorldNode node);
  // Online the server's answer (a false one fires and reloads nothing); offline true. Only the node
  // itself leaves the cached list.
  static QCoro::Task<bool> deleteNode(state::SharedRef ref, WorldNode node);

  // Straight from the server, no cache.
  static QCoro::Task<std::vector<WorldNodeTemplate>> getTemplates(state::SharedRef ref, Uuid projectId);
  // Template writes reload nothing: their callers ask for the list again.
  static QCoro::Task<WorldNodeTemplate> saveTemplate(state::SharedRef ref, WorldNodeTemplate nodeTemplate);
  // Fails (and logs) for a template without an id.
  static QCoro::Task<bool> deleteTemplate(state::SharedRef ref, WorldNodeTemplate nodeTemplate);

  // The scenes whose text mentions the node; empty, without a call, while nobody is signed in.
  static QCoro::Task<std::vector<Scene>> getMentionedScenes(state::SharedRef ref, Uuid worldNodeId);

  // Reloads the project's node list and the lists that follow it.
  static void invalidateWorldNodeCache(state::Ref& ref, Uuid projectId);

  struct Add {
    WorldNode node;
  };
  struct Update {
    WorldNode node;
  };
  struct Remove {
    Uuid id;
  };
  // Rewrites the project's cached list; a missing entry counts as empty, an update of a node the list
  // does not hold leaves it as it is.
  static QCoro::Task<void> _patchWorldNodeList(state::SharedRef ref, Uuid projectId, std::variant<Add, Update, Remove> change);
};

}  // namespace qv
