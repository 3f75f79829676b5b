/*
 * Runs the feedback dialog: a list of the user's reports beside a page with either the new-report
 * form or one chosen report, its attachments and comments. The fields that begin with an
 * underscore hold the state; clicks and finished server calls change them, then call render(),
 * renderForm() or renderView() to bring the widgets in line. Server calls are coroutines that hold
 * the dialog by QPointer and must test it after each wait before touching a member. A failed call
 * still ends its loading or sending state, so the dialog stays usable.
 */
#include "studio/components/feedback/bug_reports_dialog.h"

#include "studio/components/feedback/feedback_choice_button.h"
#include "studio/components/feedback/report_tile_delegate.h"

#include "client/protocol/client.h"
#include "platform/async/user_action.h"
#include "studio/components/busy_ring.h"
#include "studio/components/dialogs/quorvanta_dialog.h"
#include "studio/components/file_pick.h"
#include "studio/components/snack_bar_host.h"
#include "platform/richtext/delta_json.h"
#include "platform/richtext/rich_text_editor.h"
#include "studio/services/url_opener.h"
#include "studio/theme/material_icons.h"
#include "studio/theme/quorvanta_colors.h"
#include "studio/theme/quorvanta_theme.h"

#include <QDateTime>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QFrame>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace qv {

namespace {

// The dialog's ink on its light card.
QColor feedbackInk() { return QuorvantaColors::inkBlack; }

// A small rounded label: an optional icon and the text in `color`, on that colour at `fill` with a
// border at `border`.
QWidget* feedbackBadge(const QString& icon, const QString& text, const QColor& color, double fill, double border,
                       int pixelSize, QWidget* parent) {
  auto* badge = new QFrame(parent);
  badge->setObjectName(QStringLiteral("feedbackBadge"));
  QColor ground = color;
  // `fill` and `border` scale the colour's own alpha instead of replacing it: ink already at 0.4
  // with a fill of 0.12 gives a ground of about 0.048.
  ground.setAlphaF(color.alphaF() * fill);
  QColor edge = color;
  edge.setAlphaF(color.alphaF() * border);
  // The rule names the object because QLabel is itself a QFrame: a plain QFrame rule would put the
  // border and ground on the icon and text inside as well.
  badge->setStyleSheet(QStringLiteral("QFrame#feedbackBadge { background:%1; border:1px solid %2; border-radius:4px; }")
                           .arg(cssColor(ground), cssColor(edge)));
  auto* row = new QHBoxLayout(badge);
  row->setContentsMargins(6, 2, 6, 2);
  row->setSpacing(4);
  if (!icon.isEmpty()) {
    auto* mark = new QLabel(badge);
    mark->setPixmap(materialIconPixmap(icon, color, pixelSize + 2, IconStyle::outlined, badge->devicePixelRatioF()));
    row->addWidget(mark);
  }
  auto* label = new QLabel(text, badge);
  label->setTextFormat(Qt::PlainText);
  label->setStyleSheet(QStringLiteral("color:%1;font-size:%2px;font-weight:600;border:none;background:transparent;")
                           .arg(cssColor(color))
                           .arg(pixelSize));
  row->addWidget(label);
  return badge;
}

// A Quill document ends in a newline, so the empty one is a single newline and not a delta without
// content.
Delta emptyFeedbackDocument() { return Delta().insert(QStringLiteral("\n")); }

// Plain text is set because a QLabel otherwise guesses the format, and a title, author name or
// comment from the server that contains tags would be shown as markup.
QLabel* feedbackLabel(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  return label;
}

// Month names stay English whatever the system language, while the day is the reader's own: 23:30
// UTC falls on the next date for someone two hours ahead.
QString feedbackDate(const Timestamp& at, const QString& pattern) {
  return QLocale(QLocale::English, QLocale::UnitedStates)
      .toString(QDateTime::fromMSecsSinceEpoch(at.millis()).toLocalTime(), pattern);
}

// Empties a row before it is filled again. takeAt() hands over the layout item, so it is deleted
// here, but that does not delete its widget. The widget goes through deleteLater() because this
// can run inside a click of a button in the same row, as when a pending file is removed; it is
// hidden first so that it does not show beside its replacement until then.
void clearFeedbackRow(QHBoxLayout* row) {
  while (QLayoutItem* item = row->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      w->deleteLater();
    }
    delete item;
  }
}

QCoro::Task<QStringList> defaultPickFiles(QWidget* parent) {
  QCoro::Task<QStringList> pick = pickFilesToOpen(parent);
  QStringList files = co_await std::move(pick);
  co_return files;
}

}  // namespace

