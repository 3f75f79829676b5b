#pragma once

// The saving side of one open research board, apart from its widgets: the record and the content
// being edited, the unsaved and saving flags, the auto-save timer, and the saves themselves. Saves of one
// board never overlap: a change, a flush or a new thumbnail path that arrives while one runs is sent
// by one follow-up save after it. The session lives on (held by its running save) after its tab has
// gone, so a flush on close always reaches the server.

#include "client/protocol/definitions/research_board.h"
#include "platform/async/clock.h"
#include "studio/planning/research_board/research_board_models.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace qv {

class ResearchBoardEditorSession : public std::enable_shared_from_this<ResearchBoardEditorSession> {
 public:
  struct Deps {
    Clock* clock = nullptr;
    std::function<QCoro::Task<ResearchBoard>(ResearchBoard)> update;
    std::function<bool()> autoSaveEnabled;
    std::function<int()> delaySeconds;
    // Starts a thumbnail of the canvas (forced or not); the path comes back through thumbnailStored.
    std::function<void(bool force)> captureThumbnail;
    std::function<void(const QString&)> notify;  // a snack bar
    std::function<void()> changed;               // flags or last-saved time changed: redraw
    // Brings the titles of entity links up to date each time content is loaded.
    std::function<bool(ResearchBoardContent&)> refreshTitles;
  };

  static std::shared_ptr<ResearchBoardEditorSession> create(ResearchBoard record, Deps deps);
  ~ResearchBoardEditorSession();

  const ResearchBoard& record() const { return m_record; }
  ResearchBoard& record() { return m_record; }
  // Set when the stored content cannot be read: the tab shows it and never saves over the text.
  const std::optional<QString>& openError() const { return m_openError; }
  ResearchBoardContent& content() { return m_content; }
  bool unsaved() const { return m_unsaved; }
  bool saving() const { return m_saving; }
  const std::optional<Timestamp>& lastSaved() const { return m_lastSaved; }
  int reloadVersion() const { return m_reloadVersion; }
  bool timerRunning() const { return m_timer && m_timer->isActive(); }

  // The canvas reported its content after a change.
  void contentChanged(const ResearchBoardContent& content);
  void startAutosaveTimer();
  // The save button (with its confirmation) or the timer (silent).
  void save(bool showSnackBar);
  // The tab is closing: cancel the timer and send what is unsaved, after any save that runs.
  void flushPendingSaves();
  void thumbnailStored(const QString& path);
  // The workspace hands over the record again (after a reload of the list). True when the canvas
  // must be rebuilt from content().
  bool recordHandedOver(const ResearchBoard& record);
  // The tab has gone: stop the timer and drop the redraw callback; saves already asked for go on.
  void detach();

 private:
  ResearchBoardEditorSession(ResearchBoard record, Deps deps);
  void load(const ResearchBoard& record);
  void writeContentIntoRecord();
  void refreshTitles(ResearchBoardContent& content);
  static QCoro::Task<void> run(std::shared_ptr<ResearchBoardEditorSession> self);
  void redraw() {
    if (m_deps.changed) m_deps.changed();
  }

  ResearchBoard m_record;
  Deps m_deps;
  std::optional<QString> m_openError;
  ResearchBoardContent m_content;
  bool m_unsaved = false;
  bool m_saving = false;
  std::optional<Timestamp> m_lastSaved;
  int m_reloadVersion = 0;
  std::unique_ptr<TimerHandle> m_timer;

  // What the running save (or the next one) still has to send.
  bool m_wantContent = false;
  bool m_wantRecord = false;
  bool m_wantSnackBar = false;
  bool m_wantThumbnail = true;
  bool m_wantForcedThumbnail = false;
};

}  // namespace qv
