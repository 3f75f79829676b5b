/*
 * Turns typed C++ calls for administration, bug reports, downloads, releases and support tickets
 * into named remote calls. A method packs its arguments into CallArguments under their wire names,
 * hands them to the client with the endpoint and method names, and returns the client's task as it
 * is. None of these functions is a coroutine itself, so the arguments are packed before the caller
 * receives the task. They keep no state and ask for no order among themselves. The quoted names
 * are the contract with the server, so renaming a C++ method or parameter must leave them alone.
 */
#include "client/protocol/endpoints/support_endpoints.h"

#include "client/protocol/client_call.h"
#include "client/protocol/definitions/author_profile.h"
#include "client/protocol/definitions/bug_report.h"
#include "client/protocol/definitions/bug_report_attachment.h"
#include "client/protocol/definitions/bug_report_comment.h"
#include "client/protocol/definitions/download_links.h"
#include "client/protocol/definitions/latest_release_info.h"
#include "client/protocol/definitions/support_ticket.h"
#include "client/protocol/definitions/support_ticket_attachment.h"
#include "client/protocol/definitions/support_ticket_comment.h"

namespace qv {

// The query goes out as typed, without trimming or a check for empty text. The limit is a constant
// of this method, and no offset goes with it, so a caller narrows a long result by changing the
// query.
QCoro::Task<std::vector<AuthorProfile>> EndpointAdmin::searchAuthors(QString query) {
  return caller().call<std::vector<AuthorProfile>>(Endpoint::name(), QStringLiteral("searchAuthors"),
                                                   CallArguments().add("query", query).add("limit", std::int64_t(25)));
}

// Task<> here and Task<void> in the header are the same type, because void is the default argument
// of QCoro::Task.
QCoro::Task<> EndpointAdmin::logImpersonationStart(Uuid targetAuthorId) {
  return caller().call<void>(Endpoint::name(), QStringLiteral("logImpersonationStart"),
                             CallArguments().add("targetAuthorId", targetAuthorId));
}

// The answer carries a bool of its own, so a finished call can still yield false; callers should
// look at the value as well as at completion.
QCoro::Task<bool> EndpointAdmin::ping() {
  return caller().call<bool>(Endpoint::name(), QStringLiteral("ping"), CallArguments());
}

// The platform constant sits between description and type, although the signature has no such
// parameter. The type text is forwarded without being checked against the two values the header
// names.
QCoro::Task<BugReport> EndpointBugReport::submit(QString title, QString description, QString type, QString appVersion) {
  return caller().call<BugReport>(Endpoint::name(), QStringLiteral("submit"),
                                  CallArguments()
                                      .add("title", title)
                                      .add("description", description)
                                      .add("platform", QStringLiteral("Linux"))
                                      .add("type", type)
                                      .add("appVersion", appVersion));
}

QCoro::Task<std::vector<BugReport>> EndpointBugReport::listMyReports() {
  return caller().call<std::vector<BugReport>>(Endpoint::name(), QStringLiteral("listMyReports"), CallArguments());
}

// The reply holds attachment records, not file contents. The id travels as "reportId"; the ticket
// version of this call uses "ticketId", and since both are plain Uuids the compiler cannot catch a
// mix-up.
QCoro::Task<std::vector<BugReportAttachment>> EndpointBugReport::listAttachments(Uuid reportId) {
  return caller().call<std::vector<BugReportAttachment>>(Endpoint::name(), QStringLiteral("listAttachments"),
                                                         CallArguments().add("reportId", reportId));
}

QCoro::Task<std::vector<BugReportComment>> EndpointBugReport::listComments(Uuid reportId) {
  return caller().call<std::vector<BugReportComment>>(Endpoint::name(), QStringLiteral("listComments"),
                                                      CallArguments().add("reportId", reportId));
}

QCoro::Task<BugReportComment> EndpointBugReport::addComment(Uuid reportId, QString body) {
  return caller().call<BugReportComment>(Endpoint::name(), QStringLiteral("addComment"),
                                         CallArguments().add("reportId", reportId).add("body", body));
}

// File contents go through addByteList instead of add, which marks them as a list of bytes for the
// encoder. No size or emptiness check happens here.
QCoro::Task<QString> EndpointBugReport::uploadAttachment(const QByteArray& fileBytes, QString fileName, Uuid reportId) {
  return caller().call<QString>(Endpoint::name(), QStringLiteral("uploadAttachment"),
                                CallArguments()
                                    .addByteList("fileBytes", fileBytes)
                                    .add("fileName", fileName)
                                    .add("reportId", reportId));
}

QCoro::Task<DownloadLinks> EndpointDownloadAccess::getDownloadLinks() {
  return caller().call<DownloadLinks>(Endpoint::name(), QStringLiteral("getDownloadLinks"), CallArguments());
}

// An empty result is a normal outcome that callers must test for before reading the release. The
// platform is spelled "linux" in lower case here but "Linux" in the two submit calls, so the
// constants must not be merged into one.
QCoro::Task<std::optional<LatestReleaseInfo>> EndpointReleases::getLatestRelease(std::optional<QString> linuxPackage) {
  return caller().call<std::optional<LatestReleaseInfo>>(
      Endpoint::name(), QStringLiteral("getLatestRelease"),
      CallArguments().add("platform", QStringLiteral("linux")).add("linuxPackage", linuxPackage));
}

// Unlike the bug report version, this one sends no type and no application version, and the
// platform comes last.
QCoro::Task<SupportTicket> EndpointSupportTicket::submit(QString subject, QString description) {
  return caller().call<SupportTicket>(
      Endpoint::name(), QStringLiteral("submit"),
      CallArguments().add("subject", subject).add("description", description).add("platform", QStringLiteral("Linux")));
}

QCoro::Task<std::vector<SupportTicket>> EndpointSupportTicket::listMyTickets() {
  return caller().call<std::vector<SupportTicket>>(Endpoint::name(), QStringLiteral("listMyTickets"), CallArguments());
}

QCoro::Task<std::vector<SupportTicketAttachment>> EndpointSupportTicket::listAttachments(Uuid ticketId) {
  return caller().call<std::vector<SupportTicketAttachment>>(Endpoint::name(), QStringLiteral("listAttachments"),
                                                             CallArguments().add("ticketId", ticketId));
}

QCoro::Task<std::vector<SupportTicketComment>> EndpointSupportTicket::listComments(Uuid ticketId) {
  return caller().call<std::vector<SupportTicketComment>>(Endpoint::name(), QStringLiteral("listComments"),
                                                          CallArguments().add("ticketId", ticketId));
}

// Returns the comment record from the reply, so a caller can show it without listing the comments
// again.
QCoro::Task<SupportTicketComment> EndpointSupportTicket::addComment(Uuid ticketId, QString body) {
  return caller().call<SupportTicketComment>(Endpoint::name(), QStringLiteral("addComment"),
                                             CallArguments().add("ticketId", ticketId).add("body", body));
}

// Same argument layout as the bug report upload, with "ticketId" as the last key.
QCoro::Task<QString> EndpointSupportTicket::uploadAttachment(const QByteArray& fileBytes, QString fileName,
                                                             Uuid ticketId) {
  return caller().call<QString>(Endpoint::name(), QStringLiteral("uploadAttachment"),
                                CallArguments()
                                    .addByteList("fileBytes", fileBytes)
                                    .add("fileName", fileName)
                                    .add("ticketId", ticketId));
}

}  // namespace qv