BugCommentTile::BugCommentTile(const BugReportComment& comment, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("bugCommentTile"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(4, 6, 4, 6);
  column->setSpacing(4);
  auto* head = new QHBoxLayout();
  head->setSpacing(8);
  m_initial = new QLabel(commentInitial(comment.authorName), this);
  m_initial->setObjectName(QStringLiteral("commentInitial"));
  m_initial->setAlignment(Qt::AlignCenter);
  m_initial->setFixedSize(24, 24);
  // A radius of 12 is half of the 24 pixel square, which makes the initial's ground a circle.
  m_initial->setStyleSheet(QStringLiteral("QLabel#commentInitial { background: #4F46E5; color: white; font-weight: bold; "
                                          "font-size: 12px; border-radius: 12px; }"));
  head->addWidget(m_initial);
  auto* name = feedbackLabel(comment.authorName, this);
  name->setStyleSheet(QStringLiteral("font-weight:600;font-size:13px;"));
  head->addWidget(name);
  auto* date = feedbackLabel(feedbackDate(comment.createdAt, QStringLiteral("MMM d, yyyy")), this);
  date->setStyleSheet(QStringLiteral("color:rgba(0,0,0,0.45);font-size:12px;"));
  head->addWidget(date);
  head->addStretch(1);
  column->addLayout(head);
  m_body = feedbackLabel(comment.body, this);
  m_body->setWordWrap(true);
  m_body->setTextInteractionFlags(Qt::TextSelectableByMouse);
  m_body->setStyleSheet(QStringLiteral("font-size:13px;"));
  // 32 is the 24 pixel circle plus the spacing of 8 in the row above, so the comment starts right
  // under the author's name.
  m_body->setContentsMargins(32, 0, 0, 0);
  column->addWidget(m_body);
}

QString BugCommentTile::initialText() const { return m_initial->text(); }

BugReportsDialog::BugReportsDialog(Client& client, FeedbackDialogPlatform platform, QWidget* parent)
    : OverlayDialog(parent), m_client(&client), m_platform(std::move(platform)) {
  // An empty picker is replaced here, so _runPick() can call it without a test.
  if (!m_platform.pickFiles) m_platform.pickFiles = defaultPickFiles;
  setObjectName(QStringLiteral("bugReportsDialog"));
  // paintEvent() draws a card with round corners; the corners outside it have to stay see-through.
  setAttribute(Qt::WA_TranslucentBackground);
  resize(920, 640);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(16, 12, 16, 16);
  auto* header = new QHBoxLayout();
  m_back = new QToolButton(this);
  m_back->setObjectName(QStringLiteral("feedbackBack"));
  m_back->setIcon(materialIcon(QStringLiteral("arrow_back"), feedbackInk(), 20));
  m_back->setAutoRaise(true);
  m_back->setToolTip(QStringLiteral("Back"));
  header->addWidget(m_back);
  auto* title = feedbackLabel(QStringLiteral("Feedback"), this);
  QFont titleFont(QStringLiteral("Plus Jakarta Sans"));
  titleFont.setPixelSize(26);
  titleFont.setBold(true);
  title->setFont(titleFont);
  // The application style sheet sizes every widget's text; the heading says its own size there too.
  title->setObjectName(QStringLiteral("feedbackTitle"));
  title->setStyleSheet(QStringLiteral("QLabel#feedbackTitle { font-family: \"Plus Jakarta Sans\"; font-size: 26px; "
                                      "font-weight: 700; }"));
  header->addWidget(title, 1);
  m_close = new QToolButton(this);
  m_close->setObjectName(QStringLiteral("feedbackClose"));
  m_close->setIcon(materialIcon(QStringLiteral("close"), feedbackInk(), 20));
  m_close->setAutoRaise(true);
  m_close->setToolTip(QStringLiteral("Close"));
  header->addWidget(m_close);
  outer->addLayout(header);
  auto* divider = new QFrame(this);
  divider->setFrameShape(QFrame::HLine);
  outer->addWidget(divider);
  auto* body = new QHBoxLayout();
  outer->addLayout(body, 1);

  m_left = new QWidget(this);
  m_left->setFixedWidth(250);
  auto* leftColumn = new QVBoxLayout(m_left);
  m_newButton = new FeedbackChoiceButton(QStringLiteral("add"), QStringLiteral("New Feedback"), activeAccentColor, 0.10,
                                         m_left);
  m_newButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  leftColumn->addWidget(m_newButton);
  m_listState = feedbackLabel(QString(), m_left);
  m_listState->setStyleSheet(QStringLiteral("color:rgba(0,0,0,0.45);font-size:12px;"));
  leftColumn->addWidget(m_listState);
  m_listSpinner = new BusyRing(activeAccentColor, 18, 2, m_left);
  m_listSpinner->setObjectName(QStringLiteral("reportsSpinner"));
  leftColumn->addWidget(m_listSpinner, 0, Qt::AlignHCenter);
  m_list = new QListWidget(m_left);
  // The delegate reads its data from the item roles that render() sets on each list entry.
  m_tiles = new ReportTileDelegate(m_list);
  m_list->setItemDelegate(m_tiles);
  leftColumn->addWidget(m_list, 1);
  body->addWidget(m_left);

  m_right = new QWidget(this);
  auto* rightColumn = new QVBoxLayout(m_right);
  m_pages = new QStackedWidget(m_right);
  rightColumn->addWidget(m_pages);
  body->addWidget(m_right, 1);

  // The new-report form.
  auto* form = new QWidget(m_pages);
  auto* formColumn = new QVBoxLayout(form);
  auto* chips = new QHBoxLayout();
  m_bugChip = new FeedbackChoiceButton(QStringLiteral("bug_report"), QStringLiteral("Bug Report"),
                                       QColor(0x8A, 0x4A, 0x4A), 0.08, form);
  m_featureChip = new FeedbackChoiceButton(QStringLiteral("lightbulb"), QStringLiteral("Feature Request"),
                                           activeAccentColor, 0.08, form);
  chips->addWidget(m_bugChip);
  chips->addWidget(m_featureChip);
  chips->addStretch(1);
  formColumn->addLayout(chips);
  m_title = new QLineEdit(form);
  m_title->setAccessibleName(QStringLiteral("Title"));
  formColumn->addWidget(m_title);
  formColumn->addWidget(feedbackLabel(QStringLiteral("Description"), form));
  m_description = new RichTextEditor(form);
  m_description->load(emptyFeedbackDocument());
  formColumn->addWidget(m_description, 1);
  m_pendingBox = new QWidget(form);
  m_pendingRow = new QHBoxLayout(m_pendingBox);
  m_pendingRow->setContentsMargins(0, 0, 0, 0);
  formColumn->addWidget(m_pendingBox);
  auto* bottom = new QHBoxLayout();
  m_addAttachment = new QPushButton(materialIcon(QStringLiteral("attach_file"), feedbackInk(), 16),
                                    QStringLiteral("Add Attachment"), form);
  // An outlined button: the theme fills push buttons with the accent, which made this read as a
  // second primary action.
  m_addAttachment->setObjectName(QStringLiteral("addAttachment"));
  m_addAttachment->setStyleSheet(
      QStringLiteral("QPushButton#addAttachment { background: transparent; color: %1; border: 1px solid %2; "
                     "border-radius: 8px; padding: 8px 14px; }"
                     "QPushButton#addAttachment:hover { background: %3; }"
                     "QPushButton#addAttachment:disabled { color: %4; border-color: %4; }")
          .arg(cssColor(feedbackInk(), 0.8), cssColor(feedbackInk(), 0.25), cssColor(feedbackInk(), 0.04),
               cssColor(feedbackInk(), 0.3)));
  // Cancel is the quiet action beside the primary submit button.
  QPushButton* cancel = QuorvantaDialog::actionButton(QStringLiteral("Cancel"), [this] { closeWithoutResult(); }, false);
  cancel->setParent(form);
  cancel->setObjectName(QStringLiteral("cancelFeedback"));
  m_cancel = cancel;
  // It has no text here because renderForm() sets the label, which depends on the report type and
  // on whether files are being uploaded.
  m_submit = new QPushButton(form);
  m_submit->setObjectName(QStringLiteral("submitFeedback"));
  bottom->addWidget(m_addAttachment);
  bottom->addStretch(1);
  bottom->addWidget(cancel);
  bottom->addWidget(m_submit);
  formColumn->addLayout(bottom);
  // This is page 0 and the report view added below is page 1. render() chooses between them by
  // number, so the order of the two addWidget() calls matters.
  m_pages->addWidget(form);

  // One report.
  auto* view = new QWidget(m_pages);
  auto* viewColumn = new QVBoxLayout(view);
  m_viewTitle = feedbackLabel(QString(), view);
  QFont viewTitleFont = m_viewTitle->font();
  viewTitleFont.setPixelSize(16);
  viewTitleFont.setWeight(QFont::DemiBold);
  m_viewTitle->setFont(viewTitleFont);
  auto* titleRow = new QHBoxLayout();
  titleRow->addWidget(m_viewTitle, 1);
  m_viewBadges = new QHBoxLayout();
  m_viewBadges->setSpacing(6);
  titleRow->addLayout(m_viewBadges);
  viewColumn->addLayout(titleRow);
  m_viewMeta = new QHBoxLayout();
  m_viewMeta->setSpacing(4);
  viewColumn->addLayout(m_viewMeta);
  m_viewDescription = new RichTextEditor(view);
  m_viewDescription->setReadOnly(true);
  m_viewDescription->setFixedHeight(150);
  viewColumn->addWidget(m_viewDescription);
  m_attachmentsHeader = feedbackLabel(QStringLiteral("ATTACHMENTS"), view);
  viewColumn->addWidget(m_attachmentsHeader);
  m_attachmentsBox = new QWidget(view);
  m_attachmentsRow = new QHBoxLayout(m_attachmentsBox);
  m_attachmentsRow->setContentsMargins(0, 0, 0, 0);
  viewColumn->addWidget(m_attachmentsBox);
  viewColumn->addWidget(feedbackLabel(QStringLiteral("COMMENTS"), view));
  m_commentsList = new QListWidget(view);
  m_commentsList->setObjectName(QStringLiteral("feedbackComments"));
  m_commentsList->setSelectionMode(QAbstractItemView::NoSelection);
  viewColumn->addWidget(m_commentsList, 1);
  m_commentsSpinner = new BusyRing(activeAccentColor, 18, 2, view);
  m_commentsSpinner->setObjectName(QStringLiteral("commentsSpinner"));
  viewColumn->addWidget(m_commentsSpinner, 0, Qt::AlignHCenter);
  auto* commentRow = new QHBoxLayout();
  m_commentField = new QLineEdit(view);
  m_commentField->setPlaceholderText(QStringLiteral("Add a comment"));
  m_post = new QPushButton(QStringLiteral("Post"), view);
  commentRow->addWidget(m_commentField, 1);
  commentRow->addWidget(m_post);
  viewColumn->addLayout(commentRow);
  m_pages->addWidget(view);

  // The connections wait until both pages are built: the handlers reach renderForm(), renderView()
  // and holdsTypedText(), which between them read widgets of both pages, so a change signal during
  // the setup above would meet pointers not yet set.
  connect(m_newButton, &QToolButton::clicked, this, &BugReportsDialog::_selectNew);
  connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
    // render() adds one entry per report in order, so the row is also the index in _reports.
    // `item` must not be used after _selectReport(), whose render() clears the list and deletes
    // it.
    const int i = m_list->row(item);
    if (i >= 0 && i < int(_reports.size())) _selectReport(_reports[size_t(i)]);
  });
  connect(m_bugChip, &QToolButton::clicked, this, [this] { _setType(QStringLiteral("bug")); });
  connect(m_featureChip, &QToolButton::clicked, this, [this] { _setType(QStringLiteral("feature_request")); });
  connect(m_title, &QLineEdit::textChanged, this, [this] { renderForm(); });
  // A report can be sent without a description, so typing here does not affect the submit button
  // and needs no rebuild of the form, just a new look at whether the dialog may be dismissed.
  connect(m_description, &QTextEdit::textChanged, this, [this] { updateDismissible(); });
  connect(m_addAttachment, &QPushButton::clicked, this, &BugReportsDialog::_pickAttachments);
  connect(m_close, &QToolButton::clicked, this, &OverlayDialog::closeWithoutResult);
  // Dropping the selection turns the hidden right side back to the form. Its fields are left as
  // they are, so a half-written report survives a look at the list; _selectNew() and a successful
  // submit are what empty them.
  connect(m_back, &QToolButton::clicked, this, [this] {
    _showRight = false;
    _selected.reset();
    render();
  });
  connect(m_submit, &QPushButton::clicked, this, &BugReportsDialog::_submit);
  connect(m_commentField, &QLineEdit::textChanged, this, [this] { renderView(); });
  connect(m_post, &QPushButton::clicked, this, &BugReportsDialog::_postComment);

  render();
  // The coroutine gets the client directly and not through the dialog, so it can outlast the
  // dialog; the client is not owned here and has to live as long as such a call may run.
  startBackground(QStringLiteral("loading feedback reports"), _loadReports(this, m_client));
}

