/*
 * Shows the feedback dialog: a list of reports on the left, and on the right either the form for a
 * new report or one report with its attachments and comments. User actions go to BugReportsState,
 * whose changed signal comes back through renderArea() and redraws the whole dialog, the form or
 * the open report. The render methods rebuild rows and chips from that state and may run at any
 * time. Text in the editors is not part of the state, so the handlers that select, submit or post
 * load and clear it themselves. What is typed there also decides whether a stray click may dismiss
 * the dialog.
 */
#include "studio/feedback/bug_reports_dialog.h"

#include "studio/feedback/feedback_choice_button.h"
#include "studio/feedback/report_tile_delegate.h"

#include "client/protocol/client.h"
#include "platform/async/user_action.h"
#include "platform/richtext/delta_json.h"
#include "platform/richtext/rich_text_editor.h"
#include "studio/components/busy_ring.h"
#include "studio/components/dialogs/quorvanta_dialog.h"
#include "studio/components/file_pick.h"
#include "studio/components/snack_bar_host.h"
#include "studio/providers/app_session.h"
#include "studio/providers/theme_provider.h"
#include "studio/services/url_opener.h"
#include "studio/theme/material_icons.h"
#include "studio/theme/quorvanta_theme.h"
#include "studio/theme/theme.h"

#include <QDateTime>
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


// A small rounded label: an optional icon and the text in `color`, on that colour at `fill` with a
// border at `border`.
QWidget* feedbackBadge(const QString& icon, const QString& text, const QColor& color, double fill, double border,
                       int pixelSize, QWidget* parent) {
  auto* badge = new QFrame(parent);
  // The style below is bound to this name because QLabel derives from QFrame: a plain QFrame rule
  // would also draw a border and background around the labels inside.
  badge->setObjectName(QStringLiteral("feedbackBadge"));
  QColor ground = color;
  // Multiplies the colour's own alpha instead of replacing it, so a colour that arrives faded gets
  // an equally faded ground and border.
  ground.setAlphaF(color.alphaF() * fill);
  QColor edge = color;
  edge.setAlphaF(color.alphaF() * border);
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

// An empty rich-text document is a single newline, as the Quill format ends every document with
// one.
Delta emptyFeedbackDocument() { return Delta().insert(QStringLiteral("\n")); }

QLabel* feedbackLabel(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  // A QLabel guesses the format by default and would render text that looks like HTML. Titles,
  // names and comments are written by users and have to appear as typed.
  label->setTextFormat(Qt::PlainText);
  return label;
}

QString feedbackDate(const Timestamp& at, const QString& pattern) {
  // The locale is fixed so that month names stay English like the rest of the dialog, while the
  // day follows the local time zone. Zero milliseconds with "MMM d, yyyy" gives "Jan 1, 1970" in
  // UTC but "Dec 31, 1969" west of it.
  return QLocale(QLocale::English, QLocale::UnitedStates)
      .toString(QDateTime::fromMSecsSinceEpoch(at.millis()).toLocalTime(), pattern);
}

// Empties a row before it is filled again. Stretches and spacings are taken out too, so the caller
// has to add them anew.
void clearFeedbackRow(QHBoxLayout* row) {
  while (QLayoutItem* item = row->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      // Deletion is deferred because a row can be rebuilt from the click of a button inside it,
      // which must outlive its own signal. Hiding it at once keeps the old widget from showing
      // beside the new ones until then.
      w->hide();
      w->deleteLater();
    }
    // takeAt() hands over the layout item but deleting it leaves its widget alone, so both need
    // their own cleanup.
    delete item;
  }
}

QCoro::Task<QStringList> defaultPickFiles(QWidget* parent) {
  QCoro::Task<QStringList> pick = pickFilesToOpen(parent);
  QStringList files = co_await std::move(pick);
  co_return files;
}

}  // namespace

