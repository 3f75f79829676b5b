/*
 * Builds the side panel where a writer comments on a screenplay or one of its blocks and stores or
 * views snapshots. The ids given to the constructor or setInputs become one CreativeTarget;
 * watchTarget makes a watcher for it, and render reads the comment and revision lists through that
 * watcher and rebuilds the widgets from them. Writes go the other way: a button starts a user
 * action that calls CreativeReviewActions with the target as it was at the click. The static
 * coroutines hold the panel by QPointer, since it may be destroyed while a write or dialog is
 * pending.
 */
#include "studio/screenplay/screenplay_review_panel.h"

#include "client/protocol/screenplay_revision_token.h"
#include "platform/async/user_action.h"
#include "platform/json/json.h"
#include "platform/state/provider_watcher.h"
#include "platform/text/font_size.h"
#include "platform/text/optional_text.h"
#include "studio/components/busy_ring.h"
#include "studio/components/icon_tool_button.h"
#include "studio/components/snack_bar_host.h"
#include "studio/providers/manuscript_stores.h"
#include "studio/providers/theme_provider.h"
#include "studio/services/text_clipboard.h"
#include "studio/theme/material_icons.h"
#include "studio/theme/quorvanta_theme.h"
#include "studio/theme/theme.h"
#include "studio/writing_panels/writing_panel_looks.h"

#include <QDateTime>
#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace qv {

namespace screenplay_review_panel {
namespace {

// Passed to the snack bar along with the text that confirms a copied payload.
constexpr auto kCopiedFor = std::chrono::seconds(4);

QString errorText(const std::exception_ptr& error) { return describeException(error); }

}  // namespace
}  // namespace screenplay_review_panel

using namespace screenplay_review_panel;

// ---- pure helpers ----

CreativeTarget ScreenplayReviewPanel::targetFor(Uuid projectId, Uuid documentId, std::optional<Uuid> blockId) {
  // nodeType and nodeId are set from the same optional, so they agree: a block id gives block plus
  // that id, no id gives document plus an empty nodeId. Comments and snapshots are both filed
  // under this value, so a change here changes which lists the panel finds.
  CreativeTarget target{};
  target.projectId = projectId;
  target.assetType = CreativeAssetType::screenplay;
  target.assetId = documentId;
  target.nodeType = blockId ? CreativeNodeType::block : CreativeNodeType::document;
  target.nodeId = blockId;
  return target;
}

// An id that matches none of the blocks falls through to "Document" as well. This affects just the
// label; the target is built from the id alone and still names the block.
QString ScreenplayReviewPanel::scopeText(const std::optional<Uuid>& blockId, const std::vector<ScreenplayBlock>& blocks) {
  if (blockId) {
    for (const ScreenplayBlock& block : blocks)
      if (block.id == *blockId) return QStringLiteral("Active block \u00B7 ") + block.elementType;
  }
  return QStringLiteral("Document");
}

QString ScreenplayReviewPanel::localTimeText(const Timestamp& time) {
  const QDateTime local = time.toDateTime().toLocalTime();
  QString text = local.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
  // QDateTime stops at milliseconds, so the last three digits are worked out separately. In C++
  // the remainder of a negative number is negative, hence the second step: -1 gives -1, then 999,
  // while 89012 gives 12 and the added 1000 drops out again.
  const std::int64_t micros = ((time.micros() % 1000) + 1000) % 1000;
  // Padding to three digits keeps the place value: 12 is appended as "012", so ".089" becomes
  // ".089012" and not ".08912".
  if (micros != 0) text += QStringLiteral("%1").arg(micros, 3, 10, QLatin1Char('0'));
  return text;
}

QString ScreenplayReviewPanel::kindLabel(CreativeRevisionKind kind) {
  // There is no default case, so a compiler with switch warnings on can point out a newly added
  // kind. A value outside the three gets an empty label.
  switch (kind) {
    case CreativeRevisionKind::manual: return QStringLiteral("Manual");
    case CreativeRevisionKind::automatic: return QStringLiteral("Automatic");
    case CreativeRevisionKind::restore: return QStringLiteral("Restore");
  }
  return {};
}

