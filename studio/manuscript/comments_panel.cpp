/*
 * Shows the comments of one scene as threads, with a composer on top and reply, resolve, delete
 * and jump controls in each thread. The panel watches the scene's comment list; on a change,
 * rebuild turns the flat list into sorted threads and hands each to a view kept by comment id.
 * User actions run as coroutines that call CommentActions and leave the thread data alone, so
 * their results show when the watched list changes. Views may be destroyed while an action waits,
 * so the coroutines hold a QPointer and test it again after each await.
 */
#include "studio/manuscript/comments_panel.h"

#include "platform/async/clock.h"
#include "platform/async/user_action.h"
#include "platform/state/clock_provider.h"
#include "platform/state/provider_watcher.h"
#include "studio/components/busy_ring.h"
#include "studio/components/dialogs/confirm_delete_dialog.h"
#include "studio/components/snack_bar_host.h"
#include "studio/manuscript/document_editor_ref.h"
#include "studio/manuscript/document_editor_state.h"
#include "studio/providers/manuscript_stores.h"
#include "studio/providers/theme_provider.h"
#include "studio/theme/material_icons.h"
#include "studio/theme/quorvanta_theme.h"
#include "studio/theme/readable_color.h"
#include "studio/theme/theme.h"
#include "studio/writing_panels/writing_panel_looks.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <set>

namespace qv {

namespace comments_panel {
namespace {

const QColor kGreen = QColor::fromRgba(0xFF5C8A64);
const QColor kRed = QColor::fromRgba(0xFFEF5350);

// The fallback covers a missing pen name; one that is present but empty is shown as it is.
QString penName(const SceneComment& c) { return c.authorPenName ? *c.authorPenName : QStringLiteral("Author"); }

QLabel* wrapped(const QString& text, QWidget* parent = nullptr) {
  QLabel* label = plainLabel(text, parent);
  label->setWordWrap(true);
  return label;
}

// The heights bound the visible lines, with 12 pixels for the frame and margins. At a line spacing
// of 16, two to three lines give 44 to 60 pixels, and longer text scrolls. Tab moves the focus on
// instead of typing a tab.
QPlainTextEdit* textField(const QString& hint, int minLines, int maxLines, QWidget* parent = nullptr) {
  auto* field = new QPlainTextEdit(parent);
  field->setPlaceholderText(hint);
  field->setTabChangesFocus(true);
  const int line = QFontMetrics(field->font()).lineSpacing();
  field->setMinimumHeight(line * minLines + 12);
  field->setMaximumHeight(line * maxLines + 12);
  return field;
}

// The anchor must still be alive, so the coroutines test their QPointer before they call this.
void showError(QWidget* anchor, const std::exception_ptr& error) {
  SnackBarHost::showMessage(anchor, userFailureText(QStringLiteral("Error: "), error));
}

// The quote block: a clickable strip with an accent bar when the thread can jump, inert otherwise.
class QuoteBlock : public QFrame {
 public:
  // An empty onJump makes the block inert: no locate icon, no hand cursor, and presses go on to
  // the base class.
  QuoteBlock(const Theme& theme, const QString& quote, std::function<void()> onJump, QWidget* parent = nullptr)
      : QFrame(parent), m_onJump(std::move(onJump)) {
    setObjectName(QStringLiteral("commentQuote"));
    setAttribute(Qt::WA_StyledBackground, true);
    // The rule is bound to the object name because QLabel is itself a QFrame: a bare QFrame
    // selector would give the labels inside the accent bar too.
    setStyleSheet(QStringLiteral("QFrame#commentQuote { border-left: 3px solid %1; background: %2; }")
                      .arg(cssColor(theme.accent), cssColor(theme.accent, 0.08)));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 4, 6, 4);
    QLabel* text = wrapped(QLatin1Char('"') + quote + QLatin1Char('"'));
    QFont italic = text->font();
    italic.setItalic(true);
    text->setFont(italic);
    const int lines = QFontMetrics(italic).lineSpacing();
    text->setMaximumHeight(lines * 3 + 2);  // at most three lines
    row->addWidget(text, 1);
    if (m_onJump) {
      auto* locate = new QLabel;
      locate->setObjectName(QStringLiteral("commentLocate"));
      locate->setPixmap(materialIcon(QStringLiteral("my_location"), theme.mist, 14, IconStyle::round).pixmap(14, 14));
      row->addWidget(locate, 0, Qt::AlignTop);
      setCursor(Qt::PointingHandCursor);
    }
  }

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    // Accepting the press makes this widget the one that receives the release. The base handler
    // ignores it, which passes the click to the parent.
    if (m_onJump) event->accept();
    else QFrame::mousePressEvent(event);
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    // The jump happens on release and inside the block, so a user can cancel by dragging off
    // before letting go.
    if (m_onJump && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) m_onJump();
    QFrame::mouseReleaseEvent(event);
  }

