/*
 * Lets the author create a blog, edit its settings and manage its posts. BlogTab watches the
 * author's blog and shows one of four contents: an error, a spinner, the create form or the
 * management view, keeping the one on display where it still fits. The management view watches the
 * post list separately and redraws only the rows, so the settings fields are left alone. Writes
 * run in coroutines that go through BlogActions; the views do not alter the blog or post list
 * themselves but redraw when the watched providers change. Coroutines that touch a view hold it by
 * QPointer and check it first, because they can outlive it.
 */
#include "studio/social/blog_tab.h"

#include "client/protocol/definitions/author_profile.h"
#include "client/protocol/definitions/blog.h"
#include "client/protocol/definitions/blog_post.h"
#include "client/protocol/definitions/blog_post_status.h"
#include "platform/async/user_action.h"
#include "platform/state/provider_watcher.h"
#include "studio/blog/blog_looks.h"
#include "studio/components/busy_ring.h"
#include "studio/components/dialogs/confirm_delete_dialog.h"
#include "studio/components/dialogs/quorvanta_dialog.h"
#include "studio/components/section_label.h"
#include "studio/components/snack_bar_host.h"
#include "studio/frame/workspace_tabs/workspace_tab_opener.h"
#include "studio/providers/author_profile_provider.h"
#include "studio/providers/blog_provider.h"
#include "studio/providers/navigation_providers.h"
#include "studio/providers/theme_provider.h"
#include "studio/theme/material_icons.h"
#include "studio/theme/quorvanta_theme.h"
#include "studio/theme/theme.h"

#include <QCheckBox>
#include <QDateTime>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace qv {

namespace blog_tab {
namespace {

// The first byte is the alpha, which fromRgba honours: 0xFF5C8A64 is fully opaque, with red 5C,
// green 8A and blue 64.
const QColor kPublishedGreen = QColor::fromRgba(0xFF5C8A64);
const QColor kDraftGrey = QColor::fromRgba(0xFF9698B4);
const QColor kDeleteRed = QColor::fromRgba(0xFF8A4A4A);

// Wraps a widget between two equal stretches. The box becomes the owner of the inner widget, so
// callers may pass one made without a parent, as the loading states do with their ring.
QWidget* centred(QWidget* inner, QWidget* parent) {
  auto* box = new QWidget(parent);
  auto* column = new QVBoxLayout(box);
  column->addStretch(1);
  column->addWidget(inner, 0, Qt::AlignCenter);
  column->addStretch(1);
  inner->setParent(box);
  return box;
}

// Post titles and error texts pass through here; plain format shows a title such as "<b>One</b>"
// with its tags instead of in bold.
QLabel* plain(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  return label;
}

// A filled button that shows a small white ring in place of its label while busy.
QPushButton* busyCapableButton(const QString& label, QWidget** ring, QWidget* parent) {
  auto* button = new QPushButton(label, parent);
  button->setProperty("buttonKind", "filled");
  // The ring is a child of the button, which owns it. The caller receives a bare pointer through
  // the out parameter and later passes button and ring together to showButtonBusy.
  auto* spinner = new BusyRing(Qt::white, 14, 2, button);
  spinner->hide();
  *ring = spinner;
  return button;
}

QPlainTextEdit* twoLineField(const Theme& theme, const QString& hint, QWidget* parent) {
  auto* field = new QPlainTextEdit(parent);
  field->setPlaceholderText(hint);
  // Tab moves on to the next field instead of typing a tab character, so the form can be walked
  // through by keyboard.
  field->setTabChangesFocus(true);
  styleTextArea(theme, field);
  // The height follows the font: with a line spacing of 16 the field is 2 * 16 + 18 = 50 high.
  // Longer text scrolls inside it.
  const int line = field->fontMetrics().lineSpacing();
  field->setFixedHeight(2 * line + 18);
  return field;
}

QLabel* statusChip(bool published, QWidget* parent) {
  auto* chip = new QLabel(parent);
  chip->setObjectName(QStringLiteral("statusChip"));
  styleBlogStatusChip(chip, published);
  return chip;
}

QToolButton* rowButton(const QString& icon, const QString& tip, QColor color, QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setAutoRaise(true);
  button->setToolTip(tip);
  // The button shows only an icon, so the tooltip text doubles as its name for screen readers.
  button->setAccessibleName(tip);
  button->setIcon(materialIcon(icon, color, 18));
  return button;
}

}  // namespace
}  // namespace blog_tab

