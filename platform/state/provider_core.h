#pragma once

// The type-erased machinery under the typed providers: nodes, dependencies, listeners, generations
// and disposal live in provider_core.cpp so the templates in the other headers stay thin.

#include <QString>

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>

namespace qv::state {

class Ref;
class ContainerCore;
struct Node;

using ErasedValue = std::shared_ptr<const void>;
// prev is null the first time (and for fire-immediately); next is never null.
using ErasedListener = std::function<void(const void* prev, const void* next)>;
// Decides whether a new value of a source must rebuild a dependent (select watches use it).
using ChangeFilter = std::function<bool(const void* next)>;

struct ProviderOptions {
  QString name;
  // Dropped one event-loop turn after its last listener and dependent leave; otherwise kept alive.
  bool autoDispose = false;
  // Holds data of the signed-in account. Ref::resetAccountData drops such a provider (and every
  // member of such a family) completely: its value, its notifier object and whatever it still has in
  // flight, so nothing computed for one account is ever published after the account changes.
  bool accountData = false;
  // A load (a future provider's or an async notifier's build) that throws is tried again, at most
  // kMaxLoadRetries more times: the first 200 ms after the failure, each wait twice the last, up to
  // 6.4 s, on clockProvider. The value stays loading meanwhile; the error shows after the last try.
  // A std::logic_error (a programming error) is never retried. A rebuild starts the count afresh.
  bool retry = false;
};

inline constexpr int kMaxLoadRetries = 10;

// What the typed layer tells the core about one provider or one family member.
struct ProviderSpec {
  const void* identity = nullptr;  // the provider or family object
  QString key;                     // the family argument's key; empty for a plain provider
  bool familyMember = false;
  ProviderOptions options;
  std::function<void(Ref&)> build;  // computes and publishes the node's value
};

// Replaces a provider's build in one container (start-up installs real services, tests fakes).
struct Override {
  const void* identity = nullptr;
  std::function<void(Ref&)> build;
};

// Lets work started by a build (a future, a stream, a notifier) publish into its node later. Goes
// stale when the node rebuilds, is invalidated or is disposed: stale publishes are dropped.
class NodeToken {
 public:
  NodeToken() = default;
  NodeToken(std::weak_ptr<Node> node, std::uint64_t generation, std::uint64_t epoch)
      : m_node(std::move(node)), m_generation(generation), m_epoch(epoch) {}
  bool isCurrent() const;
  // The node's value right now (null when it has none), whether or not this token is current.
  const void* currentValue() const;
  // settled = false marks a loading value: awaiting futures keep waiting. anyGeneration publishes
  // into the node even after it was invalidated (a notifier's own state assignments), but never
  // after the node was reset for another account.
  bool publish(ErasedValue value, bool notify = true, bool settled = true,
               bool anyGeneration = false) const;

 private:
  std::weak_ptr<Node> m_node;
  std::uint64_t m_generation = 0;
  std::uint64_t m_epoch = 0;
};

// A listener's registration. Closing it (or destroying an owning one) removes the listener.
class Subscription {
 public:
  Subscription() = default;
  Subscription(std::weak_ptr<Node> node, std::uint64_t id, bool owning)
      : m_node(std::move(node)), m_id(id), m_owning(owning) {}
  Subscription(Subscription&& other) noexcept;
  Subscription& operator=(Subscription&& other) noexcept;
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;
  ~Subscription();
  void close();
  bool isActive() const;

 private:
  std::weak_ptr<Node> m_node;
  std::uint64_t m_id = 0;
  bool m_owning = true;
};

// Suspends a future() until its node publishes a settled value or goes away.
class SettleAwaiter {
 public:
  explicit SettleAwaiter(std::shared_ptr<Node> node) : m_node(std::move(node)) {}
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> waiting);
  void await_resume() const noexcept {}

 private:
  std::shared_ptr<Node> m_node;
};

}  // namespace qv::state