// A tile is a snapshot: it copies the comment's texts into labels and is never updated.
// renderView() builds new tiles instead.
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
  // The radius is half of the fixed 24 pixel size, which makes the square label a circle; change
  // both together.
  m_initial->setStyleSheet(QStringLiteral("QLabel#commentInitial { background: #4F46E5; color: white; font-weight: bold; "
                                          "font-size: 12px; border-radius: 12px; }"));
  head->addWidget(m_initial);
  auto* name = feedbackLabel(comment.authorName, this);
  name->setStyleSheet(QStringLiteral("font-weight:600;font-size:13px;"));
  head->addWidget(name);
  auto* date = feedbackLabel(feedbackDate(comment.createdAt, QStringLiteral("MMM d, yyyy")), this);
  date->setStyleSheet(QStringLiteral("color:rgba(0,0,0,0.62);font-size:12px;"));
  head->addWidget(date);
  head->addStretch(1);
  column->addLayout(head);
  m_body = feedbackLabel(comment.body, this);
  m_body->setWordWrap(true);
  m_body->setTextInteractionFlags(Qt::TextSelectableByMouse);
  m_body->setStyleSheet(QStringLiteral("font-size:13px;"));
  // Lines the body up with the author's name: 24 pixels for the circle plus 8 for the row's
  // spacing.
  m_body->setContentsMargins(32, 0, 0, 0);
  column->addWidget(m_body);
}

QString BugCommentTile::initialText() const { return m_initial->text(); }