 private:
  std::function<void()> m_onJump;
};

}  // namespace
}  // namespace comments_panel

// Each unit is cut, not rounded: 119 seconds is "1m ago", 23 hours stays "23h ago" and 47 hours is
// "1d ago". A time later than now gives a negative count and reads "just now".
QString _formatAge(const Timestamp& now, const Timestamp& time) {
  const std::int64_t seconds = (now.micros() - time.micros()) / 1'000'000;  // cut toward zero
  if (seconds < 60) return QStringLiteral("just now");
  const std::int64_t minutes = seconds / 60;
  if (minutes < 60) return QString::number(minutes) + QStringLiteral("m ago");
  const std::int64_t hours = minutes / 60;
  if (hours > 23) return QString::number(hours / 24) + QStringLiteral("d ago");
  return QString::number(hours) + QStringLiteral("h ago");
}

// Builds the threads in three passes: collect the top-level comments, sort them by place in the
// text, then attach the replies. A reply whose parent was filtered out or is not in the list does
// not appear. The resolved filter looks at the top-level comment, so a thread is shown or hidden
// as a whole.
std::vector<CommentThreadData> commentThreads(const std::vector<SceneComment>& comments, bool showResolved) {
  std::vector<CommentThreadData> threads;
  for (const SceneComment& c : comments) {
    if (c.parentId) continue;
    if (!showResolved && c.resolvedAt) continue;
    CommentThreadData data;
    data.comment = c;
    // A jump needs both the position and the length; a comment with one of them missing still
    // shows, without the jump.
    data.canJump = c.anchorIndex.has_value() && c.anchorLength.has_value();
    threads.push_back(std::move(data));
  }
  // Comments without an anchor count as -1 and come first: anchors 40, none and 5 end up as none,
  // 5, 40. The sort is stable, so equal anchors keep the order of the incoming list.
  std::stable_sort(threads.begin(), threads.end(), [](const CommentThreadData& a, const CommentThreadData& b) {
    return a.comment.anchorIndex.value_or(-1) < b.comment.anchorIndex.value_or(-1);
  });
  for (CommentThreadData& thread : threads) {
    // Replies are matched to the id of a top-level comment, so threads are one level deep. They
    // run from oldest to newest, whatever the order of the list.
    for (const SceneComment& c : comments)
      if (c.parentId && *c.parentId == thread.comment.id) thread.replies.push_back(c);
    std::stable_sort(thread.replies.begin(), thread.replies.end(),
                     [](const SceneComment& a, const SceneComment& b) { return a.createdAt < b.createdAt; });
  }
  return threads;
}

// ---- action button ----

ActionButton::ActionButton(const QString& icon, const QString& tooltip, std::function<void()> onTap, const QColor& color,
                           QWidget* parent)
    : QToolButton(parent) {
  // The tooltip doubles as the accessible name, and CommentThreadView::buttons finds a button by
  // it, so changing the wording also changes that lookup.
  setToolTip(tooltip);
  setAccessibleName(tooltip);
  setAutoRaise(true);
  setCursor(Qt::PointingHandCursor);
  setIconSize(QSize(16, 16));
  setFixedSize(26, 26);
  setIcon(materialIcon(icon, color, 16, IconStyle::round));
  // The callback is moved into the connection, and an empty one makes a button that does nothing
  // when clicked.
  connect(this, &QToolButton::clicked, this, [onTap = std::move(onTap)] {
    if (onTap) onTap();
  });
}

// ---- panel ----

