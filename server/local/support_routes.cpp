// Problem reports and support tickets: each author files their own, follows its comments and attaches
// pictures or text files (logs) to it. The server's moderators are its staff: they read every ticket and
// report, and their comments are the staff's replies. Every new one is named in the server's log, so
// whoever runs the server sees it come in.

#include "server/local/routes.h"

#include "server/local/record_io.h"
#include "server/local/uploads.h"
#include "client/protocol/definitions/author_profile.h"
#include "client/protocol/definitions/bug_report.h"
#include "client/protocol/definitions/bug_report_attachment.h"
#include "client/protocol/definitions/bug_report_comment.h"
#include "client/protocol/definitions/support_ticket.h"
#include "client/protocol/definitions/support_ticket_attachment.h"
#include "client/protocol/definitions/support_ticket_comment.h"

namespace qv::server {

namespace {

// An attachment's most bytes: a screenshot or a log, far below what a call may carry.
constexpr qint64 kMostAttachmentBytes = 5 * 1024 * 1024;

AuthorProfile callerProfile(const CallContext& ctx) {
  const auto row = ctx.store.record(QStringLiteral("AuthorProfile"), ctx.me().profileId);
  if (!row) throw CallError::unauthorized();
  return decode<AuthorProfile>(*row);
}

QString shownName(const AuthorProfile& profile) {
  const QString name = profile.penName.value_or(QString()).trimmed();
  return name.isEmpty() ? QStringLiteral("Author") : name;
}

// One line of the server's log for an author's text: no line breaks or other control characters.
QString logLine(QString text) {
  for (QChar& c : text) {
    if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator) c = u' ';
  }
  return text.left(120);
}

// What a report or a ticket is called in the routes and the log.
struct Thread {
  QString endpoint;      // "bugReport"
  QString kind;          // the stored record's kind
  QString commentKind;
  QString attachmentKind;
  QString idKey;         // the argument naming it: "reportId"
  QString noun;          // "problem report"
};

// The thread's stored record when the caller may read it: its author or a moderator. Anything else is
// not found, as a thread that does not exist.
StoredRecord readable(const CallContext& ctx, const Thread& thread) {
  const auto row = ctx.store.record(thread.kind, ctx.uuid(thread.idKey.toUtf8().constData()));
  if (!row) throw CallError::notFound();
  if (row->owner != ctx.me().profileId && !callerProfile(ctx).isModerator) throw CallError::notFound();
  return *row;
}

template <class Comment, class Attachment>
void installThreadRoutes(Router& r, const Thread& thread) {
  r.reads(thread.endpoint, QStringLiteral("listComments"), [thread](CallContext& ctx) {
    const StoredRecord row = readable(ctx, thread);
    return listJson(decodeAll<Comment>(ctx.store.children(thread.commentKind, row.id)));
  });
  r.reads(thread.endpoint, QStringLiteral("listAttachments"), [thread](CallContext& ctx) {
    const StoredRecord row = readable(ctx, thread);
    return listJson(decodeAll<Attachment>(ctx.store.children(thread.attachmentKind, row.id)));
  });
  r.on(thread.endpoint, QStringLiteral("addComment"), [thread](CallContext& ctx) {
    const StoredRecord row = readable(ctx, thread);
    const QString body = ctx.text("body").trimmed();
    if (body.isEmpty()) throw CallError::badRequest(QStringLiteral("A comment needs some text"));
    const AuthorProfile author = callerProfile(ctx);
    Comment comment;
    if constexpr (std::is_same_v<Comment, SupportTicketComment>) {
      comment.ticketId = Uuid::parse(row.id);
      comment.isStaffReply = row.owner != ctx.me().profileId;
    } else {
      comment.bugReportId = Uuid::parse(row.id);
    }
    comment.authorName = shownName(author);
    comment.body = body;
    comment.createdAt = serverNow();
    ctx.store.put(storedOf(comment, row.id, QString(), ctx.me().profileId, comment.createdAt.millis()));
    qInfo("New comment on %s %s from %s", qPrintable(thread.noun), qPrintable(row.id), qPrintable(logLine(comment.authorName)));
    return toJson(comment);
  });
  r.on(thread.endpoint, QStringLiteral("uploadAttachment"), [thread](CallContext& ctx) {
    const StoredRecord row = readable(ctx, thread);
    const QByteArray bytes = ctx.bytes("fileBytes");
    if (bytes.size() > kMostAttachmentBytes) {
      throw CallError::badRequest(QStringLiteral("An attachment can be at most %1 MB").arg(kMostAttachmentBytes / (1024 * 1024)));
    }
    const QString name = ctx.uploads.storeAttachment(bytes);
    Attachment attachment;
    if constexpr (std::is_same_v<Attachment, SupportTicketAttachment>) attachment.ticketId = Uuid::parse(row.id);
    else attachment.bugReportId = Uuid::parse(row.id);
    attachment.fileName = ctx.text("fileName").trimmed();
    if (attachment.fileName.isEmpty()) attachment.fileName = name;
    attachment.fileUrl = ctx.uploadsUrl + name;
    attachment.mimeType = QString::fromLatin1(Uploads::mediaTypeOf(name));
    attachment.uploadedAt = serverNow();
    ctx.store.put(storedOf(attachment, row.id, QString(), ctx.me().profileId, attachment.uploadedAt.millis()));
    return Json(attachment.fileUrl.toStdString());
  });
}

// The caller's own, newest first; a moderator's list is theirs too (every thread is reachable by id).
template <class R>
Json ownNewestFirst(const CallContext& ctx, const QString& kind) {
  std::vector<R> out = decodeAll<R>(ctx.store.ofOwner(kind, ctx.me().profileId));
  std::reverse(out.begin(), out.end());
  return listJson(out);
}

}  // namespace

