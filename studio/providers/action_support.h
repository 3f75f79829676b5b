#pragma once

// Small pieces shared by the action classes' sources.

#include "client/protocol/client.h"
#include "platform/async/user_action.h"
#include "platform/state/ref.h"
#include "studio/events/app_event.h"
#include "studio/providers/server_client_provider.h"

#include <QDebug>
#include <QString>

#include <exception>
#include <memory>

namespace qv::actions {

// The debug line of a failed write: the prefix, the error, ", " and the stack (which C++ has not).
inline void logFailure(const QString& prefix, const std::exception_ptr& error) {
  qDebug().noquote() << prefix + describeException(error) + QStringLiteral(", <no stack>");
}

using RefPtr = std::shared_ptr<state::Ref>;

inline Client& clientOf(state::Ref& ref) { return *ref.read(serverClientProvider); }

template <class E, class... A>
void fireEvent(state::Ref& ref, A&&... args) {
  AppEvent::fire(ref, std::make_shared<const E>(std::forward<A>(args)...));
}

}  // namespace qv::actions
