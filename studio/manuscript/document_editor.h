#pragma once

// The prose editor of scene and chapter tabs: a formatting toolbar bound to the focused scene, the
// page with the chapter heading and one rich-text editor per scene (each growing with its text, the
// page scrolling), and a status bar with the focused scene's words and save state. Ctrl+S (Meta+S)
// anywhere inside saves the focused scene.

#include "studio/manuscript/document_editor_ref.h"
#include "studio/manuscript/document_editor_state.h"

#include <QMenu>
#include <QPoint>
#include <QPointer>
#include <QWidget>

#include <map>
#include <memory>
#include <vector>

class QFrame;
class QLabel;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVariantAnimation;
class QVBoxLayout;

namespace qv {

class FormattingToolbar;
class RichTextEditor;
namespace state {
class ProviderWatcher;
class Ref;
}  // namespace state

class DocumentEditor : public QWidget {
  Q_OBJECT

 public:
  DocumentEditor(state::Ref& ref, DocumentEditorConfig config, QWidget* parent = nullptr);
  ~DocumentEditor() override;

  // For a workspace tab: the scene (scene mode) or the chapter (chapter mode) is looked up in the
  // current project, and a fresh record of the same chapter after a project reload keeps the state.
  struct TabTarget {
    std::optional<Uuid> sceneId;
    std::optional<Uuid> chapterId;
  };
  static DocumentEditor* forTab(state::Ref& ref, TabTarget target, QString tabKey, DocumentEditorConfig callbacks,
                                QWidget* parent = nullptr);

  DocumentEditorState& state() { return *m_state; }
  const DocumentEditorState& state() const { return *m_state; }
  // A handle that designates this editor while it lives.
  std::shared_ptr<DocumentEditorRef> editorRef() const;

  // The host's operations: save every dirty scene now (the saves finish even if the editor is closed
  // right after) and whether anything is unsaved.
  void flushPendingSaves() { m_state->flushDirtyScenes(); }
  bool hasUnsavedChanges() const { return m_state->hasUnsavedChanges(); }

  void reconfigure(DocumentEditorConfig config);

  // Parts of the frame, for tests and hosts.
  FormattingToolbar* toolbar() const { return m_toolbar; }
  QToolButton* distractionFreeButton() const { return m_distractionFree; }
  QScrollArea* page() const { return m_page; }
  QLabel* chapterHeading() const { return m_heading; }
  QLabel* sceneTitleLabel(const Uuid& sceneId) const;
  QWidget* sceneBlock(const Uuid& sceneId) const;
  QWidget* loadFailureBox(const Uuid& sceneId) const;
  QLabel* wordsLabel() const { return m_words; }
  QLabel* lastSavedLabel() const { return m_lastSaved; }
  QLabel* saveStateLabel() const { return m_saveState; }
  QWidget* savingSpinner() const { return m_spinner; }
  QWidget* dirtyDot() const { return m_dot; }
  // The menu the last right-click on a scene opened, while it is open (tests).
  QMenu* contextMenu() const { return m_contextMenu.data(); }

  // A suggestion (which the word list gives in lower case) in the case of the word it replaces: a
  // capital first letter stays one, and a word all in capitals gets the suggestion in capitals.
  static QString inCaseOf(const QString& word, const QString& suggestion);
  // Texts of the status bar for a state (also used by tests): why the last save failed wins, then
  // unsaved changes, then a save still waiting in the offline queue.
  static QString saveStateText(bool dirty, int diff, const std::optional<QString>& error = std::nullopt,
                               bool queued = false);

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct Block;
  void _build();
  void _rebuildPage();
  void _refreshStatus();
  void _refreshToolbar();
  void _configureEditor(const Uuid& sceneId, RichTextEditor& editor);
  void _scrollToScene(const Uuid& sceneId);
  // Scrolls the page as far as shows the editor's caret; whether it shows it.
  bool _showCaret(RichTextEditor& editor);
  void _applyNarrow();
  bool _isNarrow() const;
  bool _handleKey(RichTextEditor& editor, class QKeyEvent* event);
  bool _handleTap(const Uuid& sceneId, RichTextEditor& editor, int offset);
  // The editor's own menu, led on a misspelled word by its suggestions (at most five), which replace
  // the word; shown once the suggestions are found.
  static QCoro::Task<void> _showContextMenu(QPointer<DocumentEditor> self, QPointer<RichTextEditor> editor,
                                            QPoint local, QPoint global);
  void _listenLastUpdated();

  std::shared_ptr<state::Ref> m_ref;
  DocumentEditorState* m_state = nullptr;
  state::ProviderWatcher* m_watcher = nullptr;
  state::ProviderWatcher* m_lastUpdatedWatcher = nullptr;
  QPointer<QMenu> m_contextMenu;
  FormattingToolbar* m_toolbar = nullptr;
  RichTextEditor* m_throwaway = nullptr;
  QToolButton* m_distractionFree = nullptr;
  QScrollArea* m_page = nullptr;
  QWidget* m_pageBody = nullptr;
  QFrame* m_card = nullptr;
  QVBoxLayout* m_column = nullptr;
  QLabel* m_heading = nullptr;
  std::map<Uuid, std::unique_ptr<Block>> m_blocks;
  QLabel* m_words = nullptr;
  QLabel* m_lastSaved = nullptr;
  QWidget* m_spinner = nullptr;
  QWidget* m_dot = nullptr;
  QLabel* m_saveState = nullptr;
  QVariantAnimation* m_scrollAnimation = nullptr;
  bool m_showSceneNames = true;
  bool m_narrow = false;
  // The author scrolled to the page's end while a scene's height was still estimated: the page stays
  // at its end as the heights come right.
  bool m_keepPageAtEnd = false;
  // The page's last range end, and whether a scene's estimated height has been corrected since the page
  // last took its range: a page at that end stays at its end when the correction reaches it.
  int m_pageMaximum = 0;
  bool m_estimateCorrected = false;
  // A caret the page is to show again once it has taken its editor's new height.
  QPointer<RichTextEditor> m_caretToShow;
  bool m_showingCaret = false;
};

// A reference to an editor by its state object: current while that editor lives.
class DirectEditorRef : public DocumentEditorRef {
 public:
  explicit DirectEditorRef(DocumentEditorState* state) : m_state(state), m_identity(state) {}
  DocumentEditorState* currentState() const override;
  bool designatesSame(const DocumentEditorRef& other) const override;

 private:
  QPointer<DocumentEditorState> m_state;
  const void* m_identity;
};

}  // namespace qv