// Builds both pages once, then connects the signals; later changes only show, hide or refill these
// widgets. The state object is a child of the dialog and is deleted with it.
BugReportsDialog::BugReportsDialog(state::Ref& ref, FeedbackDialogPlatform platform, QWidget* parent)
    : OverlayDialog(parent),
      m_ref(ref.shared_from_this()),
      m_platform(std::move(platform)),
      m_state(new BugReportsState(clientOf(ref), this)) {
  // The dialog's ink on its light card is the theme's ink black.
  const Theme& theme = themeOf(m_ref);
  // Guarantees a picker, so _runPick() can call it without a check. showBugReportsDialog() passes
  // none and relies on this.
  if (!m_platform.pickFiles) m_platform.pickFiles = defaultPickFiles;
  setObjectName(QStringLiteral("bugReportsDialog"));
  // Leaves the area outside the rounded card transparent; paintEvent() draws the card itself.
  setAttribute(Qt::WA_TranslucentBackground);
  resize(920, 640);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(16, 12, 16, 16);
  auto* header = new QHBoxLayout();
  m_back = new QToolButton(this);
  m_back->setObjectName(QStringLiteral("feedbackBack"));
  m_back->setIcon(materialIcon(QStringLiteral("arrow_back"), theme.inkBlack, 20));
  m_back->setAutoRaise(true);
  m_back->setToolTip(QStringLiteral("Back"));
  header->addWidget(m_back);
  auto* title = feedbackLabel(QStringLiteral("Feedback"), this);
  QFont titleFont(headingFontFamily());
  titleFont.setPixelSize(26);
  titleFont.setBold(true);
  title->setFont(titleFont);
  // The application style sheet sizes every widget's text; the heading says its own size there too.
  title->setObjectName(QStringLiteral("feedbackTitle"));
  title->setStyleSheet(QStringLiteral("QLabel#feedbackTitle { font-family: \"%1\"; font-size: 26px; "
                                      "font-weight: 700; }").arg(headingFontFamily()));
  header->addWidget(title, 1);
  m_close = new QToolButton(this);
  m_close->setObjectName(QStringLiteral("feedbackClose"));
  m_close->setIcon(materialIcon(QStringLiteral("close"), theme.inkBlack, 20));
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
  m_newButton = new FeedbackChoiceButton(QStringLiteral("add"), QStringLiteral("New Feedback"), theme.accent, 0.10,
                                         m_left);
  m_newButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  leftColumn->addWidget(m_newButton);
  m_listState = feedbackLabel(QString(), m_left);
  m_listState->setStyleSheet(QStringLiteral("color:rgba(0,0,0,0.62);font-size:12px;"));
  leftColumn->addWidget(m_listState);
  m_listSpinner = new BusyRing(theme.accent, 18, 2, m_left);
  m_listSpinner->setObjectName(QStringLiteral("reportsSpinner"));
  leftColumn->addWidget(m_listSpinner, 0, Qt::AlignHCenter);
  m_list = new QListWidget(m_left);
  m_tiles = new ReportTileDelegate(m_ref, m_list);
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
                                           theme.accent, 0.08, form);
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
  // The row sits in a widget of its own because a layout cannot be hidden; renderForm() hides this
  // box when no file is waiting.
  m_pendingBox = new QWidget(form);
  m_pendingRow = new QHBoxLayout(m_pendingBox);
  m_pendingRow->setContentsMargins(0, 0, 0, 0);
  formColumn->addWidget(m_pendingBox);
  auto* bottom = new QHBoxLayout();
  m_addAttachment = new QPushButton(materialIcon(QStringLiteral("attach_file"), theme.inkBlack, 16),
                                    QStringLiteral("Add Attachment"), form);
  // An outlined button: the theme fills push buttons with the accent, which made this read as a
  // second primary action.
  m_addAttachment->setObjectName(QStringLiteral("addAttachment"));
  m_addAttachment->setStyleSheet(
      QStringLiteral("QPushButton#addAttachment { background: transparent; color: %1; border: 1px solid %2; "
                     "border-radius: 8px; padding: 8px 14px; }"
                     "QPushButton#addAttachment:hover { background: %3; }"
                     "QPushButton#addAttachment:disabled { color: %4; border-color: %4; }")
          .arg(cssColor(theme.inkBlack, 0.8), cssColor(theme.inkBlack, 0.25), cssColor(theme.inkBlack, 0.04),
               cssColor(theme.inkBlack, 0.3)));
  // Cancel is the quiet action beside the primary submit button.
  QPushButton* cancel = QuorvantaDialog::actionButton(QStringLiteral("Cancel"), [this] { closeWithoutResult(); }, false);
  // The button is created without a parent, so it is given one here, which also ties its lifetime
  // to the dialog that its callback captures.
  cancel->setParent(form);
  cancel->setObjectName(QStringLiteral("cancelFeedback"));
  m_cancel = cancel;
  m_submit = new QPushButton(form);
  m_submit->setObjectName(QStringLiteral("submitFeedback"));
  bottom->addWidget(m_addAttachment);
  bottom->addStretch(1);
  bottom->addWidget(cancel);
  bottom->addWidget(m_submit);
  formColumn->addLayout(bottom);
  // Pages are chosen by number in render(): the form is added first and is page 0, the report view
  // below is page 1.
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
  // Only the user's editing is blocked; the description is still replaced through load() when
  // another report is opened.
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
  m_commentsSpinner = new BusyRing(theme.accent, 18, 2, view);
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

  connect(m_newButton, &QToolButton::clicked, this, &BugReportsDialog::_selectNew);
  // Listens to clicks and not to changes of the current item, because render() sets the current
  // item itself and would otherwise select the report again.
  connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
    const int i = m_list->row(item);
    // The row number serves as the index into the reports, so render() must add one row per report
    // and keep their order.
    if (i >= 0 && i < int(reports().size())) _selectReport(reports()[size_t(i)]);
  });
  connect(m_bugChip, &QToolButton::clicked, this, [this] { _setType(QStringLiteral("bug")); });
  connect(m_featureChip, &QToolButton::clicked, this, [this] { _setType(QStringLiteral("feature_request")); });
  // The submit button depends on the title, so each edit redraws the form. renderForm() never
  // writes the title's text, which keeps this from calling itself.
  connect(m_title, &QLineEdit::textChanged, this, [this] { renderForm(); });
  // The description plays no part in enabling submit, so only the dismissal rule is worked out
  // again.
  connect(m_description, &QTextEdit::textChanged, this, [this] { updateDismissible(); });
  connect(m_addAttachment, &QPushButton::clicked, this, &BugReportsDialog::_pickAttachments);
  connect(m_close, &QToolButton::clicked, this, &OverlayDialog::closeWithoutResult);
  connect(m_back, &QToolButton::clicked, m_state, &BugReportsState::showList);
  connect(m_submit, &QPushButton::clicked, this, &BugReportsDialog::_submit);
  // renderView() holds the rule that enables Post, so it runs on each edit of the comment; it must
  // not change the field's text itself.
  connect(m_commentField, &QLineEdit::textChanged, this, [this] { renderView(); });
  connect(m_post, &QPushButton::clicked, this, &BugReportsDialog::_postComment);

  connect(m_state, &BugReportsState::changed, this, &BugReportsDialog::renderArea);
  // Renders do not touch the descriptions, so the new report's text is loaded into the view here.
  // The form is emptied only on this signal, which keeps the typed text in place while a
  // submission is still running.
  connect(m_state, &BugReportsState::submitted, this, [this](const BugReport& report) {
    m_viewDescription->load(parseQuillDocument(report.description));
    m_title->clear();
    m_description->load(emptyFeedbackDocument());
  });
  // Posting leaves the text in the field until the state confirms it with this signal.
  connect(m_state, &BugReportsState::commentPosted, m_commentField, &QLineEdit::clear);
  connect(m_state, &BugReportsState::messageRequested, this, &BugReportsDialog::messageRequested);

  // Puts every widget into a state that fits the data before the first load. Loading starts last,
  // when all signals are connected, so no change is missed.
  render();
  m_state->loadReports();
}