QString ScreenplayReviewPanel::prettyPayload(const QString& payload) {
  // Parsing and dumping are both inside the try, so a failure in either shows the stored text
  // instead of breaking the dialog. As an example, {"a":1} comes out on three lines with "a"
  // indented by two blanks.
  try {
    return QString::fromStdString(parseJson(payload.toUtf8()).dump(2));
  } catch (const std::exception&) {
    return payload;  // not JSON: shown and copied as stored
  }
}

// Replies pass through here too, so their line also says "Open" or "Resolved", taken from their
// own resolvedAt. Leaving out a missing pen name before the join avoids a separator at the start
// of the line.
QString ScreenplayReviewPanel::threadLine(const CreativeReviewThread& thread) {
  QStringList parts;
  if (thread.authorPenName) parts << *thread.authorPenName;
  parts << localTimeText(thread.createdAt);
  parts << (thread.resolvedAt ? QStringLiteral("Resolved") : QStringLiteral("Open"));
  return parts.join(QStringLiteral(" \u00B7 "));
}

// ---- panel ----

ScreenplayReviewPanel::ScreenplayReviewPanel(state::Ref& ref, Uuid projectId, Uuid documentId,
                                             std::optional<Uuid> blockId, std::vector<ScreenplayBlock> blocks,
                                             QWidget* parent)
    : QWidget(parent),
      m_ref(ref.shared_from_this()),
      m_projectId(projectId),
      m_documentId(documentId),
      m_blockId(blockId),
      m_blocks(std::move(blocks)),
      m_target(targetFor(projectId, documentId, blockId)) {
  // The initializer list calls shared_from_this, so the Ref passed in must already be owned by a
  // shared_ptr. The panel then shares ownership, which lets its coroutines keep the Ref after the
  // panel is gone.
  const Theme& theme = themeOf(m_ref);
  setObjectName(QStringLiteral("screenplayReviewPanel"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(12, 12, 12, 12);
  column->setSpacing(8);

  auto* header = new QHBoxLayout;
  auto* icon = new QLabel(this);
  icon->setPixmap(materialIcon(QStringLiteral("rate_review"), theme.accent, 18, IconStyle::round).pixmap(18, 18));
  header->addWidget(icon);
  auto* title = new QLabel(QStringLiteral("Review & history"), this);
  QFont bold = title->font();
  bold.setBold(true);
  title->setFont(bold);
  header->addWidget(title);
  header->addStretch(1);
  // Starts empty; render fills it in at the end of the constructor, through watchTarget.
  m_scope = plainLabel(QString(), this, QStringLiteral("reviewScope"));
  header->addWidget(m_scope);
  column->addLayout(header);

  auto* commentRow = new QHBoxLayout;
  m_comment = new QPlainTextEdit(this);
  m_comment->setObjectName(QStringLiteral("reviewComment"));
  m_comment->setPlaceholderText(QStringLiteral("Add a review comment"));
  m_comment->setAccessibleName(QStringLiteral("Add a review comment"));
  // A plain text edit would otherwise insert a tab character, and keyboard users could not tab on
  // to the send button.
  m_comment->setTabChangesFocus(true);
  // The field's height limits follow its font: with a line spacing of 16 pixels it may be 44 to 76
  // pixels high, about two to four lines. Longer text scrolls inside it.
  const int line = QFontMetrics(m_comment->font()).lineSpacing();
  m_comment->setMinimumHeight(line * 2 + 12);
  m_comment->setMaximumHeight(line * 4 + 12);
  commentRow->addWidget(m_comment, 1);
  m_send = iconToolButton(theme, QStringLiteral("send"), QStringLiteral("Add comment"), 18, this);
  connect(m_send, &QToolButton::clicked, this, &ScreenplayReviewPanel::addComment);
  commentRow->addWidget(m_send, 0, Qt::AlignBottom);
  column->addLayout(commentRow);

  auto* snapshotRow = new QHBoxLayout;
  m_snapshotName = new QLineEdit(QStringLiteral("Manual snapshot"), this);
  m_snapshotName->setObjectName(QStringLiteral("reviewSnapshotName"));
  m_snapshotName->setAccessibleName(QStringLiteral("Snapshot name"));
  m_snapshotName->setPlaceholderText(QStringLiteral("Snapshot name"));
  snapshotRow->addWidget(m_snapshotName, 1);
  m_snapshot = iconToolButton(theme, QStringLiteral("save"), QStringLiteral("Create snapshot"), 18, this);
  connect(m_snapshot, &QToolButton::clicked, this, &ScreenplayReviewPanel::createSnapshot);
  snapshotRow->addWidget(m_snapshot);
  column->addLayout(snapshotRow);

  column->addWidget(new SectionLabel(theme, QStringLiteral("Comments"), this));
  m_commentsBusy = new BusyRing(theme.accent, 20, 2.0, this);
  column->addWidget(m_commentsBusy, 0, Qt::AlignHCenter);
  m_commentsMessage = plainLabel(QString(), this, QStringLiteral("reviewCommentsMessage"));
  m_commentsMessage->setWordWrap(true);
  column->addWidget(m_commentsMessage);
  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  auto* threads = new QWidget;
  m_threads = new QVBoxLayout(threads);
  m_threads->setContentsMargins(0, 0, 0, 0);
  m_threads->setSpacing(8);
  // The stretch stays the last item and pushes the rows to the top. renderComments relies on this
  // by inserting rows from index 0, ahead of the stretch.
  m_threads->addStretch(1);
  scroll->setWidget(threads);
  column->addWidget(scroll, 1);

  auto* divider = new QFrame(this);
  divider->setFrameShape(QFrame::HLine);
  column->addWidget(divider);
  column->addWidget(new SectionLabel(theme, QStringLiteral("Version history"), this));
  auto* history = new QWidget(this);
  // The history keeps a fixed height while the comment scroll area above has the stretch factor,
  // so spare height goes to the comments.
  history->setFixedHeight(100);
  auto* historyColumn = new QVBoxLayout(history);
  historyColumn->setContentsMargins(0, 0, 0, 0);
  m_historyBusy = new BusyRing(theme.accent, 20, 2.0, history);
  historyColumn->addWidget(m_historyBusy, 0, Qt::AlignHCenter);
  m_historyMessage = plainLabel(QString(), history, QStringLiteral("reviewHistoryMessage"));
  m_historyMessage->setWordWrap(true);
  historyColumn->addWidget(m_historyMessage);
  m_revisions = new QListWidget(history);
  m_revisions->setObjectName(QStringLiteral("reviewRevisions"));
  m_revisions->setFrameShape(QFrame::NoFrame);
  connect(m_revisions, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
    // renderHistory fills the list and m_shownRevisions in the same order, so a row number is also
    // the index into the vector. QListWidget::row returns -1 for an item it does not hold, which
    // the range check turns away.
    const int row = m_revisions->row(item);
    if (row >= 0 && std::size_t(row) < m_shownRevisions.size()) openRevision(m_shownRevisions[std::size_t(row)]);
  });
  connect(m_revisions, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
    const int row = m_revisions->row(item);
    if (row >= 0 && std::size_t(row) < m_shownRevisions.size()) openRevision(m_shownRevisions[std::size_t(row)]);
  });
  historyColumn->addWidget(m_revisions, 1);
  column->addWidget(history);

  // Has to come last: it renders at once, and render uses the labels, busy rings, list and layout
  // created above.
  watchTarget();
}

