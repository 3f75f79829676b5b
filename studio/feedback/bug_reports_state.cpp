/*
 * Holds the feedback dialog's data and runs its network work, telling listeners through
 * changed(Area) which part to redraw. A public method updates the fields and emits first, then
 * starts a static coroutine under startUserAction. The coroutine awaits the client, checks through
 * its QPointer that this object still lives, writes the result back and emits again. m_selected
 * decides whether late replies still count: loads and posts compare their report id with it
 * through shows(). The client is a plain pointer that a submission keeps using after this object
 * is gone, so it must outlive running actions.
 */
#include "studio/feedback/bug_reports_state.h"

#include "client/protocol/client.h"
#include "platform/async/user_action.h"

#include <QFileInfo>

#include <exception>

namespace qv {

BugReportsState::BugReportsState(Client& client, QObject* parent) : QObject(parent), m_client(&client) {}

void BugReportsState::loadReports() {
  // Flag and signal come before the call because a QCoro task starts running as soon as it is
  // called. A load that ended at once would otherwise clear the flag before it was set, leaving
  // the list loading for good.
  m_loadingReports = true;
  emit changed(Area::all);
  startUserAction(this, QStringLiteral("loading feedback reports"), runLoadReports(this, m_client));
}

// Dropping the selection also makes replies still under way for the previous report count as stale
// in shows().
void BugReportsState::selectNew() {
  m_selected.reset();
  m_type = QStringLiteral("bug");
  m_pendingFiles.clear();
  m_showDetail = true;
  emit changed(Area::all);
}

// Comments and attachments load independently, each with its own flag, so one can appear or fail
// while the other is still on its way. The old lists are emptied at once so that they never stand
// under the new report's title.
void BugReportsState::selectReport(const BugReport& report) {
  m_selected = report;
  m_comments.clear();
  m_loadingComments = true;
  m_attachments.clear();
  m_loadingAttachments = true;
  m_showDetail = true;
  emit changed(Area::all);
  startUserAction(this, QStringLiteral("loading comments"), runLoadComments(this, m_client, report.id));
  startUserAction(this, QStringLiteral("loading attachments"), runLoadAttachments(this, m_client, report.id));
}

// The form's type and pending files are left alone here; selectNew() is what resets them.
void BugReportsState::showList() {
  m_showDetail = false;
  m_selected.reset();
  emit changed(Area::all);
}

void BugReportsState::setType(const QString& type) {
  m_type = type;
  emit changed(Area::form);
}

void BugReportsState::addPendingFiles(const QStringList& paths) {
  if (paths.isEmpty()) return;
  // The name shown and uploaded is the last part of the path: "/tmp/shot.png" gives "shot.png".
  // Duplicates are kept, so a file picked twice is sent twice.
  for (const QString& path : paths) m_pendingFiles.push_back({path, QFileInfo(path).fileName()});
  emit changed(Area::form);
}

void BugReportsState::removePendingFile(int index) {
  // An index outside the list is ignored without a signal. After a removal the later files move
  // down by one, so indices taken before it no longer fit.
  if (index < 0 || index >= int(m_pendingFiles.size())) return;
  m_pendingFiles.erase(m_pendingFiles.begin() + index);
  emit changed(Area::form);
}

bool BugReportsState::submit(const QString& title, const QString& description) {
  const QString trimmed = title.trimmed();
  if (trimmed.isEmpty() || m_submitting || m_uploading) return false;
  // The submission takes its own copy of the type and files, so changes to the form during the
  // upload do not alter what is sent.
  FeedbackSubmission submission{.title = trimmed,
                                .description = description,
                                .type = m_type,
                                .appVersion = feedbackAppVersion(),
                                .files = m_pendingFiles};
  m_submitting = true;
  emit changed(Area::form);
  startUserAction(this, QStringLiteral("submitting feedback"), runSubmit(this, m_client, std::move(submission)));
  return true;
}

bool BugReportsState::postComment(const QString& text) {
  const QString trimmed = text.trimmed();
  // One flag covers posts to all reports: after switching to another report, a new comment is
  // still refused until the earlier post has ended.
  if (trimmed.isEmpty() || !m_selected || m_postingComment) return false;
  m_postingComment = true;
  emit changed(Area::report);
  // The id is passed by value, which ties the comment to the report shown now even if the author
  // selects another before the reply.
  startUserAction(this, QStringLiteral("posting comment"), runPost(this, m_client, m_selected->id, trimmed));
  return true;
}

QCoro::Task<void> BugReportsState::runLoadReports(QPointer<BugReportsState> self, Client* client) {
  std::vector<BugReport> listed;
  // The exception is kept rather than left to escape, so the loading flag is cleared and the view
  // redrawn before it is rethrown to the user action.
  std::exception_ptr failure;
  try {
    listed = co_await client->bugReport.listMyReports();
  } catch (...) {
    failure = std::current_exception();
  }
  // Nothing shows the list once the dialog is gone.
  if (!self) co_return;
  if (!failure) self->m_reports = std::move(listed);
  self->m_loadingReports = false;
  emit self->changed(Area::all);
  if (failure) std::rethrow_exception(failure);
}

QCoro::Task<void> BugReportsState::runLoadComments(QPointer<BugReportsState> self, Client* client, Uuid reportId) {
  std::vector<BugReportComment> listed;
  std::exception_ptr failure;
  try {
    listed = co_await client->bugReport.listComments(reportId);
  } catch (...) {
    failure = std::current_exception();
  }
  // A reply for a report no longer shown is dropped, failed or not.
  if (!self || !self->shows(reportId)) co_return;
  if (!failure) self->m_comments = std::move(listed);
  self->m_loadingComments = false;
  emit self->changed(Area::report);
  if (failure) std::rethrow_exception(failure);
}

QCoro::Task<void> BugReportsState::runLoadAttachments(QPointer<BugReportsState> self, Client* client,
                                                      Uuid reportId) {
  std::vector<BugReportAttachment> listed;
  std::exception_ptr failure;
  try {
    listed = co_await client->bugReport.listAttachments(reportId);
  } catch (...) {
    failure = std::current_exception();
  }
  // Same staleness rule as for comments. On failure the list stays empty, as selectReport() left
  // it.
  if (!self || !self->shows(reportId)) co_return;
  if (!failure) self->m_attachments = std::move(listed);
  self->m_loadingAttachments = false;
  emit self->changed(Area::report);
  if (failure) std::rethrow_exception(failure);
}

QCoro::Task<void> BugReportsState::runSubmit(QPointer<BugReportsState> self, Client* client,
                                             FeedbackSubmission submission) {
  std::optional<FeedbackOutcome> outcome;
  std::exception_ptr failure;
  try {
    // Called between storing the report and sending its first file. It captures the QPointer
    // because the upload goes on after the dialog closes, when there is no state left to mark.
    auto onUploading = [self] {
      if (!self) return;
      self->m_uploading = true;
      emit self->changed(Area::form);
    };
    QCoro::Task<FeedbackOutcome> call = submitFeedback(client, submission, onUploading);
    FeedbackOutcome done = co_await std::move(call);
    outcome = std::move(done);
  } catch (...) {
    failure = std::current_exception();
  }
  // With the dialog gone, a report that was not stored still reaches the author.
  if (!self) {
    if (failure) std::rethrow_exception(failure);
    co_return;
  }
  self->m_submitting = false;
  self->m_uploading = false;
  // The exception ends here and a fixed message takes its place. The pending files are still in
  // the list and both flags are down, so the author can submit again straight away.
  if (!outcome) {
    emit self->changed(Area::form);
    emit self->messageRequested(QStringLiteral("Failed to submit. Please try again."), true);
    co_return;
  }
  self->m_reports.insert(self->m_reports.begin(), outcome->report);
  self->m_selected = outcome->report;
  self->m_comments.clear();
  // Comments of a previously shown report may still be loading. Its reply will fail shows() once
  // m_selected changes and so never lower the flag; it has to be lowered here. The same holds for
  // attachments.
  self->m_loadingComments = false;
  self->m_attachments = outcome->attachments;
  self->m_loadingAttachments = false;
  self->m_pendingFiles.clear();
  // Emitted after the fields are updated, so a listener already finds the new report selected and
  // first in the list.
  emit self->submitted(outcome->report);
  emit self->changed(Area::all);
  // Files that failed do not undo the submission: the report is stored and shown, and the message
  // only names what is missing from it.
  if (!outcome->failedFiles.isEmpty())
    emit self->messageRequested(QStringLiteral("Could not attach: ") + outcome->failedFiles.join(QStringLiteral(", ")));
}

QCoro::Task<void> BugReportsState::runPost(QPointer<BugReportsState> self, Client* client, Uuid reportId,
                                           QString text) {
  std::optional<BugReportComment> comment;
  std::exception_ptr failure;
  try {
    BugReportComment stored = co_await client->bugReport.addComment(reportId, text);
    comment = std::move(stored);
  } catch (...) {
    failure = std::current_exception();
  }
  if (self) {
    // Lowered whichever report is on show, since the flag blocks posting everywhere. The comment
    // itself is added only if its report is still shown; otherwise a later selectReport() fetches
    // it with the rest.
    self->m_postingComment = false;
    const bool shown = comment && self->shows(reportId);
    if (shown) self->m_comments.push_back(*comment);
    emit self->changed(Area::report);
    if (shown) emit self->commentPosted();
  }
  // The comment the author wrote stays in the field; the failure says why it was not stored.
  if (failure) std::rethrow_exception(failure);
}

}  // namespace qv
