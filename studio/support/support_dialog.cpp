/*
 * Shows the support dialog: a ticket list on the left and, on the right, either the new-ticket
 * form or one ticket with its replies. The constructor builds the widgets of both pages once, and
 * the render methods then fill them from the dialog's state object. User actions go to that state,
 * whose changed signal leads back to render(), so the widgets mirror the state and hold little of
 * their own beyond the typed drafts. Files and links go through the platform hooks, which the
 * caller can supply.
 */
#include "studio/support/support_dialog.h"

#include "platform/async/user_action.h"
#include "platform/json/json.h"
#include "platform/richtext/delta.h"
#include "platform/richtext/delta_json.h"
#include "platform/richtext/rich_text_editor.h"
#include "studio/components/busy_ring.h"
#include "studio/components/file_pick.h"
#include "studio/components/flow_layout.h"
#include "studio/components/rich_text_field.h"
#include "studio/components/rich_text_toolbar.h"
#include "studio/components/snack_bar_host.h"
#include "studio/providers/app_session.h"
#include "studio/providers/theme_provider.h"
#include "studio/services/url_opener.h"
#include "studio/theme/material_icons.h"
#include "studio/theme/quorvanta_theme.h"
#include "studio/theme/theme.h"

#include <QEasingCurve>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace qv {

