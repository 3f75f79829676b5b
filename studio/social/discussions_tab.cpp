/*
 * Shows a feed of posts beside a reading area for the one selected post, with search, tag filter,
 * voting and commenting. Feed, votes and comments come from providers watched through a
 * ProviderWatcher, and a change in one of them runs a render method that throws its rows away and
 * builds new ones. Rows are therefore snapshots, and taps on them go back up through callbacks.
 * The selection is a copy of the tapped post, and selectPost() is where it changes, along with the
 * detail panel, the highlighted tile and the layout. On a narrow page the list and the open post
 * take turns instead of standing side by side.
 */
#include "studio/social/discussions_tab.h"

#include "client/protocol/client.h"
#include "platform/async/clock.h"
#include "platform/async/user_action.h"
#include "platform/state/clock_provider.h"
#include "platform/state/provider_watcher.h"
#include "studio/collaboration_panels/shown_text.h"
#include "studio/components/dialogs/overlay_dialog.h"
#include "studio/components/flow_layout.h"
#include "studio/events/collaboration_events.h"
#include "studio/providers/discussion_provider.h"
#include "studio/providers/server_client_provider.h"
#include "studio/providers/theme_provider.h"
#include "studio/social/discussions_tab_new_post.h"
#include "studio/theme/breakpoints.h"
#include "studio/theme/material_icons.h"
#include "studio/theme/quorvanta_theme.h"
#include "studio/theme/theme.h"

#include <QAbstractTextDocumentLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTextLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cmath>

namespace qv {

namespace discussions_tab {
namespace {

// Width of the feed column in the wide layout; applyLayout() lifts it when the page is narrow.
constexpr int kListWidth = 340;
// Tags past this number are left out of a feed tile; the detail panel shows the full set.
constexpr int kTileTags = 4;

// The pixmap is drawn for the parent's pixel ratio, or 1.0 without a parent, while the label keeps
// the logical size.
QLabel* iconOnly(const QString& name, const QColor& color, int size, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setPixmap(materialIconPixmap(name, color, size, IconStyle::outlined, parent ? parent->devicePixelRatioF() : 1.0));
  label->setFixedSize(size, size);
  return label;
}

// The time is read once per render, so a relative time such as a tile's stays as it was drawn
// until its row is rebuilt.
Timestamp nowOf(state::Ref& ref) { return ref.read(clockProvider)->now(); }

// A plain-text label of at most `lines` lines that ends in an ellipsis when the text runs longer.
class LineLimitedLabel : public QLabel {
 public:
  // The full text is kept apart from the shown one, so a wider label can bring back words that
  // were cut. The Ignored policy lets the layout make the label narrower than its text would ask
  // for.
  LineLimitedLabel(QString text, int lines, QWidget* parent) : QLabel(parent), m_full(std::move(text)), m_lines(lines) {
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setToolTip(m_full);
    setText(m_full);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  }
  const QString& fullText() const { return m_full; }

 protected:
  // The text is set only when it differs, because setText() asks for a new layout and that can
  // lead straight back to a resize.
  void resizeEvent(QResizeEvent* event) override {
    QLabel::resizeEvent(event);
    const QString shown = elided(width());
    if (shown != text()) setText(shown);
  }

 private:
  // Wraps the full text at the given width and notes where the last allowed line starts. With two
  // lines allowed, if line two starts at character 30 and a third line turns up, the result is the
  // first 30 characters as they are, plus everything from 30 on, cut to one line's width with an
  // ellipsis. If no extra line turns up, the text is returned whole.
  QString elided(int width) const {
    if (width <= 0) return m_full;
    QTextLayout layout(m_full, font());
    layout.beginLayout();
    int count = 0;
    int lastStart = 0;
    for (;;) {
      QTextLine line = layout.createLine();
      if (!line.isValid()) break;
      line.setLineWidth(width);
      if (++count == m_lines) lastStart = line.textStart();
      if (count > m_lines) {
        layout.endLayout();
        // Runs of white space, line breaks included, become single spaces, since the remainder is
        // measured and cut as one line.
        const QString rest = m_full.mid(lastStart).simplified();
        return m_full.left(lastStart) + fontMetrics().elidedText(rest, Qt::ElideRight, width);
      }
    }
    layout.endLayout();
    return m_full;
  }

