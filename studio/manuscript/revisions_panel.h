#pragma once

// The Snapshots writing panel: the named snapshots of the scene being edited, taken, deleted,
// restored into the editor and compared word by word with the current text.

#ifndef Q_MOC_RUN
#include "client/protocol/definitions/scene_revision.h"
#endif
#include "platform/core/uuid.h"
#include "studio/components/dialogs/overlay_dialog.h"
#include "studio/theme/theme.h"

#include <QFrame>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace qv {

class DocumentEditorRef;
class DocumentEditorState;
class RichTextEditor;
namespace state {
class ProviderWatcher;
class Ref;
}

// "MMM d, yyyy · h:mm AM" in local time.
QString snapshotTimeText(const Timestamp& time);

class RevisionsPanel : public QWidget {
  Q_OBJECT

 public:
  RevisionsPanel(state::Ref& ref, std::optional<Uuid> sceneId, std::shared_ptr<const DocumentEditorRef> editorRef,
                 QWidget* parent = nullptr);
  ~RevisionsPanel() override;

  bool isSaving() const { return m_saving; }
  QPushButton* takeSnapshotButton() const { return m_takeButton; }
  QLabel* countLabel() const { return m_count; }
  // What the body shows: the cards, or the one message in their place.
  QStringList bodyTexts() const;

  void takeSnapshot();
  // Asks and restores the snapshot into the focused scene when that is the snapshot's scene.
  void confirmRestore(const SceneRevision& revision);
  void confirmDelete(const SceneRevision& revision);
  void openDiff(const SceneRevision& revision);

 private:
  void rebuild();
  DocumentEditorState* editor() const;
  static QCoro::Task<void> _takeSnapshot(QPointer<RevisionsPanel> self);
  static QCoro::Task<void> _confirmRestore(QPointer<RevisionsPanel> self, SceneRevision revision);
  static QCoro::Task<void> _confirmDelete(QPointer<RevisionsPanel> self, SceneRevision revision);

  std::shared_ptr<state::Ref> m_ref;
  std::optional<Uuid> m_sceneId;
  std::shared_ptr<const DocumentEditorRef> m_editorRef;
  std::unique_ptr<state::ProviderWatcher> m_watcher;
  bool m_saving = false;
  QLabel* m_count = nullptr;
  QPushButton* m_takeButton = nullptr;
  QWidget* m_busy = nullptr;
  QVBoxLayout* m_body = nullptr;
};

// One snapshot in the list; a click outside its buttons opens the comparison.
class RevisionCard : public QFrame {
  Q_OBJECT

 public:
  RevisionCard(const SceneRevision& revision, QWidget* parent = nullptr);
  QPushButton* restoreButton() const { return m_restore; }
  QPushButton* deleteButton() const { return m_delete; }

 signals:
  void restoreRequested();
  void deleteRequested();
  void openRequested();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QPushButton* m_restore;
  QPushButton* m_delete;
};

// The side-by-side word diff of a snapshot against the scene's current text, computed once on opening.
class RevisionDiffDialog : public OverlayDialog {
  Q_OBJECT

 public:
  RevisionDiffDialog(const Theme& theme, SceneRevision revision, std::optional<QString> currentContent,
                     std::shared_ptr<const DocumentEditorRef> editorRef, QWidget* parent = nullptr);

  RichTextEditor* leftEditor() const { return m_left; }
  RichTextEditor* rightEditor() const { return m_right; }
  QPushButton* restoreButton() const { return m_restore; }
  void fitTo(const QSize& window) override;

 private:
  static QCoro::Task<void> _confirmRestore(QPointer<RevisionDiffDialog> self);

  Theme m_theme;  // the look the restore question opens in
  SceneRevision m_revision;
  std::shared_ptr<const DocumentEditorRef> m_editorRef;
  QWidget* m_card = nullptr;
  RichTextEditor* m_left = nullptr;
  RichTextEditor* m_right = nullptr;
  QPushButton* m_restore = nullptr;
};

}  // namespace qv
