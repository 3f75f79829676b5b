#pragma once

// The tab of one screenplay: the script editor beside the side rail and its eight panels. The script
// is saved 500 ms after the last change, one save at a time; the tab registers with the workspace so
// that a change made just before it closes is saved, and so that a live reload does not replace a
// script with unsaved changes. Each save is made over the script the author is editing; when the
// server holds another one by then, saving pauses and the author chooses which script wins.

#ifndef Q_MOC_RUN  // moc cannot read the record macros
#include "client/protocol/definitions/screenplay_bible_entry.h"
#include "client/protocol/definitions/screenplay_block.h"
#include "client/protocol/definitions/screenplay_document.h"
#include "client/protocol/definitions/screenplay_episode.h"
#include "studio/screenplay/screenplay_script_blocks.h"
#endif
#include "export/screenplay/script_document.h"
#include "platform/state/provider.h"
#include "platform/state/ref.h"
#include "studio/frame/workspace_tabs/workspace_editors.h"
#include "studio/screenplay/screenplay_right_toolbar.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QPushButton;
class QStackedWidget;

namespace qv {

class Clock;
class ScreenplaySaveSession;
class ScriptEditor;
class ScriptEditorController;
class ScriptInspector;
class TimerHandle;
class WorkspaceTabContentBuilders;
namespace state {
class ProviderWatcher;
}

// What a side panel is shown and what it may ask of the tab. Rebuilt after every change.
struct ScreenplayPanelContext {
  state::Ref* ref = nullptr;
  Uuid documentId;
  Uuid projectId;
  ScriptDocument script{ScriptFormatProfile::screen, {}};  // the editor's current script
  std::optional<QString> focusedBlockId;
  // The selected element: the focused one, else the first; none for an empty script.
  std::optional<QString> selectedBlockId;
  // The stored id of the selected element (lower case), for the review panel.
  std::optional<Uuid> selectedStoredBlockId;
  // The blocks of the document as last loaded or saved.
  std::vector<ScreenplayBlock> savedBlocks;
  std::optional<Uuid> currentEpisodeId;
  std::vector<ScreenplayEpisode> seasonEpisodes;
  std::vector<ScreenplayBibleEntry> bibleEntries;

  std::function<void(const QString& blockId)> focusBlock;
  // Moves the scene opened by the block to scene position `toIndex`, then saves at once.
  std::function<void(const QString& blockId, int toIndex)> moveScene;
  // status: "outline", "draft", "revised" or "finalised".
  std::function<void(const QString& blockId, const QString& status)> setBeatStatus;
  // Opens "Edit beat details" for the beat opened by the block, filled with its tag and summary.
  std::function<void(const QString& blockId, const QString& tag, const QString& summary)> editBeat;
  std::function<void(const ScreenplayEpisode& episode)> openEpisode;
};

struct ScreenplayPanelView {
  QWidget* widget = nullptr;
  // Hands the view a newer context; empty: the view is built again instead.
  std::function<void(const ScreenplayPanelContext&)> update;
};
using ScreenplayPanelBuilder = std::function<ScreenplayPanelView(const ScreenplayPanelContext&, QWidget* parent)>;

// The panels and dialogs that other parts of the studio bring. An empty member shows a plain
// placeholder (panels) or leaves its entry unavailable (dialogs).
struct ScreenplayWorkspaceSeams {
  ScreenplayPanelBuilder outline;
  ScreenplayPanelBuilder beats;
  ScreenplayPanelBuilder seasonBoard;
  ScreenplayPanelBuilder bible;
  ScreenplayPanelBuilder review;
  // The statistics of the script, under the goals.
  ScreenplayPanelBuilder statistics;
  // The title-page dialog over `anchor`, opened with the stored title-page JSON; completes with the
  // edited data's JSON text, or none when cancelled.
  std::function<QCoro::Task<std::optional<QString>>(QWidget* anchor, state::Ref& ref,
                                                    std::optional<QString> titlePageJson)>
      editTitlePage;
  // The export dialog of the document; `saveExport(payload, extension)` writes the chosen file.
  std::function<QCoro::Task<void>(QWidget* anchor, state::Ref& ref, ScreenplayDocument document,
                                  std::function<QCoro::Task<void>(QString payload, QString extension)> saveExport)>
      exportScreenplay;
};
extern const state::Provider<std::shared_ptr<const ScreenplayWorkspaceSeams>> screenplayWorkspaceSeamsProvider;

class ScreenplayWorkspace : public QWidget, public WorkspaceDirtyAware {
  Q_OBJECT
 public:
  enum class SaveStatus { saved, unsaved, saving, failed };
  static QString saveStatusLabel(SaveStatus status);
  static constexpr std::chrono::milliseconds kSaveDelay{500};

