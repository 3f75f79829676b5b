/*
 * Shows one blog post in a workspace tab and writes the author's edits back. _load finds the post
 * and _build makes the fields once; later _fill only replaces their contents. A few flags and
 * m_newer decide what the author may do, and _refresh turns them into the buttons, the status chip
 * and the conflict bar. Loading, saving and publishing are coroutines holding a QPointer to the
 * editor and a shared ref, so they can finish after the tab has closed. m_revision marks the
 * version the fields stand on; a different stored version holds back saving and publishing until
 * the author chooses.
 */
#include "studio/blog/blog_post_editor.h"

#include "client/protocol/definitions/blog.h"
#include "client/protocol/definitions/blog_post.h"
#include "client/protocol/definitions/blog_post_status.h"
#include "platform/async/user_action.h"
#include "platform/richtext/delta_json.h"
#include "platform/richtext/rich_text_editor.h"
#include "studio/blog/blog_looks.h"
#include "studio/collaboration_panels/server_reconnect_watch.h"
#include "studio/components/busy_ring.h"
#include "studio/components/rich_text_field.h"
#include "studio/components/rich_text_toolbar.h"
#include "studio/components/section_label.h"
#include "studio/components/snack_bar_host.h"
#include "studio/frame/workspace_tabs/workspace_tab_widgets.h"
#include "studio/providers/blog_provider.h"
#include "studio/providers/server_client_provider.h"
#include "studio/providers/theme_provider.h"
#include "studio/theme/material_icons.h"
#include "studio/theme/quorvanta_theme.h"
#include "studio/theme/theme.h"
#include "studio/world_building/world_node_tag_editor.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTextCursor>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace qv {

namespace blog_post_editor {
namespace {

// The post's stored body as a document: an empty text is an empty post, anything that is not a list
// of rich-text operations opens as its plain text.
Delta bodyDocument(const QString& body) {
  if (body.isEmpty()) return Delta();
  return parseQuillDocument(body);
}

}  // namespace
}  // namespace blog_post_editor

using namespace blog_post_editor;

BlogPostEditor::BlogPostEditor(state::Ref& ref, Uuid postId, QString tabId, WorkspaceEditorRegistry* editors,
                               QWidget* parent, BlogTabTitleUpdate updateTabTitle)
    : QWidget(parent),
      m_ref(ref.shared_from_this()),
      m_postId(postId),
      m_tabId(std::move(tabId)),
      m_updateTabTitle(std::move(updateTabTitle)),
      m_editors(editors) {
  setObjectName(QStringLiteral("blogPostEditor"));
  setAttribute(Qt::WA_StyledBackground, true);
  setStyleSheet(QStringLiteral("QWidget#blogPostEditor { background: #F7F7FC; }"));
  m_layout = new QVBoxLayout(this);
  m_layout->setContentsMargins(0, 0, 0, 0);
  m_placeholder = new WorkspaceTabLoading(themeOf(m_ref), this);
  m_layout->addWidget(m_placeholder);
  // The registry may be null, here and in the destructor. The two calls must use the same tab id
  // and pointer, so m_tabId has to stay as it is while the editor lives.
  if (m_editors) m_editors->registerDirtyAware(m_tabId, this);
  auto* back = new ServerReconnectWatch(m_ref->read(serverClientProvider), this);
  connect(back, &ServerReconnectWatch::reconnected, this, [this] {
    // m_post is empty until _build has run, so a reconnection during the first load, or after a
    // load that failed, checks nothing.
    if (m_post) startBackground(QStringLiteral("checking the blog post"), _checkRevision(QPointer<BlogPostEditor>(this), *m_ref));
  });
  // After the first frame: the tab shows its spinner before anything waits.
  QTimer::singleShot(0, this, [this] {
    // The timer has the editor as its context, so a tab closed before the timer fires starts no
    // load.
    startBackground(QStringLiteral("loading blog post"), _load(QPointer<BlogPostEditor>(this), *m_ref, m_postId));
  });
}

BlogPostEditor::~BlogPostEditor() {
  if (m_editors) m_editors->unregisterDirtyAware(m_tabId, this);
}

// Empty unless the load ended in a message, such as "Post not found".
QString BlogPostEditor::message() const { return m_messageLabel ? m_messageLabel->text() : QString(); }

