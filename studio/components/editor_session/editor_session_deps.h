#pragma once

// What an open-document editor widget gives its save session alike: the auto-save delay from the
// settings, snack bars that still reach the author once the editor's tab has gone, and the server's
// refusal of a save over a document changed elsewhere.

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

// Whether a failed save's text is the server's refusal because the document was changed elsewhere
// since the version the save was made over (the editor then pauses saving and the author chooses).
inline bool isChangedElsewhere(const QString& errorText) {
  return errorText.contains(QLatin1String("changed elsewhere"), Qt::CaseInsensitive);
}

}  // namespace editor_session
}  // namespace qv