void installSupportRoutes(Router& r) {
  const Thread reports{QStringLiteral("bugReport"), QStringLiteral("BugReport"), QStringLiteral("BugReportComment"),
                       QStringLiteral("BugReportAttachment"), QStringLiteral("reportId"), QStringLiteral("problem report")};
  const Thread tickets{QStringLiteral("supportTicket"), QStringLiteral("SupportTicket"), QStringLiteral("SupportTicketComment"),
                       QStringLiteral("SupportTicketAttachment"), QStringLiteral("ticketId"), QStringLiteral("support ticket")};

  r.on(reports.endpoint, QStringLiteral("submit"), [](CallContext& ctx) {
    const AuthorProfile author = callerProfile(ctx);
    BugReport report;
    report.authorId = author.id;
    report.penName = author.penName;
    report.title = ctx.text("title").trimmed();
    if (report.title.isEmpty()) throw CallError::badRequest(QStringLiteral("A problem report needs a title"));
    report.description = ctx.text("description");
    report.type = ctx.optText("type").value_or(QStringLiteral("bug"));
    if (report.type != u"bug" && report.type != u"feature_request") {
      throw CallError::badRequest(QStringLiteral("A report is a bug or a feature request"));
    }
    report.platform = ctx.optText("platform");
    report.appVersion = ctx.optText("appVersion");
    report.createdAt = serverNow();
    ctx.store.put(storedOf(report, QString(), QString(), ctx.me().profileId, report.createdAt.millis()));
    qInfo("New problem report %s from %s: %s", qPrintable(report.id.toString()), qPrintable(logLine(shownName(author))),
          qPrintable(logLine(report.title)));
    return toJson(report);
  });
  r.reads(reports.endpoint, QStringLiteral("listMyReports"),
          [](CallContext& ctx) { return ownNewestFirst<BugReport>(ctx, QStringLiteral("BugReport")); });
  installThreadRoutes<BugReportComment, BugReportAttachment>(r, reports);

  r.on(tickets.endpoint, QStringLiteral("submit"), [](CallContext& ctx) {
    const AuthorProfile author = callerProfile(ctx);
    SupportTicket ticket;
    ticket.authorId = author.id;
    ticket.penName = author.penName;
    ticket.subject = ctx.text("subject").trimmed();
    if (ticket.subject.isEmpty()) throw CallError::badRequest(QStringLiteral("A support ticket needs a subject"));
    ticket.description = ctx.text("description");
    ticket.platform = ctx.optText("platform");
    ticket.ticketNumber = QStringLiteral("T-%1").arg(ctx.store.ofKind(QStringLiteral("SupportTicket")).size() + 1, 4, 10, QLatin1Char('0'));
    ticket.createdAt = serverNow();
    ctx.store.put(storedOf(ticket, QString(), QString(), ctx.me().profileId, ticket.createdAt.millis()));
    qInfo("New support ticket %s from %s: %s", qPrintable(*ticket.ticketNumber), qPrintable(logLine(shownName(author))),
          qPrintable(logLine(ticket.subject)));
    return toJson(ticket);
  });
  r.reads(tickets.endpoint, QStringLiteral("listMyTickets"),
          [](CallContext& ctx) { return ownNewestFirst<SupportTicket>(ctx, QStringLiteral("SupportTicket")); });
  installThreadRoutes<SupportTicketComment, SupportTicketAttachment>(r, tickets);
}

}  // namespace qv::server