BugReportsDialog::~BugReportsDialog() = default;

QToolButton* BugReportsDialog::pendingRemoveButton(int index) const {
  QLayoutItem* item = m_pendingRow->itemAt(index);
  return item ? item->widget()->findChild<QToolButton*>() : nullptr;
}

// Answers null past the end of the row, and also for an entry that is no tool button, such as the
// stretch that closes the row.
QToolButton* BugReportsDialog::attachmentChip(int index) const {
  QLayoutItem* item = m_attachmentsRow->itemAt(index);
  return item ? qobject_cast<QToolButton*>(item->widget()) : nullptr;
}

// Leaves 16 pixels of the window's width and 48 of its height free, up to the full 920 by 640. A
// window of 500 by 700 gives 484 by 640; a window smaller than the free space gives 0 and not a
// negative size.
void BugReportsDialog::fitTo(const QSize& window) {
  resize(std::max(0, std::min(window.width() - 16, 920)), std::max(0, std::min(window.height() - 48, 640)));
}

// Renders again just when the width crosses 600 in either direction: going from 620 to 580 does,
// from 920 to 700 does not. The limit has to agree with isTwoPane(), which render() asks.
void BugReportsDialog::resizeEvent(QResizeEvent* event) {
  OverlayDialog::resizeEvent(event);
  // The layout follows the dialog's own width, not the window's.
  if ((event->oldSize().width() >= 600) != (event->size().width() >= 600)) render();
}

