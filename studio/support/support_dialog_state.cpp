/*
 * Holds the support dialog's data and runs its requests in the background. A public method checks
 * its input, sets a busy flag, emits changed() and starts a static coroutine, which stores the
 * answer, clears the flag and emits again. The coroutines hold the state through a QPointer and
 * test it after waiting, because the dialog may be gone by then. The ticket on show decides
 * whether a late answer still counts, and a stored ticket goes through selectTicket() like a
 * clicked one.
 */
#include "studio/support/support_dialog_state.h"

#include "client/protocol/client.h"
#include "platform/async/user_action.h"
#include "studio/components/file_pick.h"
#include "studio/theme/theme.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLocale>

#include <exception>

namespace qv {

namespace {

// The fixed English locale keeps month names and AM/PM the same whatever the system language.
// Converting to local time can move the day: 23:30 UTC on Mar 5 reads Mar 6 at UTC+2.
QString localText(const Timestamp& at, const QString& pattern) {
  return QLocale(QLocale::English).toString(at.toDateTime().toLocalTime(), pattern);
}

}  // namespace

QString ticketListSubtitle(const SupportTicket& ticket) {
  const QString date = localText(ticket.createdAt, QStringLiteral("MMM d"));
  if (!ticket.ticketNumber || ticket.ticketNumber->isEmpty()) return date;
  return *ticket.ticketNumber + QStringLiteral("  ·  ") + date;
}

QString ticketStatusText(const QString& status) {
  QString text = status;
  return text.replace(u'_', u' ').toUpper();
}

QColor ticketStatusColor(const Theme& theme, const QString& status) {
  if (status == QLatin1String("open")) return QColor::fromRgba(0xFF22C55E);
  if (status == QLatin1String("in_progress")) return QColor::fromRgba(0xFFF59E0B);
  return theme.softInk;
}

QString ticketOpenedText(const SupportTicket& ticket) {
  return QStringLiteral("Opened ") + localText(ticket.createdAt, QStringLiteral("MMM d, yyyy"));
}

QString replyTimeText(const Timestamp& at) { return localText(at, QStringLiteral("MMM d, h:mm AP")); }

SupportDialogState::SupportDialogState(Client& client, QObject* parent) : QObject(parent), m_client(&client) {}

void SupportDialogState::loadTickets() {
  m_loadingTickets = true;
  emit changed();
  startBackground(QStringLiteral("loading support tickets"), runLoadTickets(this, m_client));
}

void SupportDialogState::selectTicket(const SupportTicket& ticket) {
  m_selected = ticket;
  // The former ticket's replies go before changed() is emitted, so the view cannot draw them under
  // the new subject.
  m_comments.clear();
  m_attachments.clear();
  m_loadingDetails = true;
  emit changed();
  startBackground(QStringLiteral("loading a support ticket"), runLoadDetails(this, m_client, ticket.id));
}

void SupportDialogState::selectNew() {
  m_selected.reset();
  m_pending.clear();
  m_comments.clear();
  m_attachments.clear();
  // Details still on their way find no ticket selected and are dropped before they reach this
  // flag, so it has to be cleared here.
  m_loadingDetails = false;
  emit changed();
}

void SupportDialogState::addPendingFiles(const std::vector<PendingSupportFile>& files) {
  QStringList refused;
  bool added = false;
  for (const PendingSupportFile& file : files) {
    // Exactly 26,214,400 bytes still passes. A file without a path, or one that is missing and so
    // has size 0, passes too and is sorted out in runSubmit().
    if (file.path && QFileInfo(*file.path).size() > kMaxSupportAttachmentBytes) {
      refused << file.name;
      continue;
    }
    m_pending.push_back(file);
    added = true;
  }
  if (added) emit changed();
  for (const QString& name : refused) emit messageRequested(name + QStringLiteral(" is larger than 25 MB and was not attached."));
}

void SupportDialogState::removePendingFile(int index) {
  if (index < 0 || index >= int(m_pending.size())) return;
  m_pending.erase(m_pending.begin() + index);
  emit changed();
}

bool SupportDialogState::submit(const QString& subject, const QString& descriptionJson) {
  const QString trimmed = subject.trimmed();
  if (trimmed.isEmpty() || m_submitting) return false;
  // Set before the signal, so the view already redraws as busy and a second click is turned away
  // above.
  m_submitting = true;
  emit changed();
  // The files go from a copy taken now: a chip added or removed meanwhile does not disturb the uploads.
  startUserAction(this, QStringLiteral("submitting the ticket"),
                  runSubmit(this, m_client, trimmed, descriptionJson, m_pending));
  return true;
}

bool SupportDialogState::postComment(const QString& text) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty() || !m_selected || m_posting) return false;
  m_posting = true;
  emit changed();
  startUserAction(this, QStringLiteral("sending the reply"), runPost(this, m_client, m_selected->id, trimmed));
  return true;
}

