#pragma once

#ifndef Q_MOC_RUN  // moc cannot read the record macros
#include "studio/support/support_dialog_state.h"
#endif

#include "studio/components/dialogs/overlay_dialog.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

class QBoxLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace qv {

class BusyRing;
class RichTextEditor;
class UrlOpener;
namespace state {
class Ref;
}

struct SupportDialogPlatform {
  // Several files of any kind, not read; empty when the author cancels.
  std::function<QCoro::Task<std::vector<PendingSupportFile>>(QWidget* parent)> pickFiles;
  UrlOpener* urlOpener = nullptr;
};

// "Support": the author's tickets on the left; on the right the form of a new ticket with a rich-text
// description and files, or one ticket with its description, attachments and the thread of replies.
class SupportDialog : public OverlayDialog {
  Q_OBJECT
 public:
  SupportDialog(state::Ref& ref, SupportDialogPlatform platform = {}, QWidget* parent = nullptr);

  void fitTo(const QSize& window) override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 public:

  SupportDialogState& state() const { return *m_state; }
  QPushButton* newTicketButton() const { return m_newTicket; }
  QListWidget* ticketList() const { return m_list; }
  QLabel* listMessage() const { return m_listMessage; }
  QLineEdit* subjectField() const { return m_subject; }
  RichTextEditor* descriptionEditor() const { return m_description; }
  QPushButton* addAttachmentButton() const { return m_addAttachment; }
  QPushButton* submitButton() const { return m_submit; }
  QLabel* formProgress() const { return m_formProgress; }
  QWidget* pendingChips() const { return m_pendingChips; }
  QStackedWidget* pages() const { return m_pages; }
  QLabel* statusBadge() const { return m_status; }
  QLabel* ticketSubject() const { return m_viewSubject; }
  RichTextEditor* ticketDescription() const { return m_viewDescription; }
  QWidget* attachmentChips() const { return m_attachmentChips; }
  QScrollArea* thread() const { return m_thread; }
  QWidget* threadColumn() const { return m_threadColumn; }
  QPlainTextEdit* replyField() const { return m_reply; }
  QToolButton* sendButton() const { return m_send; }
  QToolButton* closeButton() const { return m_close; }

  // Opens a link of the description or an attachment: only web addresses leave the studio.
  bool _openLink(const QString& url);
  void _pickAttachments();

 private:
  static QCoro::Task<void> runPick(QPointer<SupportDialog> self);
  void render();
  void renderList();
  void renderForm();
  void renderTicket();
  void scrollThreadToEnd();

  std::shared_ptr<state::Ref> m_ref;
  SupportDialogPlatform m_platform;
  SupportDialogState* m_state;
  QPushButton* m_newTicket;
  QListWidget* m_list;
  QLabel* m_listMessage;
  BusyRing* m_listSpinner;
  QStackedWidget* m_pages;
  QLineEdit* m_subject;
  RichTextEditor* m_description;
  QWidget* m_pendingChips;
  QBoxLayout* m_formBottom;
  QPushButton* m_addAttachment;
  QLabel* m_formProgress;
  QPushButton* m_submit;
  QLabel* m_number;
  QLabel* m_status;
  QLabel* m_web;
  QLabel* m_viewSubject;
  QLabel* m_opened;
  RichTextEditor* m_viewDescription = nullptr;
  QWidget* m_attachmentChips;
  QScrollArea* m_thread;
  QWidget* m_threadColumn;
  QPlainTextEdit* m_reply;
  QToolButton* m_send;
  BusyRing* m_sendSpinner;
  QToolButton* m_close;
};

// The title bar's "Support": the dialog over `anchor`'s window; a click outside closes it.
void showSupportDialog(QWidget* anchor, state::Ref& ref, UrlOpener* urlOpener);

}  // namespace qv
