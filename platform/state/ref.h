#pragma once

#include "platform/async/task_fwd.h"
#include "platform/state/async_value.h"
#include "platform/state/provider_core.h"

#include <optional>
#include <type_traits>

namespace qv::state {

namespace detail {
std::shared_ptr<Node> obtainNode(const std::weak_ptr<ContainerCore>& core, const ProviderSpec& spec);
const void* nodeValue(const std::shared_ptr<Node>& node);  // rethrows a failed build's error

template <class T>
QCoro::Task<T> awaitFuture(std::weak_ptr<ContainerCore> core, ProviderSpec spec) {
  for (;;) {
    std::shared_ptr<Node> node = obtainNode(core, spec);
    const auto* v = static_cast<const AsyncValue<T>*>(nodeValue(node));
    if (!v->isLoading()) {
      if (v->hasError()) std::rethrow_exception(v->error);
      co_return *v->value;
    }
    co_await SettleAwaiter(std::move(node));
  }
}
}  // namespace detail

// The handle through which builds, notifiers, actions and views use providers. A build's Ref belongs
// to one computation of its node: watch() records a dependency, listen() lasts until the node
// rebuilds, onDispose() runs when it rebuilds or goes away. The container's root Ref has no node:
// there watch() is read() and listen() lasts as long as the returned Subscription.
//
// watch() and read() return a reference to the provider's current value; it stays valid until the
// provider publishes again, so copy what must outlive the current call.
class Ref : public std::enable_shared_from_this<Ref> {
 public:
  Ref(std::weak_ptr<ContainerCore> core, std::weak_ptr<Node> owner, std::uint64_t generation,
      std::uint64_t epoch = 0);

  template <class P>
  const typename P::Value& watch(const P& provider) {
    return *static_cast<const typename P::Value*>(watchErased(provider.spec(), {}));
  }

  template <class P>
  const typename P::Value& read(const P& provider) {
    return *static_cast<const typename P::Value*>(readErased(provider.spec()));
  }

  // Watches only a part of a value: the dependent rebuilds when the selected part changes.
  template <class P, class Sel>
  auto select(const P& provider, Sel sel) {
    using V = typename P::Value;
    using R = std::decay_t<std::invoke_result_t<Sel&, const V&>>;
    auto last = std::make_shared<std::optional<R>>();
    const void* current = watchErased(provider.spec(), [sel, last](const void* next) {
      R selected = sel(*static_cast<const V*>(next));
      if (*last && **last == selected) return false;
      *last = std::move(selected);
      return true;
    });
    R selected = sel(*static_cast<const V*>(current));
    *last = selected;
    return selected;
  }

  // onChange(const Value* previous, const Value& next); previous is null when fired immediately.
  template <class P, class Fn>
  Subscription listen(const P& provider, Fn onChange, bool fireImmediately = false) {
    using V = typename P::Value;
    return listenErased(
        provider.spec(),
        [fn = std::move(onChange)](const void* prev, const void* next) mutable {
          fn(static_cast<const V*>(prev), *static_cast<const V*>(next));
        },
        fireImmediately);
  }

  // One provider or family member; given a family, every member of it.
  template <class P>
  void invalidate(const P& provider) {
    if constexpr (requires { P::isFamily; }) {
      invalidateFamilyErased(provider.identity());
    } else {
      invalidateErased(provider.spec());
    }
  }

  // The provider's next settled value: after an invalidation, the fresh one, never the stale one.
  template <class P>
  QCoro::Task<typename P::Data> future(const P& provider) {
    return detail::awaitFuture<typename P::Data>(m_core, provider.spec());
  }

  template <class P>
  typename P::NotifierType& notifier(const P& provider) {
    return *static_cast<typename P::NotifierType*>(notifierErased(provider.spec()));
  }

  void onDispose(std::function<void()> fn);

  // Drops every provider marked accountData (see ProviderOptions) when the account in use changes:
  // sign-in, sign-out, impersonation. Listeners and dependents stay attached and see the provider
  // start again from nothing (a loading value without data), never the old account's value.
  // `change` (the switch of account itself, if it is state too) runs in the same step, so nothing
  // rebuilds between the switch and the reset.
  void resetAccountData(const std::function<void()>& change = {});

  // A handle on the same container that belongs to no computation, for objects a build hands out
  // that outlive it (their subscriptions then last as long as they hold them).
  std::shared_ptr<Ref> root() const { return std::make_shared<Ref>(m_core, std::weak_ptr<Node>(), 0); }

  // For the typed providers' builds: this computation's node.
  const void* previous() const;
  NodeToken token() const;
  bool retriesFailedLoads() const;  // the node's provider was declared with ProviderOptions::retry
  void publish(ErasedValue value, bool notify = true, bool settled = true);
  std::shared_ptr<void>& holder();

 private:
  const void* watchErased(const ProviderSpec& spec, ChangeFilter filter);
  const void* readErased(const ProviderSpec& spec);
  Subscription listenErased(const ProviderSpec& spec, ErasedListener listener, bool fireImmediately);
  void invalidateErased(const ProviderSpec& spec);
  void invalidateFamilyErased(const void* identity);
  void* notifierErased(const ProviderSpec& spec);
  std::shared_ptr<Node> ownerOrThrow() const;

  std::weak_ptr<ContainerCore> m_core;
  std::weak_ptr<Node> m_owner;
  std::uint64_t m_generation = 0;
  std::uint64_t m_epoch = 0;
  bool m_root = true;
};

}  // namespace qv::state