namespace {

const QColor kIndigo = QColor::fromRgba(0xFF6366F1);

// QLabel guesses by default whether its text is rich text. Forcing plain text shows a subject,
// name or reply containing "<b>" exactly as it was typed.
QLabel* plainLabel(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  return label;
}

// Empties a layout for a rebuild by taking item 0 until none is left. Deleting an item does not
// delete its widget, so the two are handled separately. The widget's deletion is deferred because
// a rebuild can be set off by a click on one of these very widgets, such as a chip's remove
// button. Widgets inside a nested layout are not reached, so rows are added as single widgets.
void clearLayout(QLayout* layout) {
  while (QLayoutItem* item = layout->takeAt(0)) {
    // Hidden at once: a removed row must not show over the new ones until it is deleted.
    if (QWidget* w = item->widget()) {
      w->hide();
      w->deleteLater();
    }
    delete item;
  }
}

// Stands in when the caller gives no picker. Each file is shown under its bare name, so
// "/home/a/log.txt" becomes "log.txt", while the full path is kept beside it. No paths give an
// empty vector, which runPick() ignores.
QCoro::Task<std::vector<PendingSupportFile>> defaultPickFiles(QWidget* parent) {
  QCoro::Task<QStringList> pick = pickFilesToOpen(parent);
  const QStringList paths = co_await std::move(pick);
  std::vector<PendingSupportFile> files;
  for (const QString& path : paths) files.push_back({QFileInfo(path).fileName(), path});
  co_return files;
}

// The web address a tap at `offset` of a document lands on, if it is on a link.
QString linkAt(const Delta& document, int offset) {
  // `at` is the document offset where the current op starts, and each op covers the half-open
  // range up to at + length. With "See " followed by a linked "docs", offset 5 misses 0 to 3 and
  // falls in 4 to 7, giving the link, while offset 8 is past the end and gives an empty string.
  // The first op that covers the offset decides, linked or not.
  int at = 0;
  for (const DeltaOp& op : document.ops()) {
    const int length = op.length();
    if (offset >= at && offset < at + length) {
      const Json* link = op.attributes.find("link");
      return link && link->is_string() ? jsonToQString(link->get<std::string>()) : QString();
    }
    at += length;
  }
  return {};
}

QLabel* badge(QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  return label;
}

// One colour serves twice, solid for the text and at 14% opacity for the background, so a status
// needs just a single colour to get a matching badge.
void styleBadge(QLabel* label, const QColor& color) {
  label->setStyleSheet(QStringLiteral("color:%1;background:%2;border-radius:8px;padding:2px 8px;font-size:11px;"
                                      "font-weight:700;")
                           .arg(color.name(), cssColor(color, 0.14)));
}

// One reply: staff on the left with the headset avatar, the author's own on the right.
QWidget* bubble(const Theme& theme, const SupportTicketComment& comment, QWidget* parent) {
  auto* row = new QWidget(parent);
  row->setObjectName(comment.isStaffReply ? QStringLiteral("staffReply") : QStringLiteral("ownReply"));
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 4, 0, 4);
  auto* avatar = new QLabel(row);
  avatar->setFixedSize(28, 28);
  avatar->setAlignment(Qt::AlignCenter);
  const QColor avatarColor = comment.isStaffReply ? kIndigo : QColor(0x9E, 0x9E, 0x9E);
  avatar->setStyleSheet(QStringLiteral("background:%1;border-radius:14px;").arg(avatarColor.name()));
  avatar->setPixmap(materialIconPixmap(comment.isStaffReply ? QStringLiteral("headset") : QStringLiteral("person"),
                                       Qt::white, 16));
  auto* column = new QVBoxLayout;
  auto* head = new QHBoxLayout;
  auto* name = plainLabel(comment.authorName, row);
  name->setStyleSheet(QStringLiteral("font-weight:700;font-size:12px;"));
  auto* time = plainLabel(replyTimeText(comment.createdAt), row);
  time->setStyleSheet(QStringLiteral("font-size:11px;color:%1;").arg(cssColor(theme.softInk)));
  auto* body = plainLabel(comment.body, row);
  body->setObjectName(QStringLiteral("replyBody"));
  // Long replies wrap at 460 px, so a bubble stays narrower than the thread in a wide dialog and
  // its side still tells who wrote it.
  body->setWordWrap(true);
  body->setMaximumWidth(460);
  body->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // Both branches place the same widgets in mirrored order. The stretch goes on the far side,
  // which pushes the bubble towards its avatar, and the square bottom corner is the one on the
  // avatar's side. Each widget created above must be added in both branches, or it would float
  // unplaced in the row.
  if (comment.isStaffReply) {
    body->setStyleSheet(QStringLiteral("QLabel#replyBody { background:%1; border-radius:12px;"
                                       " border-bottom-left-radius:0; padding:8px 12px; }")
                            .arg(cssColor(kIndigo, 0.10)));
    head->addWidget(name);
    head->addWidget(time);
    head->addStretch(1);
    column->addLayout(head);
    column->addWidget(body, 0, Qt::AlignLeft);
    layout->addWidget(avatar, 0, Qt::AlignTop);
    layout->addLayout(column);
    layout->addStretch(1);
  } else {
    body->setStyleSheet(QStringLiteral("QLabel#replyBody { background:white; border:1px solid %1; border-radius:12px;"
                                       " border-bottom-right-radius:0; padding:8px 12px; }")
                            .arg(cssColor(theme.ink, 0.12)));
    head->addStretch(1);
    head->addWidget(name);
    head->addWidget(time);
    column->addLayout(head);
    column->addWidget(body, 0, Qt::AlignRight);
    layout->addStretch(1);
    layout->addLayout(column);
    layout->addWidget(avatar, 0, Qt::AlignTop);
  }
  return row;
}

}  // namespace