void BlogPostEditor::_showMessage(const QString& text) {
  // The message takes over the placeholder's role from the spinner, so m_placeholder points at
  // whatever fills the tab while there are no fields.
  if (m_placeholder) {
    m_layout->removeWidget(m_placeholder);
    m_placeholder->deleteLater();
  }
  auto* message = new WorkspaceTabMessage(themeOf(m_ref), text, this);
  m_messageLabel = message->findChild<QLabel*>();
  m_placeholder = message;
  m_layout->addWidget(message);
}

// The arguments are taken by value because a coroutine keeps its own copies across each wait. Once
// a wait is over, self may be null and must be checked before the editor is touched.
QCoro::Task<void> BlogPostEditor::_load(QPointer<BlogPostEditor> self, state::SharedRef ref, Uuid postId) {
  std::optional<BlogPost> found;
  bool noBlog = false;
  std::exception_ptr failure;
  try {
    const std::optional<Blog> blog = co_await ref->future(myBlogProvider);
    if (!blog) {
      noBlog = true;
    } else {
      // The post is picked out of the blog's whole list by its id, so one that is no longer in the
      // list counts as not found.
      const std::vector<BlogPost> posts = co_await ref->future(myBlogPostsProvider(blog->id));
      for (const BlogPost& post : posts) {
        if (post.id == postId) {
          found = post;
          break;
        }
      }
    }
  } catch (...) {
    // Kept instead of shown here, so that the single check of self below covers success and
    // failure alike.
    failure = std::current_exception();
  }
  if (!self) co_return;
  if (failure) {
    self->_showMessage(userFailureText(QStringLiteral("Error loading post: "), failure));
    co_return;
  }
  if (noBlog || !found) {
    self->_showMessage(QStringLiteral("Post not found"));
    co_return;
  }
  self->_build(*found);
  // Comes after _build, so a listener finds the fields filled. A load that ends in a message does
  // not emit it.
  emit self->loaded();
}

