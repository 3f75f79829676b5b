#pragma once

// The saving side of one open canvas record (a mind map, a research board), apart from its widgets:
// the record and the content being edited, the unsaved and saving flags, the auto-save timer, and the
// saves themselves. Saves of one record never overlap: a change, a flush or a new thumbnail path that
// arrives while one runs is sent by one follow-up save after it. The session lives on (held by its
// running save) after its tab has gone, so a flush on close always reaches the server.
//
// Record needs `id`, `content` (the stored text, optional), `updatedAt` and `thumbnailPath`; Content
// needs `serialize()`. What differs between kinds of record comes in through Format.

#include "platform/async/clock.h"
#include "platform/async/user_action.h"
#include "platform/core/timestamp.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace qv {

template <class Record, class Content>
class CanvasEditorSession : public std::enable_shared_from_this<CanvasEditorSession<Record, Content>> {
 public:
  struct Deps {
    Clock* clock = nullptr;
    std::function<QCoro::Task<Record>(Record)> update;
    std::function<bool()> autoSaveEnabled;
    std::function<int()> delaySeconds;
    // Starts a thumbnail of the canvas (forced or not); the path comes back through thumbnailStored.
    std::function<void(bool force)> captureThumbnail;
    std::function<void(const QString&)> notify;  // a snack bar
    std::function<void()> changed;               // flags or last-saved time changed: redraw
  };

  // The kind of record's own part: how its content is read and written, and what the author is told.
  struct Format {
    // Reads the stored content; throws when it cannot be read.
    std::function<Content(const Record&)> decode;
    // Writes the content (and whatever the record keeps about it) into the record.
    std::function<void(Record&, const Content&)> encode;
    QString openErrorPrefix;  // "Could not open …: "
    QString saveErrorPrefix;  // "Error saving …: "
    QString savedMessage;     // the confirmation of a save from the button
    QString taskName;         // names the background save in logs
  };

  virtual ~CanvasEditorSession() = default;

  const Record& record() const { return m_record; }
  Record& record() { return m_record; }
  // Set when the stored content cannot be read: the tab shows it and never saves over the text.
  const std::optional<QString>& openError() const { return m_openError; }
  Content& content() { return m_content; }
  bool unsaved() const { return m_unsaved; }
  bool saving() const { return m_saving; }
  const std::optional<Timestamp>& lastSaved() const { return m_lastSaved; }
  int reloadVersion() const { return m_reloadVersion; }
  bool timerRunning() const { return m_timer && m_timer->isActive(); }

  // The canvas reported its content after a change.
  void contentChanged(const Content& content) {
    if (m_openError) return;
    if (&content != &m_content) m_content = content;
    if (!m_unsaved) {
      m_unsaved = true;
      redraw();
    }
    startAutosaveTimer();
  }

  void startAutosaveTimer() {
    m_timer.reset();
    if (m_openError || !m_deps.autoSaveEnabled || !m_deps.autoSaveEnabled()) return;
    const int seconds = m_deps.delaySeconds ? m_deps.delaySeconds() : 2;
    std::weak_ptr<CanvasEditorSession> weak = this->weak_from_this();
    m_timer = m_deps.clock->singleShot(std::chrono::seconds(seconds), [weak] {
      if (auto self = weak.lock(); self && self->m_unsaved) self->save(false);
    });
  }

  // The save button (with its confirmation) or the timer (silent).
  void save(bool showSnackBar) {
    if (m_openError) return;
    m_wantContent = true;
    m_wantSnackBar = m_wantSnackBar || showSnackBar;
    m_wantThumbnail = true;
    m_wantForcedThumbnail = m_wantForcedThumbnail || showSnackBar;
    // The changes go with this save (or the follow-up of the running one).
    m_unsaved = false;
    if (m_saving) {
      redraw();
      return;
    }
    startRun();
  }

  // The tab is closing: cancel the timer and send what is unsaved, after any save that runs.
  void flushPendingSaves() {
    m_timer.reset();
    if (m_openError || !m_unsaved) return;
    // The thumbnail now, while the canvas still exists; the save after it needs no other.
    if (m_deps.captureThumbnail) m_deps.captureThumbnail(true);
    save(false);
    m_wantThumbnail = false;
  }

