#include "platform/state/provider_core.h"

#include "platform/core/errors.h"
#include "platform/state/container.h"
#include "platform/state/ref.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QtGlobal>

#include <algorithm>
#include <deque>
#include <map>
#include <vector>

namespace qv::state {

struct Node {
  enum class Status { Dirty, Building, Fresh };

  ProviderSpec spec;  // build already replaced by an override when there is one
  std::weak_ptr<ContainerCore> core;
  ErasedValue value;
  std::exception_ptr error;
  std::uint64_t generation = 0;
  std::uint64_t epoch = 0;  // raised by each account reset; older notifiers can no longer publish
  Status status = Status::Dirty;
  bool settled = true;
  bool disposed = false;
  std::shared_ptr<void> holder;  // a notifier, kept across rebuilds
  // Notifiers of earlier accounts: kept so work they still have in flight resumes safely; their
  // publishes are refused by the epoch.
  std::vector<std::shared_ptr<void>> retiredHolders;
  std::map<std::uint64_t, ErasedValue> retiredValues;  // the last value of each earlier epoch
  std::shared_ptr<Ref> ref;      // the current computation's Ref
  std::vector<std::function<void()>> disposers;
  std::vector<std::shared_ptr<Node>> sources;
  std::map<Node*, ChangeFilter> dependents;
  std::map<std::uint64_t, ErasedListener> listeners;
  std::vector<Subscription> buildListeners;  // listen() calls of the current computation
  std::vector<std::coroutine_handle<>> settleWaiters;
  int waiting = 0;

  QString label() const {
    return spec.options.name.isEmpty() ? QStringLiteral("provider") : spec.options.name;
  }
};

class ContainerCore : public std::enable_shared_from_this<ContainerCore> {
 public:
  explicit ContainerCore(std::vector<Override> overrides) {
    for (auto& o : overrides) m_overrides[o.identity] = std::move(o.build);
  }

  ~ContainerCore() {
    // Run every onDispose; pending async work holds only weak handles and drops its results.
    auto nodes = std::move(m_nodes);
    for (auto& [key, node] : nodes) {
      node->disposed = true;
      ++node->generation;
      runDisposers(*node);
      node->sources.clear();
      node->dependents.clear();
      node->buildListeners.clear();
      node->listeners.clear();
      node->holder.reset();
      node->retiredHolders.clear();
      node->retiredValues.clear();
    }
  }

  // Batches defer rebuilds, listener calls and future resumptions to the end of the outermost
  // operation, so no listener runs inside a build and a node shared by two changed sources
  // rebuilds once, after both.
  class Batch {
   public:
    explicit Batch(ContainerCore& core) : m_core(core.shared_from_this()) { ++m_core->m_batchDepth; }
    ~Batch() {
      if (--m_core->m_batchDepth == 0) m_core->flush();
    }

   private:
    std::shared_ptr<ContainerCore> m_core;
  };

  std::shared_ptr<Node> obtain(const ProviderSpec& spec) {
    Batch batch(*this);
    const auto key = std::make_pair(spec.identity, spec.key);
    auto it = m_nodes.find(key);
    std::shared_ptr<Node> node;
    if (it == m_nodes.end()) {
      node = std::make_shared<Node>();
      node->spec = spec;
      node->core = weak_from_this();
      if (auto o = m_overrides.find(spec.identity); o != m_overrides.end()) node->spec.build = o->second;
      m_nodes.emplace(key, node);
    } else {
      node = it->second;
    }
    if (node->status == Node::Status::Fresh) refreshSources(node);
    if (node->status == Node::Status::Dirty) {
      build(node);
    } else if (node->status == Node::Status::Building && !node->value && !node->error) {
      throw Error(QStringLiteral("%1 depends on itself").arg(node->label()));
    }
    scheduleDisposeCheck(node);
    return node;
  }

  static const void* valueOf(const Node& node) {
    if (node.error) std::rethrow_exception(node.error);
    Q_ASSERT(node.value);
    return node.value.get();
  }

