#pragma once

// The saving of one open document, apart from its editor's widgets. Every editor that keeps a
// document open and saves it as the author works (notes, mind maps, research boards, …) saves
// through one of these, and brings only its own part: how the document to write is made
// (prepareSave), how it is sent (Deps::write) and what follows a save (saveSucceeded).
//
// The ordering rules, kept here and nowhere else:
// - Writes of one document never overlap. A save asked for while one runs is sent by one follow-up
//   after it, with everything that changed meanwhile; several asks fold into that one follow-up.
//   Sessions that share a SaveLane (two tabs of one document) also wait for each other's writes.
// - The auto-save runs one delay after the last change. When the delay runs out while a save is in
//   flight, the follow-up goes when that save ends (FollowUp::atOnce) or, while the save in flight
//   carries changes, the delay starts over then (FollowUp::afterDelay).
// - Closing (flush) cancels the timer and sends what is unsaved after the save in flight. The running
//   save holds the session, so it reaches the server after the editor has gone.
// - A failed save leaves its changes unsaved, so the next change or save sends them again, and is
//   told with the editor's error prefix.
// - A document whose stored content could not be read (loadError) is never saved, so its stored text
//   stays as it was.
// - saveAndWait is save() for a caller that must know the outcome (a guard asked to save before the
//   author leaves): it ends when the write carrying its changes ends, and throws when that write
//   failed.
// - While saving is paused (the server refused a write because the document changed elsewhere, and
//   the author has to choose what wins), changes are only marked unsaved: no timer, no write, and a
//   flush sends nothing. A follow-up that was due goes back to unsaved. The editor resumes saving once
//   the author has chosen.

#include "platform/async/clock.h"
#include "platform/async/user_action.h"
#include "studio/components/editor_session/save_lane.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace qv {

// What one write carries.
struct SaveStep {
  bool content = false;  // the editor's changes (false: a write of the record alone, e.g. a thumbnail)
  bool confirm = false;  // the author asked for it (the Save button): say so when it succeeds
};

template <class Document>
class EditorSaveSession : public std::enable_shared_from_this<EditorSaveSession<Document>> {
 public:
  enum class FollowUp { atOnce, afterDelay };

  struct Deps {
    Clock* clock = nullptr;
    // Sends one document; throws when the save fails.
    std::function<QCoro::Task<void>(Document)> write;
    std::function<bool()> autoSaveEnabled;  // unset: no auto-save
    std::function<int()> delaySeconds;      // unset: two seconds
    std::chrono::milliseconds delay{0};     // a fixed delay instead, when set
    std::function<void(const QString&)> notify;
    std::function<void()> changed;          // the flags changed: redraw
    std::shared_ptr<SaveLane> lane;         // unset: a lane of the session's own
  };

  struct Texts {
    QString saveErrorPrefix;  // "Error saving …: "
    QString savedMessage;     // told after a confirmed save; empty: nothing
    QString taskName;         // names the background save in logs
    FollowUp followUp = FollowUp::atOnce;
  };

  virtual ~EditorSaveSession() = default;

  bool unsaved() const { return m_unsaved; }
  bool saving() const { return m_saving; }
  // The author's changes are on their way: in the write in flight, or in the one due after it (not
  // only the record, e.g. a thumbnail path).
  bool savingContent() const { return m_saving && (m_sendingContent || m_wantContent); }
  bool timerRunning() const { return m_timer && m_timer->isActive(); }
  bool paused() const { return m_paused; }
  // Set when the stored content cannot be read: nothing is ever saved over it.
  const std::optional<QString>& loadError() const { return m_loadError; }

  // The author changed the document: it is unsaved, and the auto-save delay starts over.
  void markChanged() {
    if (m_loadError) return;
    if (!m_unsaved) {
      m_unsaved = true;
      redraw();
    }
    startAutosaveTimer();
  }

  void startAutosaveTimer() {
    m_timer.reset();
    if (m_loadError || m_paused || !m_deps.autoSaveEnabled || !m_deps.autoSaveEnabled()) return;
    const std::chrono::milliseconds delay =
        m_deps.delay.count() > 0 ? m_deps.delay : std::chrono::seconds(m_deps.delaySeconds ? m_deps.delaySeconds() : 2);
    std::weak_ptr<EditorSaveSession> weak = this->weak_from_this();
    m_timer = m_deps.clock->singleShot(delay, [weak] {
      auto self = weak.lock();
      if (!self || !self->m_unsaved) return;
      if (self->m_saving && self->m_sendingContent && self->m_texts.followUp == FollowUp::afterDelay) {
        self->m_rearm = true;
        return;
      }
      self->save(false);
    });
  }

  // Sends the changes now (`confirm`: the Save button), or right after the save that runs.
  void save(bool confirm) {
    if (m_loadError || m_paused) return;
    m_wantContent = true;
    m_wantConfirm = m_wantConfirm || confirm;
    // The changes go with this save (or the follow-up of the running one).
    m_unsaved = false;
    if (m_saving) {
      redraw();
      return;
    }
    startRun();
  }