QCoro::Task<void> SupportDialogState::runLoadTickets(QPointer<SupportDialogState> self, Client* client) {
  std::optional<std::vector<SupportTicket>> listed;
  try {
    listed = co_await client->supportTicket.listMyTickets();
  } catch (...) {
    // The list stays empty: "No tickets yet".
  }
  if (!self) co_return;
  if (listed) self->m_tickets = std::move(*listed);
  self->m_loadingTickets = false;
  emit self->changed();
}

QCoro::Task<void> SupportDialogState::runLoadDetails(QPointer<SupportDialogState> self, Client* client, Uuid ticketId) {
  std::optional<std::vector<SupportTicketComment>> comments;
  std::optional<std::vector<SupportTicketAttachment>> attachments;
  try {
    // Both calls are made before either is awaited, so the attachments need not wait for the
    // replies.
    auto commentsCall = client->supportTicket.listComments(ticketId);
    auto attachmentsCall = client->supportTicket.listAttachments(ticketId);
    comments = co_await std::move(commentsCall);
    attachments = co_await std::move(attachmentsCall);
  } catch (...) {
    // Both or neither: replies that arrived are discarded when the attachments fail.
    comments.reset();
    attachments.reset();
  }
  // A reply for a ticket no longer on show is dropped.
  if (!self || !self->shows(ticketId)) co_return;
  if (comments && attachments) {
    self->m_comments = std::move(*comments);
    self->m_attachments = std::move(*attachments);
  }
  self->m_loadingDetails = false;
  emit self->changed();
}

QCoro::Task<void> SupportDialogState::runSubmit(QPointer<SupportDialogState> self, Client* client, QString subject,
                                                QString description, std::vector<PendingSupportFile> files) {
  std::optional<SupportTicket> ticket;
  std::exception_ptr failure;
  try {
    SupportTicket stored = co_await client->supportTicket.submit(subject, description);
    ticket = std::move(stored);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!ticket) {
    if (self) {
      self->m_submitting = false;
      emit self->changed();
    }
    // Rethrown only after the flag is cleared, so the form can be sent again; the pending files
    // are kept for that.
    std::rethrow_exception(failure);
  }
  QStringList notSent;
  if (!files.empty()) {
    if (self) {
      self->m_uploading = true;
      emit self->changed();
    }
    // From here the ticket exists, so a file that fails is noted by name and the rest still go.
    // The loop uses only the coroutine's own copies and the client, and carries on without the
    // dialog.
    for (const PendingSupportFile& file : files) {
      if (!file.path || file.path->isEmpty()) {
        notSent << file.name;
        continue;
      }
      // The limit is passed again because the file may have grown since it was picked.
      const PickedFileRead read = co_await readPickedFile(*file.path, kMaxSupportAttachmentBytes);
      if (!read.file.bytes) {
        notSent << file.name;
        continue;
      }
      try {
        QString answer = co_await client->supportTicket.uploadAttachment(*read.file.bytes, file.name, ticket->id);
        (void)answer;
      } catch (...) {
        notSent << file.name;
      }
    }
  }
  if (!self) co_return;
  self->m_submitting = false;
  self->m_uploading = false;
  self->m_tickets.insert(self->m_tickets.begin(), *ticket);
  self->m_pending.clear();
  emit self->submitted(*ticket);
  // Emits changed() itself, which also announces the cleared flags and the new list row.
  self->selectTicket(*ticket);
  if (!notSent.isEmpty()) emit self->messageRequested(QStringLiteral("Could not attach: ") + notSent.join(QStringLiteral(", ")));
}

QCoro::Task<void> SupportDialogState::runPost(QPointer<SupportDialogState> self, Client* client, Uuid ticketId,
                                              QString text) {
  std::optional<SupportTicketComment> comment;
  std::exception_ptr failure;
  try {
    SupportTicketComment stored = co_await client->supportTicket.addComment(ticketId, text);
    comment = std::move(stored);
  } catch (...) {
    failure = std::current_exception();
  }
  if (self) {
    self->m_posting = false;
    // If another ticket was opened meanwhile, the reply is not added to that ticket's thread;
    // selecting its own ticket again fetches the replies anew.
    const bool shown = comment && self->shows(ticketId);
    if (shown) self->m_comments.push_back(*comment);
    emit self->changed();
    // Comes after changed(), so the view can draw the reply before it scrolls to it.
    if (shown) emit self->commentPosted();
  }
  // The reply stays in the field; the failure says why it was not sent.
  if (failure) std::rethrow_exception(failure);
}

}  // namespace qv