void BugReportsDialog::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(0, 0, 0, 20), 1));
  p.setBrush(QColor(0xFFEDEEF8));
  // The half-pixel inset puts the centre of the one-pixel outline on the middle of the edge
  // pixels; without it half of the line would fall outside the widget.
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
}

// Brings the whole dialog in line with the state fields. With two panes both sides show; with one,
// _showRight decides which, and the back button appears just when the right side covers the list.
// It may run at any time after setup, since it rebuilds the list and rows instead of adding to
// them.
void BugReportsDialog::render() {
  const bool twoPanes = isTwoPane();
  m_back->setVisible(!twoPanes && _showRight);
  m_left->setVisible(twoPanes || !_showRight);
  m_right->setVisible(twoPanes || _showRight);
  m_newButton->setChecked(!_selected);
  m_list->clear();
  for (const BugReport& report : _reports) {
    // The type icon in the status colour (ink at 30 % for a status the studio does not know).
    const FeedbackBadge status = reportStatusBadge(report.status, feedbackInk());
    QColor tint = status.color;
    if (tint == feedbackInk()) tint.setAlphaF(0.3);
    auto* item = new QListWidgetItem(materialIcon(reportListIcon(report.type), tint, 12, IconStyle::outlined),
                                     report.title + QStringLiteral("\n") + feedbackDate(report.createdAt, "MMM d"), m_list);
    item->setToolTip(reportStatusBadge(report.status, Qt::black).text);
    item->setData(ReportTileDelegate::kReportIdRole, report.id.toString());
    // The mark is compared by id and not by position, because _selected is a copy of the report
    // and a submitted report moves the others down by one.
    item->setData(ReportTileDelegate::kMarkedRole, _selected && _selected->id == report.id);
    if (_selected && _selected->id == report.id) m_list->setCurrentItem(item);
  }
  m_listState->setText(_reports.empty() ? QStringLiteral("No reports yet") : QString());
  m_listState->setVisible(!_loadingReports && _reports.empty());
  m_listSpinner->setVisible(_loadingReports);
  m_pages->setCurrentIndex(_selected ? 1 : 0);
  // The form is refreshed even while it is hidden, so it is up to date when the page turns;
  // renderView() returns at once when no report is selected.
  renderForm();
  renderView();
}