using namespace blog_tab;

// The date appears only when the status is published and a publishing time is present; otherwise
// the text is "Draft". The day is taken in UTC, so a post published at 01:30 on the 2nd in a zone
// two hours ahead is shown with the 1st.
QString blogPostSubtitle(const BlogPost& post) {
  if (post.status != BlogPostStatus::published || !post.publishedAt) return QStringLiteral("Draft");
  return QStringLiteral("Published ") + post.publishedAt->toDateTime().toUTC().toString(QStringLiteral("yyyy-MM-dd"));
}

// Opens the post as a workspace tab identified by its id, then asks for the workspace section so
// that the tab comes into view. With no opener available, only the section request is made.
void openBlogPostTab(state::Ref& ref, const BlogPost& post) {
  if (const auto opener = ref.read(workspaceTabOpenerProvider))
    opener->openTab(WorkspaceTab{WorkspaceTabKind::blogPost, post.id, post.title, {}});
  ref.notifier(requestedSectionProvider).set(QuorvantaSection::workspace);
}

// Create form -----------------------------------------------------------------------------------------

_CreateBlogView::_CreateBlogView(state::Ref& ref, QWidget* parent) : QWidget(parent), m_ref(ref.shared_from_this()) {
  setObjectName(QStringLiteral("createBlogView"));
  const Theme& theme = themeOf(m_ref);
  auto* outer = new QVBoxLayout(this);
  auto* card = new QFrame(this);
  card->setObjectName(QStringLiteral("createBlogCard"));
  card->setFixedWidth(460);
  card->setStyleSheet(QStringLiteral("QFrame#createBlogCard { background: white; border-radius: 14px; border: 1px solid rgba(0,0,0,0.06); }"));
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(28, 28, 28, 28);
  column->setSpacing(12);
  auto* icon = new QLabel(card);
  icon->setPixmap(materialIconPixmap(QStringLiteral("rss_feed"), theme.accent, 36));
  icon->setAlignment(Qt::AlignCenter);
  column->addWidget(icon);
  auto* heading = plain(QStringLiteral("Start your blog"), card);
  heading->setAlignment(Qt::AlignCenter);
  heading->setStyleSheet(QStringLiteral("font-family: \"%1\"; font-size: 20px; font-weight: 700;").arg(headingFontFamily()));
  column->addWidget(heading);
  auto* line = plain(QStringLiteral("Share your writing journey, tips, and stories with the Quorvanta community."), card);
  line->setWordWrap(true);
  line->setAlignment(Qt::AlignCenter);
  line->setStyleSheet(QStringLiteral("color: %1;").arg(theme.softInk.name()));
  column->addWidget(line);
  m_title = new QLineEdit(card);
  m_title->setObjectName(QStringLiteral("blogTitleField"));
  // Decorates the field in place; the visible caption is the separate label added below.
  QuorvantaDialog::inputDecoration(ref, m_title, QStringLiteral("Blog Title"), QStringLiteral("My Writing Journey"));
  column->addWidget(plain(QStringLiteral("Blog Title"), card));
  column->addWidget(m_title);
  column->addWidget(plain(QStringLiteral("Description (optional)"), card));
  m_description = twoLineField(theme, QStringLiteral("What's your blog about?"), card);
  m_description->setObjectName(QStringLiteral("blogDescriptionField"));
  m_description->setAccessibleName(QStringLiteral("Description (optional)"));
  column->addWidget(m_description);
  // The call also fills m_ring, which _setCreating needs.
  m_create = busyCapableButton(QStringLiteral("Create Blog"), &m_ring, card);
  m_create->setObjectName(QStringLiteral("createBlogButton"));
  column->addSpacing(6);
  connect(m_create, &QPushButton::clicked, this, [this] { create(); });
  column->addWidget(m_create);
  // Equal stretches above and below keep the fixed-width card in the vertical middle.
  outer->addStretch(1);
  outer->addWidget(card, 0, Qt::AlignHCenter);
  outer->addStretch(1);
}