// Builds the widgets first, then connects the state's signals, and loads the tickets last. The
// render methods use the widgets of both pages without null checks, so nothing may trigger them
// before construction has got that far. The state object is a child of the dialog and goes with
// it, and the shared ref keeps the providers reachable for later redraws.
SupportDialog::SupportDialog(state::Ref& ref, SupportDialogPlatform platform, QWidget* parent)
    : OverlayDialog(parent), m_ref(ref.shared_from_this()), m_platform(std::move(platform)), m_state(new SupportDialogState(clientOf(ref), this)) {
  const Theme& theme = themeOf(ref);
  if (!m_platform.pickFiles) m_platform.pickFiles = defaultPickFiles;
  setObjectName(QStringLiteral("supportDialog"));
  setAttribute(Qt::WA_TranslucentBackground);
  // Qt holds back the resize event of a hidden widget until it is shown. That matters here,
  // because resizeEvent() uses m_formBottom, which is not set yet.
  resize(920, 640);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(16, 12, 16, 16);
  auto* header = new QHBoxLayout;
  auto* title = new QLabel(QStringLiteral("Support"), this);
  title->setObjectName(QStringLiteral("supportTitle"));
  title->setStyleSheet(QStringLiteral("QLabel#supportTitle { font-family:\"%1\"; font-size:24px;"
                                      " font-weight:700; }").arg(headingFontFamily()));
  header->addWidget(title, 1);
  m_close = new QToolButton(this);
  m_close->setIcon(materialIcon(QStringLiteral("close"), theme.ink, 20));
  m_close->setAutoRaise(true);
  m_close->setToolTip(QStringLiteral("Close"));
  connect(m_close, &QToolButton::clicked, this, [this] { closeWithoutResult(); });
  header->addWidget(m_close);
  outer->addLayout(header);
  auto* body = new QHBoxLayout;
  outer->addLayout(body, 1);

  // The tickets.
  auto* left = new QWidget(this);
  left->setFixedWidth(250);
  auto* leftColumn = new QVBoxLayout(left);
  leftColumn->setContentsMargins(0, 0, 8, 0);
  m_newTicket = new QPushButton(materialIcon(QStringLiteral("add_circle_outline"), theme.ink, 18),
                                QStringLiteral("New Ticket"), left);
  m_newTicket->setObjectName(QStringLiteral("supportNewTicket"));
  m_newTicket->setCursor(Qt::PointingHandCursor);
  // The draft is emptied before the form is selected, so the button gives a blank subject and
  // description even when the form is already showing.
  connect(m_newTicket, &QPushButton::clicked, this, [this] {
    m_subject->clear();
    // An empty Quill document is a single newline, not an empty list of ops.
    m_description->load(Delta().insert(QStringLiteral("\n")));
    m_state->selectNew();
  });
  leftColumn->addWidget(m_newTicket);
  auto* rule = new QFrame(left);
  rule->setFrameShape(QFrame::HLine);
  leftColumn->addWidget(rule);
  m_listSpinner = new BusyRing(theme.accent, 18, 2, left);
  leftColumn->addWidget(m_listSpinner, 0, Qt::AlignHCenter);
  m_listMessage = plainLabel(QStringLiteral("No tickets yet"), left);
  m_listMessage->setStyleSheet(QStringLiteral("color:%1;font-size:12px;").arg(cssColor(theme.softInk)));
  leftColumn->addWidget(m_listMessage, 0, Qt::AlignHCenter);
  m_list = new QListWidget(left);
  m_list->setFrameShape(QFrame::NoFrame);
  connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
    // Row i is ticket i, because renderList() adds the items in the order of tickets(). The row is
    // taken from the item first and the item is not used afterwards, since selecting a ticket can
    // lead to a redraw that deletes it. The range check covers a list that no longer matches the
    // state.
    const int row = m_list->row(item);
    if (row >= 0 && row < int(m_state->tickets().size())) m_state->selectTicket(m_state->tickets()[std::size_t(row)]);
  });
  leftColumn->addWidget(m_list, 1);
  body->addWidget(left);
  auto* divider = new QFrame(this);
  divider->setFrameShape(QFrame::VLine);
  body->addWidget(divider);

  m_pages = new QStackedWidget(this);
  body->addWidget(m_pages, 1);

  // The new-ticket form.
  auto* form = new QWidget(m_pages);
  auto* formColumn = new QVBoxLayout(form);
  auto* formLabel = plainLabel(QStringLiteral("NEW TICKET"), form);
  formLabel->setStyleSheet(QStringLiteral("font-size:11px;font-weight:700;letter-spacing:1.5px;color:%1;")
                               .arg(cssColor(theme.softInk)));
  formColumn->addWidget(formLabel);
  m_subject = new QLineEdit(form);
  m_subject->setObjectName(QStringLiteral("supportSubject"));
  m_subject->setPlaceholderText(QStringLiteral("Subject"));
  // Typing has to refresh the form itself, because the subject lives in this field and not in the
  // state, and the submit button depends on it.
  connect(m_subject, &QLineEdit::textChanged, this, [this] { renderForm(); });
  formColumn->addWidget(m_subject);
  auto* box = new QFrame(form);
  box->setObjectName(QStringLiteral("supportDescriptionBox"));
  box->setStyleSheet(QStringLiteral("QFrame#supportDescriptionBox { border:1px solid %1; border-radius:8px; }")
                         .arg(cssColor(theme.ink, 0.14)));
  auto* boxColumn = new QVBoxLayout(box);
  m_description = makeRichTextField(ref, box);
  m_description->load(Delta().insert(QStringLiteral("\n")));
  m_description->setPlaceholderText(QStringLiteral("Describe your issue or question…"));
  boxColumn->addWidget(new RichTextToolbar(theme, m_description,
                                           {QStringLiteral("bold"), QStringLiteral("italic"), QStringLiteral("underline"),
                                            QStringLiteral("strike"), QStringLiteral("script:sub"),
                                            QStringLiteral("script:super"), QStringLiteral("clean"),
                                            QStringLiteral("list:ordered"), QStringLiteral("list:bullet"),
                                            QStringLiteral("list:checked"), QStringLiteral("link")},
                                           box));
  auto* boxRule = new QFrame(box);
  boxRule->setFrameShape(QFrame::HLine);
  boxColumn->addWidget(boxRule);
  boxColumn->addWidget(m_description, 1);
  formColumn->addWidget(box, 1);
  m_pendingChips = new QWidget(form);
  // The layout belongs to the widget and is not kept in a member; renderForm() gets it back
  // through layout().
  new FlowLayout(m_pendingChips, 6, 6);
  formColumn->addWidget(m_pendingChips);
  auto* bottom = new QHBoxLayout;
  m_formBottom = bottom;
  m_addAttachment = new QPushButton(materialIcon(QStringLiteral("attach_file"), theme.ink, 16),
                                    QStringLiteral("Add Attachment"), form);
  m_addAttachment->setFlat(true);
  connect(m_addAttachment, &QPushButton::clicked, this, [this] { _pickAttachments(); });
  bottom->addWidget(m_addAttachment);
  bottom->addStretch(1);
  m_formProgress = plainLabel(QString(), form);
  bottom->addWidget(m_formProgress);
  m_submit = new QPushButton(QStringLiteral("Submit Ticket"), form);
  m_submit->setObjectName(QStringLiteral("supportSubmit"));
  m_submit->setProperty("actionKind", "primary");
  // The subject is passed on as typed. It is trimmed just for the check in renderForm() that
  // enables this button.
  connect(m_submit, &QPushButton::clicked, this,
          [this] { m_state->submit(m_subject->text(), writeQuillDocument(m_description->delta())); });
  bottom->addWidget(m_submit);
  formColumn->addLayout(bottom);
  m_pages->addWidget(form);

  // One ticket.
  auto* view = new QWidget(m_pages);
  auto* viewColumn = new QVBoxLayout(view);
  auto* badges = new QHBoxLayout;
  m_number = badge(view);
  m_number->setStyleSheet(QStringLiteral("color:white;background:%1;border-radius:8px;padding:2px 8px;font-size:11px;"
                                         "font-weight:700;")
                              .arg(kIndigo.name()));
  badges->addWidget(m_number);
  m_status = badge(view);
  badges->addWidget(m_status);
  m_web = badge(view);
  m_web->setText(QStringLiteral("WEB"));
  styleBadge(m_web, QColor(0x25, 0x63, 0xEB));
  badges->addWidget(m_web);
  badges->addStretch(1);
  viewColumn->addLayout(badges);
  m_viewSubject = plainLabel(QString(), view);
  m_viewSubject->setWordWrap(true);
  m_viewSubject->setStyleSheet(QStringLiteral("font-size:18px;font-weight:700;"));
  viewColumn->addWidget(m_viewSubject);
  m_opened = plainLabel(QString(), view);
  m_opened->setStyleSheet(QStringLiteral("font-size:12px;color:%1;").arg(cssColor(theme.softInk)));
  viewColumn->addWidget(m_opened);
  m_viewDescription = new RichTextEditor(view);
  m_viewDescription->setReadOnly(true);
  m_viewDescription->setFixedHeight(140);
  // Returns true just when the tap hit a link and the link was opened. A tap on ordinary text
  // yields an empty address and stops before _openLink().
  m_viewDescription->setTapHandler([this](int offset, QMouseEvent*) {
    const QString link = linkAt(m_viewDescription->delta(), offset);
    return !link.isEmpty() && _openLink(link);
  });
  viewColumn->addWidget(m_viewDescription);
  m_attachmentChips = new QWidget(view);
  new FlowLayout(m_attachmentChips, 6, 6);
  viewColumn->addWidget(m_attachmentChips);
  auto* viewRule = new QFrame(view);
  viewRule->setFrameShape(QFrame::HLine);
  viewColumn->addWidget(viewRule);
  m_thread = new QScrollArea(view);
  m_thread->setWidgetResizable(true);
  m_thread->setFrameShape(QFrame::NoFrame);
  m_threadColumn = new QWidget;
  // The column gets its layout before setWidget(), as QScrollArea expects, and the scroll area
  // then takes ownership of the column, which is why it was created without a parent.
  new QVBoxLayout(m_threadColumn);
  m_thread->setWidget(m_threadColumn);
  viewColumn->addWidget(m_thread, 1);
  auto* replyBar = new QHBoxLayout;
  m_reply = new QPlainTextEdit(view);
  m_reply->setObjectName(QStringLiteral("supportReply"));
  m_reply->setPlaceholderText(QStringLiteral("Add a reply…"));
  m_reply->setFixedHeight(56);
  replyBar->addWidget(m_reply, 1);
  m_send = new QToolButton(view);
  m_send->setIcon(materialIcon(QStringLiteral("send"), kIndigo, 20));
  m_send->setToolTip(QStringLiteral("Send"));
  m_send->setAutoRaise(true);
  // A layout inside the button centres the spinner over the spot of the icon. renderTicket()
  // removes the icon while a reply is being posted, so the two are not drawn on top of each other.
  auto* sendRow = new QHBoxLayout(m_send);
  sendRow->setContentsMargins(0, 0, 0, 0);
  m_sendSpinner = new BusyRing(kIndigo, 16, 2, m_send);
  sendRow->addWidget(m_sendSpinner, 0, Qt::AlignCenter);
  connect(m_send, &QToolButton::clicked, this, [this] { m_state->postComment(m_reply->toPlainText()); });
  replyBar->addWidget(m_send);
  viewColumn->addLayout(replyBar);
  m_pages->addWidget(view);

  connect(m_state, &SupportDialogState::changed, this, [this] { render(); });
  // The draft is cleared on this signal and not on the click, so the text stays in the form until
  // the state reports the ticket as submitted. The reply field below follows the same rule.
  connect(m_state, &SupportDialogState::submitted, this, [this] {
    m_subject->clear();
    m_description->load(Delta().insert(QStringLiteral("\n")));
  });
  connect(m_state, &SupportDialogState::commentPosted, this, [this] {
    m_reply->clear();
    scrollThreadToEnd();
  });
  connect(m_state, &SupportDialogState::messageRequested, this,
          [this](const QString& text) { SnackBarHost::showMessage(this, text); });
  // Loading starts after the connections are made, so a change it reports reaches render(). The
  // direct render() call fills the widgets even if no signal has come yet.
  m_state->loadTickets();
  render();
}