void BugReportsDialog::renderForm() {
  m_bugChip->setChecked(_type == u"bug");
  // Compared against "bug" in both lines, so exactly one chip is lit even for a type other than
  // the two offered.
  m_featureChip->setChecked(_type != u"bug");
  m_title->setPlaceholderText(feedbackTitleHint(_type));
  m_description->setPlaceholderText(feedbackDescriptionPlaceholder(_type));
  clearFeedbackRow(m_pendingRow);
  for (int i = 0; i < int(_pendingFiles.size()); ++i) {
    auto* chip = new QWidget(m_pendingBox);
    auto* chipRow = new QHBoxLayout(chip);
    chipRow->setContentsMargins(4, 0, 4, 0);
    auto* clip = new QLabel(chip);
    clip->setPixmap(materialIconPixmap(QStringLiteral("attach_file"), feedbackInk(), 14, IconStyle::filled,
                                       devicePixelRatioF()));
    chipRow->addWidget(clip);
    chipRow->addWidget(feedbackLabel(_pendingFiles[size_t(i)].name, chip));
    auto* remove = new QToolButton(chip);
    remove->setObjectName(QStringLiteral("removePendingAttachment"));
    remove->setAutoRaise(true);
    remove->setIcon(materialIcon(QStringLiteral("close"), feedbackInk(), 14));
    chipRow->addWidget(remove);
    // The index stays right because each change to _pendingFiles is followed by renderForm(),
    // which replaces these buttons with newly numbered ones. The bounds test covers a click that
    // still reaches an old button.
    connect(remove, &QToolButton::clicked, this, [this, i] {
      if (i < int(_pendingFiles.size())) _pendingFiles.erase(_pendingFiles.begin() + i);
      renderForm();
    });
    m_pendingRow->addWidget(chip);
  }
  m_pendingRow->addStretch(1);
  m_pendingBox->setVisible(!_pendingFiles.empty());
  const bool busy = _submitting || _uploading;
  m_addAttachment->setEnabled(!busy);
  m_submit->setText(feedbackSubmitLabel(_type, _uploading));
  // A title of spaces alone counts as empty, the same test that _submit() makes before it sends.
  m_submit->setEnabled(!busy && !m_title->text().trimmed().isEmpty());
  updateDismissible();
}

// Says whether closing the dialog would lose something: a title, a description, picked files or an
// unsent comment. Spaces and line breaks alone do not count, and the form counts even while a
// report covers it.
bool BugReportsDialog::holdsTypedText() const {
  const QString description = m_description->toPlainText();
  return !m_title->text().trimmed().isEmpty() || !description.trimmed().isEmpty() || !_pendingFiles.empty() ||
         !m_commentField->text().trimmed().isEmpty();
}

// showBugReportsDialog() builds the dialog without a parent, so its host can be watched just from
// the moment a parent change tells of it. Installing the filter on the same host again does not
// make it run twice.
bool BugReportsDialog::event(QEvent* event) {
  // The host behind the dialog decides on a stray click or Escape: the dialog looks at what was typed
  // just before it does.
  if (event->type() == QEvent::ParentChange && parentWidget()) parentWidget()->installEventFilter(this);
  return OverlayDialog::event(event);
}

