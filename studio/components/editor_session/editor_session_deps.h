#pragma once

// What an open-document editor widget gives its save session alike: the auto-save delay from the
// settings, and snack bars that still reach the author once the editor's tab has gone.

#include <QString>

#include <functional>
#include <memory>

class QWidget;

namespace qv {

namespace state {
class Ref;
}  // namespace state

namespace editor_session {

// The auto-save delay the author set, read at each save; the default once the studio has gone.
std::function<int()> settingsDelay(const std::shared_ptr<state::Ref>& ref);

// Shows a message in a snack bar of tone `kind` (empty: the plain one) on `editor` or, once it has gone, on
// the window it is in now, which outlives it; in the log when neither is left.
std::function<void(const QString&)> snackBarsOn(QWidget* editor, const QString& kind = {});

}  // namespace editor_session
}  // namespace qv
