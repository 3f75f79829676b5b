#pragma once

#include "platform/state/ref.h"

#include <vector>

namespace qv::state {

// The root scope of providers. Start-up makes one with the real services as overrides; each test
// makes its own with fakes. Destroying it runs every onDispose.
class Container {
 public:
  explicit Container(std::vector<Override> overrides = {});
  ~Container();
  Container(const Container&) = delete;
  Container& operator=(const Container&) = delete;

  Ref& ref() { return *m_ref; }

  template <class P>
  const typename P::Value& read(const P& provider) {
    return m_ref->read(provider);
  }
  template <class P, class Fn>
  Subscription listen(const P& provider, Fn onChange, bool fireImmediately = false) {
    return m_ref->listen(provider, std::move(onChange), fireImmediately);
  }
  template <class P>
  void invalidate(const P& provider) {
    m_ref->invalidate(provider);
  }
  template <class P>
  auto future(const P& provider) {
    return m_ref->future(provider);
  }
  template <class P>
  auto& notifier(const P& provider) {
    return m_ref->notifier(provider);
  }

 private:
  std::shared_ptr<ContainerCore> m_core;
  std::shared_ptr<Ref> m_ref;
};

}  // namespace qv::state