// A filter sees an event before the watched widget does, so the flag is fresh when the host
// handles the click or key. The event itself is passed on, not swallowed.
bool BugReportsDialog::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::KeyPress))
    updateDismissible();
  return OverlayDialog::eventFilter(watched, event);
}

void BugReportsDialog::updateDismissible() {
  // A stray click beside the dialog, or Escape, must not throw away a report being written; the close
  // button and Cancel still close it on purpose.
  setDismissible(!holdsTypedText());
}

// Refills the report page from _selected, _attachments and _comments. It runs at each keystroke in
// the comment field too, so it must not touch that field's text or reload the description.
void BugReportsDialog::renderView() {
  if (!_selected) return;
  m_viewTitle->setText(_selected->title);
  clearFeedbackRow(m_viewBadges);
  const FeedbackBadge type = reportTypeBadge(_selected->type, activeAccentColor);
  m_viewBadges->addWidget(feedbackBadge(type.icon, type.text, type.color, 0.10, 0.30, 10, m_pages));
  const FeedbackBadge status = reportStatusBadge(_selected->status, feedbackInk());
  QColor statusInk = status.color;
  if (statusInk == feedbackInk()) statusInk.setAlphaF(0.4);
  m_viewBadges->addWidget(feedbackBadge(QString(), status.text, statusInk, 0.12, 0.35, 11, m_pages));
  clearFeedbackRow(m_viewMeta);
  const QColor grey(0x80, 0x80, 0x90);
  auto metaIcon = [&](const QString& name) {
    auto* icon = new QLabel(m_pages);
    icon->setPixmap(materialIconPixmap(name, grey, 13, IconStyle::outlined, devicePixelRatioF()));
    m_viewMeta->addWidget(icon);
  };
  auto metaText = [&](const QString& text) {
    QLabel* label = feedbackLabel(text, m_pages);
    label->setStyleSheet(QStringLiteral("color:%1;font-size:11px;").arg(grey.name()));
    m_viewMeta->addWidget(label);
  };
  if (_selected->platform) {
    metaIcon(QStringLiteral("computer"));
    metaText(*_selected->platform);
    m_viewMeta->addSpacing(10);
  }
  metaIcon(QStringLiteral("schedule"));
  metaText(feedbackDate(_selected->createdAt, QStringLiteral("MMM d, yyyy")));
  m_viewMeta->addStretch(1);
  // The heading goes away together with the row when there is nothing to list, which is also what
  // a failed load leaves behind.
  const bool showAttachments = _loadingAttachments || !_attachments.empty();
  m_attachmentsHeader->setVisible(showAttachments);
  m_attachmentsBox->setVisible(showAttachments);
  clearFeedbackRow(m_attachmentsRow);
  if (_loadingAttachments) {
    auto* spinner = new BusyRing(activeAccentColor, 14, 2, m_attachmentsBox);
    spinner->setObjectName(QStringLiteral("attachmentsSpinner"));
    m_attachmentsRow->addWidget(spinner);
  } else {
    for (const BugReportAttachment& a : _attachments) {
      auto* chip = new QToolButton(m_attachmentsBox);
      chip->setText(a.fileName);
      chip->setIcon(materialIcon(QStringLiteral("open_in_new"), feedbackInk(), 14));
      chip->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
      chip->setToolTip(QStringLiteral("Open attachment"));
      chip->setCursor(Qt::PointingHandCursor);
      // Copied for the click handler: `a` refers into _attachments, which is cleared or replaced
      // when another report is chosen.
      const QString url = a.fileUrl;
      connect(chip, &QToolButton::clicked, this, [this, url] {
        // Server-supplied addresses go to the browser only when they are web addresses.
        const QUrl target(url);
        if (m_platform.urlOpener && isWebUrl(target)) m_platform.urlOpener->openUrl(target);
      });
      m_attachmentsRow->addWidget(chip);
    }
  }
  m_attachmentsRow->addStretch(1);
  m_commentsList->clear();
  m_commentsList->setVisible(!_loadingComments);
  m_commentsSpinner->setVisible(_loadingComments);
  // Nothing is added while the comments load, so "No comments yet" is not claimed before the
  // answer is in; the list is hidden meanwhile and the spinner shows.
  if (_loadingComments) {
  } else if (_comments.empty()) {
    auto* none = new QListWidgetItem(QStringLiteral("No comments yet"), m_commentsList);
    none->setTextAlignment(Qt::AlignCenter);
    // 115 of 255 is about 0.45, the strength of the quiet labels elsewhere in the dialog.
    none->setForeground(QColor(0, 0, 0, 115));
    none->setFlags(Qt::NoItemFlags);
  } else {
    for (const BugReportComment& c : _comments) {
      auto* item = new QListWidgetItem(m_commentsList);
      item->setFlags(Qt::ItemIsEnabled);
      auto* tile = new BugCommentTile(c, m_commentsList->viewport());
      // A list entry does not take its size from the widget set on it, so the tile's hint is
      // handed over. The list owns the tile from setItemWidget() on and deletes it when cleared.
      item->setSizeHint(tile->sizeHint());
      m_commentsList->setItemWidget(item, tile);
    }
    // _runPost() appends a new comment at the end, so scrolling down brings it into view.
    m_commentsList->scrollToBottom();
  }
  m_post->setEnabled(!_postingComment && !m_commentField->text().trimmed().isEmpty());
  updateDismissible();
}

