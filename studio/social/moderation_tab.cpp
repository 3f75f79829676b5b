/*
 * Builds the moderation page: a header band with a tab bar that switches a stack between two
 * scrolling queues, pending posts and pending comments. Each queue watches its own provider and,
 * when told of a change, throws its page away and builds a new one from the current state, so
 * cards hold nothing that must survive a redraw. The approve and reject buttons only call the
 * notifier of the matching provider. They never touch the card, which leaves the screen when the
 * watcher triggers a redraw without that item.
 */
#include "studio/social/moderation_tab.h"

#include "platform/async/clock.h"
#include "platform/async/user_action.h"
#include "platform/state/clock_provider.h"
#include "platform/state/provider_watcher.h"
#include "studio/collaboration_panels/shown_text.h"
#include "studio/components/flow_layout.h"
#include "studio/providers/discussion_provider.h"
#include "studio/providers/theme_provider.h"
#include "studio/theme/material_icons.h"
#include "studio/theme/quorvanta_theme.h"
#include "studio/theme/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

namespace qv {

namespace moderation_tab {
namespace {

// Compared with QString::size, so a character stored as a surrogate pair uses up two of the 300.
constexpr int kPreviewUnits = 300;
const QColor kQueueClear = QColor::fromRgba(_VoteRow::kUpColor);

// "Approve" and "Reject": always enabled, no confirmation.
QWidget* modActions(QObject* context, std::function<QCoro::Task<void>()> approve, std::function<QCoro::Task<void>()> reject,
                    const QString& what, QWidget* parent) {
  auto* box = new QWidget(parent);
  box->setObjectName(QStringLiteral("modActions"));
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(2);
  const auto button = [&](const QString& name, const QString& icon, QRgb color, const QString& tip) {
    auto* b = new QToolButton(box);
    b->setObjectName(name);
    b->setToolTip(tip);
    b->setAccessibleName(tip);
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setIcon(materialIcon(icon, QColor::fromRgba(color), 22));
    b->setIconSize(QSize(22, 22));
    row->addWidget(b);
    return b;
  };
  auto* ok = button(QStringLiteral("approve"), QStringLiteral("check_circle"), _VoteRow::kUpColor, QStringLiteral("Approve"));
  auto* no = button(QStringLiteral("reject"), QStringLiteral("cancel"), _VoteRow::kDownColor, QStringLiteral("Reject"));
  // The QPointer turns null by itself once the card is destroyed, which a redraw of the queue can
  // do while the action is still running.
  QPointer<QObject> owner(context);
  // The handler keeps its own copies of the function and the text, because the parameters are gone
  // by the time of a click. approve() is called inside the handler, so each click starts a fresh
  // task.
  QObject::connect(ok, &QToolButton::clicked, box, [owner, approve, what] {
    startUserAction(owner, QStringLiteral("approving the ") + what, approve());
  });
  QObject::connect(no, &QToolButton::clicked, box, [owner, reject, what] {
    startUserAction(owner, QStringLiteral("rejecting the ") + what, reject());
  });
  return box;
}

QWidget* card(const Theme& theme, QWidget* parent, const QString& name) {
  auto* c = new QWidget(parent);
  c->setObjectName(name);
  c->setAttribute(Qt::WA_StyledBackground, true);
  // The "#name" selector confines the border and the white background to the card itself. A bare
  // rule would be inherited by the labels and buttons inside it. The name therefore has to be
  // usable as a style sheet identifier, as "pendingPostCard" is.
  c->setStyleSheet(QStringLiteral("#%1 { background: white; border: 1px solid %2; border-radius: 10px; }")
                       .arg(name, cssColor(theme.ink, 0.08)));
  return c;
}

QWidget* pendingPostCard(state::Ref& ref, const DiscussionPost& post, Timestamp now, const DiscussionAvatarMaker& avatar,
                         QWidget* parent) {
  const Theme& theme = themeOf(ref);
  auto* c = card(theme, parent, QStringLiteral("pendingPostCard"));
  c->setProperty("postId", post.id.toString());
  auto* column = new QVBoxLayout(c);
  column->setContentsMargins(16, 12, 12, 14);
  column->setSpacing(8);
  auto* top = new QHBoxLayout;
  top->setSpacing(8);
  addDiscussionByline(theme, top, post.author.get(), post.createdAt, now, avatar, c);
  top->addStretch(1);
  // The button handlers outlive this call, and `post` refers into a provider value that a reload
  // can replace. They therefore capture the shared ref and a copy of the id, not the two
  // references.
  auto shared = state::SharedRef(ref);
  const Uuid id = post.id;
  top->addWidget(modActions(
      c, [shared, id] { return shared->notifier(pendingPostsProvider).approve(id); },
      [shared, id] { return shared->notifier(pendingPostsProvider).reject(id); }, QStringLiteral("post"), c));
  column->addLayout(top);
  auto* title = discussionParagraph(shownText(post.title), c, QStringLiteral("font-weight: 700; font-size: %1px;").arg(theme.scaled(16)));
  title->setObjectName(QStringLiteral("pendingTitle"));
  column->addWidget(title);
  // A post shows only the shortened preview here, unlike a comment, whose card offers the whole
  // body page by page.
  auto* body = discussionParagraph(moderationBodyPreview(post.body), c);
  body->setObjectName(QStringLiteral("pendingBody"));
  column->addWidget(body);
  // Without this test a post that has no tags would still get an empty row and the column's 8
  // pixels of spacing above it.
  if (!post.tags.empty()) {
    auto* tags = new QWidget(c);
    auto* flow = new FlowLayout(tags, 6, 6);
    flow->setContentsMargins(0, 0, 0, 0);
    for (const QString& tag : post.tags) flow->addWidget(_TagBadge(theme, tag, tags));
    column->addWidget(tags);
  }
  return c;
}

// Sets three columns side by side: the avatar, the name line over the body, and the buttons. The
// avatar has a column of its own, so the body lines up under the name and not under the picture.
QWidget* pendingCommentCard(state::Ref& ref, const DiscussionComment& comment, Timestamp now,
                            const DiscussionAvatarMaker& avatar, QWidget* parent) {
  const Theme& theme = themeOf(ref);
  auto* c = card(theme, parent, QStringLiteral("pendingCommentCard"));
  c->setProperty("commentId", comment.id.toString());
  auto* row = new QHBoxLayout(c);
  row->setContentsMargins(16, 12, 12, 12);
  row->setSpacing(10);
  const AuthorProfile* author = comment.author.get();
  // A comment without an author passes two empty optionals, which the avatar maker has to accept.
  // `avatar` itself must hold a function, as calling an empty std::function throws; the
  // ModerationTab constructor sees to that.
  row->addWidget(avatar(author ? author->penName : std::nullopt, author ? author->avatarUrl : std::nullopt, c), 0, Qt::AlignTop);
  auto* column = new QVBoxLayout;
  column->setSpacing(4);
  auto* line = new QHBoxLayout;
  line->setSpacing(8);
  auto* name = discussionText(discussionAuthorName(author), c, QStringLiteral("font-weight: 600;"));
  name->setObjectName(QStringLiteral("authorName"));
  line->addWidget(name);
  line->addWidget(discussionText(_timeAgo(comment.createdAt, now), c, discussionMutedCss(theme)));
  line->addStretch(1);
  column->addLayout(line);
  column->addWidget(discussionPagedText(theme, comment.body, QStringLiteral("pendingBody"), c));
  // The stretch gives the text all the spare width and so pushes the buttons to the right edge.
  row->addLayout(column, 1);
  auto shared = state::SharedRef(ref);
  const Uuid id = comment.id;
  row->addWidget(modActions(
                     c, [shared, id] { return shared->notifier(pendingCommentsProvider).approve(id); },
                     [shared, id] { return shared->notifier(pendingCommentsProvider).reject(id); },
                     QStringLiteral("comment"), c),
                 0, Qt::AlignTop);
  return c;
}

// One queue: its provider's states, then one card per item, 12 pixels apart.
template <class P, class MakeCard>
class QueueList : public QScrollArea {
 public:
  QueueList(state::SharedRef ref, const P& provider, QString emptyText, MakeCard makeCard, QWidget* parent)
      : QScrollArea(parent), m_ref(std::move(ref)), m_provider(provider), m_empty(std::move(emptyText)),
        m_makeCard(std::move(makeCard)) {
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The watcher has to exist before the first render, which reads the provider through it. The
    // direct call after it fills the list at once instead of waiting for a change.
    m_watcher = new state::ProviderWatcher(*m_ref, this, [this] { render(); });
    render();
  }