  // `registry` may be null (no workspace): then nothing registers.
  ScreenplayWorkspace(state::Ref& ref, Uuid documentId, QString tabId, WorkspaceEditorRegistry* registry,
                      QWidget* parent = nullptr);
  ~ScreenplayWorkspace() override;

  bool hasUnsavedChanges() const override;
  void flushPendingSaves() override;

  SaveStatus saveStatus() const { return m_status; }
  ScriptEditorController* controller() const { return m_controller.get(); }
  ScriptEditor* editor() const { return m_editor; }
  ScreenplayRightToolbar* toolbar() const { return m_toolbar; }
  // The centred message shown instead of the editor, or null.
  QLabel* errorLabel() const { return m_error; }
  QWidget* documentPanel() const { return m_documentPanel; }
  const ScreenplayPanelContext& panelContext() const { return m_context; }

  // What the editor and the panels call.
  void scriptChanged();
  void saveNow();
  void setBeatStatus(const QString& blockId, const QString& status);
  // Writes the beat's tag and summary (trimmed; empty removes the key), then schedules a save.
  void applyBeatDetails(const QString& blockId, const QString& tag, const QString& summary);
  void focusBlock(const QString& blockId);
  // Stores the title page: none or an empty object clears it.
  void saveTitlePage(std::optional<QString> titlePageJson);
  // Writes an export to a file the author picks (the export dialog's save callback).
  QCoro::Task<void> saveExport(QString payload, QString extension);

 private:
  struct SaveRun;

  void _documentChanged();
  void _showMessage(const QString& text);
  void _buildEditor(const ScreenplayDocument& document);
  void _rebuild();
  void _refreshContext();
  void _refreshPanels();
  void _startSession();
  static QCoro::Task<void> _writeScript(std::shared_ptr<SaveRun> run, ScriptDocument script);
  void _saveStateChanged();
  void _refreshStatus();
  void _scheduleSave();
  void _setStatus(SaveStatus status);
  QWidget* _buildDocumentPanel();
  QWidget* _buildGoalsPanel();
  ScreenplayPanelView _buildPanel(const ScreenplayPanelBuilder& builder, const QString& placeholder);
  QCoro::Task<void> _editBeat(QString blockId, QString tag, QString summary);
  QCoro::Task<void> _editTitlePage();
  QCoro::Task<void> _saveTitlePage(std::optional<QString> titlePageJson);
  QCoro::Task<void> _editEpisode();
  QCoro::Task<void> _export();
  // A save was refused because the script changed elsewhere: the author chooses which script wins.
  void _askAboutConflict();
  QCoro::Task<void> _resolveConflict();

  std::shared_ptr<state::Ref> m_ref;
  Clock* m_clock = nullptr;
  Uuid m_documentId;
  QString m_tabId;
  WorkspaceEditorRegistry* m_registry = nullptr;
  std::shared_ptr<const ScreenplayWorkspaceSeams> m_seams;
  state::ProviderWatcher* m_watcher = nullptr;

  std::optional<ScreenplayDocument> m_document;  // as loaded
  std::unique_ptr<ScriptEditorController> m_controller;
  QString m_controllerKey;
  StoredBlockIds m_storedIds;
  SaveStatus m_status = SaveStatus::saved;
  std::shared_ptr<SaveRun> m_run;
  std::shared_ptr<ScreenplaySaveSession> m_session;
  bool m_saveFailed = false;       // the last save failed, and nothing changed since
  bool m_titlePageSaving = false;
  bool m_conflictAsked = false;  // the choice between the two scripts is on screen
  bool m_refreshAfterSave = false;  // a save stored blocks the panels have not shown yet
  ScreenplayPanelContext m_context;

  QStackedWidget* m_stack = nullptr;
  QWidget* m_loading = nullptr;
  QLabel* m_error = nullptr;
  QWidget* m_body = nullptr;
  ScriptEditor* m_editor = nullptr;
  ScreenplayRightToolbar* m_toolbar = nullptr;
  QWidget* m_inspectorPanel = nullptr;
  QLabel* m_noSelection = nullptr;
  ScriptInspector* m_inspector = nullptr;
  QWidget* m_documentPanel = nullptr;
  QLabel* m_statusLabel = nullptr;
  QPushButton* m_episodeEntry = nullptr;
  std::vector<std::pair<ScreenplayToolbarPanel, ScreenplayPanelView>> m_seamViews;
  ScreenplayPanelView m_statistics;
};

// Puts screenplays and screenplay projects into their workspace tabs.
void addScreenplayTabContent(WorkspaceTabContentBuilders& builders);

}  // namespace qv