BugReportsDialog::~BugReportsDialog() = default;

QToolButton* BugReportsDialog::pendingRemoveButton(int index) const {
  QLayoutItem* item = m_pendingRow->itemAt(index);
  return item ? item->widget()->findChild<QToolButton*>() : nullptr;
}

// Returns null past the end, for the trailing stretch and for a widget that is not a tool button,
// such as the loading spinner.
QToolButton* BugReportsDialog::attachmentChip(int index) const {
  QLayoutItem* item = m_attachmentsRow->itemAt(index);
  return item ? qobject_cast<QToolButton*>(item->widget()) : nullptr;
}

void BugReportsDialog::fitTo(const QSize& window) {
  // Leaves 16 pixels of width and 48 of height free, up to the full size of 920 by 640. An 800 by
  // 600 window gives 784 by 552, and a tiny window gives 0 instead of a negative size.
  resize(std::max(0, std::min(window.width() - 16, 920)), std::max(0, std::min(window.height() - 48, 640)));
}

void BugReportsDialog::resizeEvent(QResizeEvent* event) {
  OverlayDialog::resizeEvent(event);
  // The layout follows the dialog's own width, not the window's.
  if (isMobileWidth(event->oldSize().width()) != isMobileWidth(event->size().width())) render();
}

void BugReportsDialog::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(0, 0, 0, 20), 1));
  p.setBrush(QColor(0xFFEDEEF8));
  // The one pixel pen is centred on the outline; moving the outline in by half a pixel keeps the
  // whole stroke inside the widget.
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
}

// Lets the state ask for the smallest redraw that covers a change. The form and report cases leave
// the list, the panes and the chosen page as they are.
void BugReportsDialog::renderArea(BugReportsState::Area area) {
  switch (area) {
    case BugReportsState::Area::all:
      render();
      break;
    case BugReportsState::Area::form:
      renderForm();
      break;
    case BugReportsState::Area::report:
      renderView();
      break;
  }
}

// Redraws everything, including the form and the report view, and is the only place that switches
// panes and pages.
void BugReportsDialog::render() {
  const Theme& theme = themeOf(m_ref);
  const bool twoPanes = isTwoPane();
  const bool showDetail = m_state->showsDetail();
  const std::optional<BugReport>& shown = m_state->selected();
  const std::vector<BugReport>& listed = m_state->reports();
  // With two panes both sides show and Back is hidden. With one pane, showsDetail() picks a single
  // side: true shows the right side with Back, false shows the list alone.
  m_back->setVisible(!twoPanes && showDetail);
  m_left->setVisible(twoPanes || !showDetail);
  m_right->setVisible(twoPanes || showDetail);
  // The New Feedback button acts as the list's entry for the form, so it is lit exactly when no
  // report is selected.
  m_newButton->setChecked(!shown);
  m_list->clear();
  for (const BugReport& report : listed) {
    // The type icon in the status colour (ink at 30 % for a status the studio does not know).
    const FeedbackBadge status = reportStatusBadge(report.status, theme.inkBlack);
    QColor tint = status.color;
    if (tint == theme.inkBlack) tint.setAlphaF(0.3);
    auto* item = new QListWidgetItem(materialIcon(reportListIcon(report.type), tint, 12, IconStyle::outlined),
                                     report.title + QStringLiteral("\n") + feedbackDate(report.createdAt, "MMM d"), m_list);
    // Only the text of the badge is used here, so the colour passed in does not matter.
    item->setToolTip(reportStatusBadge(report.status, Qt::black).text);
    item->setData(ReportTileDelegate::kReportIdRole, report.id.toString());
    item->setData(ReportTileDelegate::kMarkedRole, shown && shown->id == report.id);
    // Clearing the list also dropped its current item, so the selection is restored from the state
    // by comparing ids.
    if (shown && shown->id == report.id) m_list->setCurrentItem(item);
  }
  m_listState->setText(listed.empty() ? QStringLiteral("No reports yet") : QString());
  // The empty message waits until loading is over; before that an empty list only means that
  // nothing has arrived, and the spinner stands in.
  m_listState->setVisible(!m_state->isLoadingReports() && listed.empty());
  m_listSpinner->setVisible(m_state->isLoadingReports());
  m_pages->setCurrentIndex(shown ? 1 : 0);
  renderForm();
  renderView();
}