// Does nothing while an earlier creation is running or when the title is blank, so a title of
// three spaces sends no request. A blank description is passed as no description rather than as an
// empty string.
void _CreateBlogView::create() {
  if (m_creating) return;
  const QString title = m_title->text().trimmed();
  if (title.isEmpty()) return;
  const QString description = m_description->toPlainText().trimmed();
  // The flag must be set before the task is created. The coroutine starts at once and clears the
  // flag when it ends, so setting it afterwards could leave the form busy for good.
  _setCreating(true);
  startUserAction(this, QStringLiteral("creating blog"),
                  _create(QPointer<_CreateBlogView>(this), *m_ref, title,
                          description.isEmpty() ? std::nullopt : std::optional<QString>(description)));
}

// Waits for the author's profile first, because the blog is created under its id. On success the
// form is not cleared here: BlogTab replaces it when the watched provider delivers a blog.
QCoro::Task<void> _CreateBlogView::_create(QPointer<_CreateBlogView> self, state::SharedRef ref, QString title,
                                           std::optional<QString> description) {
  std::exception_ptr failure;
  try {
    const AuthorProfile profile = co_await ref->future(authorProfileProvider);
    co_await BlogActions::createBlog(ref, profile.id, std::move(title), std::move(description));
  } catch (...) {
    failure = std::current_exception();
  }
  // The busy state ends for success and failure alike, provided the form still exists.
  if (self) self->_setCreating(false);
  // Rethrown so that startUserAction, which was given this task, learns of the failure. This comes
  // after the reset, or a failed attempt would leave the button disabled.
  if (failure) std::rethrow_exception(failure);
}

// Keeps flag, button and ring in step; change the state through here and not by setting m_creating
// alone.
void _CreateBlogView::_setCreating(bool creating) {
  m_creating = creating;
  m_create->setEnabled(!creating);
  showButtonBusy(m_create, m_ring, QStringLiteral("Create Blog"), creating);
}

// Management view -------------------------------------------------------------------------------------