void BlogPostEditor::_build(const BlogPost& post) {
  const Theme& theme = themeOf(m_ref);
  // While this is set, _markChanged ignores what the fields report, so filling them does not count
  // as an edit.
  m_loading = true;
  m_post = post;
  // _checkRevision compares this time with the stored post's. Each step that takes over an answer
  // from the server must move it on, or the editor's own write would look like a change made
  // elsewhere.
  m_revision = post.updatedAt;
  m_tagList.clear();
  for (const QString& tag : post.tags) m_tagList << tag;

  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* page = new QWidget(scroll);
  page->setObjectName(QStringLiteral("blogPostPage"));
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(32, 24, 32, 24);
  column->setSpacing(12);

  // Header: tile, caption and title, status, publish and save.
  auto* header = new QHBoxLayout;
  header->setSpacing(12);
  auto* tile = new QLabel(page);
  tile->setFixedSize(40, 40);
  tile->setAlignment(Qt::AlignCenter);
  QColor tint = theme.accent;
  tint.setAlphaF(0.12f);
  tile->setStyleSheet(QStringLiteral("background: rgba(%1,%2,%3,%4); border-radius: 10px;")
                          .arg(tint.red()).arg(tint.green()).arg(tint.blue()).arg(tint.alphaF()));
  tile->setPixmap(materialIconPixmap(QStringLiteral("rss_feed"), theme.accent, 22));
  header->addWidget(tile);
  auto* titleColumn = new QVBoxLayout;
  titleColumn->setSpacing(0);
  auto* caption = new QLabel(QStringLiteral("BLOG POST"), page);
  // The accent's small-text ink: a paler caption would not read on the page.
  caption->setStyleSheet(QStringLiteral("color: %1; font-size: 10px; font-weight: 700; letter-spacing: 2px;")
                             .arg(accentInk(theme.accent).name()));
  titleColumn->addWidget(caption);
  m_title = new QLineEdit(post.title, page);
  m_title->setObjectName(QStringLiteral("postTitleField"));
  m_title->setPlaceholderText(QStringLiteral("Post title…"));
  m_title->setAccessibleName(QStringLiteral("Post title"));
  m_title->setFrame(false);
  m_title->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; padding: 0; font-family: \"%1\"; font-size: 22px; font-weight: 700; }").arg(headingFontFamily()));
  titleColumn->addWidget(m_title);
  header->addLayout(titleColumn, 1);
  m_chip = new QLabel(page);
  m_chip->setObjectName(QStringLiteral("statusChip"));
  header->addWidget(m_chip, 0, Qt::AlignVCenter);
  m_publish = new QPushButton(page);
  m_publish->setObjectName(QStringLiteral("publishButton"));
  styleOutlinedButton(theme, m_publish);
  m_publish->setMinimumWidth(96);
  // The ring is a child of the button, so showButtonBusy can place it in the button's own
  // coordinates. It stays hidden until a publish runs.
  m_publishRing = new BusyRing(theme.accent, 14, 2, m_publish);
  m_publishRing->hide();
  connect(m_publish, &QPushButton::clicked, this, [this] { togglePublished(); });
  header->addWidget(m_publish, 0, Qt::AlignVCenter);
  m_save = new QPushButton(QStringLiteral("Save"), page);
  m_save->setObjectName(QStringLiteral("saveButton"));
  m_save->setProperty("buttonKind", "filled");
  m_save->setMinimumWidth(80);
  m_saveRing = new BusyRing(Qt::white, 14, 2, m_save);
  m_saveRing->hide();
  connect(m_save, &QPushButton::clicked, this, [this] { save(); });
  header->addWidget(m_save, 0, Qt::AlignVCenter);
  column->addLayout(header);

  m_conflictBar = new QFrame(page);
  m_conflictBar->setObjectName(QStringLiteral("conflictBar"));
  m_conflictBar->setStyleSheet(QStringLiteral("QFrame#conflictBar { background: rgba(245,158,11,0.10); border: 1px solid "
                                              "rgba(245,158,11,0.35); border-radius: 8px; }"));
  auto* conflictRow = new QHBoxLayout(m_conflictBar);
  conflictRow->setContentsMargins(12, 8, 8, 8);
  auto* conflictText =
      new QLabel(QStringLiteral("This post changed elsewhere. Reload or overwrite before saving."), m_conflictBar);
  conflictText->setObjectName(QStringLiteral("conflictText"));
  conflictText->setWordWrap(true);
  conflictText->setStyleSheet(QStringLiteral("color: #7A4E1E; background: transparent; border: none;"));
  conflictRow->addWidget(conflictText, 1);
  auto* reload = new QPushButton(QStringLiteral("Reload latest"), m_conflictBar);
  reload->setObjectName(QStringLiteral("reloadLatestButton"));
  styleOutlinedButton(theme, reload);
  connect(reload, &QPushButton::clicked, this, [this] { reloadLatest(); });
  conflictRow->addWidget(reload);
  auto* keep = new QPushButton(QStringLiteral("Keep my changes"), m_conflictBar);
  keep->setObjectName(QStringLiteral("keepMyChangesButton"));
  keep->setProperty("buttonKind", "filled");
  connect(keep, &QPushButton::clicked, this, [this] { keepMyChanges(); });
  conflictRow->addWidget(keep);
  m_conflictBar->hide();
  column->addWidget(m_conflictBar);

  column->addWidget(makeSectionLabel(theme, QStringLiteral("Excerpt"), page));
  m_excerpt = new QPlainTextEdit(page);
  m_excerpt->setObjectName(QStringLiteral("excerptField"));
  m_excerpt->setPlaceholderText(QStringLiteral("Short preview shown in blog listings…"));
  m_excerpt->setAccessibleName(QStringLiteral("Excerpt"));
  // The Tab key moves on to the next field instead of typing a tab character into the excerpt.
  m_excerpt->setTabChangesFocus(true);
  styleTextArea(theme, m_excerpt);
  // Room for two lines of text plus 18 pixels for padding and border: a line spacing of 17 gives 2
  // * 17 + 18 = 52.
  m_excerpt->setFixedHeight(2 * m_excerpt->fontMetrics().lineSpacing() + 18);
  m_excerpt->setPlainText(post.excerpt.value_or(QString()));
  column->addWidget(m_excerpt);

  column->addWidget(makeSectionLabel(theme, QStringLiteral("Tags"), page));
  // The callback receives the complete new list, not just the tag that changed. It is kept in
  // m_tagList, which a save reads, and handed back to the widget so that both hold the same tags.
  m_tags = new WorldNodeTagEditor(m_tagList, [this](const QStringList& tags) {
    m_tagList = tags;
    m_tags->setTags(tags);
    _markChanged();
  }, page);
  column->addWidget(m_tags);

  column->addWidget(makeSectionLabel(theme, QStringLiteral("Content"), page));
  auto* box = new QFrame(page);
  box->setObjectName(QStringLiteral("contentBox"));
  box->setFixedHeight(480);
  box->setStyleSheet(QStringLiteral("QFrame#contentBox { background: white; border: 1px solid rgba(0,0,0,0.10); border-radius: 10px; }"));
  auto* boxColumn = new QVBoxLayout(box);
  boxColumn->setContentsMargins(1, 1, 1, 1);
  boxColumn->setSpacing(0);
  m_body = makeRichTextField(*m_ref, box);
  m_body->setObjectName(QStringLiteral("postBody"));
  m_body->setFrameShape(QFrame::NoFrame);
  m_toolbar = new RichTextToolbar(
      theme, m_body,
      {QStringLiteral("bold"), QStringLiteral("italic"), QStringLiteral("underline"), QStringLiteral("strike"),
       QStringLiteral("clean"), QStringLiteral("|"), QStringLiteral("header"), QStringLiteral("|"),
       QStringLiteral("list:ordered"), QStringLiteral("list:bullet"), QStringLiteral("list:checked"), QStringLiteral("|"),
       QStringLiteral("indent:+1"), QStringLiteral("indent:-1"), QStringLiteral("|"), QStringLiteral("link")},
      box);
  boxColumn->addWidget(m_toolbar);
  auto* rule = new QFrame(box);
  rule->setFixedHeight(1);
  rule->setStyleSheet(QStringLiteral("background: rgba(0,0,0,0.08);"));
  boxColumn->addWidget(rule);
  boxColumn->addWidget(m_body, 1);
  column->addWidget(box);
  column->addStretch(1);
  scroll->setWidget(page);

  m_body->load(bodyDocument(post.body));
  // Without this, undo could step back past the load and empty the post.
  m_body->clearHistory();
  QTextCursor cursor = m_body->textCursor();
  cursor.movePosition(QTextCursor::Start);
  m_body->setTextCursor(cursor);

  // textEdited reports only the author's typing, so setText in _fill does not raise it. The
  // excerpt's textChanged comes for setPlainText too, and there _fill depends on m_loading to keep
  // the post unchanged.
  connect(m_title, &QLineEdit::textEdited, this, [this] { _markChanged(); });
  connect(m_excerpt, &QPlainTextEdit::textChanged, this, [this] { _markChanged(); });
  // Every notification of the body counts, a move of the cursor too, except while it loads.
  connect(m_body, &RichTextEditor::deltaChanged, this, [this] { _markChanged(); });
  connect(m_body, &QTextEdit::cursorPositionChanged, this, [this] { _markChanged(); });
  connect(m_body, &QTextEdit::selectionChanged, this, [this] { _markChanged(); });

  if (m_placeholder) {
    m_layout->removeWidget(m_placeholder);
    m_placeholder->deleteLater();
    m_placeholder = nullptr;
  }
  m_layout->addWidget(scroll);
  // Cleared only after the fields are filled and connected. The _refresh that follows then starts
  // with Save disabled, as nothing has been edited yet.
  m_loading = false;
  m_changed = false;
  _refresh();
}