// Leaves 16 px of the window's width and 48 px of its height free, up to 920 x 640. A 1280 x 800
// window gives the full size, and an 800 x 600 one gives 784 x 552. The lower bound of 0 keeps a
// tiny window from producing a negative size.
void SupportDialog::fitTo(const QSize& window) {
  resize(std::max(0, std::min(window.width() - 16, 920)), std::max(0, std::min(window.height() - 48, 640)));
}

// The switch depends on the dialog's own width, not the window's. By way of fitTo(), a window 776
// px wide gives 760 and keeps the row, while 775 gives 759 and stacks the buttons.
void SupportDialog::resizeEvent(QResizeEvent* event) {
  OverlayDialog::resizeEvent(event);
  // Beside the ticket list a narrow window leaves no room for the form's buttons in one row.
  m_formBottom->setDirection(width() < 760 ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
}

void SupportDialog::render() {
  renderList();
  renderForm();
  renderTicket();
  // The indexes follow the order in which the constructor added the pages: 0 is the form, 1 the
  // ticket. The page is switched last, after its content is up to date.
  m_pages->setCurrentIndex(m_state->selected() ? 1 : 0);
}

// Rebuilds the whole list from the state. Exactly one of spinner, message and list is visible: the
// spinner while loading, otherwise the message for no tickets or the list for some. During a
// reload the spinner therefore hides tickets that are already there.
void SupportDialog::renderList() {
  const Theme& theme = themeOf(m_ref);
  const bool loading = m_state->isLoadingTickets();
  const auto& tickets = m_state->tickets();
  m_listSpinner->setVisible(loading);
  m_listMessage->setVisible(!loading && tickets.empty());
  m_list->setVisible(!loading && !tickets.empty());
  const bool formShown = !m_state->selected();
  m_newTicket->setStyleSheet(formShown ? QStringLiteral("QPushButton { background:%1; color:white; border-radius:8px;"
                                                        " padding:8px; }")
                                             .arg(cssColor(theme.inkBlack))
                                       : QStringLiteral("QPushButton { background:%1; color:%2; border-radius:8px; padding:8px; }")
                                             .arg(cssColor(theme.ink, 0.06), cssColor(theme.ink)));
  m_newTicket->setIcon(materialIcon(QStringLiteral("add_circle_outline"),
                                    formShown ? QColor(Qt::white) : theme.ink, 18));
  m_list->clear();
  for (const SupportTicket& ticket : tickets) {
    auto* item = new QListWidgetItem(m_list);
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("ticketRow"));
    // Tickets are matched by id, so the highlight survives a reload that replaces the ticket
    // objects.
    const bool selected = m_state->selected() && m_state->selected()->id == ticket.id;
    if (selected) row->setStyleSheet(QStringLiteral("QWidget#ticketRow { background:%1; border-radius:6px; }")
                                         .arg(cssColor(kIndigo, 0.08)));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(6, 4, 6, 4);
    auto* icon = new QLabel(row);
    icon->setPixmap(materialIconPixmap(QStringLiteral("confirmation_number"), ticketStatusColor(theme, ticket.status), 18));
    layout->addWidget(icon, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    auto* subject = plainLabel(ticket.subject, row);
    subject->setObjectName(QStringLiteral("ticketSubject"));
    subject->setStyleSheet(selected ? QStringLiteral("font-weight:700;") : QString());
    subject->setMaximumWidth(200);
    // Cut at 190 px, a little under the label's limit of 200, so a long subject ends in an
    // ellipsis instead of being clipped at the edge.
    subject->setText(subject->fontMetrics().elidedText(ticket.subject, Qt::ElideRight, 190));
    texts->addWidget(subject);
    auto* subtitle = plainLabel(ticketListSubtitle(ticket), row);
    subtitle->setObjectName(QStringLiteral("ticketSubtitle"));
    subtitle->setStyleSheet(QStringLiteral("font-size:11px;color:%1;").arg(cssColor(theme.softInk)));
    texts->addWidget(subtitle);
    layout->addLayout(texts, 1);
    // A list item does not take its height from the widget set on it, so the hint is copied over.
    // This has to wait until the row holds its icon and texts, or the hint would be too small.
    item->setSizeHint(row->sizeHint());
    m_list->setItemWidget(item, row);
  }
}

// Runs for every state change and also for every edit of the subject, so it must leave the typed
// text alone. It updates the button, the progress text and the chips, and does not write to the
// subject or description.
void SupportDialog::renderForm() {
  const Theme& theme = themeOf(m_ref);
  const bool submitting = m_state->isSubmitting();
  // A subject of spaces alone counts as empty. The description is not checked here, so a ticket
  // can be sent with just a subject.
  m_submit->setEnabled(!submitting && !m_subject->text().trimmed().isEmpty());
  // Uploading is tested first, so its text wins when the state reports both uploading and
  // submitting.
  m_formProgress->setText(m_state->isUploading() ? QStringLiteral("Uploading…")
                          : submitting            ? QStringLiteral("Submitting…")
                                                  : QString());
  QLayout* chips = m_pendingChips->layout();
  clearLayout(chips);
  const auto& pending = m_state->pendingFiles();
  for (std::size_t i = 0; i < pending.size(); ++i) {
    auto* chip = new QWidget(m_pendingChips);
    chip->setObjectName(QStringLiteral("pendingChip"));
    auto* row = new QHBoxLayout(chip);
    row->setContentsMargins(8, 2, 4, 2);
    auto* clip = new QLabel(chip);
    clip->setPixmap(materialIconPixmap(QStringLiteral("attach_file"), theme.ink, 14));
    row->addWidget(clip);
    row->addWidget(plainLabel(pending[i].name, chip));
    auto* remove = new QToolButton(chip);
    remove->setText(QStringLiteral("×"));
    remove->setAutoRaise(true);
    remove->setToolTip(QStringLiteral("Remove"));
    // The chip remembers its position in the pending list at the time of this redraw. After a
    // removal the later files move up by one, so the chips must be rebuilt before another is
    // clicked; otherwise the old index would remove the wrong file.
    connect(remove, &QToolButton::clicked, this, [this, i] { m_state->removePendingFile(int(i)); });
    row->addWidget(remove);
    chips->addWidget(chip);
  }
  m_pendingChips->setVisible(!pending.empty());
}

void SupportDialog::renderTicket() {
  const Theme& theme = themeOf(m_ref);
  const auto& selected = m_state->selected();
  // Without a selection the old ticket's texts stay in the widgets, which does no harm because
  // render() then shows the form.
  if (!selected) return;
  const SupportTicket& ticket = *selected;
  // A missing number and an empty one are treated alike: the badge is hidden instead of showing as
  // a blank pill.
  const bool numbered = ticket.ticketNumber && !ticket.ticketNumber->isEmpty();
  m_number->setVisible(numbered);
  if (numbered) m_number->setText(*ticket.ticketNumber);
  m_status->setText(ticketStatusText(ticket.status));
  styleBadge(m_status, ticketStatusColor(theme, ticket.status));
  m_web->setVisible(ticket.source == QLatin1String("web"));
  // The document is loaded again just when the ticket's id or subject differs from what is shown,
  // so redraws for replies or posting leave the description as it is. The id is kept as a property
  // on the editor. This comparison reads the subject label, so it must come before the label gets
  // its new text below.
  if (m_viewSubject->text() != ticket.subject || m_viewDescription->property("ticketId").toString() != ticket.id.toString()) {
    // Each selection gets its own read-only document.
    m_viewDescription->load(parseQuillDocument(ticket.description));
    m_viewDescription->setProperty("ticketId", ticket.id.toString());
  }
  m_viewSubject->setText(ticket.subject);
  m_opened->setText(ticketOpenedText(ticket));

  QLayout* chips = m_attachmentChips->layout();
  clearLayout(chips);
  for (const SupportTicketAttachment& attachment : m_state->attachments()) {
    auto* chip = new QPushButton(materialIcon(QStringLiteral("open_in_new"), kIndigo, 14), attachment.fileName,
                                 m_attachmentChips);
    chip->setObjectName(QStringLiteral("attachmentChip"));
    chip->setToolTip(QStringLiteral("Open attachment"));
    chip->setFlat(true);
    // Copied for the click handler, which runs long after the loop's reference to the attachment
    // has ended.
    const QString url = attachment.fileUrl;
    connect(chip, &QPushButton::clicked, this, [this, url] { _openLink(url); });
    chips->addWidget(chip);
  }
  m_attachmentChips->setVisible(!m_state->attachments().empty());

  // The cast holds because the constructor gives this column a QVBoxLayout; another kind of layout
  // there would break it.
  auto* column = static_cast<QVBoxLayout*>(m_threadColumn->layout());
  clearLayout(column);
  if (m_state->isLoadingDetails()) {
    column->addWidget(new BusyRing(kIndigo, 20, 2, m_threadColumn), 0, Qt::AlignHCenter);
  } else if (m_state->comments().empty()) {
    auto* none = plainLabel(QStringLiteral("No replies yet"), m_threadColumn);
    none->setObjectName(QStringLiteral("noReplies"));
    none->setStyleSheet(QStringLiteral("color:%1;").arg(cssColor(theme.softInk)));
    column->addWidget(none, 0, Qt::AlignHCenter);
  } else {
    for (const SupportTicketComment& comment : m_state->comments()) column->addWidget(bubble(theme, comment, m_threadColumn));
  }
  // Takes up the spare height so that a few replies sit at the top. clearLayout() removed the
  // previous stretch along with the rows, so they do not pile up over redraws.
  column->addStretch(1);
  const bool posting = m_state->isPosting();
  // Disabled while posting, so a second click cannot send the same reply twice.
  m_send->setEnabled(!posting);
  m_send->setIcon(posting ? QIcon() : materialIcon(QStringLiteral("send"), kIndigo, 20));
  m_sendSpinner->setVisible(posting);
}

void SupportDialog::scrollThreadToEnd() {
  // After the new bubble is laid out.
  QPointer<QScrollArea> thread = m_thread;
  // The dialog is the timer's context, so the call is dropped if the dialog is destroyed first.
  // The guarded pointer covers the scroll area itself.
  QTimer::singleShot(0, this, [thread] {
    if (!thread || !thread->isVisible()) return;
    QScrollBar* bar = thread->verticalScrollBar();
    auto* slide = new QPropertyAnimation(bar, "value", thread);
    slide->setDuration(300);
    slide->setEasingCurve(QEasingCurve::OutCubic);
    // No start value is set, so the slide begins at the current position. The maximum is the
    // content height less the visible part: with 1200 px of replies in a 400 px view it is 800,
    // and min(800, 1280) ends there.
    slide->setEndValue(std::min(bar->maximum(), thread->widget()->height() + 80));
    slide->start(QAbstractAnimation::DeleteWhenStopped);
  });
}

// Shared by links in the description and by attachment chips. An address that is not a web URL, or
// a dialog without an opener, gives false and opens nothing.
bool SupportDialog::_openLink(const QString& url) {
  const QUrl address(url);
  if (!isWebUrl(address) || !m_platform.urlOpener) return false;
  return m_platform.urlOpener->openUrl(address);
}

void SupportDialog::_pickAttachments() { startUserAction(this, QStringLiteral("picking attachments"), runPick(this)); }

// Static, with a guarded pointer instead of `this`, because the dialog can be closed while the
// file picker is open. The pointer is used unchecked before the wait, when the caller is still
// alive, and checked after it. Picking nothing leaves the pending files unchanged.
QCoro::Task<void> SupportDialog::runPick(QPointer<SupportDialog> self) {
  auto pick = self->m_platform.pickFiles(self);
  const std::vector<PendingSupportFile> files = co_await std::move(pick);
  if (self && !files.empty()) self->m_state->addPendingFiles(files);
}

void showSupportDialog(QWidget* anchor, state::Ref& ref, UrlOpener* urlOpener) {
  if (!anchor) return;
  // The empty first entry means no picker of the caller's own, so the constructor puts in
  // defaultPickFiles().
  auto* dialog = new SupportDialog(ref, {{}, urlOpener});
  startBackground(QStringLiteral("showing the support dialog"), showOverlayDialog(anchor, dialog));
}

// The widget has a translucent background, so this card is what gives the dialog its surface, and
// the window behind shows through outside its rounded corners.
void SupportDialog::paintEvent(QPaintEvent*) { paintDialogCard(this, 16); }

}  // namespace qv
