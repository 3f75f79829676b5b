#pragma once

// Endpoints of support, releases and administration.
// Each method is one authenticated remote call. Its arguments go out under the parameter names and in
// parameter order, an empty optional as null, with the constants a method fills in itself in their places.
// Records are only declared here: include their headers to call.

#include "client/protocol/endpoint.h"
#include "platform/async/task_fwd.h"
#include "platform/core/timestamp.h"
#include "platform/core/uuid.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace qv {

struct AuthorProfile;
struct BugReport;
struct BugReportAttachment;
struct BugReportComment;
struct DownloadLinks;
struct LatestReleaseInfo;
struct SupportTicket;
struct SupportTicketAttachment;
struct SupportTicketComment;

class EndpointAdmin : public Endpoint {
 public:
  explicit EndpointAdmin(Client& caller) : Endpoint(caller, QStringLiteral("admin")) {}
  // At most 25 authors.
  QCoro::Task<std::vector<AuthorProfile>> searchAuthors(QString query);
  QCoro::Task<void> logImpersonationStart(Uuid targetAuthorId);
  QCoro::Task<bool> ping();
};

class EndpointBugReport : public Endpoint {
 public:
  explicit EndpointBugReport(Client& caller) : Endpoint(caller, QStringLiteral("bugReport")) {}
  // type: "bug" or "feature_request".
  QCoro::Task<BugReport> submit(QString title, QString description, QString type, QString appVersion);
  QCoro::Task<std::vector<BugReport>> listMyReports();
  QCoro::Task<std::vector<BugReportAttachment>> listAttachments(Uuid reportId);
  QCoro::Task<std::vector<BugReportComment>> listComments(Uuid reportId);
  QCoro::Task<BugReportComment> addComment(Uuid reportId, QString body);
  QCoro::Task<QString> uploadAttachment(const QByteArray& fileBytes, QString fileName, Uuid reportId);
};

class EndpointDownloadAccess : public Endpoint {
 public:
  explicit EndpointDownloadAccess(Client& caller) : Endpoint(caller, QStringLiteral("downloadAccess")) {}
  QCoro::Task<DownloadLinks> getDownloadLinks();
};

class EndpointReleases : public Endpoint {
 public:
  explicit EndpointReleases(Client& caller) : Endpoint(caller, QStringLiteral("releases")) {}
  // linuxPackage: "deb", "rpm" or none when the package format is unknown.
  QCoro::Task<std::optional<LatestReleaseInfo>> getLatestRelease(std::optional<QString> linuxPackage);
};

class EndpointSupportTicket : public Endpoint {
 public:
  explicit EndpointSupportTicket(Client& caller) : Endpoint(caller, QStringLiteral("supportTicket")) {}
  QCoro::Task<SupportTicket> submit(QString subject, QString description);
  QCoro::Task<std::vector<SupportTicket>> listMyTickets();
  QCoro::Task<std::vector<SupportTicketAttachment>> listAttachments(Uuid ticketId);
  QCoro::Task<std::vector<SupportTicketComment>> listComments(Uuid ticketId);
  QCoro::Task<SupportTicketComment> addComment(Uuid ticketId, QString body);
  QCoro::Task<QString> uploadAttachment(const QByteArray& fileBytes, QString fileName, Uuid ticketId);
};

class EndpointSupportTicketPublic : public Endpoint {
 public:
  explicit EndpointSupportTicketPublic(Client& caller) : Endpoint(caller, QStringLiteral("supportTicketPublic")) {}
};

}  // namespace qv
