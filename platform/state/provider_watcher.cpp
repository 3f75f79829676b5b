#include "platform/state/provider_watcher.h"

namespace qv::state {

ProviderWatcher::ProviderWatcher(Ref& ref, QObject* owner, std::function<void()> onChange)
    // A root handle: a build's handle would tie the listeners to that build instead of to this
    // watcher, and they would outlive the widget that owns it.
    : QObject(owner), m_ref(ref.root()), m_onChange(std::move(onChange)) {}

ProviderWatcher::~ProviderWatcher() = default;

}  // namespace qv::state