  QString m_full;
  int m_lines;
};

// Makes a chip for each tag up to the limit, so six tags with a limit of four give four chips.
// Every chip holds its own copies of the tag and the callback, so neither argument has to outlive
// this call.
QWidget* tagFlow(const Theme& theme, const std::vector<QString>& tags, std::size_t limit, const std::function<void(const QString&)>& onTap,
                 QWidget* parent) {
  auto* box = new QWidget(parent);
  box->setObjectName(QStringLiteral("tagChips"));
  auto* flow = new FlowLayout(box, 6, 6);
  flow->setContentsMargins(0, 0, 0, 0);
  for (std::size_t i = 0; i < tags.size() && i < limit; ++i) {
    const QString tag = tags[i];
    flow->addWidget(_TagChip(theme, tag, [onTap, tag] { onTap(tag); }, box));
  }
  return box;
}

// One entry of the feed; a tap anywhere but on a chip or an arrow selects its post.
class PostListTile : public QWidget {
 public:
  // Selection, vote, counts and time are fixed here, and the tile has no way to update them;
  // renderList() replaces the tile instead. The two vote arrows share one callback, which gets 1
  // for up and -1 for down.
  PostListTile(const state::SharedRef& ref, const DiscussionPost& post, bool selected, std::optional<std::int64_t> vote, Timestamp now,
               const DiscussionAvatarMaker& avatar, std::function<void()> onTap,
               const std::function<void(const QString&)>& onTag, std::function<void(int)> onVote, QWidget* parent)
      : QWidget(parent), m_onTap(std::move(onTap)) {
    const Theme& theme = themeOf(ref);
    // The name matters twice: the style sheet below selects by it, which keeps the background off
    // the child widgets, and DiscussionsTab::postTiles() finds tiles by it.
    setObjectName(QStringLiteral("postTile"));
    setProperty("postId", post.id.toString());
    setProperty("selected", selected);
    setCursor(Qt::PointingHandCursor);
    // Reached with Tab like a button; Enter or Space opens the post.
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(shownLine(post.title));
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(selected ? QStringLiteral("#postTile { background: %1; }").arg(cssColor(theme.accent, 0.08))
                           : QStringLiteral("#postTile { background: transparent; }"));
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    // The bar takes its 3 pixels whether or not the post is selected, so selecting changes colours
    // without shifting the text.
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("selectionBar"));
    bar->setFixedWidth(3);
    bar->setAttribute(Qt::WA_StyledBackground, true);
    bar->setStyleSheet(QStringLiteral("background: %1;").arg(selected ? cssColor(theme.accent) : QStringLiteral("transparent")));
    outer->addWidget(bar);

    auto* body = new QVBoxLayout;
    body->setContentsMargins(12, 10, 12, 10);
    body->setSpacing(6);
    outer->addLayout(body, 1);
    auto* top = new QHBoxLayout;
    top->setSpacing(10);
    // The author can be null; the avatar maker then gets an empty name and an empty picture
    // address, and discussionAuthorName() gets the null pointer.
    const AuthorProfile* author = post.author.get();
    top->addWidget(avatar(author ? author->penName : std::nullopt, author ? author->avatarUrl : std::nullopt, this), 0,
                   Qt::AlignTop);
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    auto* title = new LineLimitedLabel(shownLine(post.title), 2, this);
    title->setObjectName(QStringLiteral("postTitle"));
    title->setStyleSheet(QStringLiteral("color: %1; font-weight: 600; font-size: %2px;")
                             .arg(cssColor(selected ? accentInk(theme.accent) : theme.ink))
                             .arg(theme.scaled(14)));
    names->addWidget(title);
    auto* pen = discussionText(discussionAuthorName(author), this, discussionMutedCss(theme));
    pen->setObjectName(QStringLiteral("authorName"));
    names->addWidget(pen);
    top->addLayout(names, 1);
    body->addLayout(top);
    if (!post.tags.empty()) body->addWidget(tagFlow(theme, post.tags, kTileTags, onTag, this));

    auto* bottom = new QHBoxLayout;
    bottom->setSpacing(6);
    bottom->addWidget(new _VoteRow(ref, post.upvotes, post.downvotes, vote, [onVote] { onVote(1); }, [onVote] { onVote(-1); }, this));
    bottom->addSpacing(8);
    bottom->addWidget(iconOnly(QStringLiteral("chat_bubble_outline"), theme.softInk, 16, this));
    auto* comments = discussionText(QString::number(post.commentCount), this, discussionMutedCss(theme));
    comments->setObjectName(QStringLiteral("commentCount"));
    bottom->addWidget(comments);
    bottom->addStretch(1);
    auto* when = discussionText(_timeAgo(post.createdAt, now), this, discussionMutedCss(theme));
    when->setObjectName(QStringLiteral("timeAgo"));
    bottom->addWidget(when);
    body->addLayout(bottom);
  }