CommentsPanel::CommentsPanel(state::Ref& ref, std::optional<Uuid> sceneId,
                             std::shared_ptr<const DocumentEditorRef> editorRef, QWidget* parent)
    : QWidget(parent), m_ref(ref.shared_from_this()), m_sceneId(sceneId), m_editorRef(std::move(editorRef)) {
  // Builds the fixed parts once; later changes touch the list alone. The ref is kept as a shared
  // pointer, so it must already be owned by one when it is passed in.
  const Theme& theme = themeOf(m_ref);
  setObjectName(QStringLiteral("commentsPanel"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(12, 12, 12, 12);
  outer->setSpacing(8);
  // Without a scene the constructor stops here and the composer, list, toggle and watcher stay
  // null. That is why rebuild, threadViews and listMessage test their pointers first.
  if (!m_sceneId) {
    // On the panel's interface blue in a colour of its own: the panel's text colours are for its threads.
    QLabel* none = plainLabel(QStringLiteral("Select a scene to view comments"), this, QStringLiteral("commentsNoScene"),
                              QStringLiteral("color: %1;").arg(cssColor(readableOn(theme.mist, theme.interfaceBlue))));
    none->setAlignment(Qt::AlignCenter);
    outer->addWidget(none);
    return;
  }

  m_composer = comments_panel::textField(QStringLiteral("Add a comment\u2026 (select text first to anchor it)"), 2, 3);
  m_composer->setObjectName(QStringLiteral("commentComposer"));
  outer->addWidget(m_composer);
  auto* addRow = new QHBoxLayout;
  m_add = new QPushButton(QStringLiteral("Add Comment"));
  m_add->setObjectName(QStringLiteral("addComment"));
  connect(m_add, &QPushButton::clicked, this, &CommentsPanel::addComment);
  addRow->addWidget(m_add, 1);
  m_addBusy = new BusyRing(theme.accent, 16, 2.0);
  m_addBusy->hide();
  addRow->addWidget(m_addBusy);
  outer->addLayout(addRow);

  auto* header = new QHBoxLayout;
  header->addWidget(new SectionLabel(theme, QStringLiteral("Comments")));
  header->addStretch(1);
  m_toggle = new QPushButton(QStringLiteral("Show Resolved"));
  m_toggle->setObjectName(QStringLiteral("toggleResolved"));
  m_toggle->setFlat(true);
  m_toggle->setCursor(Qt::PointingHandCursor);
  connect(m_toggle, &QPushButton::clicked, this, &CommentsPanel::toggleResolved);
  header->addWidget(m_toggle);
  outer->addLayout(header);

  auto* scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* list = new QWidget;
  m_list = new QVBoxLayout(list);
  m_list->setContentsMargins(0, 0, 0, 0);
  m_list->setSpacing(8);
  // The list layout starts as message, ring, stretch. rebuild counts on the message being at index
  // 0 and puts the threads right behind it.
  m_message = plainLabel(QString(), list, QStringLiteral("commentsMessage"));
  m_message->setAlignment(Qt::AlignCenter);
  m_message->setWordWrap(true);
  m_list->addWidget(m_message);
  m_loading = new BusyRing(theme.accent, 22, 2.5, list);
  m_list->addWidget(m_loading, 0, Qt::AlignHCenter);
  m_list->addStretch(1);
  scroll->setWidget(list);
  outer->addWidget(scroll, 1);

  // Comes last because rebuild uses the widgets made above. The direct call fills the list for the
  // first time and makes the first watch on the provider.
  m_watcher = std::make_unique<state::ProviderWatcher>(*m_ref, this, [this] { rebuild(); });
  rebuild();
}

// Defined here, where ProviderWatcher is a complete type, as destroying the watcher requires.
CommentsPanel::~CommentsPanel() = default;

// Looked up afresh on each call, since the editor can come and go while the panel stays. Null
// means there is no editor to read a selection from or to scroll.
DocumentEditorState* CommentsPanel::editor() const { return m_editorRef ? m_editorRef->currentState() : nullptr; }

Timestamp CommentsPanel::now() const { return m_ref->read(clockProvider)->now(); }

// Reuses the view of a thread that is still listed, so an open reply box and its half-typed text
// survive a refresh. With an error, or while the first load runs, the thread list is empty and the
// existing views are dropped.
void CommentsPanel::rebuild() {
  if (!m_list || !m_sceneId) return;
  const auto& comments = m_watcher->watch(sceneCommentsProvider(*m_sceneId));
  std::vector<CommentThreadData> threads;
  QString message;
  // The ring is for a load with nothing to show yet; during a reload that still has a value the
  // threads stay in place.
  const bool loading = comments.isLoading() && !comments.hasValue();
  // An error is tested first, so it replaces the list even when an earlier value is still held.
  if (comments.hasError()) {
    message = userFailureText(QStringLiteral("Error: "), comments.error);
  } else if (comments.hasValue()) {
    threads = commentThreads(*comments.value, m_showResolved);
    if (threads.empty())
      message = m_showResolved ? QStringLiteral("No comments on this scene.") : QStringLiteral("No open comments.");
  }
  m_loading->setVisible(loading);
  m_message->setText(message);
  m_message->setVisible(!message.isEmpty());

  std::map<Uuid, QPointer<CommentThreadView>> kept;
  int index = 1;  // after the message and before the ring
  for (const CommentThreadData& thread : threads) {
    QPointer<CommentThreadView> view;
    // The pointer is tested as well as the key, because a view may have been destroyed while its
    // entry was still in the map.
    if (auto it = m_threads.find(thread.comment.id); it != m_threads.end() && it->second) view = it->second;
    if (!view) view = new CommentThreadView(this);
    // Taking the view out and putting it back at the running index moves it to its new place. If
    // A, B becomes B, A, B goes to index 1 and A to 2. For a new view the removal has no effect.
    m_list->removeWidget(view);
    m_list->insertWidget(index++, view);
    view->setThread(thread);
    view->show();
    kept[thread.comment.id] = view;
  }
  // Views left over are deleted later, as one of them may hold the button whose click led here.
  // Until then they sit in the layout behind the kept ones.
  for (auto& [id, view] : m_threads)
    if (view && !kept.count(id)) view->deleteLater();
  m_threads = std::move(kept);
}

// Walks the layout to give the order on screen, which the map, sorted by id, does not have. The
// comparison with the map leaves out views that are waiting for deletion.
std::vector<CommentThreadView*> CommentsPanel::threadViews() const {
  std::vector<CommentThreadView*> out;
  if (!m_list) return out;
  for (int i = 0; i < m_list->count(); ++i)
    if (auto* view = qobject_cast<CommentThreadView*>(m_list->itemAt(i)->widget())) {
      auto it = m_threads.find(view->comment().id);
      if (it != m_threads.end() && it->second == view) out.push_back(view);
    }
  return out;
}

QString CommentsPanel::listMessage() const { return m_message ? m_message->text() : QString(); }

// Needs a panel with a scene, since the button is not made otherwise. Its label names what the
// next click will do, not the present state.
void CommentsPanel::toggleResolved() {
  m_showResolved = !m_showResolved;
  m_toggle->setText(m_showResolved ? QStringLiteral("Hide Resolved") : QStringLiteral("Show Resolved"));
  rebuild();
}

void CommentsPanel::jumpTo(std::int64_t start, std::int64_t length) {
  if (DocumentEditorState* state = editor()) state->selectAndScrollToAnchor(int(start), int(length));
}

void CommentsPanel::addComment() { startUserAction(this, QStringLiteral("adding a comment"), _addComment(this)); }

// Does nothing without a scene, with a blank text or while an earlier comment is still being sent.
QCoro::Task<void> CommentsPanel::_addComment(QPointer<CommentsPanel> self) {
  if (!self || !self->m_sceneId || self->m_adding) co_return;
  const QString body = self->m_composer->toPlainText().trimmed();
  if (body.isEmpty()) co_return;
  // The selection is read before the await, so the comment is anchored to what was selected at the
  // click, even if the user selects something else meanwhile.
  DocumentEditorState* state = self->editor();
  const SelectionTriple selection = state ? state->getCurrentSelection() : SelectionTriple{};
  std::optional<QString> quote = selection.text;
  if (quote && quote->isEmpty()) quote.reset();  // a selection of blanks keeps its range, not a quote
  // The flag stops a second call that does not come through the button; disabling the button alone
  // would not.
  self->m_adding = true;
  self->m_add->setEnabled(false);
  self->m_addBusy->show();
  const Uuid sceneId = *self->m_sceneId;
  std::optional<std::int64_t> start, length;
  if (selection.start) start = *selection.start;
  if (selection.length) length = *selection.length;
  try {
    co_await CommentActions::createComment(*self->m_ref, sceneId, start, length, quote, body);
    // Cleared after success, so a failed comment keeps its text for another try.
    if (self) self->m_composer->clear();
  } catch (...) {
    if (self) comments_panel::showError(self, std::current_exception());
  }
  // Success and failure both arrive here, so the button is enabled again either way. If the panel
  // is gone there is nothing to restore.
  if (!self) co_return;
  self->m_adding = false;
  self->m_add->setEnabled(true);
  self->m_addBusy->hide();
}

void CommentsPanel::toggleResolve(const SceneComment& comment) {
  startUserAction(this, QStringLiteral("resolving a comment"), _toggleResolve(this, comment));
}

// Takes the comment by value: the coroutine can outlast the reference its caller had. The
// direction comes from this copy, so a click does what the button showed when it was drawn.
QCoro::Task<void> CommentsPanel::_toggleResolve(QPointer<CommentsPanel> self, SceneComment comment) {
  if (!self) co_return;
  try {
    if (comment.resolvedAt) {
      co_await CommentActions::unresolve(*self->m_ref, comment);
    } else {
      co_await CommentActions::resolve(*self->m_ref, comment);
    }
  } catch (...) {
    if (self) comments_panel::showError(self, std::current_exception());
  }
}

void CommentsPanel::confirmDelete(const SceneComment& comment) {
  startUserAction(this, QStringLiteral("deleting a comment"), _delete(this, comment));
}

// Serves threads and replies alike. The panel can close while the question is open, so a yes
// counts only if the panel still exists.
QCoro::Task<void> CommentsPanel::_delete(QPointer<CommentsPanel> self, SceneComment comment) {
  if (!self) co_return;
  const bool yes = co_await ConfirmDeleteDialog::run(themeOf(self->m_ref), self, QStringLiteral("Delete comment?"),
                                                     QStringLiteral("This comment will be permanently removed."));
  if (!yes || !self) co_return;
  try {
    co_await CommentActions::deleteComment(*self->m_ref, comment);
  } catch (...) {
    if (self) comments_panel::showError(self, std::current_exception());
  }
}

// ---- thread ----

CommentThreadView::CommentThreadView(CommentsPanel* panel, QWidget* parent) : QFrame(parent), m_panel(panel) {
  // The view has two parts: the content, which is emptied and filled again for each new thread
  // data, and the reply box, which is built once. Keeping them apart lets a reply draft live
  // through a rebuild.
  const Theme& theme = themeOf(m_panel->m_ref);
  setObjectName(QStringLiteral("commentThread"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(12, 10, 12, 10);
  outer->setSpacing(6);
  auto* content = new QWidget;
  m_content = new QVBoxLayout(content);
  m_content->setContentsMargins(0, 0, 0, 0);
  m_content->setSpacing(6);
  outer->addWidget(content);

  m_replyBox = new QWidget;
  auto* box = new QVBoxLayout(m_replyBox);
  box->setContentsMargins(0, 4, 0, 0);
  m_replyField = comments_panel::textField(QStringLiteral("Reply\u2026"), 1, 3);
  m_replyField->setObjectName(QStringLiteral("replyField"));
  box->addWidget(m_replyField);
  auto* sendRow = new QHBoxLayout;
  sendRow->addStretch(1);
  m_sendBusy = new BusyRing(theme.accent, 14, 2.0);
  m_sendBusy->hide();
  sendRow->addWidget(m_sendBusy);
  m_send = new QPushButton(QStringLiteral("Send"));
  m_send->setObjectName(QStringLiteral("sendReply"));
  connect(m_send, &QPushButton::clicked, this, &CommentThreadView::submitReply);
  sendRow->addWidget(m_send);
  box->addLayout(sendRow);
  outer->addWidget(m_replyBox);
  m_replyBox->hide();
}

void CommentThreadView::setThread(const CommentThreadData& data) {
  m_data = data;
  rebuildContent();
}

// Empties the content and builds it again from m_data: quote, body, author row with buttons, then
// the replies. It reads the theme and the clock through the panel, so the panel must be alive.
void CommentThreadView::rebuildContent() {
  const Theme& theme = themeOf(m_panel->m_ref);
  // The old pieces leave the view at once (they are deleted later: one may hold the pressed button).
  const auto discard = [](QWidget* w) {
    w->hide();
    // Without a parent the old pieces are no longer found by texts and buttons, which search the
    // children, even though they are deleted later.
    w->setParent(nullptr);
    w->deleteLater();
  };
  while (QLayoutItem* item = m_content->takeAt(0)) {
    if (QWidget* w = item->widget()) discard(w);
    // The author row is a bare layout, and its widgets belong to the content widget. Deleting the
    // layout would leave them behind, so they are discarded first. Reply rows are widgets and take
    // their own layouts with them.
    if (QLayout* l = item->layout()) {
      while (QLayoutItem* inner = l->takeAt(0)) {
        if (QWidget* w = inner->widget()) discard(w);
        delete inner;
      }
    }
    delete item;
  }
  // The old quote block was just discarded, and a comment without a quote makes no new one.
  m_quote = nullptr;
  const SceneComment& c = m_data.comment;
  const bool resolved = c.resolvedAt.has_value();
  // A resolved thread is drawn muted.
  _cardDecoration(themeOf(m_panel->m_ref), this);
  if (resolved) {
    // Set after the card decoration because setStyleSheet replaces the widget's whole sheet; in
    // the other order the muted look could be lost.
    setStyleSheet(QStringLiteral("QFrame#commentThread { background: %1; border: 1px solid %2; border-radius: 18px; }")
                      .arg(cssColor(theme.interfaceSecondary, 0.5), cssColor(QColor(Qt::white), 0.04)));
  }
  setProperty("resolved", resolved);

  if (c.anchorQuote && !c.anchorQuote->isEmpty()) {
    // Stays empty when the thread cannot jump, which still shows the quote but makes the block
    // inert.
    std::function<void()> onJump;
    if (m_data.canJump) onJump = [this] { jump(); };
    m_quote = new comments_panel::QuoteBlock(theme, *c.anchorQuote, onJump);
    m_content->addWidget(m_quote);
  }
  QLabel* body = comments_panel::wrapped(c.body);
  body->setObjectName(QStringLiteral("commentBody"));
  body->setStyleSheet(QStringLiteral("color: %1;")
                          .arg(cssColor(resolved ? theme.mist : theme.ink, resolved ? 0.6 : 1.0)));
  m_content->addWidget(body);

  // One reading of the clock serves the comment and its replies, so their ages agree with each
  // other.
  const Timestamp now = m_panel->now();
  auto* row = new QHBoxLayout;
  QLabel* author =
      plainLabel(comments_panel::penName(c) + QStringLiteral(" \u00B7 ") + _formatAge(now, c.createdAt), nullptr);
  author->setObjectName(QStringLiteral("commentAuthor"));
  author->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(theme.mist, 0.7)));
  row->addWidget(author, 1);
  if (!resolved)
    row->addWidget(new ActionButton(QStringLiteral("reply"), QStringLiteral("Reply"), [this] { toggleReplying(); }, theme.mist));
  // The buttons capture copies, not m_data, which setThread may replace, and a guarded panel
  // pointer that turns a late click into nothing.
  const SceneComment comment = c;
  QPointer<CommentsPanel> panel = m_panel;
  if (resolved) {
    row->addWidget(new ActionButton(QStringLiteral("check_circle"), QStringLiteral("Unresolve"),
                                    [panel, comment] { if (panel) panel->toggleResolve(comment); },
                                    comments_panel::kGreen));
  } else {
    row->addWidget(new ActionButton(QStringLiteral("check_circle_outline"), QStringLiteral("Resolve"),
                                    [panel, comment] { if (panel) panel->toggleResolve(comment); }, theme.mist));
  }
  row->addWidget(new ActionButton(QStringLiteral("delete_outline"), QStringLiteral("Delete"),
                                  [panel, comment] { if (panel) panel->confirmDelete(comment); }, comments_panel::kRed));
  m_content->addLayout(row);

  if (!m_data.replies.empty()) {
    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(QColor(Qt::white), 0.08)));
    m_content->addWidget(divider);
  }
  for (const SceneComment& reply : m_data.replies) {
    auto* replyRow = new QWidget;
    replyRow->setObjectName(QStringLiteral("commentReply"));
    auto* line = new QHBoxLayout(replyRow);
    line->setContentsMargins(16, 0, 0, 0);  // replies are indented
    auto* texts = new QVBoxLayout;
    QLabel* replyBody = comments_panel::wrapped(reply.body);
    replyBody->setObjectName(QStringLiteral("commentBody"));
    texts->addWidget(replyBody);
    QLabel* replyAuthor =
        plainLabel(comments_panel::penName(reply) + QStringLiteral(" \u00B7 ") + _formatAge(now, reply.createdAt), nullptr);
    replyAuthor->setObjectName(QStringLiteral("commentAuthor"));
    replyAuthor->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(theme.mist, 0.7)));
    texts->addWidget(replyAuthor);
    line->addLayout(texts, 1);
    line->addWidget(new ActionButton(QStringLiteral("delete_outline"), QStringLiteral("Delete reply"),
                                     [panel, reply] { if (panel) panel->confirmDelete(reply); }, comments_panel::kRed),
                    0, Qt::AlignTop);
    m_content->addWidget(replyRow);
  }
  // The content was replaced but the reply state was not, so the box is set again from m_replying
  // and m_sending.
  updateReplyBox();
}