  // save(), waiting for the write that carries the changes; throws when it failed. Ends at once for a
  // document that failed to load, and without an error when the save was dropped (startOver).
  QCoro::Task<void> saveAndWait(bool confirm) {
    if (m_loadError || m_paused) co_return;
    const std::shared_ptr<EditorSaveSession> self = this->shared_from_this();
    auto waiter = std::make_shared<Waiter>();
    waiter->ticket = ++m_asked;
    m_waiters.push_back(waiter);
    save(confirm);
    // A named awaiter holding a plain pointer: the frame's `waiter` keeps it (g++ 12 may destroy a
    // temporary in a co_await expression twice).
    Awaiting awaiting{waiter.get()};
    co_await awaiting;
  }

  // Writes the record again without new content (after the record itself changed, e.g. a thumbnail).
  void writeRecord() {
    if (m_loadError || m_paused) return;
    m_wantRecord = true;
    if (!m_saving) startRun();
  }

  // Sends `document` on the document's lane, after the writes before it but apart from the session's
  // saves, which neither wait for it nor count it (a thumbnail path written beside the text). Its
  // failure is only logged.
  void writeAside(Document document) {
    startBackground(m_texts.taskName, aside(m_deps.lane, m_deps.write, std::move(document)));
  }

  // The editor is closing: cancels the timer and sends what is unsaved after the save that runs.
  // True when a save was asked for.
  bool flush() {
    m_timer.reset();
    if (m_loadError || m_paused || !m_unsaved) return false;
    save(false);
    return true;
  }

  // Stops saving until resumeSaving (see the rules above). Called from within a failed write, the
  // follow-up due after it stays unsent.
  void pauseSaving() {
    m_paused = true;
    m_timer.reset();
    if (std::exchange(m_wantContent, false)) m_unsaved = true;
    m_wantRecord = m_wantConfirm = m_rearm = false;
    redraw();
  }
  // Saving goes on; what is unsaved goes with the next save asked for.
  void resumeSaving() {
    m_paused = false;
    redraw();
  }

  // The editor has gone: no timer and no redraws any more; saves already asked for go on.
  void detachEditor() {
    m_timer.reset();
    m_deps.changed = nullptr;
  }

 protected:
  EditorSaveSession(Deps deps, Texts texts) : m_deps(std::move(deps)), m_texts(std::move(texts)) {
    if (!m_deps.lane) m_deps.lane = std::make_shared<SaveLane>();
  }

  // The document the next write sends; `step.content` asks for the present changes in it.
  virtual Document prepareSave(const SaveStep& step) = 0;
  // After a write of `step` reached the server.
  virtual void saveSucceeded(const SaveStep& step) { Q_UNUSED(step); }

  void setLoadError(std::optional<QString> error) { m_loadError = std::move(error); }
  // Another document takes the editor's place: no timer, nothing asked for, nothing unsaved.
  void startOver() {
    m_timer.reset();
    m_wantContent = m_wantRecord = m_wantConfirm = false;
    m_unsaved = false;
  }
  void redraw() {
    if (m_deps.changed) m_deps.changed();
  }
  const Deps& deps() const { return m_deps; }
  void notify(const QString& text) {
    if (m_deps.notify) m_deps.notify(text);
  }

 private:
  // A saveAndWait waiting for the write that carries the changes it asked for (its ticket).
  struct Waiter {
    std::uint64_t ticket = 0;
    bool done = false;
    std::exception_ptr failure;
    std::coroutine_handle<> handle;
  };
  struct Awaiting {
    Waiter* waiter;
    bool await_ready() const { return waiter->done; }
    void await_suspend(std::coroutine_handle<> handle) { waiter->handle = handle; }
    void await_resume() const {
      if (waiter->failure) std::rethrow_exception(waiter->failure);
    }
  };
  // Ends the waits whose asks a write up to `ticket` carried (every wait left, for `all`).
  void answerWaiters(std::uint64_t ticket, const std::exception_ptr& failure, bool all = false) {
    std::vector<std::shared_ptr<Waiter>> answered;
    std::erase_if(m_waiters, [&](const std::shared_ptr<Waiter>& waiter) {
      if (!all && waiter->ticket > ticket) return false;
      answered.push_back(waiter);
      return true;
    });
    for (const std::shared_ptr<Waiter>& waiter : answered) {
      waiter->done = true;
      waiter->failure = failure;
      if (waiter->handle) waiter->handle.resume();
    }
  }

  void startRun() {
    m_saving = true;
    m_sendingContent = m_wantContent;
    redraw();
    startBackground(m_texts.taskName, run(this->shared_from_this()));
  }

  static QCoro::Task<void> aside(std::shared_ptr<SaveLane> lane, std::function<QCoro::Task<void>(Document)> write,
                                 Document document) {
    SaveLane::Turn turn = co_await lane->turn();
    auto call = write(std::move(document));
    co_await std::move(call);
  }

