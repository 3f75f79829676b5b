// Tracked changes of a manuscript editor: while tracking is on, every local edit of a scene is
// rewritten so that inserted text carries the author's insertion mark and deleted text stays in place
// with a deletion mark; the writing panels list the marks and accept or reject them.

#include "platform/richtext/rich_text_editor.h"
#include "studio/manuscript/author_mark_color.h"
#include "studio/manuscript/document_editor_state.h"
#include "studio/providers/collaboration_session.h"

#include <QDebug>
#include <QScopedValueRollback>

#include <algorithm>

namespace qv {

namespace document_editor_tracked_changes {
namespace {

// Composes `change` silently and puts the selection back where it was (clamped into the document).
void composeKeepingSelection(RichTextEditor& editor, const Delta& change) {
  const TextSelection kept = editor.selection();
  editor.compose(change, ChangeSource::Silent);
  const int last = std::max(0, editor.delta().length() - 1);
  editor.setSelection({std::clamp(kept.anchor, 0, last), std::clamp(kept.position, 0, last)});
}

}  // namespace
}  // namespace document_editor_tracked_changes

struct DocumentEditorState::TrackingSlot {
  QPointer<RichTextEditor> editor;
  QMetaObject::Connection subscription;
  // The marks still to write, as a change to the document as it stands now.
  Delta pending;
  int edits = 0;  // local edits the pending rewrite records
  bool queued = false;
  ~TrackingSlot() { QObject::disconnect(subscription); }
};

QColor DocumentEditorState::authorColor(const QString& author) { return authorMarkColor(author); }

QString DocumentEditorState::trackingAuthor() const {
  const auto profile = appContextAuthor(*m_ref);
  if (!profile || !profile->penName) return QStringLiteral("Author");
  return *profile->penName;
}

void DocumentEditorState::_setupTrackChangesListener(const Uuid& sceneId) {
  m_tracking.erase(sceneId);
  RichTextEditor* editor = controllerFor(sceneId);
  if (!m_config.trackChanges || !editor || m_disposed) return;
  auto slot = std::make_shared<TrackingSlot>();
  slot->editor = editor;
  std::weak_ptr<TrackingSlot> weak = slot;
  slot->subscription = connect(
      editor, &RichTextEditor::deltaChangedFrom, this,
      [this, sceneId, weak](const Delta& change, const Delta& before, ChangeSource source) {
        const auto tracking = weak.lock();
        if (!tracking || m_disposed) return;
        // A rewrite still waiting must apply to the document as it is now.
        if (!tracking->pending.isEmpty()) tracking->pending = change.transform(tracking->pending, true);
        if (m_suppressTracking || source == ChangeSource::Silent) return;
        if (!controllerFor(sceneId)) return;
        const Delta marks = toTrackingDelta(change, before, trackingAuthor());
        if (!marks.isEmpty()) {
          tracking->pending = tracking->pending.isEmpty()
                                  ? marks
                                  : tracking->pending.compose(tracking->pending.transform(marks, true));
        }
        ++tracking->edits;
        // Never from inside the change signal: an outer compose may be half done.
        if (!tracking->queued) {
          tracking->queued = true;
          QMetaObject::invokeMethod(this, [this, sceneId] { _applyPendingTracking(sceneId); }, Qt::QueuedConnection);
        }
      });
  m_tracking[sceneId] = std::move(slot);
}

void DocumentEditorState::_applyPendingTracking(const Uuid& sceneId) {
  const auto at = m_tracking.find(sceneId);
  if (m_disposed || at == m_tracking.end()) return;
  const auto tracking = at->second;
  tracking->queued = false;
  const Delta marks = std::exchange(tracking->pending, Delta());
  const int edits = std::exchange(tracking->edits, 0);
  RichTextEditor* editor = controllerFor(sceneId);
  if (!editor || editor != tracking->editor) return;
  if (!marks.isEmpty()) {
    QScopedValueRollback<bool> suppress(m_suppressTracking, true);
    try {
      document_editor_tracked_changes::composeKeepingSelection(*editor, marks);
    } catch (const std::exception& error) {
      qWarning() << "Could not record a tracked change:" << error.what();
    }
  }
  for (int i = 0; i < edits; ++i) bumpRevision();
}

std::vector<TrackedChange> DocumentEditorState::getTrackedChanges(std::optional<Uuid> sceneId) const {
  RichTextEditor* editor = sceneId ? controllerFor(*sceneId) : nullptr;
  if (!editor) return {};
  return listTrackedChanges(editor->delta());
}

void DocumentEditorState::acceptChange(const Uuid& sceneId, const TrackedChange& change) {
  _resolveChange(sceneId, change, true);
}

void DocumentEditorState::rejectChange(const Uuid& sceneId, const TrackedChange& change) {
  _resolveChange(sceneId, change, false);
}

void DocumentEditorState::acceptAllChanges(const Uuid& sceneId) { _resolveAll(sceneId, true); }

void DocumentEditorState::rejectAllChanges(const Uuid& sceneId) { _resolveAll(sceneId, false); }

void DocumentEditorState::_resolveChange(const Uuid& sceneId, const TrackedChange& change, bool accept) {
  RichTextEditor* editor = controllerFor(sceneId);
  if (m_disposed || m_config.readOnly || !editor || loadFailed(sceneId)) return;
  // A change listed before a later edit may now cover other text: applying it blindly could delete
  // words nobody marked. The panel lists afresh on the revision bump.
  if (!documentHoldsTrackedChange(editor->delta(), change)) {
    bumpRevision();
    return;
  }
  {
    QScopedValueRollback<bool> suppress(m_suppressTracking, true);
    document_editor_tracked_changes::composeKeepingSelection(*editor, resolveTrackedChange(change, accept));
  }
  _afterResolving(sceneId);
}

void DocumentEditorState::_resolveAll(const Uuid& sceneId, bool accept) {
  RichTextEditor* editor = controllerFor(sceneId);
  if (m_disposed || m_config.readOnly || !editor || loadFailed(sceneId)) return;
  {
    QScopedValueRollback<bool> suppress(m_suppressTracking, true);
    const std::vector<TrackedChange> changes = getTrackedChanges(sceneId);
    // From the last to the first, so the offsets of those still to come stay valid.
    for (auto it = changes.rbegin(); it != changes.rend(); ++it) {
      RichTextEditor* current = controllerFor(sceneId);
      if (!current) break;
      document_editor_tracked_changes::composeKeepingSelection(*current, resolveTrackedChange(*it, accept));
    }
  }
  _afterResolving(sceneId);
}

void DocumentEditorState::_afterResolving(const Uuid& sceneId) {
  if (m_disposed) return;
  _markDirty(sceneId);
  bumpRevision();
  saveScene(sceneId);
}

}  // namespace qv