  void addDependency(const std::shared_ptr<Node>& dependent, const std::shared_ptr<Node>& source,
                     ChangeFilter filter) {
    if (dependent.get() == source.get()) return;
    if (std::find(dependent->sources.begin(), dependent->sources.end(), source) == dependent->sources.end())
      dependent->sources.push_back(source);
    auto it = source->dependents.find(dependent.get());
    if (it == source->dependents.end()) {
      source->dependents.emplace(dependent.get(), std::move(filter));
    } else if (!filter || !it->second) {
      it->second = nullptr;  // a watch of the whole value wins over a select of it
    } else {
      it->second = [a = it->second, b = std::move(filter)](const void* next) {
        const bool first = a(next);
        return b(next) || first;
      };
    }
  }

  std::uint64_t addListener(const std::shared_ptr<Node>& node, ErasedListener listener,
                            bool fireImmediately) {
    const auto id = m_nextListenerId++;
    node->listeners.emplace(id, listener);
    if (fireImmediately && node->value && !node->error) {
      auto keep = node->value;
      listener(nullptr, keep.get());
    }
    return id;
  }

  void removeListener(const std::shared_ptr<Node>& node, std::uint64_t id) {
    node->listeners.erase(id);
    scheduleDisposeCheck(node);
  }

  void invalidate(const ProviderSpec& spec) {
    Batch batch(*this);
    if (auto it = m_nodes.find(std::make_pair(spec.identity, spec.key)); it != m_nodes.end())
      markDirty(it->second);
  }

  void invalidateFamily(const void* identity) {
    Batch batch(*this);
    std::vector<std::shared_ptr<Node>> members;
    for (auto& [key, node] : m_nodes)
      if (key.first == identity) members.push_back(node);
    for (auto& node : members) markDirty(node);
  }

  void resetAccountData(const std::function<void()>& change) {
    Batch batch(*this);
    if (change) change();
    std::vector<std::shared_ptr<Node>> marked;
    for (auto& [key, node] : m_nodes)
      if (node->spec.options.accountData) marked.push_back(node);
    // Every value goes first, so no rebuild below can read another marked provider's old value.
    for (auto& node : marked) reset(node);
  }

  bool publish(const std::shared_ptr<Node>& node, std::uint64_t generation, std::uint64_t epoch,
               bool anyGeneration, ErasedValue value, bool notify, bool settled) {
    if (node->disposed || node->epoch != epoch) return false;
    if (!anyGeneration && node->generation != generation) return false;
    Batch batch(*this);
    ErasedValue previous = std::exchange(node->value, std::move(value));
    node->error = nullptr;
    node->settled = settled;
    if (notify) notifyChange(node, previous);
    if (settled) releaseWaiters(*node);
    return true;
  }

  void addWaiter(const std::shared_ptr<Node>& node, std::coroutine_handle<> waiting) {
    ++node->waiting;
    node->settleWaiters.push_back(waiting);
  }

 private:
  using Key = std::pair<const void*, QString>;

  static bool isActive(const Node& node) {
    return !node.listeners.empty() || !node.dependents.empty() || node.waiting > 0;
  }

  void runDisposers(Node& node) {
    auto disposers = std::move(node.disposers);
    node.disposers.clear();
    for (auto& fn : disposers) {
      try {
        fn();
      } catch (const std::exception& e) {
        qWarning("onDispose of %s failed: %s", qPrintable(node.label()), e.what());
      }
    }
  }

  // Ends the node's current computation: onDispose callbacks, its dependencies, its listen()s.
  void detach(const std::shared_ptr<Node>& node) {
    runDisposers(*node);
    auto sources = std::move(node->sources);
    node->sources.clear();
    for (auto& source : sources) {
      source->dependents.erase(node.get());
      scheduleDisposeCheck(source);
    }
    node->buildListeners.clear();
    node->ref.reset();
  }