  void thumbnailStored(const QString& path) {
    if (m_openError) return;
    m_record.thumbnailPath = path;
    m_wantRecord = true;
    if (m_saving) return;
    startRun();
  }

  // The workspace hands over the record again (after a reload of the list). True when the canvas
  // must be rebuilt from content().
  bool recordHandedOver(const Record& record) {
    if (record.id != m_record.id) {
      m_timer.reset();
      m_wantContent = m_wantRecord = m_wantSnackBar = m_wantForcedThumbnail = false;
      load(record);
      m_unsaved = false;
      ++m_reloadVersion;
      redraw();
      return true;
    }
    // The local content wins while it has changes; the next save overwrites the remote one.
    if (m_unsaved || m_saving) return false;
    if (m_openError) {
      if (record.content == m_record.content) return false;
      load(record);
      ++m_reloadVersion;
      return true;
    }
    std::optional<Content> incoming;
    try {
      // Decoded like the open content was when it loaded, so the two compare alike.
      incoming = m_format.decode(record);
    } catch (const std::exception&) {
      load(record);  // shows the error; the text stays as stored
      ++m_reloadVersion;
      return true;
    }
    // A record never saved has no content: that equals the empty content, not a change.
    if (incoming->serialize() == m_content.serialize()) return false;
    m_record = record;
    m_content = std::move(*incoming);
    m_lastSaved = record.updatedAt;
    ++m_reloadVersion;
    return true;
  }

  // The tab has gone: stop the timer and drop the redraw callback; saves already asked for go on.
  void detach() {
    m_timer.reset();
    m_deps.changed = nullptr;
    m_deps.captureThumbnail = nullptr;
  }

 protected:
  CanvasEditorSession(Record record, Deps deps, Format format) : m_deps(std::move(deps)), m_format(std::move(format)) {
    load(record);
  }

 private:
  void load(const Record& record) {
    m_record = record;
    m_lastSaved = record.updatedAt;
    try {
      m_content = m_format.decode(record);
      m_openError.reset();
    } catch (const std::exception&) {
      m_content = {};
      m_openError = m_format.openErrorPrefix + describeException(std::current_exception());
    }
  }

  void startRun() {
    m_saving = true;
    redraw();
    startBackground(m_format.taskName, run(this->shared_from_this()));
  }

  static QCoro::Task<void> run(std::shared_ptr<CanvasEditorSession> self) {
    while (self->m_wantContent || self->m_wantRecord) {
      const bool content = self->m_wantContent, snackBar = self->m_wantSnackBar;
      const bool thumbnail = self->m_wantThumbnail, forced = self->m_wantForcedThumbnail;
      self->m_wantContent = self->m_wantRecord = self->m_wantSnackBar = self->m_wantForcedThumbnail = false;
      self->m_wantThumbnail = true;
      std::optional<Timestamp> savedAt;
      if (content) {
        self->m_format.encode(self->m_record, self->m_content);
        self->m_record.updatedAt = self->m_deps.clock->now();
        savedAt = self->m_record.updatedAt;
      }
      std::exception_ptr failure;
      try {
        auto call = self->m_deps.update(self->m_record);
        co_await std::move(call);
      } catch (...) {
        failure = std::current_exception();
      }
      if (failure) {
        // Changes that did not reach the server stay marked, so the next change or save retries them.
        if (content) self->m_unsaved = true;
        if (self->m_deps.notify) self->m_deps.notify(self->m_format.saveErrorPrefix + describeException(failure));
        continue;
      }
      if (content) {
        self->m_lastSaved = savedAt;
        if (thumbnail && self->m_deps.captureThumbnail) self->m_deps.captureThumbnail(forced);
        if (snackBar && self->m_deps.notify) self->m_deps.notify(self->m_format.savedMessage);
      }
    }
    self->m_saving = false;
    self->redraw();
  }

  void redraw() {
    if (m_deps.changed) m_deps.changed();
  }

  Record m_record;
  Deps m_deps;
  Format m_format;
  std::optional<QString> m_openError;
  Content m_content;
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