 protected:
  // The tap counts on release inside the tile, so dragging off before letting go cancels it. The
  // callback reaches selectPost(), which rebuilds the list and drops this very tile; the base call
  // afterwards still works because tiles are removed with deleteLater().
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onTap) m_onTap();
    QWidget::mouseReleaseEvent(event);
  }
  // A key that opens the post is consumed here; others go on to the base class.
  void keyPressEvent(QKeyEvent* event) override {
    const int key = event->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) && m_onTap) {
      m_onTap();
      return;
    }
    QWidget::keyPressEvent(event);
  }

 private:
  std::function<void()> m_onTap;
};

// A comment: avatar, pen name, time and the vote control over the body.
QWidget* commentCard(const state::SharedRef& ref, const DiscussionComment& comment, std::optional<std::int64_t> vote, Timestamp now,
                     const DiscussionAvatarMaker& avatar, std::function<void(int)> onVote, QWidget* parent) {
  const Theme& theme = themeOf(ref);
  auto* card = new QWidget(parent);
  card->setObjectName(QStringLiteral("commentCard"));
  card->setProperty("commentId", comment.id.toString());
  card->setAttribute(Qt::WA_StyledBackground, true);
  card->setStyleSheet(QStringLiteral("#commentCard { background: white; border-radius: 8px; }"));
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(12, 10, 12, 10);
  column->setSpacing(6);
  auto* top = new QHBoxLayout;
  top->setSpacing(8);
  addDiscussionByline(theme, top, comment.author.get(), comment.createdAt, now, avatar, card);
  top->addStretch(1);
  top->addWidget(new _VoteRow(ref, comment.upvotes, comment.downvotes, vote, [onVote] { onVote(1); }, [onVote] { onVote(-1); }, card));
  column->addLayout(top);
  column->addWidget(discussionPagedText(theme, comment.body, QStringLiteral("commentBody"), card));
  return card;
}

}  // namespace

