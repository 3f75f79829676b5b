/*
 * Serves world nodes, templates and link visibility to readers straight from the providers,
 * without a copy of its own. Asking for a project's nodes or templates also subscribes to both
 * lists, so a reader hears of later changes by signal and then asks again.
 */
#include "studio/world_building/world_node_sources.h"

#include "platform/state/ref.h"
#include "studio/providers/world_node_store.h"

#include <QHash>
#include <QMetaObject>

#include <qcoro/qcorotask.h>

namespace qv {

namespace {

// The sources as the world-building store serves them: a project's lists are followed from the
// first time they are asked for, and every reload is told through worldChanged.
class StoreWorldNodeSources final : public WorldNodeSources {
 public:
  explicit StoreWorldNodeSources(std::shared_ptr<state::Ref> ref) : m_ref(std::move(ref)) {
    // The signal is queued, so receivers run from the event loop after the provider has finished
    // notifying. Qt drops a queued call whose target object is deleted first.
    m_visibility = m_ref->listen(worldNodeLinksVisibilityProvider,
                                 [this](const WorldNodeLinksVisibility*, const WorldNodeLinksVisibility&) {
                                   QMetaObject::invokeMethod(this, [this] { emit visibilityChanged(); }, Qt::QueuedConnection);
                                 });
  }

  std::optional<std::vector<WorldNode>> nodes(const Uuid& projectId) const override {
    follow(projectId);
    return m_ref->read(worldNodesProvider(ListOwnerId(projectId))).value;
  }

  std::optional<std::vector<WorldNodeTemplate>> templates(const Uuid& projectId) const override {
    follow(projectId);
    return m_ref->read(worldNodeTemplatesProvider(projectId)).value;
  }

  WorldNodeLinksVisibility visibility() const override { return m_ref->read(worldNodeLinksVisibilityProvider); }

 private:
  // Subscribes once per project; without the check, every read would add listeners and one reload
  // would emit many signals. Entries stay for the life of this object. The nodes and the templates
  // each emit worldChanged, so loading both gives two signals, and neither names the project.
  void follow(const Uuid& projectId) const {
    const QString key = projectId.toString();
    if (m_followed.contains(key)) return;
    // The readers are const but emitting a signal is not, hence the cast; m_followed is mutable
    // for the same reason.
    auto* self = const_cast<StoreWorldNodeSources*>(this);
    const auto changed = [self](const auto*, const auto&) {
      QMetaObject::invokeMethod(self, [self] { emit self->worldChanged(); }, Qt::QueuedConnection);
    };
    Followed followed;
    followed.nodes = m_ref->listen(worldNodesProvider(ListOwnerId(projectId)), changed);
    followed.templates = m_ref->listen(worldNodeTemplatesProvider(projectId), changed);
    m_followed.insert(key, std::make_shared<Followed>(std::move(followed)));
  }

  // Held through a shared_ptr, so the hash can copy its entries without copying the subscriptions.
  struct Followed {
    state::Subscription nodes;
    state::Subscription templates;
  };

  std::shared_ptr<state::Ref> m_ref;
  state::Subscription m_visibility;
  mutable QHash<QString, std::shared_ptr<Followed>> m_followed;
};

}  // namespace

std::optional<std::vector<WorldNode>> WorldNodeSources::nodes(const Uuid&) const { return std::nullopt; }

std::optional<std::vector<WorldNodeTemplate>> WorldNodeSources::templates(const Uuid&) const { return std::nullopt; }

WorldNodeLinksVisibility WorldNodeSources::visibility() const { return WorldNodeLinksVisibility::always; }

const state::Provider<std::shared_ptr<WorldNodeSources>> worldNodeSourcesProvider(
    [](state::Ref& ref) -> std::shared_ptr<WorldNodeSources> {
      return std::make_shared<StoreWorldNodeSources>(ref.root());
    },
    {.name = QStringLiteral("worldNodeSourcesProvider")});

}  // namespace qv