  void build(const std::shared_ptr<Node>& node) {
    Batch batch(*this);
    detach(node);
    ++node->generation;
    node->status = Node::Status::Building;
    node->ref = std::make_shared<Ref>(weak_from_this(), node, node->generation, node->epoch);
    auto ref = node->ref;
    try {
      node->spec.build(*ref);
    } catch (...) {
      node->error = std::current_exception();
      node->settled = true;
      notifyChange(node, nullptr, /*listeners=*/false, /*force=*/true);
      releaseWaiters(*node);
    }
    // A reset during the build left the node dirty and queued; it stays so.
    if (!node->disposed && node->status == Node::Status::Building) node->status = Node::Status::Fresh;
  }

  // Inside a batch a change marks only its direct dependents; the rest of the chain learns of it
  // when the queued rebuilds run. A node read before then first brings its sources up to date, and is
  // rebuilt when one of them comes out changed, so no read sees a value computed from an older one.
  // Outside a batch nothing waits in the queue, and a fresh node's sources are fresh too.
  void refreshSources(const std::shared_ptr<Node>& node) {
    if (m_rebuilds.empty()) return;
    const auto sources = node->sources;  // a rebuild of the node below detaches them
    for (const auto& source : sources) {
      if (node->status != Node::Status::Fresh) return;
      if (source->disposed) continue;
      if (source->status == Node::Status::Fresh) refreshSources(source);
      if (source->status == Node::Status::Dirty) build(source);
    }
  }

  // Back to a node never built: no value, no notifier, nothing in flight; rebuilt at once when
  // something listens or depends on it, so they see it start over.
  void reset(const std::shared_ptr<Node>& node) {
    if (node->disposed) return;
    ++node->generation;
    ++node->epoch;
    detach(node);
    if (node->holder) {
      node->retiredHolders.push_back(std::move(node->holder));
      // A notifier of the old account still finds the state it last had, and nothing newer.
      node->retiredValues[node->epoch - 1] = node->value;
    }
    node->holder.reset();
    node->value.reset();
    node->error = nullptr;
    node->settled = true;
    if (node->status != Node::Status::Dirty) {
      node->status = Node::Status::Dirty;
      m_rebuilds.push_back(node);
    }
  }

  void markDirty(const std::shared_ptr<Node>& node) {
    if (node->disposed || node->status == Node::Status::Dirty) return;
    if (node->status == Node::Status::Building) return;  // its build is reading the new values now
    ++node->generation;  // whatever the old computation still has in flight never publishes
    detach(node);
    node->status = Node::Status::Dirty;
    m_rebuilds.push_back(node);
  }

  void notifyChange(const std::shared_ptr<Node>& node, const ErasedValue& previous,
                    bool listeners = true, bool force = false) {
    const ErasedValue next = node->value;
    auto dependents = node->dependents;
    for (auto& [dependent, filter] : dependents) {
      if (force || !next || !filter || filter(next.get())) {
        if (auto it = m_nodes.find(Key(dependent->spec.identity, dependent->spec.key));
            it != m_nodes.end() && it->second.get() == dependent)
          markDirty(it->second);
      }
    }
    if (!listeners || !next) return;
    for (auto& [id, listener] : node->listeners)
      m_notifications.push_back({node, id, previous, next});
  }

  void releaseWaiters(Node& node) {
    for (auto handle : node.settleWaiters) m_resumptions.push_back(handle);
    node.waiting -= int(node.settleWaiters.size());
    node.settleWaiters.clear();
  }

  void flush() {
    ++m_batchDepth;  // work done here batches into this same flush
    while (!m_rebuilds.empty() || !m_notifications.empty() || !m_resumptions.empty()) {
      if (!m_rebuilds.empty()) {
        auto node = m_rebuilds.front().lock();
        m_rebuilds.pop_front();
        // Recompute at once when something listens or depends; otherwise on the next read.
        if (node && !node->disposed && node->status == Node::Status::Dirty && isActive(*node))
          build(node);
        continue;
      }
      if (!m_notifications.empty()) {
        auto n = std::move(m_notifications.front());
        m_notifications.pop_front();
        auto node = n.node.lock();
        if (!node || node->disposed) continue;
        auto it = node->listeners.find(n.listenerId);
        if (it == node->listeners.end()) continue;
        auto listener = it->second;  // the listener may close itself
        listener(n.previous.get(), n.next.get());
        continue;
      }
      auto handle = m_resumptions.front();
      m_resumptions.pop_front();
      handle.resume();
    }
    --m_batchDepth;
  }