void BlogPostEditor::_markChanged() {
  // The order of these checks matters. During a save m_changed is usually still true, so the edit
  // must be noted in m_editedWhileSaving before the early return for m_changed; otherwise text
  // typed while the save runs would be taken as saved. Past that return, only the first edit
  // refreshes the buttons, not each keystroke.
  if (m_loading) return;
  if (m_saving) m_editedWhileSaving = true;
  if (m_changed) return;
  m_changed = true;
  _refresh();
}

void BlogPostEditor::_refresh() {
  // Before the post is loaded, the chip, the buttons and the conflict bar do not exist yet.
  if (!m_post) return;
  const bool published = m_post->status == BlogPostStatus::published;
  styleBlogStatusChip(m_chip, published);
  // Publishing needs no unsaved edits, while Save does. Both are held back as long as m_newer
  // holds a version, which is also what shows the conflict bar.
  m_publish->setEnabled(!m_publishing && !m_newer);
  showButtonBusy(m_publish, m_publishRing, published ? QStringLiteral("Unpublish") : QStringLiteral("Publish"), m_publishing);
  m_save->setEnabled(m_changed && !m_saving && !m_newer);
  showButtonBusy(m_save, m_saveRing, QStringLiteral("Save"), m_saving);
  m_conflictBar->setVisible(m_newer.has_value());
}

