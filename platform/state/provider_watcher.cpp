#include "platform/state/provider_watcher.h"

namespace qv::state {

ProviderWatcher::ProviderWatcher(Ref& ref, QObject* owner, std::function<void()> onChange)
    : QObject(owner), m_ref(ref.shared_from_this()), m_onChange(std::move(onChange)) {}

ProviderWatcher::~ProviderWatcher() = default;

}  // namespace qv::state