// Defined here, where ProviderWatcher is a complete type. The header only forward-declares it, and
// the unique_ptr member cannot be destroyed with an incomplete type.
ScreenplayReviewPanel::~ScreenplayReviewPanel() = default;

void ScreenplayReviewPanel::setInputs(Uuid projectId, Uuid documentId, std::optional<Uuid> blockId,
                                      std::vector<ScreenplayBlock> blocks) {
  // The blocks are replaced even when the ids are unchanged, so the next snapshot stores the
  // latest ones. The scope label is refreshed in that case because the active block's element type
  // may have changed; the lists are left as they are.
  m_blocks = std::move(blocks);
  if (projectId == m_projectId && documentId == m_documentId && blockId == m_blockId) {
    m_scope->setText(scopeText(m_blockId, m_blocks));
    return;
  }
  m_projectId = projectId;
  m_documentId = documentId;
  m_blockId = blockId;
  // m_target must be updated before watchTarget, because the render it triggers looks up both
  // providers by m_target.
  m_target = targetFor(projectId, documentId, blockId);
  watchTarget();
}

void ScreenplayReviewPanel::watchTarget() {
  // A new watcher drops the old target's subscriptions, so the lists of a block left behind stop
  // loading into this panel.
  m_watcher = std::make_unique<state::ProviderWatcher>(*m_ref, this, [this] { render(); });
  // The new watcher follows nothing until watch is called on it, and those calls are in
  // renderComments and renderHistory. Without this first render no subscription would exist and no
  // later change would reach the panel.
  render();
}

