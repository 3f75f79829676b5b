#pragma once

#include "platform/state/ref.h"

#include <QObject>

#include <set>
#include <vector>

namespace qv::state {

// A view's hold on providers. Owned by the widget (a QObject child), so its subscriptions end when
// the widget dies, whichever handle the view was given (a provider build's included). watch()/select() call onChange when what was watched changes; the view then
// re-renders from fresh reads.
class ProviderWatcher : public QObject {
  Q_OBJECT

 public:
  ProviderWatcher(Ref& ref, QObject* owner, std::function<void()> onChange);
  ~ProviderWatcher() override;

  template <class P>
  const typename P::Value& watch(const P& provider) {
    if (m_watched.insert({provider.spec().identity, provider.spec().key}).second)
      m_subscriptions.push_back(m_ref->listen(provider, [this](const auto*, const auto&) { m_onChange(); }));
    return m_ref->read(provider);
  }

  template <class P, class Sel>
  auto select(const P& provider, Sel sel) {
    using V = typename P::Value;
    using R = std::decay_t<std::invoke_result_t<Sel&, const V&>>;
    auto last = std::make_shared<R>(sel(m_ref->read(provider)));
    m_subscriptions.push_back(m_ref->listen(provider, [this, sel, last](const V*, const V& next) {
      R selected = sel(next);
      if (selected == *last) return;
      *last = std::move(selected);
      m_onChange();
    }));
    return *last;
  }

  template <class P, class Fn>
  void listen(const P& provider, Fn onChange, bool fireImmediately = false) {
    m_subscriptions.push_back(m_ref->listen(provider, std::move(onChange), fireImmediately));
  }

  Ref& ref() { return *m_ref; }

 private:
  std::shared_ptr<Ref> m_ref;
  std::function<void()> m_onChange;
  std::vector<Subscription> m_subscriptions;
  std::set<std::pair<const void*, QString>> m_watched;
};

}  // namespace qv::state