  void scheduleDisposeCheck(const std::shared_ptr<Node>& node) {
    if (!node->spec.options.autoDispose || isActive(*node) || node->disposed) return;
    // One event-loop turn later, so a view that swaps listeners in one go keeps the value.
    std::weak_ptr<Node> weakNode = node;
    std::weak_ptr<ContainerCore> weakCore = weak_from_this();
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [weakNode, weakCore] {
          auto core = weakCore.lock();
          auto node = weakNode.lock();
          if (core && node) core->disposeIfUnused(node);
        },
        Qt::QueuedConnection);
  }

  void disposeIfUnused(const std::shared_ptr<Node>& node) {
    if (node->disposed || isActive(*node) || node->status == Node::Status::Building) return;
    Batch batch(*this);
    auto it = m_nodes.find(Key(node->spec.identity, node->spec.key));
    if (it == m_nodes.end() || it->second != node) return;
    m_nodes.erase(it);
    node->disposed = true;
    ++node->generation;
    detach(node);
    node->holder.reset();
  }

  struct Notification {
    std::weak_ptr<Node> node;
    std::uint64_t listenerId;
    ErasedValue previous;
    ErasedValue next;
  };

  std::map<const void*, std::function<void(Ref&)>> m_overrides;
  std::map<Key, std::shared_ptr<Node>> m_nodes;
  std::deque<std::weak_ptr<Node>> m_rebuilds;
  std::deque<Notification> m_notifications;
  std::deque<std::coroutine_handle<>> m_resumptions;
  std::uint64_t m_nextListenerId = 1;
  int m_batchDepth = 0;
};

namespace {
std::shared_ptr<ContainerCore> lockCore(const std::weak_ptr<ContainerCore>& core) {
  auto c = core.lock();
  if (!c) throw Error(QStringLiteral("The provider container is gone"));
  return c;
}
}  // namespace

// --- NodeToken, Subscription, SettleAwaiter ---

bool NodeToken::isCurrent() const {
  auto node = m_node.lock();
  return node && !node->disposed && node->generation == m_generation && node->epoch == m_epoch;
}

const void* NodeToken::currentValue() const {
  auto node = m_node.lock();
  if (!node) return nullptr;
  if (node->epoch != m_epoch) {
    auto it = node->retiredValues.find(m_epoch);
    return it != node->retiredValues.end() && it->second ? it->second.get() : nullptr;
  }
  return node->value ? node->value.get() : nullptr;
}

bool NodeToken::publish(ErasedValue value, bool notify, bool settled, bool anyGeneration) const {
  auto node = m_node.lock();
  if (!node) return false;
  auto core = node->core.lock();
  return core && core->publish(node, m_generation, m_epoch, anyGeneration, std::move(value), notify, settled);
}

Subscription::Subscription(Subscription&& other) noexcept
    : m_node(std::move(other.m_node)), m_id(std::exchange(other.m_id, 0)), m_owning(other.m_owning) {}

Subscription& Subscription::operator=(Subscription&& other) noexcept {
  if (this != &other) {
    if (m_owning) close();
    m_node = std::move(other.m_node);
    m_id = std::exchange(other.m_id, 0);
    m_owning = other.m_owning;
  }
  return *this;
}

Subscription::~Subscription() {
  if (m_owning) close();
}

void Subscription::close() {
  auto node = m_node.lock();
  m_node.reset();
  if (!node || m_id == 0) return;
  if (auto core = node->core.lock()) core->removeListener(node, m_id);
  m_id = 0;
}

bool Subscription::isActive() const {
  auto node = m_node.lock();
  return node && !node->disposed && node->listeners.contains(m_id);
}