// Runs for a change in either provider and rebuilds both lists, so rows and list items must not
// hold state that has to outlast a render.
void ScreenplayReviewPanel::render() {
  m_scope->setText(scopeText(m_blockId, m_blocks));
  renderComments();
  renderHistory();
}

QString ScreenplayReviewPanel::commentsMessage() const {
  // isHidden reflects the explicit hide and show calls made while rendering. isVisible would also
  // be false whenever a parent is not on screen, and the message would then read as empty.
  return m_commentsMessage->isHidden() ? QString() : m_commentsMessage->text();
}

QString ScreenplayReviewPanel::historyMessage() const {
  return m_historyMessage->isHidden() ? QString() : m_historyMessage->text();
}

QList<ReviewThreadRow*> ScreenplayReviewPanel::threadRows() const {
  // The layout is the record of which rows are current, so rows already taken out but not yet
  // deleted are not returned. The trailing stretch has no widget; the cast yields null for it and
  // it is skipped.
  QList<ReviewThreadRow*> rows;
  for (int i = 0; i < m_threads->count(); ++i)
    if (auto* row = qobject_cast<ReviewThreadRow*>(m_threads->itemAt(i)->widget())) rows << row;
  return rows;
}

void ScreenplayReviewPanel::renderComments() {
  const auto& threads = m_watcher->watch(creativeThreadsProvider(m_target));
  // threadRows returns a separate list, so taking rows out of the layout does not disturb this
  // loop. removeWidget leaves the row a child of its parent, hence the hide: otherwise it would
  // stay painted until the deferred deletion.
  for (ReviewThreadRow* row : threadRows()) {
    m_threads->removeWidget(row);
    row->hide();
    row->deleteLater();  // a row's own button may have started this render
  }
  m_commentsBusy->setVisible(threads.isLoading());
  m_commentsMessage->hide();
  // Loading and error are ruled out before the value is dereferenced below; keep that order. While
  // loading, the ring is shown without rows or a message.
  if (threads.isLoading()) return;
  if (threads.hasError()) {
    m_commentsMessage->setText(QStringLiteral("Unable to load comments: ") + errorText(threads.error));
    m_commentsMessage->show();
    return;
  }
  const std::vector<CreativeReviewThread>& list = *threads.value;
  if (list.empty()) {
    m_commentsMessage->setText(QStringLiteral("No comments on this target yet."));
    m_commentsMessage->show();
    return;
  }
  const Theme& theme = themeOf(m_ref);
  // Rows go in at 0, 1, 2 and so on, in the order the store delivers them. Replies are indented
  // but not regrouped here, so their place under a comment depends on that order.
  int at = 0;
  for (const CreativeReviewThread& thread : list)
    m_threads->insertWidget(at++, new ReviewThreadRow(theme, thread, this, m_threads->parentWidget()));
}

void ScreenplayReviewPanel::renderHistory() {
  const auto& revisions = m_watcher->watch(creativeRevisionsProvider(m_target));
  // The list and the vector behind it are emptied together, so in the loading and error cases no
  // stale row can open a revision.
  m_revisions->clear();
  m_shownRevisions.clear();
  m_historyBusy->setVisible(revisions.isLoading());
  m_historyMessage->hide();
  m_revisions->hide();
  if (revisions.isLoading()) return;
  if (revisions.hasError()) {
    m_historyMessage->setText(QStringLiteral("Unable to load history: ") + errorText(revisions.error));
    m_historyMessage->show();
    return;
  }
  // Kept as a copy because the click handlers need the revisions long after this call, when the
  // provider's own value may have been replaced.
  m_shownRevisions = *revisions.value;
  if (m_shownRevisions.empty()) {
    m_historyMessage->setText(QStringLiteral("No snapshots yet."));
    m_historyMessage->show();
    return;
  }
  for (const CreativeRevision& revision : m_shownRevisions)
    m_revisions->addItem(revision.title + u'\n' + kindLabel(revision.kind) + QStringLiteral(" \u00B7 ") +
                         localTimeText(revision.createdAt));
  m_revisions->show();
}