_BlogManagementView::_BlogManagementView(state::Ref& ref, Blog blog, QWidget* parent)
    : QWidget(parent), m_ref(ref.shared_from_this()), m_blog(std::move(blog)) {
  // The fields are filled once from the blog passed in and are not refreshed afterwards. BlogTab
  // counts on this when it keeps the view across reloads of the same blog.
  setObjectName(QStringLiteral("blogManagementView"));
  const Theme& theme = themeOf(m_ref);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  outer->addWidget(scroll);
  auto* page = new QWidget(scroll);
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(32, 24, 32, 24);
  column->setSpacing(14);

  // Made before the heading, because makeSectionLabel takes the button as an argument.
  m_save = busyCapableButton(QStringLiteral("Save Settings"), &m_saveRing, page);
  m_save->setObjectName(QStringLiteral("saveSettingsButton"));
  connect(m_save, &QPushButton::clicked, this, [this] { saveSettings(); });
  column->addWidget(makeSectionLabel(themeOf(m_ref), QStringLiteral("Blog Settings"), page, m_save));

  auto* card = new QFrame(page);
  card->setObjectName(QStringLiteral("blogSettingsCard"));
  card->setStyleSheet(QStringLiteral("QFrame#blogSettingsCard { background: white; border-radius: 12px; border: 1px solid rgba(0,0,0,0.06); }"));
  auto* cardColumn = new QVBoxLayout(card);
  cardColumn->setContentsMargins(20, 16, 20, 16);
  cardColumn->setSpacing(8);
  auto* fields = new QHBoxLayout;
  auto* titleColumn = new QVBoxLayout;
  titleColumn->addWidget(plain(QStringLiteral("Blog Title"), card));
  m_title = new QLineEdit(m_blog.title, card);
  m_title->setObjectName(QStringLiteral("blogTitleField"));
  QuorvantaDialog::inputDecoration(ref, m_title, QStringLiteral("Blog Title"), QStringLiteral("My Writing Journey"));
  titleColumn->addWidget(m_title);
  fields->addLayout(titleColumn, 1);
  auto* slugColumn = new QVBoxLayout;
  slugColumn->addWidget(plain(QStringLiteral("URL Slug"), card));
  m_slug = new QLineEdit(m_blog.slug, card);
  m_slug->setObjectName(QStringLiteral("blogSlugField"));
  QuorvantaDialog::inputDecoration(ref, m_slug, QStringLiteral("URL Slug"), QStringLiteral("my-writing-journey"));
  slugColumn->addWidget(m_slug);
  fields->addLayout(slugColumn, 1);
  cardColumn->addLayout(fields);
  cardColumn->addWidget(plain(QStringLiteral("Description"), card));
  m_description = twoLineField(theme, QStringLiteral("What's your blog about?"), card);
  m_description->setObjectName(QStringLiteral("blogDescriptionField"));
  m_description->setAccessibleName(QStringLiteral("Description"));
  // A missing description shows as an empty field, and saveSettings turns an empty field back into
  // a missing description, so the value survives an edit of the other fields.
  m_description->setPlainText(m_blog.description.value_or(QString()));
  cardColumn->addWidget(m_description);
  auto* switchRow = new QHBoxLayout;
  auto* switchTexts = new QVBoxLayout;
  switchTexts->setSpacing(2);
  switchTexts->addWidget(plain(QStringLiteral("Public blog"), card));
  // Starts empty; _refreshSubtitle sets the text once the switch and the slug field both exist.
  m_subtitle = plain(QString(), card);
  m_subtitle->setObjectName(QStringLiteral("publicBlogSubtitle"));
  m_subtitle->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(theme.softInk.name()));
  switchTexts->addWidget(m_subtitle);
  switchRow->addLayout(switchTexts, 1);
  m_public = new QCheckBox(card);
  m_public->setObjectName(QStringLiteral("publicBlogSwitch"));
  m_public->setAccessibleName(QStringLiteral("Public blog"));
  m_public->setChecked(m_blog.isPublic);
  switchRow->addWidget(m_public);
  cardColumn->addLayout(switchRow);
  column->addWidget(card);

  m_newPost = new QPushButton(materialIcon(QStringLiteral("add"), theme.accent, 16), QStringLiteral("New Post"), page);
  m_newPost->setObjectName(QStringLiteral("newPostButton"));
  m_newPost->setProperty("buttonKind", "text");
  connect(m_newPost, &QPushButton::clicked, this, [this] {
    startUserAction(this, QStringLiteral("creating post"), _newPost(QPointer<_BlogManagementView>(this), *m_ref, m_blog.id));
  });
  column->addSpacing(8);
  column->addWidget(makeSectionLabel(themeOf(m_ref), QStringLiteral("Posts"), page, m_newPost));
  // A container of its own for the posts, so _renderPosts can swap what is inside without
  // disturbing the settings card above it.
  m_posts = new QWidget(page);
  m_posts->setObjectName(QStringLiteral("blogPostsArea"));
  m_postsLayout = new QVBoxLayout(m_posts);
  m_postsLayout->setContentsMargins(0, 0, 0, 0);
  column->addWidget(m_posts);
  column->addStretch(1);
  scroll->setWidget(page);

  // The handlers are connected only after the fields have been filled. textChanged and toggled
  // also fire for changes made by code, so connecting them earlier would mark an untouched blog as
  // changed and enable Save.
  connect(m_title, &QLineEdit::textEdited, this, [this] { _markChanged(); });
  // The slug is part of the address shown under the switch, so typing in it updates that line as
  // well.
  connect(m_slug, &QLineEdit::textEdited, this, [this] {
    _markChanged();
    _refreshSubtitle();
  });
  connect(m_description, &QPlainTextEdit::textChanged, this, [this] { _markChanged(); });
  connect(m_public, &QCheckBox::toggled, this, [this] {
    _markChanged();
    _refreshSubtitle();
  });
  _refreshSubtitle();
  _refreshButtons();
  // The watcher has to exist before the first _renderPosts, which reads the posts through it and
  // thereby subscribes. From then on a change of the list runs the same method again.
  m_watcher = new state::ProviderWatcher(*m_ref, this, [this] { _renderPosts(); });
  _renderPosts();
}

