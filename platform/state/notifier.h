#pragma once

#include "platform/state/provider.h"
#include "platform/state/shared_ref.h"

namespace qv::state {

// State holders: one object per provider (or family member) kept across rebuilds. build() makes the
// starting state; every assignment through setState publishes and notifies, equal or not.
class NotifierBase {
 public:
  virtual ~NotifierBase() = default;
  // Called by the provider before each build.
  void attach(Ref& ref) {
    m_ref = ref.shared_from_this();
    m_token = ref.token();
  }

 protected:
  Ref& ref() const { return *m_ref; }
  // Expires with this notifier. A coroutine of a notifier checks it after each wait: the notifier, and
  // the scope it belongs to, may be gone by the time an answer comes.
  std::weak_ptr<const void> lifetime() const { return m_lifetime; }
  const void* currentErased() const { return m_token.currentValue(); }
  void publishErased(ErasedValue value, bool settled) const {
    m_token.publish(std::move(value), true, settled, /*anyGeneration=*/true);
  }

 private:
  std::shared_ptr<Ref> m_ref;
  NodeToken m_token;
  std::shared_ptr<const int> m_lifetime = std::make_shared<const int>(0);
};

template <class S>
class Notifier : public NotifierBase {
 public:
  using State = S;
  virtual S build(Ref& ref) = 0;

  const S& state() const {
    auto current = static_cast<const S*>(currentErased());
    Q_ASSERT(current);
    return *current;
  }
  void setState(S state) { publishErased(std::make_shared<const S>(std::move(state)), true); }
};

template <class S>
class AsyncNotifier : public NotifierBase {
 public:
  using State = AsyncValue<S>;
  // Takes its Ref by value: the build may keep it across suspensions.
  virtual QCoro::Task<S> build(SharedRef ref) = 0;

  const AsyncValue<S>& state() const {
    auto current = static_cast<const AsyncValue<S>*>(currentErased());
    Q_ASSERT(current);
    return *current;
  }
  void setState(AsyncValue<S> state) {
    const bool settled = !state.isLoading();
    publishErased(std::make_shared<const AsyncValue<S>>(std::move(state)), settled);
  }
  void setData(S data) { setState(AsyncValue<S>::data(std::move(data))); }
};

namespace detail {
template <class N, class Make>
N& holdNotifier(Ref& ref, const Make& make) {
  auto& holder = ref.holder();
  if (!holder) holder = std::shared_ptr<N>(make());
  auto* notifier = static_cast<N*>(holder.get());
  notifier->attach(ref);
  return *notifier;
}
}  // namespace detail

// ref.watch(p) gives the state; ref.notifier(p) the Notifier to call.
template <class N>
class NotifierProvider : public ProviderKind<NotifierProvider<N>, std::function<std::unique_ptr<N>()>> {
  using Base = ProviderKind<NotifierProvider<N>, std::function<std::unique_ptr<N>()>>;

 public:
  using NotifierType = N;
  using Value = typename N::State;
  using typename Base::Builder;

  explicit NotifierProvider(Builder make = [] { return std::make_unique<N>(); }, ProviderOptions options = {})
      : Base(std::move(make), std::move(options)) {}

  template <class F, class Arg>
  static Builder bindArg(F f, Arg arg) {
    return [f, arg] { return f(arg); };
  }
  static std::function<void(Ref&)> wrap(Builder make) {
    return [make = std::move(make)](Ref& ref) {
      N& notifier = detail::holdNotifier<N>(ref, make);
      ref.publish(std::make_shared<const Value>(notifier.build(ref)));
    };
  }
};

template <class N>
class AsyncNotifierProvider
    : public ProviderKind<AsyncNotifierProvider<N>, std::function<std::unique_ptr<N>()>> {
  using Base = ProviderKind<AsyncNotifierProvider<N>, std::function<std::unique_ptr<N>()>>;

 public:
  using NotifierType = N;
  using Value = typename N::State;
  using Data = std::decay_t<decltype(*std::declval<Value>().value)>;
  using typename Base::Builder;

  explicit AsyncNotifierProvider(Builder make = [] { return std::make_unique<N>(); },
                                 ProviderOptions options = {})
      : Base(std::move(make), std::move(options)) {}

  template <class F, class Arg>
  static Builder bindArg(F f, Arg arg) {
    return [f, arg] { return f(arg); };
  }
  static std::function<void(Ref&)> wrap(Builder make) {
    return [make = std::move(make)](Ref& ref) {
      N& notifier = detail::holdNotifier<N>(ref, make);
      detail::startFuture<Data>(
          ref, [&] { return notifier.build(ref); },
          [&] {
            return [holder = ref.holder(), keep = ref.shared_from_this()] {
              return static_cast<N*>(holder.get())->build(SharedRef(keep));
            };
          });
    };
  }
};

}  // namespace qv::state