void ScreenplayReviewPanel::addComment() {
  // When optionalText finds nothing to send, no action is started, so no empty comment is written.
  const std::optional<QString> body = optionalText(std::optional<QString>(m_comment->toPlainText()));
  if (!body) return;
  startUserAction(this, QStringLiteral("adding comment"),
                  _addComment(QPointer<ScreenplayReviewPanel>(this), m_ref, *body, m_target));
}

// Static, with its arguments taken by value: they live in the coroutine frame, so the write can
// finish after the panel is destroyed. The target is the one at the time of sending, even if
// setInputs moves the panel on meanwhile.
QCoro::Task<void> ScreenplayReviewPanel::_addComment(QPointer<ScreenplayReviewPanel> self,
                                                     std::shared_ptr<state::Ref> ref, QString body,
                                                     CreativeTarget target) {
  auto write = CreativeReviewActions::createThread(*ref, std::move(body), std::move(target));
  co_await std::move(write);  // a failure leaves the text in the field
  if (self) self->m_comment->clear();
}

void ScreenplayReviewPanel::createSnapshot() {
  // The payload holds all the blocks, even when the target is a single block; the target decides
  // whose history the snapshot is listed in. A name that optionalText rejects is replaced by the
  // default title.
  const QString payload = screenplayContentJson(m_blocks);
  const QString title =
      optionalText(std::optional<QString>(m_snapshotName->text())).value_or(QStringLiteral("Manual snapshot"));
  startUserAction(this, QStringLiteral("creating snapshot"),
                  CreativeReviewActions::createRevision(*m_ref, payload, m_target, title));
}

void ScreenplayReviewPanel::replyTo(const CreativeReviewThread& thread) {
  // Passes the thread's id by value instead of a reference, since a render while the dialog is
  // open can replace the row and its thread.
  startUserAction(this, QStringLiteral("replying to comment"),
                  _replyTo(QPointer<ScreenplayReviewPanel>(this), m_ref, thread.id, m_target));
}

QCoro::Task<void> ScreenplayReviewPanel::_replyTo(QPointer<ScreenplayReviewPanel> self,
                                                  std::shared_ptr<state::Ref> ref, Uuid parentId,
                                                  CreativeTarget target) {
  auto asked = ReviewReplyDialog::show(themeOf(ref), self);
  const std::optional<QString> typed = co_await std::move(asked);
  // Two cases end here without a write: the panel was destroyed while the dialog was open, or the
  // dialog closed without a result. Text that optionalText rejects is caught separately below.
  if (!self || !typed) co_return;
  const std::optional<QString> body = optionalText(typed);
  if (!body) co_return;
  auto write = CreativeReviewActions::reply(*ref, *body, parentId, std::move(target));
  co_await std::move(write);
}

void ScreenplayReviewPanel::toggleResolved(const CreativeReviewThread& thread) {
  // The new state is the opposite of the one shown: an open thread has no resolvedAt and sends
  // true, a resolved one sends false and is reopened.
  startUserAction(this, QStringLiteral("resolving comment"),
                  CreativeReviewActions::resolve(*m_ref, !thread.resolvedAt.has_value(), m_target, thread.id));
}

void ScreenplayReviewPanel::openRevision(const CreativeRevision& revision) {
  // The dialog builds its text from the revision during construction and keeps its own copy of the
  // formatted payload, so a later renderHistory may replace m_shownRevisions while it is open.
  auto* dialog = new ReviewRevisionDialog(m_ref, revision);
  startUserAction(this, QStringLiteral("showing snapshot"), showOverlayDialog(this, dialog));
}

// ---- thread row ----