 private:
  void render() {
    const Theme& theme = themeOf(m_ref);
    const auto& queue = m_watcher->watch(m_provider);
    // Created without a parent; setWidget below hands it to the scroll area, which then owns it.
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(20, 16, 20, 16);
    column->setSpacing(12);
    // The order of the tests matters. An error hides a value that may still be held, a missing
    // value counts as loading, and a value that is present is drawn without asking whether a
    // reload is under way.
    if (queue.hasError()) {
      column->addWidget(discussionError(QStringLiteral("Error: "), queue.error, page));
      column->addStretch(1);
    } else if (!queue.value) {
      column->addWidget(discussionLoading(theme, page));
      column->addStretch(1);
    } else if (queue.value->empty()) {
      column->addStretch(1);
      column->addWidget(discussionEmptyState(theme, QStringLiteral("check_circle"), kQueueClear, m_empty, page));
      column->addStretch(1);
    } else {
      // Read once for the whole queue, so that all cards measure their age from the same moment.
      // The texts do not advance by themselves; they are worked out again at the next render.
      const Timestamp now = m_ref->read(clockProvider)->now();
      for (const auto& item : *queue.value) column->addWidget(m_makeCard(*m_ref, item, now, page));
      column->addStretch(1);
    }
    // setWidget would delete the old page on the spot. Taking it out first and using deleteLater
    // keeps its buttons alive until control is back in the event loop, in case this render was set
    // off from a click on one of them.
    QWidget* previous = takeWidget();
    setWidget(page);
    if (previous) previous->deleteLater();
  }

