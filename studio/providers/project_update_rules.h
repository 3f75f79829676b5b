#pragma once

// What a server notice of one changed entity refreshes: for each entity kind, the providers dropped,
// the ones waited for before open tabs are rebuilt, and the human name of the kind.

#include "platform/core/uuid.h"
#include "platform/state/provider.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

namespace qv {

struct ProjectEntityUpdate;

// The loaders and feature providers a notice can refresh.
enum class UpdateTarget {
  initialLoad,
  projectList,
  projectFullList,
  projectBooks,
  bookDrafts,
  frontMatterPages,
  draftChaptersAndScenes,
  sceneContent,
  sceneLastUpdated,
  worldNodes,
  planningFolders,
  mindMaps,
  timelines,
  researchBoards,
  plot,
  notes,
  tasks,
  plotThreads,
  plotThreadCells,
  screenplayDocument,
};

// single: a plain provider; all: every member of a family; entity: the member for the changed
// entity's id; project: the member for the current project's id.
enum class TargetScope { single, all, entity, project };

struct TargetRef {
  UpdateTarget target;
  TargetScope scope;
  bool operator==(const TargetRef&) const = default;
};

struct ProjectUpdateRule {
  std::vector<TargetRef> invalidated;
  std::vector<TargetRef> awaited;
  QString label;
};

// The rule for an entity kind; a kind not known refreshes nothing and is labelled "Item".
ProjectUpdateRule projectUpdateRule(const QString& entityType);

// The bridge from a target to its provider. `member` is the family argument, or nothing for a plain
// provider and for a whole family.
class ProjectUpdateProviders {
 public:
  virtual ~ProjectUpdateProviders() = default;
  virtual void invalidate(state::Ref& ref, UpdateTarget target, std::optional<Uuid> member) = 0;
  // Completes when the provider holds a fresh value; fails with the load's error.
  virtual QCoro::Task<void> awaitFresh(state::Ref& ref, UpdateTarget target, std::optional<Uuid> member) = 0;
};

// The default refreshes the manuscript loaders. TODO: the feature providers of the other subsystems
// are wired in as they land; until then a notice for them refreshes nothing and waits for nothing.
extern const state::Provider<std::shared_ptr<ProjectUpdateProviders>> projectUpdateProvidersProvider;

// Drops the providers of the update's kind (the Invalidated column of the rule).
void invalidateProvidersForProjectUpdate(state::Ref& ref, const ProjectEntityUpdate& update);

}  // namespace qv
