#pragma once

#include "platform/state/ref.h"

#include "platform/core/errors.h"

#include <chrono>
#include <concepts>
#include <functional>

namespace qv {
class Clock;
}

namespace qv::state {

// Thrown by the build of a provider that only an override may supply (a service opened at start-up).
class UnimplementedError : public Error {
 public:
  using Error::Error;
};

namespace detail {
template <class T>
void publishIfChanged(Ref& ref, std::shared_ptr<const T> next) {
  bool changed = true;
  if constexpr (std::equality_comparable<T>) {
    if (auto previous = static_cast<const T*>(ref.previous())) changed = !(*previous == *next);
  }
  ref.publish(std::move(next), changed);
}

template <class T>
std::optional<T> lastData(const void* value) {
  auto current = static_cast<const AsyncValue<T>*>(value);
  return current ? current->value : std::nullopt;
}

template <class T>
void publishLoading(Ref& ref) {
  ref.publish(std::make_shared<const AsyncValue<T>>(AsyncValue<T>::loading(lastData<T>(ref.previous()))),
              true, false);
}

// How long a failed load waits before its next try (attempt 0 is the first retry): 200 ms, doubling,
// at most 6.4 s.
std::chrono::milliseconds loadRetryDelay(int attempt);
// Whether a load that failed with this error is tried again: every failure but a programming error.
bool isRetryableLoadFailure(const std::exception_ptr& error);
Clock& loadRetryClock(Ref& ref);

// Suspends a failed load until its next try is due. When the computation ends first (a rebuild, an
// invalidation, an account reset, the container going away) it resumes at once and says so, so the
// load never outlives its node waiting on a timer.
class LoadRetryWait {
 public:
  LoadRetryWait(Ref& ref, Clock& clock, std::chrono::milliseconds delay);
  bool await_ready() const noexcept { return false; }
  bool await_suspend(std::coroutine_handle<> waiting);
  bool await_resume() const noexcept;  // true when the next try is due

  struct State;

 private:
  Ref& m_ref;
  Clock& m_clock;
  std::chrono::milliseconds m_delay;
  std::shared_ptr<State> m_state;
};

// Publishes the outcome of one computation; a later computation makes it stale and it is dropped.
// `again` (set only for providers that retry) starts a fresh try of the same load.
// (`Void` is void, a parameter so that the return type depends on the template.)
template <class T, class Void = void>
QCoro::Task<Void> settleFuture(std::shared_ptr<Ref> keepAlive, QCoro::Task<T> task, NodeToken token,
                               std::exception_ptr error = {},
                               std::function<QCoro::Task<T>()> again = {}, Clock* clock = nullptr) {
  for (int attempt = 0;; ++attempt) {
    std::optional<T> result;
    if (!error) {
      try {
        result.emplace(co_await task);
      } catch (...) {
        error = std::current_exception();
      }
    }
    if (!token.isCurrent()) co_return;
    if (error && again && attempt < kMaxLoadRetries && isRetryableLoadFailure(error)) {
      if (!co_await LoadRetryWait(*keepAlive, *clock, loadRetryDelay(attempt))) co_return;
      if (!token.isCurrent()) co_return;
      error = {};
      try {
        task = again();
      } catch (...) {
        error = std::current_exception();
      }
      continue;
    }
    if (error) {
      token.publish(std::make_shared<const AsyncValue<T>>(
          AsyncValue<T>::failure(error, lastData<T>(token.currentValue()))));
    } else {
      token.publish(std::make_shared<const AsyncValue<T>>(AsyncValue<T>::data(std::move(*result))));
    }
    co_return;
  }
}

// makeTask starts the load now; makeAgain (called only when the provider retries) gives a callable
// that starts it again later, so it must own what it uses.
template <class T, class MakeTask, class MakeAgain>
void startFuture(Ref& ref, MakeTask&& makeTask, MakeAgain&& makeAgain) {
  publishLoading<T>(ref);
  QCoro::Task<T> task;
  std::exception_ptr error;
  try {
    task = makeTask();
  } catch (...) {
    error = std::current_exception();
  }
  if (ref.retriesFailedLoads()) {
    settleFuture<T>(ref.shared_from_this(), std::move(task), ref.token(), error,
                    std::function<QCoro::Task<T>()>(makeAgain()), &loadRetryClock(ref));
    return;
  }
  if (error) {
    ref.publish(std::make_shared<const AsyncValue<T>>(AsyncValue<T>::failure(error, lastData<T>(ref.previous()))));
    return;
  }
  settleFuture<T>(ref.shared_from_this(), std::move(task), ref.token());
}
}  // namespace detail

// The common part of every provider kind: identity, options, overrides and family members.
template <class Derived, class BuilderT>
class ProviderKind {
 public:
  using Builder = BuilderT;