// Redraws all of the form except the title and description texts, so it may run while the user is
// typing.
void BugReportsDialog::renderForm() {
  const Theme& theme = themeOf(m_ref);
  const QString kind = m_state->type();
  const std::vector<PendingAttachment>& pending = m_state->pendingFiles();
  m_bugChip->setChecked(kind == u"bug");
  // Any type other than "bug" lights the feature chip, so exactly one of the two is always
  // checked.
  m_featureChip->setChecked(kind != u"bug");
  m_title->setPlaceholderText(feedbackTitleHint(kind));
  m_description->setPlaceholderText(feedbackDescriptionPlaceholder(kind));
  clearFeedbackRow(m_pendingRow);
  for (int i = 0; i < int(pending.size()); ++i) {
    auto* chip = new QWidget(m_pendingBox);
    auto* chipRow = new QHBoxLayout(chip);
    chipRow->setContentsMargins(4, 0, 4, 0);
    auto* clip = new QLabel(chip);
    clip->setPixmap(materialIconPixmap(QStringLiteral("attach_file"), theme.inkBlack, 14, IconStyle::filled,
                                       devicePixelRatioF()));
    chipRow->addWidget(clip);
    chipRow->addWidget(feedbackLabel(pending[size_t(i)].name, chip));
    auto* remove = new QToolButton(chip);
    remove->setObjectName(QStringLiteral("removePendingAttachment"));
    remove->setAutoRaise(true);
    remove->setIcon(materialIcon(QStringLiteral("close"), theme.inkBlack, 14));
    chipRow->addWidget(remove);
    // The index belongs to the list as it was in this render. After a file is added or removed the
    // chips have to be rebuilt, or the buttons would point at the wrong files.
    connect(remove, &QToolButton::clicked, m_state, [this, i] { m_state->removePendingFile(i); });
    m_pendingRow->addWidget(chip);
  }
  // Pushes the chips to the left; clearFeedbackRow() removed the previous stretch along with the
  // old chips.
  m_pendingRow->addStretch(1);
  m_pendingBox->setVisible(!pending.empty());
  // Covers the whole submission, including the upload of files, so that neither a second submit
  // nor a new attachment can start in between.
  const bool busy = m_state->isSubmitting() || m_state->isUploading();
  m_addAttachment->setEnabled(!busy);
  m_submit->setText(feedbackSubmitLabel(kind, m_state->isUploading()));
  // Spaces alone do not count as a title: "   " trims to nothing and keeps the button disabled.
  m_submit->setEnabled(!busy && !m_title->text().trimmed().isEmpty());
  updateDismissible();
}

// Tells whether closing would lose work: a title, a description, a waiting file or an unposted
// comment. White space alone does not count.
bool BugReportsDialog::holdsTypedText() const {
  const QString description = m_description->toPlainText();
  return !m_title->text().trimmed().isEmpty() || !description.trimmed().isEmpty() || !m_state->pendingFiles().empty() ||
         !m_commentField->text().trimmed().isEmpty();
}