// The mark is not a comparison with the saved values: typing a letter and removing it again still
// counts as a change. A successful save clears it.
void _BlogManagementView::_markChanged() {
  m_changed = true;
  _refreshButtons();
}

// Save can be pressed only with changes and no save under way. While saving, the button is
// disabled and shows the ring; after a failed save m_changed is still true, so the button is
// available for another try.
void _BlogManagementView::_refreshButtons() {
  m_save->setEnabled(m_changed && !m_saving);
  showButtonBusy(m_save, m_saveRing, QStringLiteral("Save Settings"), m_saving);
}

// Uses the text in the slug field rather than the stored slug, so the author sees the resulting
// address before saving.
void _BlogManagementView::_refreshSubtitle() {
  if (!m_public->isChecked()) {
    m_subtitle->setText(QStringLiteral("Only you can see this blog"));
    return;
  }
  m_subtitle->setText(QStringLiteral("Visible at ") + blogAddressText(m_ref->read(blogSiteProvider), m_slug->text()));
}

// Repeats the button's conditions, so a direct call without changes or during a save is ignored as
// well.
void _BlogManagementView::saveSettings() {
  if (!m_changed || m_saving) return;
  m_saving = true;
  // Shows the ring before the request starts; _save calls the same method again at the end to take
  // it away.
  _refreshButtons();
  const QString description = m_description->toPlainText().trimmed();
  // Started as a background task and not as a user action, because _save catches its own failures
  // and shows them itself.
  startBackground(QStringLiteral("saving blog settings"),
                  _save(QPointer<_BlogManagementView>(this), *m_ref, m_blog, m_title->text().trimmed(),
                        description.isEmpty() ? std::nullopt : std::optional<QString>(description),
                        m_slug->text().trimmed(), m_public->isChecked()));
}

// All input is passed by value, so the request does not depend on the view or its fields staying
// alive. The author's profile is awaited first, as the update needs its id along with that of the
// blog.
QCoro::Task<void> _BlogManagementView::_save(QPointer<_BlogManagementView> self, state::SharedRef ref, Blog blog,
                                             QString title, std::optional<QString> description, QString slug,
                                             bool isPublic) {
  std::exception_ptr failure;
  try {
    const AuthorProfile profile = co_await ref->future(authorProfileProvider);
    co_await BlogActions::updateBlog(ref, profile.id, blog.id, std::move(title), std::move(description),
                                     std::move(slug), isPublic);
  } catch (...) {
    failure = std::current_exception();
  }
  // The request has finished by now either way; without a view there is no button to reset and no
  // place to show a message.
  if (!self) co_return;
  // A failure leaves m_changed set, so the settings still count as unsaved.
  if (failure) SnackBarHost::showMessage(self, userFailureText(QStringLiteral("Error saving: "), failure));
  else self->m_changed = false;
  // Cleared on both paths, and before _refreshButtons, which derives the button's state from it.
  self->m_saving = false;
  self->_refreshButtons();
}

// The post is created on the server first, and the tab is opened with the id and title that come
// back. If the view has been closed meanwhile, the post exists but no tab opens. An exception
// passes through to startUserAction.
QCoro::Task<void> _BlogManagementView::_newPost(QPointer<_BlogManagementView> self, state::SharedRef ref, Uuid blogId) {
  const BlogPost post = co_await BlogActions::createPost(ref, blogId);
  if (self) openBlogPostTab(*ref, post);
}

// The post is a copy, because the dialog can stay open while the rows are rebuilt. The anchor is
// needed only as the dialog's parent; after the answer no widget is touched, so it is not checked
// again.
QCoro::Task<void> _BlogManagementView::_delete(QPointer<QWidget> anchor, state::SharedRef ref, BlogPost post) {
  if (!anchor) co_return;
  const bool yes = co_await ConfirmDeleteDialog::run(themeOf(ref),
      anchor, QStringLiteral("Delete Post"),
      QStringLiteral("Delete \"%1\"? This cannot be undone.").arg(post.title));
  // Anything but a yes ends here, before a request is made.
  if (!yes) co_return;
  co_await BlogActions::deletePost(ref, post.blogId, post.id);
}