// Fills the fields from a version of the post, as a load does.
void BlogPostEditor::_fill(const BlogPost& post) {
  // Setting the excerpt, the body and the cursor raises the signals connected in _build, so the
  // flag must cover them all. The buttons are not updated here: the caller runs _refresh
  // afterwards.
  m_loading = true;
  m_post = post;
  m_revision = post.updatedAt;
  m_tagList.clear();
  for (const QString& tag : post.tags) m_tagList << tag;
  m_title->setText(post.title);
  m_excerpt->setPlainText(post.excerpt.value_or(QString()));
  m_tags->setTags(m_tagList);
  m_body->load(bodyDocument(post.body));
  m_body->clearHistory();
  QTextCursor cursor = m_body->textCursor();
  cursor.movePosition(QTextCursor::Start);
  m_body->setTextCursor(cursor);
  m_loading = false;
  m_changed = false;
}

QCoro::Task<void> BlogPostEditor::_checkRevision(QPointer<BlogPostEditor> self, state::SharedRef ref) {
  // self is read before the first wait, so the caller must pass a living editor. The id is copied
  // because the loop below runs after waits, when the editor may be gone.
  const Uuid postId = self->m_postId;
  std::optional<BlogPost> stored;
  try {
    const std::optional<Blog> blog = co_await ref->future(myBlogProvider);
    if (!blog) co_return;
    // Drops the list already held, so that the next line asks for a fresh one. The held list could
    // only confirm the version the editor already knows.
    ref->invalidate(myBlogPostsProvider(blog->id));
    const std::vector<BlogPost> posts = co_await ref->future(myBlogPostsProvider(blog->id));
    for (const BlogPost& post : posts)
      if (post.id == postId) stored = post;
  } catch (...) {
    // Still unreachable: the next return asks again.
    co_return;
  }
  // A save under way stands on the version it was loaded from; its answer moves the revision on.
  if (!self || !stored || self->m_saving || stored->updatedAt == self->m_revision) co_return;
  // The fields are left alone: only the conflict bar appears, and the two buttons are disabled.
  // The versions are compared for equality, not for order, so with a revision of 10:00 a stored
  // time of 10:05 or 9:55 both count as a change.
  self->m_newer = std::move(stored);
  self->_refresh();
}

void BlogPostEditor::reloadLatest() {
  if (!m_newer) return;
  // Taking the version out empties m_newer, so the _refresh below hides the bar and lets the
  // author save and publish again. Edits not yet saved are replaced by this version.
  const BlogPost latest = *std::exchange(m_newer, std::nullopt);
  _fill(latest);
  _refresh();
}

void BlogPostEditor::keepMyChanges() {
  if (!m_newer) return;
  // The author's text goes over the newer version, once, as it stands now.
  m_revision = std::exchange(m_newer, std::nullopt)->updatedAt;
  // Keeps the post marked as changed if the save below fails, so the Save button can be used
  // again. m_newer has to be empty by now, because save returns at once while it holds a version.
  m_changed = true;
  _refresh();
  save();
}

void BlogPostEditor::save() {
  // m_changed is not checked here. The Save button is disabled without edits, flushPendingSaves
  // checks for itself, and keepMyChanges sets the flag first.
  if (!m_post || m_saving || m_newer) return;
  startUserAction(this, QStringLiteral("saving post"), _startSave());
}

// Not a coroutine itself: the flags are set and the fields read before it returns the task of
// _save. A second call to save therefore already finds m_saving set, and later typing cannot slip
// into what is being sent.
QCoro::Task<void> BlogPostEditor::_startSave() {
  // What is sent is taken now; the write itself does not need the editor to stay open.
  m_saving = true;
  m_editedWhileSaving = false;
  _refresh();
  // An excerpt of nothing but spaces is sent as no excerpt at all, not as an empty text.
  const QString excerpt = m_excerpt->toPlainText().trimmed();
  std::vector<QString> tags(m_tagList.begin(), m_tagList.end());
  return _save(QPointer<BlogPostEditor>(this), *m_ref, m_postId, m_title->text(), writeQuillDocument(m_body->delta()),
               std::move(tags), excerpt.isEmpty() ? std::nullopt : std::optional<QString>(excerpt));
}