// Clearing the title can fire its change signal and so run renderForm() while the pending files
// are still there; the render() at the end draws the finished state.
void BugReportsDialog::_selectNew() {
  _selected.reset();
  _type = QStringLiteral("bug");
  m_title->clear();
  m_description->load(emptyFeedbackDocument());
  _pendingFiles.clear();
  _showRight = true;
  render();
}

void BugReportsDialog::_selectReport(const BugReport& report) {
  // Loaded here and not in renderView(), which would otherwise parse the document again for each
  // character typed into the comment field.
  m_viewDescription->load(parseQuillDocument(report.description));
  // `report` refers into _reports, so that vector must not change before the last use of `report`
  // below. The old comments and attachments are dropped and both loading flags raised before
  // anything is drawn, or they would show under the new title.
  _selected = report;
  _comments.clear();
  _loadingComments = true;
  _attachments.clear();
  _loadingAttachments = true;
  // This can run renderView() through the change signal, which is why the new selection and the
  // emptied lists are set first.
  m_commentField->clear();
  _showRight = true;
  render();
  // Started after _selected is set, because both loaders drop an answer whose report is not the
  // selected one.
  startBackground(QStringLiteral("loading comments"), _loadComments(this, m_client, report.id));
  startBackground(QStringLiteral("loading attachments"), _loadAttachments(this, m_client, report.id));
}

// Switching the type keeps everything typed so far; just the chips, the hints and the submit label
// follow it.
void BugReportsDialog::_setType(const QString& type) {
  _type = type;
  renderForm();
}

void BugReportsDialog::_pickAttachments() {
  // Files picked during a submit would not be part of it, since _submit() has already copied the
  // list, and _runSubmit() would clear them on success.
  if (_submitting || _uploading) return;
  startUserAction(this, QStringLiteral("picking attachments"), _runPick(this));
}

QCoro::Task<void> BugReportsDialog::_runPick(QPointer<BugReportsDialog> self) {
  // Copied into the coroutine's own frame: if the picker is a coroutine lambda, it goes on using
  // its captures while it waits, and the dialog that holds the original may be gone by then.
  auto pick = self->m_platform.pickFiles;
  QCoro::Task<QStringList> picking = pick(self);
  const QStringList paths = co_await std::move(picking);
  if (!self || paths.isEmpty()) co_return;
  // New picks are added to earlier ones, without a test for duplicates. The chip shows the bare
  // file name while the full path is kept for the upload.
  for (const QString& path : paths) self->_pendingFiles.push_back({path, QFileInfo(path).fileName()});
  self->renderForm();
}

void BugReportsDialog::_submit() {
  const QString title = m_title->text().trimmed();
  if (title.isEmpty() || _submitting || _uploading) return;
  // Takes a copy of the form, so what is typed or removed while the report is on its way does not
  // change what is sent.
  FeedbackSubmission submission{.title = title,
                                .description = writeQuillDocument(m_description->delta()),
                                .type = _type,
                                .appVersion = feedbackAppVersion(),
                                .files = _pendingFiles};
  // Raised before the coroutine starts: a QCoro task runs at once up to its first real wait, so a
  // flag set afterwards could overwrite the reset of a call that had already ended.
  _submitting = true;
  renderForm();
  startBackground(QStringLiteral("submitting feedback"), _runSubmit(this, m_client, std::move(submission)));
}

// One comment is sent at a time, also across reports. The report's id goes along because the user
// may have chosen another report when the answer comes.
void BugReportsDialog::_postComment() {
  const QString text = m_commentField->text().trimmed();
  if (text.isEmpty() || !_selected || _postingComment) return;
  _postingComment = true;
  renderView();
  startBackground(QStringLiteral("posting comment"), _runPost(this, m_client, _selected->id, text));
}

QCoro::Task<void> BugReportsDialog::_loadReports(QPointer<BugReportsDialog> self, Client* client) {
  // The optional tells a failed call, which leaves it empty, from an answer that lists no reports.
  // After a failure the list stays as it was and just the loading state ends.
  std::optional<std::vector<BugReport>> reports;
  try {
    std::vector<BugReport> listed = co_await client->bugReport.listMyReports();
    reports = std::move(listed);
  } catch (...) {
  }
  if (!self) co_return;
  if (reports) self->_reports = std::move(*reports);
  self->_loadingReports = false;
  self->render();
}

