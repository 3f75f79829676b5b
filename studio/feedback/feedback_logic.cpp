/*
 * Turns a report's type and status into texts, icons and colours, and carries out a submission.
 * The lookups are plain functions of their arguments with a fallback for unknown values.
 * submitFeedback() works in a fixed order, because uploads need the id the server gives the stored
 * report: store, upload each file, then list the attachments.
 */
#include "studio/feedback/feedback_logic.h"

#include "build_info.h"
#include "client/protocol/client.h"

#include <QFile>

namespace qv {

FeedbackBadge reportTypeBadge(const QString& type, const QColor& primary) {
  if (type == u"bug") return {QStringLiteral("Bug"), QStringLiteral("bug_report"), QColor(0x8A, 0x4A, 0x4A)};
  return {QStringLiteral("Feature Request"), QStringLiteral("lightbulb"), primary};
}

QString reportListIcon(const QString& type) {
  return type == u"feature_request" ? QStringLiteral("lightbulb") : QStringLiteral("bug_report");
}

FeedbackBadge reportStatusBadge(const QString& status, const QColor& ink) {
  if (status == u"open") return {QStringLiteral("Open"), {}, QColor(0x8A, 0x4A, 0x4A)};
  if (status == u"in_progress") return {QStringLiteral("In Progress"), {}, QColor(0xB8, 0x8A, 0x3B)};
  if (status == u"resolved") return {QStringLiteral("Resolved"), {}, QColor(0x5C, 0x8A, 0x64)};
  QColor faded = ink;
  // Replaces whatever alpha the ink had instead of scaling it.
  faded.setAlphaF(0.4f);
  return {status, {}, faded};
}

QString feedbackTitleHint(const QString& type) {
  return type == u"bug" ? QStringLiteral("Brief summary of the issue") : QStringLiteral("Brief summary of your idea");
}

// Tests for "feature_request", so any other type gets the steps-to-reproduce text, whereas
// feedbackTitleHint() tests for "bug".
QString feedbackDescriptionPlaceholder(const QString& type) {
  return type == u"feature_request" ? QStringLiteral("Describe the feature and how it would help your writing…")
                                    : QStringLiteral("Steps to reproduce, what you expected, what happened…");
}

QString feedbackSubmitLabel(const QString& type, bool uploading) {
  // Uploading takes precedence over the type, so both kinds of report show the same label
  // meanwhile.
  if (uploading) return QStringLiteral("Uploading…");
  return type == u"bug" ? QStringLiteral("Submit Report") : QStringLiteral("Submit Request");
}

QCoro::Task<FeedbackOutcome> submitFeedback(Client* client, FeedbackSubmission submission,
                                            std::function<void()> onUploading) {
  FeedbackOutcome outcome;
  const QString title = submission.title.trimmed();
  // Left outside any try block on purpose of the contract: a failure here reaches the caller, and
  // no file is sent. Later failures are recorded or swallowed, since throwing then would make a
  // stored report look lost.
  BugReport stored = co_await client->bugReport.submit(title, submission.description, submission.type,
                                                       submission.appVersion);
  outcome.report = stored;
  // Without files there is neither an upload notice nor a request for the list; the attachments
  // stay empty.
  if (submission.files.empty()) co_return outcome;
  if (onUploading) onUploading();
  const Uuid reportId = outcome.report.id;
  for (const PendingAttachment& file : submission.files) {
    // An entry without a path cannot be opened, so it counts as failed and the loop goes on.
    if (file.path.isEmpty()) {
      outcome.failedFiles << file.name;
      continue;
    }
    QFile handle(file.path);
    if (!handle.open(QIODevice::ReadOnly)) {
      outcome.failedFiles << file.name;
      continue;
    }
    // The whole file is held in memory until its upload ends; files go one at a time, so only one
    // is held at once.
    const QByteArray bytes = handle.readAll();
    handle.close();
    bool sent = true;
    try {
      QString answer = co_await client->bugReport.uploadAttachment(bytes, file.name, reportId);
      (void)answer;
    } catch (...) {
      sent = false;
    }
    if (!sent) outcome.failedFiles << file.name;
  }
  try {
    // Asked of the server even when some uploads failed, so the outcome shows what was really
    // stored.
    std::vector<BugReportAttachment> listed = co_await client->bugReport.listAttachments(reportId);
    outcome.attachments = std::move(listed);
  } catch (...) {
    // The report and its files are stored; only the list to show is missing.
  }
  co_return outcome;
}

QString feedbackAppVersion() {
  const QString version = QString::fromLatin1(QV_APP_VERSION);
  // Takes the part before the first plus sign; a version without one is returned whole.
  return version.section(u'+', 0, 0);
}

// The length check guards a name that consists of a lone high surrogate, which is then taken as
// one unit.
QString commentInitial(const QString& authorName) {
  if (authorName.isEmpty()) return QStringLiteral("?");
  // A character outside the basic plane is two UTF-16 units; keep it whole.
  const int length = authorName.at(0).isHighSurrogate() && authorName.size() > 1 ? 2 : 1;
  return authorName.left(length).toUpper();
}

}  // namespace qv
