#pragma once

#ifndef Q_MOC_RUN  // moc cannot read the record macros
#include "client/protocol/definitions/bug_report.h"
#include "client/protocol/definitions/bug_report_attachment.h"
#include "client/protocol/definitions/bug_report_comment.h"
#include "studio/feedback/feedback_logic.h"
#endif

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace qv {

class Client;

// What the feedback dialog shows and does, apart from its widgets: the author's reports and their
// loading, the report on show with its comments and attachments, and the form's type, files and
// submission. Loads and posts that fail are reported as "Error <doing>: …" to the author; a failed
// submission keeps the form and asks for "Failed to submit. Please try again.".
class BugReportsState : public QObject {
  Q_OBJECT
 public:
  // What a change touched: everything, only the form, or only the report on show.
  enum class Area { all, form, report };
  Q_ENUM(Area)

  explicit BugReportsState(Client& client, QObject* parent = nullptr);

  const std::vector<BugReport>& reports() const { return m_reports; }
  bool isLoadingReports() const { return m_loadingReports; }
  const std::optional<BugReport>& selected() const { return m_selected; }
  // The second pane (form or report) rather than the list, where only one pane fits.
  bool showsDetail() const { return m_showDetail; }
  const std::vector<BugReportComment>& comments() const { return m_comments; }
  bool isLoadingComments() const { return m_loadingComments; }
  const std::vector<BugReportAttachment>& attachments() const { return m_attachments; }
  bool isLoadingAttachments() const { return m_loadingAttachments; }
  bool isPostingComment() const { return m_postingComment; }
  QString type() const { return m_type; }
  const std::vector<PendingAttachment>& pendingFiles() const { return m_pendingFiles; }
  bool isSubmitting() const { return m_submitting; }
  bool isUploading() const { return m_uploading; }

  // Fetches the author's reports; the list stays as it was when that fails.
  void loadReports();
  // An empty form for a problem report.
  void selectNew();
  // Shows `report` and fetches its comments and attachments.
  void selectReport(const BugReport& report);
  // Back from the second pane to the list.
  void showList();
  void setType(const QString& type);
  void addPendingFiles(const QStringList& paths);
  void removePendingFile(int index);
  // Sends the form's report and its files; false when there is no title or a submission is under way.
  bool submit(const QString& title, const QString& description);
  // Posts `text` under the report on show; false when there is nothing to post or a post is under way.
  bool postComment(const QString& text);

 signals:
  void changed(qv::BugReportsState::Area area);
  // A report was stored: it is now first in the list and on show.
  void submitted(const qv::BugReport& report);
  // A comment was stored under the report on show.
  void commentPosted();
  // `failure` asks for the red error look.
  void messageRequested(const QString& text, bool failure = false);

 private:
  static QCoro::Task<void> runLoadReports(QPointer<BugReportsState> self, Client* client);
  static QCoro::Task<void> runLoadComments(QPointer<BugReportsState> self, Client* client, Uuid reportId);
  static QCoro::Task<void> runLoadAttachments(QPointer<BugReportsState> self, Client* client, Uuid reportId);
  static QCoro::Task<void> runSubmit(QPointer<BugReportsState> self, Client* client, FeedbackSubmission submission);
  static QCoro::Task<void> runPost(QPointer<BugReportsState> self, Client* client, Uuid reportId, QString text);
  bool shows(const Uuid& reportId) const { return m_selected && m_selected->id == reportId; }

  Client* m_client;
  std::vector<BugReport> m_reports;
  bool m_loadingReports = false;
  std::optional<BugReport> m_selected;
  bool m_showDetail = false;
  std::vector<BugReportComment> m_comments;
  bool m_loadingComments = false;
  std::vector<BugReportAttachment> m_attachments;
  bool m_loadingAttachments = false;
  bool m_postingComment = false;
  QString m_type = QStringLiteral("bug");
  std::vector<PendingAttachment> m_pendingFiles;
  bool m_submitting = false;
  bool m_uploading = false;
};

}  // namespace qv