void SettleAwaiter::await_suspend(std::coroutine_handle<> waiting) {
  auto core = m_node->core.lock();
  if (!core || m_node->disposed) {
    // Nothing will ever settle this node: let the caller look again (and fail or recreate it).
    QMetaObject::invokeMethod(QCoreApplication::instance(), [waiting] { waiting.resume(); },
                              Qt::QueuedConnection);
    return;
  }
  core->addWaiter(m_node, waiting);
}

// --- Ref ---

Ref::Ref(std::weak_ptr<ContainerCore> core, std::weak_ptr<Node> owner, std::uint64_t generation,
         std::uint64_t epoch)
    : m_core(std::move(core)), m_owner(std::move(owner)), m_generation(generation), m_epoch(epoch),
      m_root(m_owner.expired()) {}

std::shared_ptr<Node> Ref::ownerOrThrow() const {
  auto node = m_owner.lock();
  if (!node || node->disposed || node->generation != m_generation)
    throw Error(QStringLiteral("This computation of the provider has ended"));
  return node;
}

const void* Ref::watchErased(const ProviderSpec& spec, ChangeFilter filter) {
  auto core = lockCore(m_core);
  if (m_root) return ContainerCore::valueOf(*core->obtain(spec));
  auto owner = ownerOrThrow();
  auto node = core->obtain(spec);
  core->addDependency(owner, node, std::move(filter));
  return ContainerCore::valueOf(*node);
}

const void* Ref::readErased(const ProviderSpec& spec) {
  auto core = lockCore(m_core);
  return ContainerCore::valueOf(*core->obtain(spec));
}

Subscription Ref::listenErased(const ProviderSpec& spec, ErasedListener listener, bool fireImmediately) {
  auto core = lockCore(m_core);
  auto node = core->obtain(spec);
  if (m_root) return Subscription(node, core->addListener(node, std::move(listener), fireImmediately), true);
  auto owner = ownerOrThrow();
  // Lives as long as this computation; the caller gets a handle that may close it early.
  const auto id = core->addListener(node, std::move(listener), fireImmediately);
  owner->buildListeners.emplace_back(node, id, true);
  return Subscription(node, id, false);
}

void Ref::invalidateErased(const ProviderSpec& spec) { lockCore(m_core)->invalidate(spec); }

void Ref::invalidateFamilyErased(const void* identity) { lockCore(m_core)->invalidateFamily(identity); }

void Ref::resetAccountData(const std::function<void()>& change) { lockCore(m_core)->resetAccountData(change); }

void* Ref::notifierErased(const ProviderSpec& spec) {
  auto core = lockCore(m_core);
  auto node = core->obtain(spec);
  Q_ASSERT(node->holder);
  return node->holder.get();
}

void Ref::onDispose(std::function<void()> fn) { ownerOrThrow()->disposers.push_back(std::move(fn)); }

const void* Ref::previous() const {
  auto node = m_owner.lock();
  return node && node->value ? node->value.get() : nullptr;
}

NodeToken Ref::token() const { return NodeToken(m_owner, m_generation, m_epoch); }

bool Ref::retriesFailedLoads() const {
  auto node = m_owner.lock();
  return node && node->spec.options.retry;
}

void Ref::publish(ErasedValue value, bool notify, bool settled) {
  token().publish(std::move(value), notify, settled);
}

std::shared_ptr<void>& Ref::holder() { return ownerOrThrow()->holder; }

// --- detail ---

namespace detail {
std::shared_ptr<Node> obtainNode(const std::weak_ptr<ContainerCore>& core, const ProviderSpec& spec) {
  return lockCore(core)->obtain(spec);
}
const void* nodeValue(const std::shared_ptr<Node>& node) { return ContainerCore::valueOf(*node); }
}  // namespace detail

// --- Container ---

Container::Container(std::vector<Override> overrides)
    : m_core(std::make_shared<ContainerCore>(std::move(overrides))),
      m_ref(std::make_shared<Ref>(m_core, std::weak_ptr<Node>(), 0)) {}

Container::~Container() = default;

}  // namespace qv::state