  state::SharedRef m_ref;
  P m_provider;
  QString m_empty;
  MakeCard m_makeCard;
  state::ProviderWatcher* m_watcher = nullptr;
};

// Lets the compiler deduce MakeCard, since the type of a lambda cannot be written out by the
// caller.
template <class P, class MakeCard>
QueueList<P, MakeCard>* queueList(state::SharedRef ref, const P& provider, QString emptyText, MakeCard makeCard,
                                  QWidget* parent) {
  return new QueueList<P, MakeCard>(std::move(ref), provider, std::move(emptyText), std::move(makeCard), parent);
}

}  // namespace
}  // namespace moderation_tab

using namespace moderation_tab;

QString moderationBodyPreview(const QString& body) {
  if (body.size() <= kPreviewUnits) return body;
  qsizetype cut = kPreviewUnits;
  // Reading at(cut) is within range because the body is longer than 300 here. If units 299 and
  // 300, counted from zero, form a pair, the cut moves to 299 and the result is 299 units plus the
  // ellipsis.
  if (body.at(cut - 1).isHighSurrogate() && body.at(cut).isLowSurrogate()) --cut;
  return body.left(cut) + QStringLiteral("…");
}

ModerationTab::ModerationTab(state::SharedRef ref, DiscussionAvatarMaker avatar, QWidget* parent) : QWidget(parent) {
  const Theme& theme = themeOf(ref);
  setObjectName(QStringLiteral("moderationTab"));
  // Must come before the card lambdas below, which copy `avatar` and call it without a test.
  if (!avatar) avatar = plainDiscussionAvatar(ref);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* header = discussionHeaderBand(theme, QStringLiteral("moderationHeader"), QStringLiteral("shield"),
                                      QStringLiteral("Moderation Queue"), this);
  // The cast is unchecked and relies on discussionHeaderBand giving its band a QVBoxLayout. The
  // bottom margin of 0 lets the tabs sit right on the band's lower edge.
  auto* headerColumn = static_cast<QVBoxLayout*>(header->layout());
  headerColumn->setContentsMargins(20, 14, 20, 0);
  m_tabs = new QTabBar(header);
  m_tabs->setObjectName(QStringLiteral("moderationTabs"));
  m_tabs->addTab(QStringLiteral("Posts"));
  m_tabs->addTab(QStringLiteral("Comments"));
  m_tabs->setDrawBase(false);
  m_tabs->setStyleSheet(QStringLiteral("QTabBar::tab { padding: 8px 18px; color: %1; border: none; }"
                                       "QTabBar::tab:selected { color: %2; border-bottom: 2px solid %2; }")
                            .arg(cssColor(theme.softInk), cssColor(accentInk(theme.accent))));
  headerColumn->addWidget(m_tabs);
  column->addWidget(header);

  m_pages = new QStackedWidget(this);
  m_posts = queueList(ref, pendingPostsProvider, QStringLiteral("No pending posts. Queue is clear."),
                      [avatar](state::Ref& r, const DiscussionPost& post, Timestamp now, QWidget* parent) {
                        return pendingPostCard(r, post, now, avatar, parent);
                      },
                      m_pages);
  m_posts->setObjectName(QStringLiteral("pendingPostsList"));
  m_comments = queueList(ref, pendingCommentsProvider, QStringLiteral("No pending comments. Queue is clear."),
                         [avatar](state::Ref& r, const DiscussionComment& comment, Timestamp now, QWidget* parent) {
                           return pendingCommentCard(r, comment, now, avatar, parent);
                         },
                         m_pages);
  m_comments->setObjectName(QStringLiteral("pendingCommentsList"));
  // The pages must be added in the order of the tabs, because the tab index is used directly as
  // the page index: 0 for posts, 1 for comments. Both queues are built and watched from the start,
  // including the hidden one.
  m_pages->addWidget(m_posts);
  m_pages->addWidget(m_comments);
  column->addWidget(m_pages, 1);
  connect(m_tabs, &QTabBar::currentChanged, m_pages, &QStackedWidget::setCurrentIndex);
  m_tabs->setCurrentIndex(0);
}

QWidget* makeModerationTab(state::SharedRef ref, DiscussionAvatarMaker avatar, QWidget* parent) {
  return new ModerationTab(std::move(ref), std::move(avatar), parent);
}

}  // namespace qv
