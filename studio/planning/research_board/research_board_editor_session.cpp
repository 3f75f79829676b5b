#include "studio/planning/research_board/research_board_editor_session.h"

#include "platform/async/user_action.h"

namespace qv {

std::shared_ptr<ResearchBoardEditorSession> ResearchBoardEditorSession::create(ResearchBoard record, Deps deps) {
  return std::shared_ptr<ResearchBoardEditorSession>(new ResearchBoardEditorSession(std::move(record), std::move(deps)));
}

ResearchBoardEditorSession::ResearchBoardEditorSession(ResearchBoard record, Deps deps) : m_deps(std::move(deps)) { load(record); }

ResearchBoardEditorSession::~ResearchBoardEditorSession() = default;

void ResearchBoardEditorSession::load(const ResearchBoard& record) {
  m_record = record;
  m_lastSaved = record.updatedAt;
  try {
    m_content = ResearchBoardContent::deserialize(record.content.value_or(QString()));
    m_openError.reset();
    refreshTitles(m_content);
  } catch (const std::exception&) {
    m_content = {};
    m_openError = QStringLiteral("Could not open research board: ") + describeException(std::current_exception());
  }
}

void ResearchBoardEditorSession::refreshTitles(ResearchBoardContent& content) {
  if (m_deps.refreshTitles) m_deps.refreshTitles(content);
}

void ResearchBoardEditorSession::contentChanged(const ResearchBoardContent& content) {
  if (m_openError) return;
  if (&content != &m_content) m_content = content;
  if (!m_unsaved) {
    m_unsaved = true;
    redraw();
  }
  startAutosaveTimer();
}

void ResearchBoardEditorSession::startAutosaveTimer() {
  m_timer.reset();
  if (m_openError || !m_deps.autoSaveEnabled || !m_deps.autoSaveEnabled()) return;
  const int seconds = m_deps.delaySeconds ? m_deps.delaySeconds() : 2;
  std::weak_ptr<ResearchBoardEditorSession> weak = weak_from_this();
  m_timer = m_deps.clock->singleShot(std::chrono::seconds(seconds), [weak] {
    if (auto self = weak.lock(); self && self->m_unsaved) self->save(false);
  });
}

void ResearchBoardEditorSession::writeContentIntoRecord() {
  m_record.content = m_content.serialize();
  m_record.updatedAt = m_deps.clock->now();
}

void ResearchBoardEditorSession::save(bool showSnackBar) {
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
  m_saving = true;
  redraw();
  startBackground(QStringLiteral("saving research board"), run(shared_from_this()));
}

void ResearchBoardEditorSession::flushPendingSaves() {
  m_timer.reset();
  if (m_openError || !m_unsaved) return;
  // The thumbnail now, while the canvas still exists; the save after it needs no other.
  if (m_deps.captureThumbnail) m_deps.captureThumbnail(true);
  save(false);
  m_wantThumbnail = false;
}

void ResearchBoardEditorSession::thumbnailStored(const QString& path) {
  if (m_openError) return;
  m_record.thumbnailPath = path;
  m_wantRecord = true;
  if (m_saving) return;
  m_saving = true;
  redraw();
  startBackground(QStringLiteral("saving research board"), run(shared_from_this()));
}

QCoro::Task<void> ResearchBoardEditorSession::run(std::shared_ptr<ResearchBoardEditorSession> self) {
  while (self->m_wantContent || self->m_wantRecord) {
    const bool content = self->m_wantContent, snackBar = self->m_wantSnackBar;
    const bool thumbnail = self->m_wantThumbnail, forced = self->m_wantForcedThumbnail;
    self->m_wantContent = self->m_wantRecord = self->m_wantSnackBar = self->m_wantForcedThumbnail = false;
    self->m_wantThumbnail = true;
    std::optional<Timestamp> savedAt;
    if (content) {
      self->writeContentIntoRecord();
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
      if (self->m_deps.notify) self->m_deps.notify(QStringLiteral("Error saving board: ") + describeException(failure));
      continue;
    }
    if (content) {
      self->m_lastSaved = savedAt;
      if (thumbnail && self->m_deps.captureThumbnail) self->m_deps.captureThumbnail(forced);
      if (snackBar && self->m_deps.notify) self->m_deps.notify(QStringLiteral("Board saved"));
    }
  }
  self->m_saving = false;
  self->redraw();
}

bool ResearchBoardEditorSession::recordHandedOver(const ResearchBoard& record) {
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
  std::optional<ResearchBoardContent> incoming;
  try {
    incoming = ResearchBoardContent::deserialize(record.content.value_or(QString()));
  } catch (const std::exception&) {
    load(record);  // shows the error; the text stays as stored
    ++m_reloadVersion;
    return true;
  }
  // Compared with its titles brought up to date, like the open content was when it loaded.
  // A board never saved has no content: that equals the empty board, not a change.
  refreshTitles(*incoming);
  if (incoming->serialize() == m_content.serialize()) return false;
  m_record = record;
  m_content = std::move(*incoming);
  m_lastSaved = record.updatedAt;
  ++m_reloadVersion;
  return true;
}

void ResearchBoardEditorSession::detach() {
  m_timer.reset();
  m_deps.changed = nullptr;
  m_deps.captureThumbnail = nullptr;
}

}  // namespace qv
