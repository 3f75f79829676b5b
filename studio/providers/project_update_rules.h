#pragma once

// What a server notice of one changed entity refreshes: for each entity kind, the providers dropped,
// the ones waited for before open tabs are rebuilt, and the human name of the kind.

#include "platform/core/uuid.h"
#include "platform/state/provider.h"
#include "platform/state/shared_ref.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace qv {

struct ProjectEntityUpdate;

// The loaders and feature providers a notice (or a finished replay of offline writes) can refresh.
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
inline constexpr int kUpdateTargetCount = int(UpdateTarget::screenplayDocument) + 1;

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

// The rule for an entity kind: the manuscript's kinds (project, book, draft, bookPart, chapter,
// scene) are the data layer's own; every other kind's store registers its rule from its own file
// (registerProjectUpdateRule, called by the store's register function at start-up). A kind nobody
// registered refreshes nothing and is labelled "Item".
ProjectUpdateRule projectUpdateRule(const QString& entityType);
// Registers (or replaces) the rule of an entity kind.
void registerProjectUpdateRule(const QString& entityType, ProjectUpdateRule rule);
// Undoes a registration (for tests).
void unregisterProjectUpdateRule(const QString& entityType);
// The rule of a list kept per project: the whole family is dropped, the current project's member
// awaited.
ProjectUpdateRule projectListRule(UpdateTarget target, QString label);

// The bridge from a target to its provider. `member` is the family argument, or nothing for a plain
// provider and for a whole family.
class ProjectUpdateProviders {
 public:
  virtual ~ProjectUpdateProviders() = default;
  virtual void invalidate(state::Ref& ref, UpdateTarget target, std::optional<Uuid> member) = 0;
  // Completes when the provider holds a fresh value; fails with the load's error.
  virtual QCoro::Task<void> awaitFresh(state::SharedRef ref, UpdateTarget target, std::optional<Uuid> member) = 0;
};

// How one target's provider is refreshed: `invalidate` drops the member for the id given, or the
// plain provider or every member of the family when none is given; `awaitFresh` completes when that
// member (or the plain provider) holds a fresh value.
struct UpdateTargetRefresh {
  std::function<void(state::Ref&, std::optional<Uuid>)> invalidate;
  std::function<QCoro::Task<void>(std::shared_ptr<state::Ref>, std::optional<Uuid>)> awaitFresh;
};

namespace detail {
template <class P>
QCoro::Task<void> awaitProvider(std::shared_ptr<state::Ref> ref, const P* provider) {
  co_await ref->future(*provider);
}
template <class F>
QCoro::Task<void> awaitMember(std::shared_ptr<state::Ref> ref, const F* family, std::optional<Uuid> member) {
  if (!member) co_return;  // no member named: nothing to wait for
  co_await ref->future((*family)(*member));
}
}  // namespace detail

// The refresh of a plain provider or of a family keyed by an (optional) id; `provider` is a global.
template <class P>
UpdateTargetRefresh refreshOf(const P& provider) {
  const P* p = &provider;
  UpdateTargetRefresh r;
  if constexpr (requires { P::isFamily; }) {
    r.invalidate = [p](state::Ref& ref, std::optional<Uuid> member) {
      if (member) {
        ref.invalidate((*p)(*member));
      } else {
        ref.invalidate(*p);
      }
    };
    r.awaitFresh = [p](std::shared_ptr<state::Ref> ref, std::optional<Uuid> member) {
      return detail::awaitMember(std::move(ref), p, member);
    };
  } else {
    r.invalidate = [p](state::Ref& ref, std::optional<Uuid>) { ref.invalidate(*p); };
    r.awaitFresh = [p](std::shared_ptr<state::Ref> ref, std::optional<Uuid>) {
      return detail::awaitProvider(std::move(ref), p);
    };
  }
  return r;
}

// The subsystem that defines a target's provider makes the target refreshable, once, from its own
// file at start-up (studio/app's registerStudioFeatures calls its register function); tests register
// what they need. Until then a notice or replay for the target refreshes nothing and waits for
// nothing. A later install replaces an earlier one.
void installUpdateTargetRefresh(UpdateTarget target, UpdateTargetRefresh refresh);
// Undoes an install (for tests).
void uninstallUpdateTargetRefresh(UpdateTarget target);
// A target beyond the named ones, for the provider of a feature that brings a list of its own: the
// feature takes one at start-up, installs its refresh and names it in the rule of its kind.
UpdateTarget newUpdateTarget();
// The refresh installed for a target, or null.
const UpdateTargetRefresh* updateTargetRefresh(UpdateTarget target);
// The targets whose providers come with later subsystems, each with its provider's name.
std::vector<std::pair<UpdateTarget, QString>> updateTargetsAwaitingProvider();

// The bridge the live reload and the write queue use: every installed refresh, the manuscript
// loaders from the start.
extern const state::Provider<std::shared_ptr<ProjectUpdateProviders>> projectUpdateProvidersProvider;

// Drops the providers of the update's kind (the Invalidated column of the rule).
void invalidateProvidersForProjectUpdate(state::Ref& ref, const ProjectEntityUpdate& update);

}  // namespace qv