ReviewThreadRow::ReviewThreadRow(const Theme& theme, const CreativeReviewThread& thread, ScreenplayReviewPanel* panel,
                                 QWidget* parent)
    : QWidget(parent), m_thread(thread) {
  setObjectName(QStringLiteral("reviewThread"));
  auto* row = new QHBoxLayout(this);
  row->setSpacing(6);
  m_indent = thread.parentId ? 20 : 0;
  row->setContentsMargins(m_indent, 0, 0, 0);
  if (thread.parentId) {
    auto* arrow = new QLabel(this);
    arrow->setPixmap(materialIcon(QStringLiteral("subdirectory_arrow_right"), theme.mist, 16,
                                  IconStyle::round)
                         .pixmap(16, 16));
    row->addWidget(arrow, 0, Qt::AlignTop);
  }
  auto* column = new QVBoxLayout;
  column->setSpacing(2);
  m_body = plainLabel(thread.body, this);
  m_body->setWordWrap(true);
  m_body->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  column->addWidget(m_body);
  m_line = plainLabel(ScreenplayReviewPanel::threadLine(thread), this);
  QFont small = m_line->font();
  small = scaledFont(small, 0.85);
  m_line->setFont(small);
  QPalette muted = m_line->palette();
  muted.setColor(QPalette::WindowText, theme.mist);
  m_line->setPalette(muted);
  column->addWidget(m_line);
  row->addLayout(column, 1);
  if (thread.parentId) return;  // a reply is neither replied to nor resolved on its own

  // The click handlers copy both this guarded pointer and the thread. The constructor's thread is
  // a reference into the store's list, which can change while the row is still on screen.
  QPointer<ScreenplayReviewPanel> owner(panel);
  auto* reply = iconToolButton(theme, QStringLiteral("reply"), QStringLiteral("Reply"), 18, this);
  connect(reply, &QToolButton::clicked, this, [owner, thread] {
    if (owner) owner->replyTo(thread);
  });
  // The button shows the action, not the state: a resolved thread offers "Reopen", an open one
  // "Resolve". The label is fixed for this row; a later render builds a new row with the other
  // one.
  const bool resolved = thread.resolvedAt.has_value();
  auto* resolve = iconToolButton(theme, resolved ? QStringLiteral("replay") : QStringLiteral("check_circle"),
                             resolved ? QStringLiteral("Reopen") : QStringLiteral("Resolve"), 18, this);
  connect(resolve, &QToolButton::clicked, this, [owner, thread] {
    if (owner) owner->toggleResolved(thread);
  });
  row->addWidget(reply, 0, Qt::AlignTop);
  row->addWidget(resolve, 0, Qt::AlignTop);
  m_buttons << reply << resolve;
}

QString ReviewThreadRow::body() const { return m_body->text(); }
QString ReviewThreadRow::line() const { return m_line->text(); }
QList<QToolButton*> ReviewThreadRow::buttons() const { return m_buttons; }
int ReviewThreadRow::indent() const { return m_indent; }

// ---- reply dialog ----

ReviewReplyDialog::ReviewReplyDialog(const Theme& theme, QWidget* parent)
    : QuorvantaDialog(theme, QStringLiteral("Reply to comment"), new QWidget,
                      std::vector<QWidget*>{
                          QuorvantaDialog::actionButton(QStringLiteral("Cancel"), [] {}, false),
                          QuorvantaDialog::actionButton(QStringLiteral("Reply"), [] {}, true),
                      },
                      450, parent) {
  setObjectName(QStringLiteral("reviewReplyDialog"));
  auto* column = new QVBoxLayout(content());
  column->setContentsMargins(0, 0, 0, 0);
  m_reply = new QPlainTextEdit(content());
  m_reply->setObjectName(QStringLiteral("reviewReply"));
  m_reply->setPlaceholderText(QStringLiteral("Reply"));
  m_reply->setAccessibleName(QStringLiteral("Reply"));
  m_reply->setTabChangesFocus(true);
  const int line = QFontMetrics(m_reply->font()).lineSpacing();
  m_reply->setMinimumHeight(line * 2 + 12);
  m_reply->setMaximumHeight(line * 5 + 12);
  column->addWidget(m_reply);
  // The buttons are created in the base class initializer with empty callbacks, before this object
  // can be used, and are connected here by their text. The strings compared must match the ones
  // given to actionButton, or a button would do nothing new.
  for (QPushButton* button : findChildren<QPushButton*>()) {
    if (button->text() == u"Cancel") {
      connect(button, &QPushButton::clicked, this, &OverlayDialog::closeWithoutResult);
    } else if (button->text() == u"Reply") {
      button->setObjectName(QStringLiteral("submit-review-reply"));
      connect(button, &QPushButton::clicked, this, [this] { closeWith(m_reply->toPlainText()); });
    }
  }
  m_reply->setFocus();
}