// The id is taken by value because a coroutine keeps no copy behind a reference parameter, and the
// report it came from may be gone after the first wait.
QCoro::Task<void> BugReportsDialog::_loadComments(QPointer<BugReportsDialog> self, Client* client, Uuid reportId) {
  std::optional<std::vector<BugReportComment>> comments;
  try {
    std::vector<BugReportComment> listed = co_await client->bugReport.listComments(reportId);
    comments = std::move(listed);
  } catch (...) {
  }
  // A reply for a report no longer shown is dropped.
  if (!self || !self->_selected || self->_selected->id != reportId) co_return;
  if (comments) self->_comments = std::move(*comments);
  self->_loadingComments = false;
  self->renderView();
}

QCoro::Task<void> BugReportsDialog::_loadAttachments(QPointer<BugReportsDialog> self, Client* client,
                                                     Uuid reportId) {
  std::optional<std::vector<BugReportAttachment>> attachments;
  try {
    std::vector<BugReportAttachment> listed = co_await client->bugReport.listAttachments(reportId);
    attachments = std::move(listed);
  } catch (...) {
  }
  // A late answer also leaves _loadingAttachments alone: by then the flag belongs to the report
  // chosen since, whose own load will reset it.
  if (!self || !self->_selected || self->_selected->id != reportId) co_return;
  if (attachments) self->_attachments = std::move(*attachments);
  self->_loadingAttachments = false;
  self->renderView();
}

QCoro::Task<void> BugReportsDialog::_runSubmit(QPointer<BugReportsDialog> self, Client* client,
                                               FeedbackSubmission submission) {
  std::optional<FeedbackOutcome> outcome;
  try {
    // Moves the submit label on to its uploading text. The call can outlast the dialog, so the
    // callback tests `self` each time it runs.
    auto onUploading = [self] {
      if (!self) return;
      self->_uploading = true;
      self->renderForm();
    };
    // `submission` and `onUploading` live in this coroutine's frame, so they stay valid until the
    // awaited call has ended, whether it takes them by reference or not.
    QCoro::Task<FeedbackOutcome> call = submitFeedback(client, submission, onUploading);
    FeedbackOutcome done = co_await std::move(call);
    outcome = std::move(done);
  } catch (...) {
  }
  if (!self) co_return;
  self->_submitting = false;
  self->_uploading = false;
  // The title, description and files are left in the form, so the user can press submit again
  // without retyping.
  if (!outcome) {
    self->renderForm();
    emit self->messageRequested(QStringLiteral("Failed to submit. Please try again."), true);
    co_return;
  }
  // The new report is shown from the answer alone, without asking the server again: it goes to the
  // top of the list, becomes the selection, starts without comments and takes its attachments from
  // the outcome. Both loading flags are lowered because no load is started for it.
  self->m_viewDescription->load(parseQuillDocument(outcome->report.description));
  self->_reports.insert(self->_reports.begin(), outcome->report);
  self->_selected = outcome->report;
  self->_comments.clear();
  self->_loadingComments = false;
  self->_attachments = outcome->attachments;
  self->_loadingAttachments = false;
  // Emptying the form also keeps the sent text from counting in holdsTypedText(), which would go
  // on blocking a dismissal by click or Escape.
  self->m_title->clear();
  self->m_description->load(emptyFeedbackDocument());
  self->_pendingFiles.clear();
  self->render();
  // The report itself is stored even when some files were not. If a.png and b.png failed, the
  // message reads "Could not attach: a.png, b.png".
  if (!outcome->failedFiles.isEmpty())
    emit self->messageRequested(QStringLiteral("Could not attach: ") + outcome->failedFiles.join(QStringLiteral(", ")));
}

QCoro::Task<void> BugReportsDialog::_runPost(QPointer<BugReportsDialog> self, Client* client, Uuid reportId,
                                             QString text) {
  std::optional<BugReportComment> comment;
  try {
    BugReportComment stored = co_await client->bugReport.addComment(reportId, text);
    comment = std::move(stored);
  } catch (...) {
  }
  if (!self) co_return;
  self->_postingComment = false;
  // When another report has been chosen meanwhile, neither the list nor the field is touched, as
  // both now belong to that report. A failed post keeps the text in the field for another try. The
  // comment is added before the field is cleared, because clearing runs renderView().
  if (comment && self->_selected && self->_selected->id == reportId) {
    self->_comments.push_back(*comment);
    self->m_commentField->clear();
  }
  self->renderView();
}

void showBugReportsDialog(QWidget* anchor, Client& client, UrlOpener* urlOpener) {
  if (!anchor) return;
  QPointer<QWidget> window = anchor->window();
  // The empty first member leaves the file picker to the constructor's default. The URL opener may
  // be null, in which case a click on an attachment does nothing.
  auto* dialog = new BugReportsDialog(client, {{}, urlOpener});
  // Messages go to the window and not to the dialog. The window is also the connection's context,
  // so the connection ends when the window is destroyed.
  QObject::connect(dialog, &BugReportsDialog::messageRequested, window, [window](const QString& text, bool failure) {
    if (window) SnackBarHost::showMessage(window, text, std::chrono::seconds(4), failure ? QStringLiteral("error") : QString());
  });
  startBackground(QStringLiteral("showing the feedback dialog"), showOverlayDialog(anchor, dialog));
}

}  // namespace qv