void CommentThreadView::updateReplyBox() {
  m_replyBox->setVisible(m_replying);
  m_send->setEnabled(!m_sending);
  m_sendBusy->setVisible(m_sending);
}

// Gives the shown texts without those of the reply box. The locate icon is a label with no text
// and is skipped as empty; a quote comes with the quotation marks QuoteBlock adds.
QStringList CommentThreadView::texts() const {
  QStringList out;
  for (QLabel* label : findChildren<QLabel*>()) {
    if (label->text().isEmpty()) continue;
    if (label->parentWidget() == m_replyBox || m_replyBox->isAncestorOf(label)) continue;
    out << label->text();
  }
  return out;
}

// The whole tooltip must match, so "Delete" finds the thread's own button and not the "Delete
// reply" ones.
QList<QToolButton*> CommentThreadView::buttons(const QString& tooltip) const {
  QList<QToolButton*> out;
  for (QToolButton* b : findChildren<QToolButton*>())
    if (b->toolTip() == tooltip) out << b;
  return out;
}

// Closing the box hides the draft without clearing it, so it is there when the box opens again.
void CommentThreadView::toggleReplying() {
  m_replying = !m_replying;
  updateReplyBox();
  if (m_replying) m_replyField->setFocus(Qt::OtherFocusReason);
}