// The open post: the record as it was tapped, its votes and comments, and the comment field.
class PostDetailPanel : public QScrollArea {
 public:
  // Title, byline, tags and body are built once from the copied post. Only the user's vote and the
  // comment list are redrawn later, by render().
  PostDetailPanel(state::SharedRef ref, DiscussionPost post, DiscussionAvatarMaker avatar,
                  std::function<void(const QString&)> onTag, QWidget* parent)
      : QScrollArea(parent), m_ref(std::move(ref)), m_post(std::move(post)), m_avatar(std::move(avatar)) {
    const Theme& theme = themeOf(m_ref);
    setObjectName(QStringLiteral("postDetailPanel"));
    setProperty("postId", m_post.id.toString());
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(24, 20, 24, 24);
    column->setSpacing(14);

    auto* title = discussionParagraph(shownText(m_post.title), page);
    title->setObjectName(QStringLiteral("postDetailTitle"));
    title->setFont(discussionHeadingFont(theme, 22));
    column->addWidget(title);

    const Timestamp now = nowOf(*m_ref);
    auto* authorRow = new QHBoxLayout;
    authorRow->setSpacing(8);
    addDiscussionByline(theme, authorRow, m_post.author.get(), m_post.createdAt, now, m_avatar, page);
    authorRow->addStretch(1);
    const Uuid postId = m_post.id;
    // The user's own vote is passed as unknown here; the render() call at the end of the
    // constructor fills it in from myVotesProvider.
    m_postVotes = new _VoteRow(m_ref, m_post.upvotes, m_post.downvotes, std::nullopt, [this, postId] { votePost(postId, 1); },
                               [this, postId] { votePost(postId, -1); }, page);
    authorRow->addWidget(m_postVotes);
    column->addLayout(authorRow);

    // The limit is the number of tags itself, so none is left out here.
    if (!m_post.tags.empty()) column->addWidget(tagFlow(theme, m_post.tags, m_post.tags.size(), onTag, page));

    auto* bodyBox = new QWidget(page);
    bodyBox->setObjectName(QStringLiteral("postBodyBox"));
    bodyBox->setAttribute(Qt::WA_StyledBackground, true);
    bodyBox->setStyleSheet(QStringLiteral("#postBodyBox { background: white; border-radius: 10px; }"));
    auto* bodyColumn = new QVBoxLayout(bodyBox);
    bodyColumn->setContentsMargins(16, 14, 16, 14);
    // A body of any length is laid out a page at a time.
    bodyColumn->addWidget(discussionPagedText(theme, m_post.body, QStringLiteral("postBody"), bodyBox));
    column->addWidget(bodyBox);

    auto* divider = new QHBoxLayout;
    auto* caption = discussionText(QStringLiteral("%1 Comments").arg(m_post.commentCount).toUpper(), page,
                                   QStringLiteral("color: %1; font-size: %2px; font-weight: 700; letter-spacing: 1px;")
                                       .arg(cssColor(theme.softInk))
                                       .arg(theme.scaled(12)));
    caption->setObjectName(QStringLiteral("commentsDivider"));
    divider->addWidget(caption);
    auto* rule = new QFrame(page);
    rule->setFrameShape(QFrame::HLine);
    rule->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(theme.ink, 0.12)));
    divider->addWidget(rule, 1);
    column->addLayout(divider);

    auto* inputRow = new QHBoxLayout;
    inputRow->setSpacing(8);
    m_comment = new QPlainTextEdit(page);
    m_comment->setObjectName(QStringLiteral("commentField"));
    m_comment->setPlaceholderText(QStringLiteral("Write a comment…"));
    m_comment->setAccessibleName(QStringLiteral("Write a comment…"));
    // Tab moves on to the button instead of typing a tab character, which keeps the form usable
    // from the keyboard.
    m_comment->setTabChangesFocus(true);
    connect(m_comment, &QPlainTextEdit::textChanged, this, [this] { fitComment(); });
    inputRow->addWidget(m_comment, 1);
    m_send = new BusyPushButton(QStringLiteral("Post"), page);
    m_send->setObjectName(QStringLiteral("commentPost"));
    connect(m_send, &QPushButton::clicked, this, [this] { _submitComment(); });
    inputRow->addWidget(m_send, 0, Qt::AlignBottom);
    column->addLayout(inputRow);
    // An empty new field has sent no textChanged yet, so its starting height has to be set by
    // hand.
    fitComment();

    m_comments = new QWidget(page);
    m_comments->setObjectName(QStringLiteral("commentList"));
    m_commentColumn = new QVBoxLayout(m_comments);
    m_commentColumn->setContentsMargins(0, 0, 0, 0);
    m_commentColumn->setSpacing(8);
    column->addWidget(m_comments);
    column->addStretch(1);
    // The page is created without a parent and belongs to the scroll area from here on. It is
    // handed over once its layout is in place, as QScrollArea needs.
    setWidget(page);

    // This comes last because render() uses the vote row and the comment column. The direct call
    // draws the first state and also makes the first watch() calls.
    m_watcher = new state::ProviderWatcher(*m_ref, this, [this] { render(); });
    render();
  }

  QPlainTextEdit* commentField() const { return m_comment; }

  // Does nothing while a comment is being sent, when the text is blank, or when there is no author
  // profile. The field is not cleared here, so the text is still there if sending fails.
  void _submitComment() {
    if (m_send->isBusy()) return;
    const QString text = m_comment->toPlainText().trimmed();
    if (text.isEmpty()) return;
    const std::optional<AuthorProfile> profile = discussionProfile(*m_ref);
    if (!profile) return;
    // Set before the task starts, so that a second click stops at the check above instead of
    // sending the comment twice.
    m_send->setBusy(true);
    startUserAction(this, QStringLiteral("posting the comment"),
                    _sendComment(this, m_ref, profile->id, m_post.id, m_post.title, text));
  }

 private:
  // Static, with its data passed by value, because the panel can be deleted while the server is
  // answering, for instance when another post is selected. The QPointer turns null in that case
  // and has to be checked after the await.
  static QCoro::Task<void> _sendComment(QPointer<PostDetailPanel> self, state::SharedRef ref, Uuid authorId,
                                        Uuid postId, QString postTitle, QString text) {
    try {
      auto created = ref->read(serverClientProvider)->discussion.createComment(authorId, postId, text);
      co_await std::move(created);
    } catch (...) {
      // A failure frees the button for another try and leaves the text in the field; the exception
      // then goes on to whoever runs the task.
      if (self) self->m_send->setBusy(false);
      throw;
    }
    if (!self) co_return;
    self->m_comment->clear();
    // The new comment is not added to the list by hand: invalidating the provider that render()
    // watches brings the list in again.
    ref->invalidate(postCommentsProvider(postId));
    AppEvent::fire(*ref, std::make_shared<const DiscussionCommentCreatedEvent>(postTitle));
    self->m_send->setBusy(false);
  }

  // Nothing is changed on screen here; the new state arrives through myVotesProvider, which
  // render() watches.
  void votePost(const Uuid& id, int value) {
    startUserAction(this, QStringLiteral("voting on the post"), m_ref->notifier(myVotesProvider).votePost(id, value));
  }
  void voteComment(const Uuid& id, int value) {
    startUserAction(this, QStringLiteral("voting on the comment"), m_ref->notifier(myVotesProvider).voteComment(id, value));
  }

  // One to three lines high, as the text needs.
  void fitComment() {
    // The plain-text layout measures its document in lines, wrapped ones included.
    const int needed = int(std::ceil(m_comment->document()->documentLayout()->documentSize().height()));
    // An empty field still gets one line. Five wrapped lines give a height of three and turn the
    // scroll bar on.
    const int lines = std::clamp(needed, 1, 3);
    m_comment->setVerticalScrollBarPolicy(needed > 3 ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    // The document margin and the frame lie on both sides of the text. With a margin of 4, a frame
    // of 1 and a line spacing of 16, three lines need 16 * 3 + 10 = 58 pixels.
    const int margins = 2 * int(m_comment->document()->documentMargin()) + 2 * m_comment->frameWidth();
    m_comment->setFixedHeight(m_comment->fontMetrics().lineSpacing() * lines + margins);
  }

  // Runs for a change in the votes or in the comments, and rebuilds all cards either way. Both
  // providers are watched before any branch, so a failed or loading comment list does not hide a
  // vote change.
  void render() {
    const Theme& theme = themeOf(m_ref);
    const auto& votes = m_watcher->watch(myVotesProvider);
    m_postVotes->setVote(discussionVoteOn(votes, m_post.id));
    const auto& comments = m_watcher->watch(postCommentsProvider(m_post.id));
    // takeAt() hands the layout item to the caller, so it is deleted here. The widget goes through
    // deleteLater(), which keeps a card alive while one of its own click handlers may still be
    // running.
    while (QLayoutItem* item = m_commentColumn->takeAt(0)) {
      if (QWidget* w = item->widget()) w->deleteLater();
      delete item;
    }
    // The error is tested first, so it wins even if a value is present. No error and no value
    // means loading, and an empty list draws nothing.
    if (comments.hasError()) {
      m_commentColumn->addWidget(discussionError(QStringLiteral("Error loading comments: "), comments.error, m_comments));
    } else if (!comments.value) {
      m_commentColumn->addWidget(discussionLoading(theme, m_comments));
    } else {
      const Timestamp now = nowOf(*m_ref);
      for (const DiscussionComment& comment : *comments.value) {
        const Uuid id = comment.id;
        m_commentColumn->addWidget(commentCard(m_ref, comment, discussionVoteOn(votes, id), now, m_avatar,
                                               [this, id](int value) { voteComment(id, value); }, m_comments));
      }
    }
  }

  state::SharedRef m_ref;
  DiscussionPost m_post;
  DiscussionAvatarMaker m_avatar;
  state::ProviderWatcher* m_watcher = nullptr;
  _VoteRow* m_postVotes;
  QPlainTextEdit* m_comment;
  BusyPushButton* m_send;
  QWidget* m_comments;
  QVBoxLayout* m_commentColumn;
};

}  // namespace discussions_tab

