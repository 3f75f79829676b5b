#pragma once

// What the feedback dialog shows for a report's type and status, and the submission of a report
// with its attachments.

#include "client/protocol/definitions/bug_report.h"
#include "client/protocol/definitions/bug_report_attachment.h"

#include <QColor>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <vector>

namespace qv {

class Client;

struct FeedbackBadge {
  QString text;
  QString icon;
  QColor color;
  bool operator==(const FeedbackBadge&) const = default;
};

// "Bug" only for "bug"; every other type reads as a feature request.
FeedbackBadge reportTypeBadge(const QString& type, const QColor& primary);
// The list tile's icon: the light bulb only for "feature_request".
QString reportListIcon(const QString& type);
// Known statuses get their own text and colour; any other shows its stored text in faded ink.
FeedbackBadge reportStatusBadge(const QString& status, const QColor& ink);

QString feedbackTitleHint(const QString& type);
QString feedbackDescriptionPlaceholder(const QString& type);
QString feedbackSubmitLabel(const QString& type, bool uploading);
// The letter in a comment's circle: the name's first character in upper case, "?" without a name.
QString commentInitial(const QString& authorName);

struct PendingAttachment {
  QString path;
  QString name;
};

struct FeedbackSubmission {
  QString title;        // trimmed before sending
  QString description;  // the document's JSON text
  QString type;
  QString appVersion;
  std::vector<PendingAttachment> files;
};

struct FeedbackOutcome {
  BugReport report;
  std::vector<BugReportAttachment> attachments;  // as the server lists them after the uploads
  QStringList failedFiles;                       // names of files that could not be read or sent
};

// Submits the report, then sends each file in order; a file that fails is named in the outcome and
// the next one follows. Throws only when the report itself was not stored. `onUploading` runs once,
// before the first file.
QCoro::Task<FeedbackOutcome> submitFeedback(Client* client, FeedbackSubmission submission,
                                            std::function<void()> onUploading);

// The application's version without a build number ("1.4.2+17" gives "1.4.2").
QString feedbackAppVersion();

}  // namespace qv