  const ProviderSpec& spec() const { return m_spec; }
  Override overrideWith(Builder builder) const {
    return Override{m_spec.identity, Derived::wrap(std::move(builder))};
  }
  static Derived member(const void* family, QString key, ProviderOptions options, Builder builder) {
    Derived d(std::move(builder), std::move(options));
    d.m_spec.identity = family;
    d.m_spec.key = std::move(key);
    d.m_spec.familyMember = true;
    return d;
  }

 protected:
  ProviderKind(Builder builder, ProviderOptions options)
      : m_spec{this, {}, false, std::move(options), Derived::wrap(std::move(builder))} {}
  ProviderKind(const ProviderKind&) = default;

  ProviderSpec m_spec;
};

// A value computed from other providers: `T build(Ref&)`. Notifies only when the value changes
// (for types with ==).
template <class T>
class Provider : public ProviderKind<Provider<T>, std::function<T(Ref&)>> {
  using Base = ProviderKind<Provider<T>, std::function<T(Ref&)>>;

 public:
  using Value = T;
  using typename Base::Builder;

  explicit Provider(Builder builder, ProviderOptions options = {}) : Base(std::move(builder), std::move(options)) {}

  Override overrideWithValue(T value) const {
    return this->overrideWith([value](Ref&) { return value; });
  }
  template <class F, class Arg>
  static Builder bindArg(F f, Arg arg) {
    return [f, arg](Ref& ref) { return f(ref, arg); };
  }
  static std::function<void(Ref&)> wrap(Builder builder) {
    return [builder = std::move(builder)](Ref& ref) {
      detail::publishIfChanged(ref, std::make_shared<const T>(builder(ref)));
    };
  }
};

// A value loaded asynchronously: `QCoro::Task<T> build(Ref&)`, seen as AsyncValue<T>. Making one (a
// definition, or a member of a family of them) needs <qcoro/qcorotask.h>; naming a declared one does not.
template <class T>
class FutureProvider : public ProviderKind<FutureProvider<T>, std::function<QCoro::Task<T>(Ref&)>> {
  using Base = ProviderKind<FutureProvider<T>, std::function<QCoro::Task<T>(Ref&)>>;

 public:
  using Value = AsyncValue<T>;
  using Data = T;
  using typename Base::Builder;

  explicit FutureProvider(Builder builder, ProviderOptions options = {})
      : Base(std::move(builder), std::move(options)) {}

  template <class F, class Arg>
  static Builder bindArg(F f, Arg arg) {
    return [f, arg](Ref& ref) { return f(ref, arg); };
  }
  static std::function<void(Ref&)> wrap(Builder builder) {
    return [builder = std::move(builder)](Ref& ref) {
      detail::startFuture<T>(
          ref, [&] { return builder(ref); },
          [&] { return [builder, keep = ref.shared_from_this()] { return builder(*keep); }; });
    };
  }
};

// Where a stream provider's build sends its values; stale once the provider rebuilds.
template <class T>
class StreamSink {
 public:
  explicit StreamSink(NodeToken token) : m_token(std::move(token)) {}
  void add(T value) const {
    m_token.publish(std::make_shared<const AsyncValue<T>>(AsyncValue<T>::data(std::move(value))));
  }
  void addError(std::exception_ptr error) const {
    m_token.publish(std::make_shared<const AsyncValue<T>>(
        AsyncValue<T>::failure(std::move(error), detail::lastData<T>(m_token.currentValue()))));
  }
  bool isCurrent() const { return m_token.isCurrent(); }

 private:
  NodeToken m_token;
};

// A value that changes over time: `void build(Ref&, StreamSink<T>)` connects a source to the sink
// and disconnects it in ref.onDispose. Loading until the first value.
template <class T>
class StreamProvider
    : public ProviderKind<StreamProvider<T>, std::function<void(Ref&, StreamSink<T>)>> {
  using Base = ProviderKind<StreamProvider<T>, std::function<void(Ref&, StreamSink<T>)>>;

 public:
  using Value = AsyncValue<T>;
  using Data = T;
  using typename Base::Builder;

  explicit StreamProvider(Builder builder, ProviderOptions options = {})
      : Base(std::move(builder), std::move(options)) {}

  template <class F, class Arg>
  static Builder bindArg(F f, Arg arg) {
    return [f, arg](Ref& ref, StreamSink<T> sink) { f(ref, std::move(sink), arg); };
  }
  static std::function<void(Ref&)> wrap(Builder builder) {
    return [builder = std::move(builder)](Ref& ref) {
      detail::publishLoading<T>(ref);
      builder(ref, StreamSink<T>(ref.token()));
    };
  }
};

}  // namespace qv::state
