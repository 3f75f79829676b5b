#pragma once

// The saving side of one open canvas record (a mind map, a research board), apart from its widgets:
// the record and the content being edited, the last-saved time, the thumbnail, and the reload of the
// record from the list. The ordering of the saves themselves is the editor session's: one at a time,
// a change, a flush or a new thumbnail path arriving while one runs sent by one follow-up after it,
// and the session kept alive by its running save after its tab has gone, so a flush on close always
// reaches the server.
//
// Record needs `id`, `content` (the stored text, optional), `updatedAt` and `thumbnailPath`; Content
// needs `serialize()`. What differs between kinds of record comes in through Format.

#include "platform/async/clock.h"
#include "platform/async/user_action.h"
#include "platform/core/timestamp.h"
#include "studio/components/editor_session/editor_save_session.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace qv {

template <class Record, class Content>
class CanvasEditorSession : public EditorSaveSession<Record> {
  using Base = EditorSaveSession<Record>;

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
    std::shared_ptr<SaveLane> lane;              // shared with other tabs of the record; may be unset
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

  const Record& record() const { return m_record; }
  Record& record() { return m_record; }
  // Set when the stored content cannot be read: the tab shows it and never saves over the text.
  const std::optional<QString>& openError() const { return this->loadError(); }
  Content& content() { return m_content; }
  const std::optional<Timestamp>& lastSaved() const { return m_lastSaved; }
  int reloadVersion() const { return m_reloadVersion; }

  // The canvas reported its content after a change.
  void contentChanged(const Content& content) {
    if (openError()) return;
    if (&content != &m_content) m_content = content;
    this->markChanged();
  }

  // The tab is closing: cancel the timer and send what is unsaved, after any save that runs.
  void flushPendingSaves() {
    if (!this->unsaved() || openError()) {
      this->flush();
      return;
    }
    // The thumbnail now, while the canvas still exists; the save after it needs no other.
    if (m_deps.captureThumbnail) m_deps.captureThumbnail(true);
    this->flush();
    m_wantThumbnail = false;
  }

  void thumbnailStored(const QString& path) {
    if (openError()) return;
    m_record.thumbnailPath = path;
    this->writeRecord();
  }

  // The workspace hands over the record again (after a reload of the list). True when the canvas
  // must be rebuilt from content().
  bool recordHandedOver(const Record& record) {
    if (record.id != m_record.id) {
      this->startOver();
      load(record);
      ++m_reloadVersion;
      this->redraw();
      return true;
    }
    // The local content wins while it has changes; the next save overwrites the remote one.
    if (this->unsaved() || this->saving()) return false;
    if (openError()) {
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
    this->detachEditor();
    m_deps.changed = nullptr;
    m_deps.captureThumbnail = nullptr;
  }

 protected:
  CanvasEditorSession(Record record, Deps deps, Format format)
      : Base(saveDeps(deps), {.saveErrorPrefix = format.saveErrorPrefix,
                              .savedMessage = format.savedMessage,
                              .taskName = format.taskName}),
        m_deps(std::move(deps)),
        m_format(std::move(format)) {
    load(record);
  }

  Record prepareSave(const SaveStep& step) override {
    m_stepThumbnail = std::exchange(m_wantThumbnail, true);
    if (step.content) {
      m_format.encode(m_record, m_content);
      m_record.updatedAt = m_deps.clock->now();
      m_stepSavedAt = m_record.updatedAt;
    }
    return m_record;
  }

  void saveSucceeded(const SaveStep& step) override {
    if (!step.content) return;
    m_lastSaved = m_stepSavedAt;
    if (m_stepThumbnail && m_deps.captureThumbnail) m_deps.captureThumbnail(step.confirm);
  }

 private:
  static typename Base::Deps saveDeps(const Deps& deps) {
    typename Base::Deps out;
    out.clock = deps.clock;
    out.write = [update = deps.update](Record record) { return send(update, std::move(record)); };
    out.autoSaveEnabled = deps.autoSaveEnabled;
    out.delaySeconds = deps.delaySeconds;
    out.notify = deps.notify;
    out.changed = deps.changed;
    out.lane = deps.lane;
    return out;
  }
  static QCoro::Task<void> send(std::function<QCoro::Task<Record>(Record)> update, Record record) {
    auto call = update(std::move(record));
    co_await std::move(call);
  }

  void load(const Record& record) {
    m_record = record;
    m_lastSaved = record.updatedAt;
    try {
      m_content = m_format.decode(record);
      this->setLoadError(std::nullopt);
    } catch (const std::exception&) {
      m_content = {};
      this->setLoadError(m_format.openErrorPrefix + describeException(std::current_exception()));
    }
  }

  Record m_record;
  Deps m_deps;
  Format m_format;
  Content m_content;
  std::optional<Timestamp> m_lastSaved;
  int m_reloadVersion = 0;
  // A save's thumbnail follows it unless the flush on close took one already.
  bool m_wantThumbnail = true;
  bool m_stepThumbnail = true;
  std::optional<Timestamp> m_stepSavedAt;
};

}  // namespace qv