using namespace discussions_tab;

// The fallback avatar is built from m_ref because ref has already been moved from at that point;
// m_ref must therefore be declared before m_avatar in the class.
DiscussionsTab::DiscussionsTab(state::SharedRef ref, DiscussionAvatarMaker avatar, QWidget* parent)
    : QWidget(parent), m_ref(std::move(ref)), m_avatar(avatar ? std::move(avatar) : plainDiscussionAvatar(m_ref)) {
  const Theme& theme = themeOf(m_ref);
  setObjectName(QStringLiteral("discussionsTab"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  m_header = discussionHeaderBand(theme, QStringLiteral("discussionsHeader"), QStringLiteral("forum"), QStringLiteral("Discussions"), this);
  column->addWidget(m_header);

  // Stands in for the header while a post is open on a narrow page; applyLayout() decides which of
  // the two is visible.
  m_narrowBar = new QWidget(this);
  m_narrowBar->setObjectName(QStringLiteral("narrowPostBar"));
  auto* barRow = new QHBoxLayout(m_narrowBar);
  barRow->setContentsMargins(8, 6, 16, 6);
  auto* back = new QToolButton(m_narrowBar);
  back->setObjectName(QStringLiteral("backToList"));
  back->setToolTip(QStringLiteral("Back"));
  back->setAutoRaise(true);
  back->setIcon(materialIcon(QStringLiteral("arrow_back"), theme.ink, 20));
  connect(back, &QToolButton::clicked, this, [this] { selectPost(std::nullopt); });
  barRow->addWidget(back);
  m_narrowTitle = discussionText(QString(), m_narrowBar, QStringLiteral("font-weight: 600;"));
  m_narrowTitle->setObjectName(QStringLiteral("narrowPostTitle"));
  // Without the Ignored policy a long title would set a minimum width for the whole page.
  m_narrowTitle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  barRow->addWidget(m_narrowTitle, 1);
  column->addWidget(m_narrowBar);

  auto* row = new QHBoxLayout;
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  column->addLayout(row, 1);

  m_listColumn = new QWidget(this);
  m_listColumn->setObjectName(QStringLiteral("postListColumn"));
  auto* listColumn = new QVBoxLayout(m_listColumn);
  listColumn->setContentsMargins(0, 0, 0, 0);
  listColumn->setSpacing(0);
  auto* searchBar = new QWidget(m_listColumn);
  searchBar->setObjectName(QStringLiteral("feedSearchBar"));
  auto* searchColumn = new QVBoxLayout(searchBar);
  searchColumn->setContentsMargins(12, 12, 12, 8);
  searchColumn->setSpacing(6);
  auto* searchRow = new QHBoxLayout;
  searchRow->setSpacing(8);
  m_search = new QLineEdit(searchBar);
  m_search->setObjectName(QStringLiteral("discussionSearch"));
  QuorvantaDialog::inputDecoration(*m_ref, m_search, QStringLiteral("Search posts…"), QStringLiteral("Search posts…"),
                                   materialIcon(QStringLiteral("search"), theme.softInk, 18));
  searchRow->addWidget(m_search, 1);
  m_postButton = new QPushButton(materialIcon(QStringLiteral("edit"), Qt::white, 16), QStringLiteral("Post"), searchBar);
  m_postButton->setObjectName(QStringLiteral("newPostButton"));
  m_postButton->setProperty("actionKind", "primary");
  m_postButton->setCursor(Qt::PointingHandCursor);
  connect(m_postButton, &QPushButton::clicked, this, &DiscussionsTab::openNewPostDialog);
  searchRow->addWidget(m_postButton);
  searchColumn->addLayout(searchRow);
  m_tagLine = new QWidget(searchBar);
  m_tagLine->setObjectName(QStringLiteral("tagLine"));
  auto* tagRow = new QHBoxLayout(m_tagLine);
  tagRow->setContentsMargins(4, 0, 0, 0);
  tagRow->setSpacing(6);
  tagRow->addWidget(iconOnly(QStringLiteral("sell"), accentInk(theme.accent), 16, m_tagLine));
  m_tagText = discussionText(QString(), m_tagLine,
                             QStringLiteral("color: %1; font-weight: 600;").arg(cssColor(accentInk(theme.accent))));
  m_tagText->setObjectName(QStringLiteral("selectedTag"));
  tagRow->addWidget(m_tagText);
  auto* clear = new QToolButton(m_tagLine);
  clear->setObjectName(QStringLiteral("clearTag"));
  clear->setToolTip(QStringLiteral("Clear tag"));
  clear->setAutoRaise(true);
  clear->setIcon(materialIcon(QStringLiteral("close"), theme.softInk, 14));
  connect(clear, &QToolButton::clicked, this, &DiscussionsTab::clearTag);
  tagRow->addWidget(clear);
  tagRow->addStretch(1);
  searchColumn->addWidget(m_tagLine);
  listColumn->addWidget(searchBar);

  m_listScroll = new QScrollArea(m_listColumn);
  m_listScroll->setObjectName(QStringLiteral("postList"));
  m_listScroll->setWidgetResizable(true);
  m_listScroll->setFrameShape(QFrame::NoFrame);
  m_listScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Has no parent until setWidget() below takes it over. Its rows are filled and cleared by
  // renderList().
  m_listContent = new QWidget;
  auto* listRows = new QVBoxLayout(m_listContent);
  listRows->setContentsMargins(0, 0, 0, 0);
  listRows->setSpacing(0);
  m_listScroll->setWidget(m_listContent);
  listColumn->addWidget(m_listScroll, 1);
  row->addWidget(m_listColumn);

  m_divider = new QFrame(this);
  m_divider->setObjectName(QStringLiteral("listDivider"));
  m_divider->setFixedWidth(1);
  m_divider->setAttribute(Qt::WA_StyledBackground, true);
  m_divider->setStyleSheet(QStringLiteral("background: %1;").arg(cssColor(theme.ink, 0.12)));
  row->addWidget(m_divider);

  m_readingArea = new QWidget(this);
  m_readingArea->setObjectName(QStringLiteral("readingArea"));
  auto* reading = new QVBoxLayout(m_readingArea);
  reading->setContentsMargins(0, 0, 0, 0);
  // Shares the reading area's layout with the detail panel; selectPost() hides it while a post is
  // open.
  m_placeholder = discussionEmptyState(theme, QStringLiteral("forum"), theme.softInk,
                                       QStringLiteral("Select a post to read."), m_readingArea);
  m_placeholder->setObjectName(QStringLiteral("readingPlaceholder"));
  reading->addWidget(m_placeholder, 1);
  row->addWidget(m_readingArea, 1);

  // The feed keeps its filter while the page comes and goes: start from it, without a load of its own.
  auto& feed = m_ref->notifier(discussionFeedProvider);
  m_search->setText(feed.search().value_or(QString()));
  m_tag = feed.tag();
  // Connected only after the saved text and tag are restored. Connected earlier, setText() would
  // call _applyFilter() while m_tag is still unset and overwrite the tag kept in the feed.
  connect(m_search, &QLineEdit::textChanged, this, [this] { _applyFilter(); });

  // The watcher must exist before renderList(), which watches its providers through it.
  m_watcher = new state::ProviderWatcher(*m_ref, this, [this] { renderList(); });
  renderTagLine();
  renderList();
  applyLayout();
}

// Tiles removed by renderList() remain children until the event loop deletes them, so those marked
// as dropped are skipped.
std::vector<QWidget*> DiscussionsTab::postTiles() const {
  std::vector<QWidget*> out;
  for (QWidget* tile : m_listContent->findChildren<QWidget*>(QStringLiteral("postTile"), Qt::FindDirectChildrenOnly))
    if (!tile->property("dropped").toBool()) out.push_back(tile);
  return out;
}

// Search text and tag are sent together, so a change to one keeps the other in force.
void DiscussionsTab::_applyFilter() { m_ref->notifier(discussionFeedProvider).filter(m_search->text(), m_tag); }

// A tag picked in the feed replaces the search: with "abc" typed and the tag "qt" tapped, the
// filter becomes an empty text and "qt".
void DiscussionsTab::chooseTagFromList(const QString& tag) {
  m_tag = tag;
  renderTagLine();
  // Without the blocker, clearing the field would fire textChanged and apply the filter once more
  // than needed.
  const QSignalBlocker quiet(m_search);
  m_search->clear();
  _applyFilter();
}

// As from the list, but the open post is closed too, which brings the feed back on a narrow page.
// The tapped chip sits in the panel being closed, and deleteLater() there keeps it alive until
// this call is over.
void DiscussionsTab::chooseTagFromPost(const QString& tag) {
  m_tag = tag;
  renderTagLine();
  selectPost(std::nullopt);
  const QSignalBlocker quiet(m_search);
  m_search->clear();
  _applyFilter();
}

// Unlike choosing a tag, this leaves the search text in place.
void DiscussionsTab::clearTag() {
  m_tag.reset();
  renderTagLine();
  _applyFilter();
}

// Opens a post, or closes the open one when given nothing. Tapping the post that is already open
// stores the newer record but keeps the panel, and with it any half-written comment.
void DiscussionsTab::selectPost(std::optional<DiscussionPost> post) {
  const bool samePost = post && m_selected && post->id == m_selected->id;
  m_selected = std::move(post);
  if (!samePost) {
    if (m_panel) {
      // deleteLater() acts only once control is back in the event loop, so the old panel is hidden
      // now to keep it from sharing the space with its successor.
      m_panel->hide();
      m_panel->deleteLater();
      m_panel = nullptr;
    }
    if (m_selected) {
      m_panel = new PostDetailPanel(m_ref, *m_selected, m_avatar, [this](const QString& tag) { chooseTagFromPost(tag); },
                                    m_readingArea);
      m_readingArea->layout()->addWidget(m_panel);
    }
  }
  m_placeholder->setVisible(!m_selected);
  m_narrowTitle->setText(m_selected ? shownLine(m_selected->title) : QString());
  // The highlight is baked into the tiles, so a new selection needs a rebuilt list. applyLayout()
  // follows last because on a narrow page it shortens the title set just above.
  renderList();
  applyLayout();
}

// Writing a post needs an author profile; without one the click has no effect.
void DiscussionsTab::openNewPostDialog() {
  const std::optional<AuthorProfile> profile = discussionProfile(*m_ref);
  if (!profile) return;
  startUserAction(this, QStringLiteral("opening the new post"), _showNewPostDialog(this, m_ref, profile->id));
}

// Static with a QPointer because the tab can be deleted while the dialog is open; the check after
// the await ends the task then.
QCoro::Task<void> DiscussionsTab::_showNewPostDialog(QPointer<DiscussionsTab> self, state::SharedRef ref, Uuid authorId) {
  auto closed = showOverlayDialog(self, new _NewPostDialog(ref, authorId));
  co_await std::move(closed);
  if (!self) co_return;
  // However the dialog closed, a new post may be among the author's posts now.
  ref->notifier(discussionFeedProvider).refresh();
  ref->notifier(myPostsProvider).refresh();
}

void DiscussionsTab::renderTagLine() {
  m_tagLine->setVisible(m_tag.has_value());
  m_tagText->setText(m_tag.value_or(QString()));
}

// Redraws the whole feed when the posts or the votes change, and when selectPost() moves the
// highlight.
void DiscussionsTab::renderList() {
  const Theme& theme = themeOf(m_ref);
  const auto& feed = m_watcher->watch(discussionFeedProvider);
  const auto& votes = m_watcher->watch(myVotesProvider);
  // The cast relies on the constructor having given m_listContent a QVBoxLayout.
  auto* rows = static_cast<QVBoxLayout*>(m_listContent->layout());
  while (QLayoutItem* item = rows->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      // Until it is really deleted the old row is still a child of the list: the mark hides it
      // from postTiles(), and hide() takes it off the screen.
      w->setProperty("dropped", true);
      w->hide();
      w->deleteLater();
    }
    delete item;
  }
  // An error comes before everything else, then loading, then an empty feed, and only then the
  // posts.
  if (feed.hasError()) {
    rows->addWidget(discussionError(QStringLiteral("Error: "), feed.error, m_listContent));
  } else if (!feed.value) {
    rows->addWidget(discussionLoading(theme, m_listContent));
  } else if (feed.value->empty()) {
    rows->addWidget(discussionEmptyState(theme, QStringLiteral("forum"), theme.softInk,
                                         QStringLiteral("No posts yet. Be the first!"), m_listContent));
  } else {
    const Timestamp now = nowOf(*m_ref);
    bool first = true;
    for (const DiscussionPost& post : *feed.value) {
      // Lines go between tiles only, so three posts get two lines.
      if (!first) {
        auto* line = new QFrame(m_listContent);
        line->setFrameShape(QFrame::HLine);
        line->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(theme.ink, 0.08)));
        rows->addWidget(line);
      }
      first = false;
      const Uuid id = post.id;
      // The callbacks hold copies of the post and its id, because the provider may have replaced
      // its list by the time the tile is tapped.
      rows->addWidget(new PostListTile(
          m_ref, post, m_selected && m_selected->id == id, discussionVoteOn(votes, id), now, m_avatar,
          [this, post] { selectPost(post); }, [this](const QString& tag) { chooseTagFromList(tag); },
          [this, id](int value) {
            startUserAction(this, QStringLiteral("voting on the post"),
                            m_ref->notifier(myVotesProvider).votePost(id, value));
          },
          m_listContent));
    }
  }
  // Keeps a short list at the top. The clearing loop removes this stretch as well, so each render
  // adds it again.
  rows->addStretch(1);
}