void CommentThreadView::jump() {
  // canJump is true just when index and length are both set, which is what allows the next line to
  // read them unchecked.
  if (!m_data.canJump || !m_panel) return;
  m_panel->jumpTo(*m_data.comment.anchorIndex, *m_data.comment.anchorLength);
}

void CommentThreadView::submitReply() { startUserAction(this, QStringLiteral("replying"), _submitReply(this)); }

// Follows the same course as adding a comment: refuse blank text and double sending, mark busy,
// await, then restore if the view still exists.
QCoro::Task<void> CommentThreadView::_submitReply(QPointer<CommentThreadView> self) {
  if (!self || self->m_sending) co_return;
  const QString body = self->m_replyField->toPlainText().trimmed();
  if (body.isEmpty()) co_return;
  self->m_sending = true;
  self->updateReplyBox();
  // The ref and both ids are copied before the await: the shared pointer keeps the ref alive if
  // the view goes, and setThread may change m_data in the meantime.
  std::shared_ptr<state::Ref> ref = self->m_panel->m_ref;
  const Uuid parentId = self->m_data.comment.id;
  const Uuid sceneId = self->m_data.comment.sceneId;
  try {
    co_await CommentActions::reply(*ref, parentId, body, sceneId);
    // Success empties and closes the box. On failure it stays open with its text, so the user can
    // send again.
    if (self) {
      self->m_replyField->clear();
      self->m_replying = false;
    }
  } catch (...) {
    if (self) comments_panel::showError(self, std::current_exception());
  }
  if (!self) co_return;
  self->m_sending = false;
  // Applies both flags at once: the ring goes, Send is enabled, and the box hides if the reply
  // went through.
  self->updateReplyBox();
}

}  // namespace qv