  static QCoro::Task<void> run(std::shared_ptr<EditorSaveSession> self) {
    while (!self->m_paused && (self->m_wantContent || self->m_wantRecord)) {
      const SaveStep step{.content = self->m_wantContent, .confirm = self->m_wantConfirm};
      const std::uint64_t carries = step.content ? self->m_asked : 0;
      self->m_wantContent = self->m_wantRecord = self->m_wantConfirm = false;
      self->m_sendingContent = step.content;
      std::exception_ptr failure;
      try {
        Document document = self->prepareSave(step);
        const std::shared_ptr<SaveLane> lane = self->m_deps.lane;
        SaveLane::Turn turn = co_await lane->turn();
        auto call = self->m_deps.write(std::move(document));
        co_await std::move(call);
      } catch (...) {
        failure = std::current_exception();
      }
      if (failure) {
        // Changes that did not reach the server stay marked, so the next change or save retries them.
        if (step.content) self->m_unsaved = true;
        self->notify(self->m_texts.saveErrorPrefix + describeException(failure));
        if (step.content) self->answerWaiters(carries, failure);
        continue;
      }
      self->saveSucceeded(step);
      if (step.content && step.confirm && !self->m_texts.savedMessage.isEmpty()) self->notify(self->m_texts.savedMessage);
      if (step.content) self->answerWaiters(carries, nullptr);
    }
    self->m_saving = self->m_sendingContent = false;
    if (std::exchange(self->m_rearm, false) && self->m_unsaved) self->startAutosaveTimer();
    self->redraw();
    // Asks that no write carried were dropped by startOver (unless a redraw has started a new run).
    if (!self->m_saving && !self->m_waiters.empty()) self->answerWaiters(0, nullptr, true);
  }

  Deps m_deps;
  Texts m_texts;
  std::optional<QString> m_loadError;
  bool m_unsaved = false;
  bool m_saving = false;
  bool m_sendingContent = false;
  bool m_rearm = false;  // the delay ran out during a save (FollowUp::afterDelay)
  bool m_paused = false;
  std::unique_ptr<TimerHandle> m_timer;
  // What the running save (or the next one) still has to send.
  bool m_wantContent = false;
  bool m_wantRecord = false;
  bool m_wantConfirm = false;
  std::uint64_t m_asked = 0;  // the last saveAndWait's ticket
  std::vector<std::shared_ptr<Waiter>> m_waiters;
};

namespace editor_session_detail {
inline QCoro::Task<void> rethrown(std::exception_ptr failure) {
  std::rethrow_exception(failure);
  co_return;
}
}  // namespace editor_session_detail

// Tells the author "Error <doing>: …" for a failed save of an editor that has closed since, where no
// status line is left to show it.
inline void tellClosedEditorFailure(QString doing, std::exception_ptr failure) {
  startUserAction(nullptr, std::move(doing), editor_session_detail::rethrown(std::move(failure)));
}

// The version of the stored document that this editor's own saves moved it to. A document read at
// the version a save sent goes out at the version that save stored: what a closed editor leaves
// behind, read before that save ended, follows it instead of being refused as stale.
template <class Version>
class SavedVersionLink {
 public:
  void claim(Version& version) const {
    if (m_known && version == m_from) version = m_to;
  }
  void stored(Version from, Version to) {
    m_from = std::move(from);
    m_to = std::move(to);
    m_known = true;
  }

 private:
  Version m_from{};
  Version m_to{};
  bool m_known = false;
};

// A session that reads its document from the open editor at each save (`read`) and, once the editor
// has gone, sends what the editor left it.
template <class Document>
class LiveDocumentSaveSession final : public EditorSaveSession<Document> {
  using Base = EditorSaveSession<Document>;

 public:
  static std::shared_ptr<LiveDocumentSaveSession> create(typename Base::Deps deps, typename Base::Texts texts,
                                                         std::function<Document()> read) {
    return std::shared_ptr<LiveDocumentSaveSession>(
        new LiveDocumentSaveSession(std::move(deps), std::move(texts), std::move(read)));
  }

  // The editor is closing with `last` as its document: sends what is unsaved after the save that runs
  // (unless saving is paused) and answers whether a save was asked for.
  bool editorGone(Document last) {
    m_read = [last = std::move(last)] { return last; };
    // No redraw reaches the editor being destroyed.
    this->detachEditor();
    return this->flush();
  }
  // The editor took another version (the stored one, reloaded): nothing is unsaved or asked for, and
  // saving goes on.
  void dropChanges() {
    this->startOver();
    this->resumeSaving();
  }

 protected:
  Document prepareSave(const SaveStep&) override { return m_read(); }

 private:
  LiveDocumentSaveSession(typename Base::Deps deps, typename Base::Texts texts, std::function<Document()> read)
      : Base(std::move(deps), std::move(texts)), m_read(std::move(read)) {}

  std::function<Document()> m_read;
};

}  // namespace qv