QCoro::Task<std::optional<QString>> ReviewReplyDialog::show(Theme theme, QWidget* anchor) {
  auto* dialog = new ReviewReplyDialog(theme);
  QPointer<QPlainTextEdit> field = dialog->replyField();
  auto shown = showOverlayDialog(anchor, dialog);
  // A QCoro task starts running when it is called, so showing has begun before this line, and the
  // focus is set before the wait. After the co_await the dialog would already have been answered.
  // The pointer is guarded in case the field is gone by then.
  if (field) field->setFocus();
  const std::optional<QVariant> answer = co_await std::move(shown);
  // No value means closed without a result. Pressing "Reply" on an empty field gives an empty
  // string instead, which the caller has to check for itself.
  if (!answer) co_return std::nullopt;
  co_return answer->toString();
}

// ---- revision dialog ----

ReviewRevisionDialog::ReviewRevisionDialog(std::shared_ptr<state::Ref> ref, const CreativeRevision& revision,
                                           QWidget* parent)
    : QuorvantaDialog(*ref, revision.title, new QWidget,
                      std::vector<QWidget*>{
                          QuorvantaDialog::actionButton(QStringLiteral("Copy payload"), [] {}, false),
                          QuorvantaDialog::actionButton(QStringLiteral("Close"), [] {}, true),
                      },
                      560, parent),
      m_ref(std::move(ref)),
      m_pretty(ScreenplayReviewPanel::prettyPayload(revision.payload)) {
  // Read from m_ref because the ref parameter has been moved from by now. The base class uses *ref
  // safely earlier, as bases are initialized before members.
  const Theme& theme = themeOf(m_ref);
  setObjectName(QStringLiteral("reviewRevisionDialog"));
  auto* column = new QVBoxLayout(content());
  column->setContentsMargins(0, 0, 0, 0);
  // Kind and time are added to the label only. m_pretty stays apart from them, so the copied text
  // is the payload alone, in its re-indented form.
  m_text = plainLabel(ScreenplayReviewPanel::kindLabel(revision.kind) + QStringLiteral(" snapshot\n") +
                          ScreenplayReviewPanel::localTimeText(revision.createdAt) + QStringLiteral("\n\n") + m_pretty,
                      content(), QStringLiteral("reviewRevisionText"));
  m_text->setWordWrap(true);
  m_text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  column->addWidget(m_text);
  // Same wiring by button text as in the reply dialog, so a renamed label has to be changed in
  // both places.
  for (QPushButton* button : findChildren<QPushButton*>()) {
    if (button->text() == u"Copy payload") {
      button->setObjectName(QStringLiteral("copyRevisionPayload"));
      button->setIcon(materialIcon(QStringLiteral("content_copy"), theme.ink, 16, IconStyle::round));
      connect(button, &QPushButton::clicked, this, &ReviewRevisionDialog::copyPayload);
    } else if (button->text() == u"Close") {
      connect(button, &QPushButton::clicked, this, &OverlayDialog::closeWithoutResult);
    }
  }
}

QString ReviewRevisionDialog::shownText() const { return m_text->text(); }

void ReviewRevisionDialog::copyPayload() {
  startUserAction(this, QStringLiteral("copying snapshot payload"),
                  _copy(QPointer<ReviewRevisionDialog>(this), m_ref, m_pretty));
}

QCoro::Task<void> ReviewRevisionDialog::_copy(QPointer<ReviewRevisionDialog> self, std::shared_ptr<state::Ref> ref,
                                              QString text) {
  // The local shared_ptr keeps the clipboard service alive in the coroutine frame until the copy
  // is done, whatever happens to the dialog.
  std::shared_ptr<TextClipboard> clipboard = ref->read(textClipboardProvider);
  co_await clipboard->setText(std::move(text));
  // Closing the dialog early does not stop the copy; it only suppresses the message, which is
  // anchored to the dialog. If setText throws, this line is not reached and no success is
  // announced.
  if (self && !self->isFinished())
    SnackBarHost::showMessage(self, QStringLiteral("Snapshot payload copied"), kCopiedFor);
}

}  // namespace qv