// A wide page shows header, list, divider and reading area together. A narrow one shows header and
// list until a post is selected, then the back bar and the reading area.
void DiscussionsTab::applyLayout() {
  const bool narrow = isMobileWidth(width());
  const bool reading = m_selected.has_value();
  m_header->setVisible(!(narrow && reading));
  m_narrowBar->setVisible(narrow && reading);
  m_listColumn->setVisible(!(narrow && reading));
  m_divider->setVisible(!narrow);
  m_readingArea->setVisible(!narrow || reading);
  // setFixedWidth() sets both the minimum and the maximum, so both must be undone here or the list
  // would stay at 340 pixels after the page shrinks.
  if (narrow) {
    m_listColumn->setMinimumWidth(0);
    m_listColumn->setMaximumWidth(QWIDGETSIZE_MAX);
  } else {
    m_listColumn->setFixedWidth(kListWidth);
  }
  // The title is cut again from the full text each time, so it grows back with the page. A width
  // of 400 leaves 320 pixels for it, and a width under 80 gives 0 rather than a negative number.
  if (narrow && reading)
    m_narrowTitle->setText(m_narrowTitle->fontMetrics().elidedText(shownLine(m_selected->title), Qt::ElideRight,
                                                                   qMax(0, width() - 80)));
}

// Each resize can cross the narrow limit or change the room for the title, so the layout is worked
// out anew.
void DiscussionsTab::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  applyLayout();
}

// An empty avatar maker is allowed; the constructor then uses the plain one. With a null parent
// the caller owns the widget.
QWidget* makeDiscussionsTab(state::SharedRef ref, DiscussionAvatarMaker avatar, QWidget* parent) {
  return new DiscussionsTab(std::move(ref), std::move(avatar), parent);
}

}  // namespace qv