// Runs once from the constructor and again on each change reported by the watcher. It builds a
// complete replacement for the posts area, in the order error, loading, empty, list, and swaps it
// in at the end.
void _BlogManagementView::_renderPosts() {
  const Theme& theme = themeOf(m_ref);
  // The provider is keyed by blog id, so this view follows only the posts of its own blog.
  const auto& posts = m_watcher->watch(myBlogPostsProvider(m_blog.id));
  QWidget* next = nullptr;
  if (posts.hasError()) {
    auto* error = plain(userFailureText(QStringLiteral("Error loading posts: "), posts.error), m_posts);
    error->setObjectName(QStringLiteral("errorLine"));
    error->setWordWrap(true);
    error->setStyleSheet(QStringLiteral("color: #B3261E;"));
    next = error;
  } else if (!posts.hasValue()) {
    next = centred(new BusyRing(theme.accent, 22, 2.2), m_posts);
  } else if (posts.value->empty()) {
    auto* empty = plain(QStringLiteral("No posts yet. Click \"New Post\" to write your first one."), m_posts);
    empty->setObjectName(QStringLiteral("noPostsText"));
    empty->setAlignment(Qt::AlignCenter);
    empty->setStyleSheet(QStringLiteral("font-style: italic; color: %1; padding: 24px;").arg(theme.softInk.name()));
    next = empty;
  } else {
    auto* card = new QFrame(m_posts);
    card->setObjectName(QStringLiteral("blogPostsCard"));
    card->setStyleSheet(QStringLiteral("QFrame#blogPostsCard { background: white; border-radius: 12px; border: 1px solid rgba(0,0,0,0.06); }"));
    auto* rows = new QVBoxLayout(card);
    rows->setContentsMargins(0, 4, 0, 4);
    rows->setSpacing(0);
    bool first = true;
    for (const BlogPost& post : *posts.value) {
      // A thin line goes before each row except the first, so three posts get two lines and none
      // hangs below the last row.
      if (!first) {
        auto* rule = new QFrame(card);
        rule->setFixedHeight(1);
        rule->setStyleSheet(QStringLiteral("background: rgba(0,0,0,0.06);"));
        rows->addWidget(rule);
      }
      first = false;
      // The status alone decides the row's icon, its chip and which way the publish button works.
      const bool published = post.status == BlogPostStatus::published;
      auto* row = new QWidget(card);
      row->setObjectName(QStringLiteral("blogPostRow"));
      // Records which post the row stands for, so a row can be matched to its post from outside.
      row->setProperty("postId", post.id.toString());
      auto* line = new QHBoxLayout(row);
      line->setContentsMargins(16, 10, 10, 10);
      line->setSpacing(10);
      auto* icon = new QLabel(row);
      icon->setPixmap(published ? materialIconPixmap(QStringLiteral("public"), kPublishedGreen, 20)
                                : materialIconPixmap(QStringLiteral("edit_note"), kDraftGrey, 20));
      line->addWidget(icon);
      auto* texts = new QVBoxLayout;
      texts->setSpacing(2);
      auto* title = plain(post.title, row);
      title->setObjectName(QStringLiteral("postTitle"));
      title->setStyleSheet(QStringLiteral("font-weight: 600;"));
      texts->addWidget(title);
      auto* subtitle = plain(blogPostSubtitle(post), row);
      subtitle->setObjectName(QStringLiteral("postSubtitle"));
      subtitle->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(theme.softInk.name()));
      texts->addWidget(subtitle);
      line->addLayout(texts, 1);
      line->addWidget(statusChip(published, row), 0, Qt::AlignVCenter);
      // The button offers the opposite of the current state: a published post gets Unpublish, a
      // draft gets Publish.
      auto* publish = rowButton(published ? QStringLiteral("unpublished") : QStringLiteral("publish"),
                                published ? QStringLiteral("Unpublish") : QStringLiteral("Publish"), theme.ink, row);
      publish->setObjectName(QStringLiteral("publishPostButton"));
      // Post and state are captured by value, as the list this loop runs over may be replaced
      // before the click. The handler therefore acts on the state the row was drawn with.
      connect(publish, &QToolButton::clicked, this, [this, post, published] {
        if (published)
          startUserAction(this, QStringLiteral("unpublishing post"), BlogActions::unpublishPost(*m_ref, post.blogId, post.id));
        else
          startUserAction(this, QStringLiteral("publishing post"), BlogActions::publishPost(*m_ref, post.blogId, post.id));
      });
      line->addWidget(publish);
      auto* edit = rowButton(QStringLiteral("edit"), QStringLiteral("Edit"), theme.ink, row);
      edit->setObjectName(QStringLiteral("editPostButton"));
      connect(edit, &QToolButton::clicked, this, [this, post] { openBlogPostTab(*m_ref, post); });
      line->addWidget(edit);
      auto* remove = rowButton(QStringLiteral("delete_outline"), QStringLiteral("Delete"), kDeleteRed, row);
      remove->setObjectName(QStringLiteral("deletePostButton"));
      connect(remove, &QToolButton::clicked, this, [this, post] {
        // The anchor is the whole view and not the row, because a redraw of the posts while the
        // dialog is open would delete the row.
        startUserAction(this, QStringLiteral("deleting post"), _delete(QPointer<QWidget>(this), *m_ref, post));
      });
      line->addWidget(remove);
      rows->addWidget(row);
    }
    next = card;
  }
  // The old rows go through deleteLater since a redraw may start from a click on one of their
  // buttons, which must outlive its own signal.
  if (m_postsContent) {
    m_postsLayout->removeWidget(m_postsContent);
    m_postsContent->deleteLater();
  }
  m_postsContent = next;
  m_postsLayout->addWidget(next);
}

