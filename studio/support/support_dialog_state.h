#pragma once

// What the support dialog shows and does, apart from its widgets: the author's tickets, the ticket on
// show with its replies and attachments, and the new-ticket form with its files and submission.

#ifndef Q_MOC_RUN  // moc cannot read the record macros
#include "client/protocol/definitions/support_ticket.h"
#include "client/protocol/definitions/support_ticket_attachment.h"
#include "client/protocol/definitions/support_ticket_comment.h"
#endif

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

namespace qv {

class Client;
struct Theme;

// The largest file a ticket takes.
inline constexpr qint64 kMaxSupportAttachmentBytes = 25LL * 1024 * 1024;

// A picked file: its name and where it is on disk (none when the picker gave no path).
struct PendingSupportFile {
  QString name;
  std::optional<QString> path;
};

// The list row's second line: "<number>  ·  Mar 5", or the date alone without a number (local time).
QString ticketListSubtitle(const SupportTicket& ticket);
// The badge: "in_progress" reads "IN PROGRESS".
QString ticketStatusText(const QString& status);
// Green for "open", amber for "in_progress", the muted ink otherwise.
QColor ticketStatusColor(const Theme& theme, const QString& status);
// "Opened Mar 5, 2025" in local time.
QString ticketOpenedText(const SupportTicket& ticket);
// A reply's time, "Mar 5, 3:07 PM" in local time.
QString replyTimeText(const Timestamp& at);

class SupportDialogState : public QObject {
  Q_OBJECT
 public:
  explicit SupportDialogState(Client& client, QObject* parent = nullptr);

  const std::vector<SupportTicket>& tickets() const { return m_tickets; }
  bool isLoadingTickets() const { return m_loadingTickets; }
  const std::optional<SupportTicket>& selected() const { return m_selected; }
  const std::vector<SupportTicketComment>& comments() const { return m_comments; }
  const std::vector<SupportTicketAttachment>& attachments() const { return m_attachments; }
  bool isLoadingDetails() const { return m_loadingDetails; }
  bool isPosting() const { return m_posting; }
  const std::vector<PendingSupportFile>& pendingFiles() const { return m_pending; }
  bool isSubmitting() const { return m_submitting; }
  bool isUploading() const { return m_uploading; }

  // Fetches the author's tickets (once per opening); a failure leaves the list empty, silently.
  void loadTickets();
  // Shows `ticket` and fetches its replies and attachments together.
  void selectTicket(const SupportTicket& ticket);
  // The empty new-ticket form.
  void selectNew();
  // Adds picked files in order; a file over 25 MB is refused with a message naming it.
  void addPendingFiles(const std::vector<PendingSupportFile>& files);
  void removePendingFile(int index);
  // Sends the ticket, then its files one by one; false with an empty subject or while one is sent.
  bool submit(const QString& subject, const QString& descriptionJson);
  // Adds a reply to the ticket on show; false when there is nothing to send or a reply is on its way.
  bool postComment(const QString& text);

 signals:
  void changed();
  // A ticket was stored; it heads the list and is on show.
  void submitted(const qv::SupportTicket& ticket);
  // A reply was added to the ticket on show; the view scrolls the thread to it.
  void commentPosted();
  void messageRequested(const QString& text);

 private:
  static QCoro::Task<void> runLoadTickets(QPointer<SupportDialogState> self, Client* client);
  static QCoro::Task<void> runLoadDetails(QPointer<SupportDialogState> self, Client* client, Uuid ticketId);
  static QCoro::Task<void> runSubmit(QPointer<SupportDialogState> self, Client* client, QString subject,
                                 QString description, std::vector<PendingSupportFile> files);
  static QCoro::Task<void> runPost(QPointer<SupportDialogState> self, Client* client, Uuid ticketId, QString text);
  bool shows(const Uuid& ticketId) const { return m_selected && m_selected->id == ticketId; }

  Client* m_client;
  std::vector<SupportTicket> m_tickets;
  bool m_loadingTickets = true;
  std::optional<SupportTicket> m_selected;
  std::vector<SupportTicketComment> m_comments;
  std::vector<SupportTicketAttachment> m_attachments;
  bool m_loadingDetails = false;
  bool m_posting = false;
  std::vector<PendingSupportFile> m_pending;
  bool m_submitting = false;
  bool m_uploading = false;
};

}  // namespace qv
