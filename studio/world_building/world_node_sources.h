#pragma once

// What the manuscript editor reads of the project's world: its nodes, their templates and when
// mention links are shown. The provider serves them from the world-building store and the link
// setting; tests install their own. The base class alone has no nodes and shows links always.

#ifndef Q_MOC_RUN  // moc cannot read the record macros
#include "client/protocol/definitions/world_node.h"
#include "client/protocol/definitions/world_node_template.h"
#endif
#include "platform/core/uuid.h"
#include "platform/state/provider.h"
#include "studio/providers/world_node_links_visibility.h"

#include <QObject>

#include <memory>
#include <optional>
#include <vector>

namespace qv {

class WorldNodeSources : public QObject {
  Q_OBJECT

 public:
  // The project's nodes as loaded (nested through `children` or flat); none while they load.
  virtual std::optional<std::vector<WorldNode>> nodes(const Uuid& projectId) const;
  // The project's templates; none while they load.
  virtual std::optional<std::vector<WorldNodeTemplate>> templates(const Uuid& projectId) const;
  virtual WorldNodeLinksVisibility visibility() const;

 signals:
  // The nodes or templates of a project were (re)loaded.
  void worldChanged();
  void visibilityChanged();
};

extern const state::Provider<std::shared_ptr<WorldNodeSources>> worldNodeSourcesProvider;

}  // namespace qv