// Page ------------------------------------------------------------------------------------------------

BlogTab::BlogTab(state::Ref& ref, QWidget* parent) : QWidget(parent), m_ref(ref.shared_from_this()) {
  setObjectName(QStringLiteral("blogTab"));
  m_layout = new QVBoxLayout(this);
  m_layout->setContentsMargins(0, 0, 0, 0);
  // Created before the first render, which subscribes to the blog through it.
  m_watcher = new state::ProviderWatcher(*m_ref, this, [this] { render(); });
  render();
}

// Chooses the content from the state of the watched blog. Branches that find a suitable widget
// already on display return early and leave it untouched; the others build a new one, which
// replaces the old at the end.
void BlogTab::render() {
  const Theme& theme = themeOf(m_ref);
  const auto& blog = m_watcher->watch(myBlogProvider);
  QWidget* next = nullptr;
  if (blog.hasError()) {
    auto* error = plain(userFailureText(QStringLiteral("Error loading blog: "), blog.error), this);
    error->setObjectName(QStringLiteral("errorLine"));
    error->setWordWrap(true);
    error->setAlignment(Qt::AlignCenter);
    next = error;
  } else if (!blog.hasValue()) {
    // A repeated loading state keeps the ring already turning instead of restarting it. The test
    // relies on the object name given to the box just below.
    if (m_content && m_content->objectName() == u"blogLoading") return;
    next = centred(new BusyRing(theme.accent, 24, 2.4), this);
    next->setObjectName(QStringLiteral("blogLoading"));
  } else if (!*blog.value) {
    // The value has loaded but holds no blog. A form already on display is kept, so a reload does
    // not wipe what has been typed. On the first render m_content is null, and the cast then
    // simply fails.
    if (qobject_cast<_CreateBlogView*>(m_content)) return;
    next = new _CreateBlogView(*m_ref, this);
  } else {
    // The management view keeps what the author typed across reloads of the same blog.
    if (auto* shown = qobject_cast<_BlogManagementView*>(m_content); shown && shown->blog().id == (*blog.value)->id)
      return;
    // Reached when the display shows something other than this blog's view, for example the create
    // form right after a blog was created, or a view for a different blog id.
    next = new _BlogManagementView(*m_ref, **blog.value, this);
  }
  // From here on next is set, since each branch above either made a widget or returned.
  if (m_content) {
    m_layout->removeWidget(m_content);
    m_content->deleteLater();
  }
  m_content = next;
  m_layout->addWidget(next);
}

}  // namespace qv