bool BugReportsDialog::event(QEvent* event) {
  // The host behind the dialog decides on a stray click or Escape: the dialog looks at what was typed
  // just before it does.
  if (event->type() == QEvent::ParentChange && parentWidget()) parentWidget()->installEventFilter(this);
  return OverlayDialog::event(event);
}

bool BugReportsDialog::eventFilter(QObject* watched, QEvent* event) {
  // An event filter runs before the watched object handles the event, so the host decides with a
  // fresh answer. Comparing with the current parent ignores events from an earlier one.
  if (watched == parentWidget() && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::KeyPress))
    updateDismissible();
  // The event is only observed here; whether it goes on to the host is left to the base class.
  return OverlayDialog::eventFilter(watched, event);
}

void BugReportsDialog::updateDismissible() {
  // A stray click beside the dialog, or Escape, must not throw away a report being written; the close
  // button and Cancel still close it on purpose.
  setDismissible(!holdsTypedText());
}

// Redraws the open report from the state. The description is left out on purpose of this method's
// work: it is loaded by _selectReport() and the submitted handler, so its scroll position survives
// a redraw.
void BugReportsDialog::renderView() {
  const Theme& theme = themeOf(m_ref);
  const std::optional<BugReport>& shown = m_state->selected();
  // With no report selected the form page is showing, and the old contents of this page can stay
  // until the next selection.
  if (!shown) return;
  m_viewTitle->setText(shown->title);
  clearFeedbackRow(m_viewBadges);
  const FeedbackBadge type = reportTypeBadge(shown->type, theme.accent);
  m_viewBadges->addWidget(feedbackBadge(type.icon, type.text, type.color, 0.10, 0.30, 10, m_pages));
  const FeedbackBadge status = reportStatusBadge(shown->status, theme.inkBlack);
  QColor statusInk = status.color;
  // feedbackBadge() multiplies this alpha further: a faded status gets a ground of 0.4 x 0.12 =
  // 0.048 and a border of 0.4 x 0.35 = 0.14.
  if (statusInk == theme.inkBlack) statusInk.setAlphaF(0.4);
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
  // The platform is optional; without it the icon, the text and the gap are all left out, and the
  // row starts with the date.
  if (shown->platform) {
    metaIcon(QStringLiteral("computer"));
    metaText(*shown->platform);
    m_viewMeta->addSpacing(10);
  }
  metaIcon(QStringLiteral("schedule"));
  metaText(feedbackDate(shown->createdAt, QStringLiteral("MMM d, yyyy")));
  m_viewMeta->addStretch(1);
  // The section also shows during loading, when the list may still be empty, so that the spinner
  // has a place. It disappears once loading ends with no attachments.
  const bool showAttachments = m_state->isLoadingAttachments() || !m_state->attachments().empty();
  m_attachmentsHeader->setVisible(showAttachments);
  m_attachmentsBox->setVisible(showAttachments);
  clearFeedbackRow(m_attachmentsRow);
  if (m_state->isLoadingAttachments()) {
    auto* spinner = new BusyRing(theme.accent, 14, 2, m_attachmentsBox);
    spinner->setObjectName(QStringLiteral("attachmentsSpinner"));
    m_attachmentsRow->addWidget(spinner);
  } else {
    for (const BugReportAttachment& a : m_state->attachments()) {
      auto* chip = new QToolButton(m_attachmentsBox);
      chip->setText(a.fileName);
      chip->setIcon(materialIcon(QStringLiteral("open_in_new"), theme.inkBlack, 14));
      chip->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
      chip->setToolTip(QStringLiteral("Open attachment"));
      chip->setCursor(Qt::PointingHandCursor);
      // The address is copied because the click comes later, when the state may hold other
      // attachments than the one this loop refers to.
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
  const bool loadingComments = m_state->isLoadingComments();
  m_commentsList->setVisible(!loadingComments);
  m_commentsSpinner->setVisible(loadingComments);
  // Nothing is added while loading: the list is hidden behind the spinner, and "No comments yet"
  // must not be claimed before the answer is in.
  if (loadingComments) {
  } else if (m_state->comments().empty()) {
    auto* none = new QListWidgetItem(QStringLiteral("No comments yet"), m_commentsList);
    none->setTextAlignment(Qt::AlignCenter);
    none->setForeground(QColor(0, 0, 0, 115));
    // Without flags the line is neither selectable nor enabled, so it reads as a note and not as a
    // comment.
    none->setFlags(Qt::NoItemFlags);
  } else {
    for (const BugReportComment& c : m_state->comments()) {
      auto* item = new QListWidgetItem(m_commentsList);
      item->setFlags(Qt::ItemIsEnabled);
      auto* tile = new BugCommentTile(c, m_commentsList->viewport());
      // The list does not measure item widgets. Without this hint the row would get the height of
      // an empty text line and cut the tile off.
      item->setSizeHint(tile->sizeHint());
      // The list takes ownership of the tile, so the clear() at the next redraw removes it
      // together with its item.
      m_commentsList->setItemWidget(item, tile);
    }
    // Brings the last comment of the list into view after each rebuild.
    m_commentsList->scrollToBottom();
  }
  m_post->setEnabled(!m_state->isPostingComment() && !m_commentField->text().trimmed().isEmpty());
  updateDismissible();
}

// Empties the form before telling the state, so the redraw that follows works out the submit
// button from the cleared title.
void BugReportsDialog::_selectNew() {
  m_title->clear();
  m_description->load(emptyFeedbackDocument());
  m_state->selectNew();
}

void BugReportsDialog::_selectReport(const BugReport& report) {
  // Both editors have to be updated here, since the redraw after selectReport() changes neither.
  // Clearing the comment field keeps a half-written comment from being posted to another report.
  m_viewDescription->load(parseQuillDocument(report.description));
  m_commentField->clear();
  m_state->selectReport(report);
}

void BugReportsDialog::_setType(const QString& type) { m_state->setType(type); }

void BugReportsDialog::_pickAttachments() {
  // Checks again what the disabled button already prevents, so that a call from elsewhere cannot
  // start the picker during a submission.
  if (m_state->isSubmitting() || m_state->isUploading()) return;
  startUserAction(this, QStringLiteral("picking attachments"), _runPick(this));
}

// Takes the pointer by value so that it lives in the coroutine's own frame. The dialog may be
// closed and deleted while the file picker is open.
QCoro::Task<void> BugReportsDialog::_runPick(QPointer<BugReportsDialog> self) {
  // Calls a local copy of the picker, which stays alive through the wait even if the dialog that
  // holds the original is gone.
  auto pick = self->m_platform.pickFiles;
  QCoro::Task<QStringList> picking = pick(self);
  const QStringList paths = co_await std::move(picking);
  // The pointer is null once the dialog has been deleted; the picked files are then dropped, as
  // there is no state left to receive them.
  if (!self) co_return;
  self->m_state->addPendingFiles(paths);
}

// Passes the title as typed and the description in its Quill form, the same form that
// parseQuillDocument() reads back for the view.
void BugReportsDialog::_submit() { m_state->submit(m_title->text(), writeQuillDocument(m_description->delta())); }

void BugReportsDialog::_postComment() { m_state->postComment(m_commentField->text()); }

// Opens the dialog over the anchor's window and returns without waiting for it to close. A null
// anchor does nothing. The dialog keeps urlOpener as a plain pointer, so it has to outlive the
// dialog; if it is null, attachment clicks open nothing.
void showBugReportsDialog(QWidget* anchor, state::Ref& ref, UrlOpener* urlOpener) {
  if (!anchor) return;
  QPointer<QWidget> window = anchor->window();
  auto* dialog = new BugReportsDialog(ref, {{}, urlOpener});
  // Messages appear on the window and not on the dialog, so they remain readable after it closes.
  // The window is also the connection's context, which ends the connection when the window is
  // destroyed.
  QObject::connect(dialog, &BugReportsDialog::messageRequested, window, [window](const QString& text, bool failure) {
    if (window) SnackBarHost::showMessage(window, text, std::chrono::seconds(4), failure ? QStringLiteral("error") : QString());
  });
  startBackground(QStringLiteral("showing the feedback dialog"), showOverlayDialog(anchor, dialog));
}

}  // namespace qv