// Works on the copies made by _startSave and uses the editor only to record the outcome, so the
// write goes through even when the tab closes meanwhile.
QCoro::Task<void> BlogPostEditor::_save(QPointer<BlogPostEditor> self, state::SharedRef ref, Uuid postId, QString title,
                                        QString body, std::vector<QString> tags, std::optional<QString> excerpt) {
  std::exception_ptr failure;
  bool written = false;
  try {
    const std::optional<Blog> blog = co_await ref->future(myBlogProvider);
    if (blog) {
      const BlogPost saved = co_await BlogActions::updatePost(ref, blog->id, postId, std::move(title), std::move(body),
                                                               std::move(tags), std::move(excerpt));
      // Stays false when the update throws or there is no blog. m_changed is then left as it was,
      // and the edits still count as unsaved.
      written = true;
      if (self) {
        // Moves the editor on to the version it has just written, so that the next _checkRevision
        // does not report it as a conflict.
        self->m_revision = saved.updatedAt;
        // The tab goes by the title the server now holds; a blank one keeps the new post's name.
        if (self->m_updateTabTitle) {
          // A title of "  Spring  " is shown on the tab as "Spring", and one of only spaces as
          // "Untitled Post".
          const QString shown = saved.title.trimmed().isEmpty() ? QStringLiteral("Untitled Post") : saved.title.trimmed();
          self->m_updateTabTitle(*ref, self->m_tabId, shown);
        }
      }
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (self) {
    // Cleared after a failure as well, before the exception goes on; otherwise no further save
    // could start.
    self->m_saving = false;
    // An edit made while the save ran is not in it: the post stays changed.
    if (written) self->m_changed = self->m_editedWhileSaving;
    self->_refresh();
  }
  // Passed on to whoever awaits the save: startUserAction for a plain save, or _publish, which
  // must learn of the failure so that it does not publish the post without its edits.
  if (failure) std::rethrow_exception(failure);
}

// Only starts the save and does not wait for it. The write needs nothing from the editor once it
// has begun, so the editor may be deleted right after this call.
void BlogPostEditor::flushPendingSaves() {
  // In a conflict the save waits for the author's choice.
  if (m_changed && !m_saving && !m_newer) save();
}

void BlogPostEditor::togglePublished() {
  // Publishing saves unsaved edits first, which waits for the author's choice in a conflict.
  if (!m_post || m_publishing || m_newer) return;
  // Read here only to name the action. _publish reads the status again, since it may have waited
  // for a save in between.
  const bool published = m_post->status == BlogPostStatus::published;
  startUserAction(this, published ? QStringLiteral("unpublishing post") : QStringLiteral("publishing post"),
                  _publish(QPointer<BlogPostEditor>(this), *m_ref));
}

QCoro::Task<void> BlogPostEditor::_publish(QPointer<BlogPostEditor> self, state::SharedRef ref) {
  if (!self || !self->m_post) co_return;
  if (self->m_changed && !self->m_saving) {
    // Unsaved edits go first; a save that fails is reported and nothing is published.
    try {
      co_await self->_startSave();
    } catch (...) {
      // Reported here as a failed save and ended without rethrowing, so the caller does not report
      // a failed publishing on top of it.
      if (self) SnackBarHost::showMessage(self, userFailureText(QStringLiteral("Error saving post: "), std::current_exception()));
      co_return;
    }
    if (!self) co_return;
  }
  self->m_publishing = true;
  self->_refresh();
  const Uuid postId = self->m_postId;
  // Decides the direction before the wait below: a published post is taken back, any other status
  // is published.
  const bool published = self->m_post->status == BlogPostStatus::published;
  std::exception_ptr failure;
  try {
    const std::optional<Blog> blog = co_await ref->future(myBlogProvider);
    if (blog) {
      BlogPost next;
      if (published) next = co_await BlogActions::unpublishPost(ref, blog->id, postId);
      else next = co_await BlogActions::publishPost(ref, blog->id, postId);
      if (self) {
        // The time must be read before next is moved into m_post. The new m_post gives _refresh
        // the new status, so a draft's chip turns to "Published" and its button to "Unpublish".
        // The fields are not filled again, so text typed in the meantime stays.
        self->m_revision = next.updatedAt;
        self->m_post = std::move(next);
      }
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (self) {
    // As with a save, the busy state ends whether the call worked or not, and only then does the
    // failure go on to the caller.
    self->m_publishing = false;
    self->_refresh();
  }
  if (failure) std::rethrow_exception(failure);
}

void addBlogPostTabContent(WorkspaceTabContentBuilders& builders, BlogTabTitleUpdate updateTabTitle) {
  // The builder keeps its own copy of updateTabTitle, because it makes editors for tabs opened
  // after this function has returned.
  builders.set(WorkspaceTabKind::blogPost, [updateTabTitle](const WorkspaceTabContentContext& context, QWidget* parent) {
    // The editor loads its post itself and keeps its fields: a project reload needs no rebuild.
    return WorkspaceTabContent{new BlogPostEditor(*context.ref, context.targetId, context.tabId, context.editors, parent,
                                                  updateTabTitle),
                               [](const WorkspaceTabContentContext&) {}};
  });
}

}  // namespace qv
