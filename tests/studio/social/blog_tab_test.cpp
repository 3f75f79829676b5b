// The My Blog page against the server double: the create form, the settings and the posts list.

#include "studio/social/blog_tab.h"

#include "platform/async/user_action.h"
#include "studio/components/dialogs/confirm_delete_dialog.h"
#include "studio/components/dialogs/dialog_host.h"
#include "studio/components/snack_bar_host.h"
#include "studio/providers/navigation_providers.h"
#include "tests/studio/social/social_fixture.h"
#include "tests/support/qstring_print.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace qvtest {
namespace {
using namespace qv;

// Runs the blog page in a window against a server double and checks both sides: what the widgets
// show and what was sent or stored. A test prepares the server's state, calls open(), then waits
// with shown() until the page's content has become the create form or the management view. From
// there it clicks and types, waits with pumpUntil for the answer, and compares call counts, last
// arguments and stored records. Failures are scripted on the server before the click or load that
// should meet them, and messages passed to the error reporter gather in a list.
struct BlogPage : SocialFixture {
  QWidget window;
  // Null until open() has run, so server state and scripted replies for the first load have to be
  // set before that.
  BlogTab* page = nullptr;
  QStringList reported;
  // Declared after `reported`, so it is destroyed first and its callback cannot write to a list
  // that is already gone.
  UserErrorReporterScope reporter{[this](QObject*, const QString& message) { reported << message; }};

  void open() {
    window.resize(1100, 800);
    page = new BlogTab(container.ref(), &window);
    // No layout is installed on the window here, so the page gets its size by hand.
    page->resize(window.size());
    window.show();
  }
  template <class T>
  T* shown() {
    T* found = nullptr;
    // EXPECT rather than ASSERT, because ASSERT returns without a value and this function must
    // return one. On a timeout the result is null, which callers can check before using it.
    EXPECT_TRUE(pumpUntil([&] { return (found = qobject_cast<T*>(page->content())) != nullptr; }));
    return found;
  }
  std::vector<QWidget*> rows(_BlogManagementView* view) {
    std::vector<QWidget*> out;
    // A widget with the row's name but a missing or empty postId is not counted, so the size of
    // the result is the number of real posts in the list.
    for (auto* r : view->postsArea()->findChildren<QWidget*>(QStringLiteral("blogPostRow")))
      if (!r->property("postId").toString().isEmpty()) out.push_back(r);
    return out;
  }
  // The row of one post, wherever the server's order puts it.
  QWidget* rowOf(_BlogManagementView* view, const Uuid& postId) {
    for (QWidget* r : rows(view))
      if (r->property("postId").toString() == postId.toString()) return r;
    return nullptr;
  }
  // A missing label and an empty one read the same here. Any widget above the label will do as
  // `row`, because findChild searches the whole subtree.
  QString textOf(QWidget* row, const char* name) {
    auto* label = row->findChild<QLabel*>(QString::fromLatin1(name));
    return label ? label->text() : QString();
  }
};

TEST(BlogTabView, CreatesABlogFromTheFormWithTrimmedFields) {
  BlogPage f;
  f.open();
  auto* form = f.shown<_CreateBlogView>();
  ASSERT_NE(form, nullptr);
  // A title of spaces does nothing.
  QTest::keyClicks(form->titleField(), QStringLiteral("   "));
  form->createButton()->click();
  // Waiting for the calls to be answered first gives a wrongly sent create the time to show up in
  // the count below.
  ASSERT_TRUE(callsAnswered(f.client));
  EXPECT_EQ(f.calls("blog", "createBlog"), 0);
  // Replaces the three typed spaces. The two leading blanks and the trailing one must be gone from
  // the request.
  form->titleField()->setText(QStringLiteral("  Lantern Notes "));
  form->descriptionField()->setPlainText(QStringLiteral("   "));
  form->createButton()->click();
  auto* view = f.shown<_BlogManagementView>();
  ASSERT_NE(view, nullptr);
  const Json args = f.lastArgs("blog", "createBlog");
  EXPECT_EQ(args.at("title").get<std::string>(), "Lantern Notes");
  // A description of blanks is sent as null, not as an empty string. The slug is null too, and the
  // stored "lantern-notes" further down is made on the server's side.
  EXPECT_TRUE(args.at("description").is_null());
  EXPECT_TRUE(args.at("slug").is_null());
  EXPECT_EQ(view->titleField()->text(), "Lantern Notes");
  // The new view starts from the stored blog, so there is nothing to save yet.
  EXPECT_FALSE(view->saveButton()->isEnabled());
  const std::optional<Blog> stored = f.storedBlog();
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->title, "Lantern Notes");
  EXPECT_FALSE(stored->description);
  EXPECT_EQ(stored->slug, "lantern-notes");
  EXPECT_EQ(stored->authorId, f.me.id);
}

TEST(BlogTabView, AFailedCreateIsReportedAndKeepsTheForm) {
  BlogPage f;
  // Takes the place of the normal answer to createBlog, so nothing is stored.
  f.server.expect("blog", "createBlog", FakeServer::Reply::statusOnly(500, "{\"message\":\"no room\"}"));
  f.open();
  auto* form = f.shown<_CreateBlogView>();
  form->titleField()->setText(QStringLiteral("Lantern Notes"));
  form->createButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return !f.reported.isEmpty(); }));
  EXPECT_TRUE(f.reported[0].startsWith("Error creating blog: ")) << f.reported[0].toStdString();
  // Comparing the pointer shows that this is the same form, not a new one filled in again.
  EXPECT_EQ(qobject_cast<_CreateBlogView*>(f.page->content()), form);
  EXPECT_TRUE(form->createButton()->isEnabled());
  EXPECT_EQ(form->titleField()->text(), "Lantern Notes");
  EXPECT_FALSE(f.storedBlog());
}

TEST(BlogTabView, SettingsFollowTypingAndSaveOnlyWhatChanged) {
  BlogPage f;
  f.haveBlog(true);
  f.open();
  auto* view = f.shown<_BlogManagementView>();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->publicSubtitle()->text(), "Visible at quorvanta.example/blog/lantern-notes");
  // The typed keys go after the loaded slug, giving "lantern-notes-two". The subtitle follows the
  // field at once, before any save.
  QTest::keyClicks(view->slugField(), QStringLiteral("-two"));
  EXPECT_EQ(view->publicSubtitle()->text(), "Visible at quorvanta.example/blog/lantern-notes-two");
  EXPECT_TRUE(view->saveButton()->isEnabled());
  // Switched off and on again, so the value ends where it started and the subtitle is seen in both
  // states.
  view->publicSwitch()->setChecked(false);
  EXPECT_EQ(view->publicSubtitle()->text(), "Only you can see this blog");
  view->publicSwitch()->setChecked(true);
  view->descriptionField()->setPlainText(QStringLiteral("  "));
  view->titleField()->setText(QStringLiteral(" Lantern Notes II "));
  view->saveButton()->click();
  // The call is counted before its answer has been handled, so the test also waits until the view
  // no longer differs from what was saved.
  ASSERT_TRUE(pumpUntil([&] { return f.calls("blog", "updateBlog") == 1 && !view->changed(); }));
  const Json args = f.lastArgs("blog", "updateBlog");
  // at() throws on a missing key, so these lines also check that all four fields are in the
  // request, isPublic included.
  EXPECT_EQ(args.at("title").get<std::string>(), "Lantern Notes II");
  EXPECT_EQ(args.at("slug").get<std::string>(), "lantern-notes-two");
  EXPECT_TRUE(args.at("description").is_null());
  EXPECT_TRUE(args.at("isPublic").get<bool>());
  // One load from opening the page and one after the save.
  ASSERT_TRUE(pumpUntil([&] { return f.calls("blog", "getMyBlog") == 2; }));
  const std::optional<Blog> stored = f.storedBlog();
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->title, "Lantern Notes II");
  EXPECT_EQ(stored->slug, "lantern-notes-two");
  EXPECT_FALSE(stored->description);
  EXPECT_TRUE(stored->isPublic);
  ASSERT_TRUE(callsAnswered(f.client));
  EXPECT_EQ(qobject_cast<_BlogManagementView*>(f.page->content()), view);  // the reload keeps the view
  EXPECT_FALSE(view->saveButton()->isEnabled());
  QTest::keyClicks(view->slugField(), QStringLiteral("s"));
  EXPECT_TRUE(view->saveButton()->isEnabled());

  f.server.expect("blog", "updateBlog", FakeServer::Reply::statusOnly(409, "{\"message\":\"slug taken\"}"));
  view->saveButton()->click();
  // A failed save is looked for in the window's snack bar, unlike a failed create, which goes to
  // the error reporter.
  ASSERT_TRUE(pumpUntil([&] { return SnackBarHost::of(&f.window)->currentText().startsWith("Error saving: "); }));
  // The edit still counts as unsaved, so the button stays enabled for another try.
  EXPECT_TRUE(view->changed());
  EXPECT_TRUE(view->saveButton()->isEnabled());
  EXPECT_EQ(f.storedBlog()->slug, "lantern-notes-two");
}

TEST(BlogTabView, WithoutAWebSiteTheSubtitleShowsThePathAlone) {
  BlogPage f;
  // Has to happen before open(), so that the page is built without a site address to put before
  // the path.
  f.site.reset();
  f.haveBlog(true);
  f.open();
  auto* view = f.shown<_BlogManagementView>();
  EXPECT_EQ(view->publicSubtitle()->text(), "Visible at /blog/lantern-notes");
}

TEST(BlogTabView, NewPostAndEditOpenTheTabAndSwitchToTheWorkspace) {
  BlogPage f;
  f.haveBlog();
  f.open();
  auto* view = f.shown<_BlogManagementView>();
  // Waits for the empty list first, so the row seen later must come from the new post.
  ASSERT_TRUE(pumpUntil([&] { return f.textOf(view->postsArea(), "noPostsText") ==
                                     "No posts yet. Click \"New Post\" to write your first one."; }));
  view->newPostButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return f.tabs->opened.size() == 1; }));
  EXPECT_EQ(f.tabs->opened[0].kind, WorkspaceTabKind::blogPost);
  EXPECT_EQ(f.tabs->opened[0].title, "Untitled Post");
  EXPECT_EQ(f.container.read(requestedSectionProvider), QuorvantaSection::workspace);
  EXPECT_EQ(f.lastArgs("blog", "createPost").at("tags"), Json::array());
  ASSERT_EQ(f.storedPosts().size(), 1u);
  EXPECT_EQ(f.storedPosts()[0].title, "Untitled Post");
  EXPECT_EQ(f.tabs->opened[0].id(), QStringLiteral("blogPost:") + f.storedPosts()[0].id.toString());
  // Clears the request left by the first click. Otherwise the last check would pass even if the
  // edit button asked for nothing.
  f.container.notifier(requestedSectionProvider).clear();
  ASSERT_TRUE(pumpUntil([&] { return f.rows(view).size() == 1; }));
  f.rows(view)[0]->findChild<QToolButton*>(QStringLiteral("editPostButton"))->click();
  // Not pumped: the edit button has to open the tab within the click itself.
  ASSERT_EQ(f.tabs->opened.size(), 2);
  EXPECT_EQ(f.tabs->opened[1].id(), f.tabs->opened[0].id());  // the workspace focuses the open tab
  EXPECT_EQ(f.container.read(requestedSectionProvider), QuorvantaSection::workspace);
}

TEST(BlogTabView, PublishFlipsTheRowAndDeleteAsksFirst) {
  BlogPage f;
  f.haveBlog();
  const BlogPost first = f.havePost(QStringLiteral("First Light"));
  BlogPost odd = f.havePost(QStringLiteral("Odd One"));
  // The two labels read different fields: the chip follows the status and says "Published", while
  // the subtitle needs a time and falls back to "Draft".
  odd.status = BlogPostStatus::published;  // published, but without a time
  f.storeAsIs(odd);
  f.open();
  auto* view = f.shown<_BlogManagementView>();
  ASSERT_TRUE(pumpUntil([&] { return f.rows(view).size() == 2; }));
  // Finds the row again at each use, because a reload may replace the widgets.
  const auto row = [&](const BlogPost& post) { return f.rowOf(view, post.id); };
  ASSERT_TRUE(row(first) && row(odd));
  EXPECT_EQ(f.textOf(row(first), "postSubtitle"), "Draft");
  EXPECT_EQ(f.textOf(row(first), "statusChip"), "Draft");
  EXPECT_EQ(f.textOf(row(odd), "postSubtitle"), "Draft");
  EXPECT_EQ(f.textOf(row(odd), "statusChip"), "Published");
  auto* publish = row(first)->findChild<QToolButton*>(QStringLiteral("publishPostButton"));
  EXPECT_EQ(publish->toolTip(), "Publish");
  publish->click();
  // The null check on the row comes before textOf, which would dereference it while the list is
  // being refilled.
  ASSERT_TRUE(pumpUntil([&] { return f.rows(view).size() == 2 && row(first) && f.textOf(row(first), "statusChip") == "Published"; }));
  const std::optional<BlogPost> published = f.storedPost(first.id);
  ASSERT_TRUE(published && published->publishedAt);
  EXPECT_EQ(published->status, BlogPostStatus::published);
  // The date is taken in UTC, so 23:30 on the 3rd in a zone five hours behind reads as the 4th.
  EXPECT_EQ(f.textOf(row(first), "postSubtitle"),
            "Published " + published->publishedAt->toDateTime().toUTC().toString(QStringLiteral("yyyy-MM-dd")));
  EXPECT_EQ(row(first)->findChild<QToolButton*>(QStringLiteral("publishPostButton"))->toolTip(), "Unpublish");
  EXPECT_EQ(f.calls("blog", "getMyBlog"), 1);  // a post write reloads the posts alone

  // Cancelled: nothing is deleted.
  row(odd)->findChild<QToolButton*>(QStringLiteral("deletePostButton"))->click();
  ConfirmDeleteDialog* dialog = nullptr;
  // The predicate stores the dialog as it tests it. With no dialog on top, the cast of null gives
  // null and the wait goes on.
  ASSERT_TRUE(pumpUntil([&] { return (dialog = qobject_cast<ConfirmDeleteDialog*>(DialogHost::of(&f.window)->topDialog())); }));
  EXPECT_TRUE(dialog->findChildren<QLabel*>().size() > 0);
  bool named = false;
  for (auto* label : dialog->findChildren<QLabel*>()) named = named || label->text() == "Delete \"Odd One\"? This cannot be undone.";
  EXPECT_TRUE(named);
  dialog->cancelButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return DialogHost::of(&f.window)->topDialog() == nullptr; }));
  ASSERT_TRUE(callsAnswered(f.client));
  EXPECT_EQ(f.calls("blog", "deletePost"), 0);
  // Confirmed: the post goes and the list reloads.
  row(odd)->findChild<QToolButton*>(QStringLiteral("deletePostButton"))->click();
  // Overwrites the pointer to the cancelled dialog, which must not be used once it has closed.
  ASSERT_TRUE(pumpUntil([&] { return (dialog = qobject_cast<ConfirmDeleteDialog*>(DialogHost::of(&f.window)->topDialog())); }));
  dialog->confirmButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return f.rows(view).size() == 1; }));
  EXPECT_EQ(f.textOf(f.rows(view)[0], "postTitle"), "First Light");
  EXPECT_TRUE(f.reported.isEmpty());
  ASSERT_EQ(f.storedPosts().size(), 1u);
  EXPECT_EQ(f.storedPosts()[0].id, first.id);
}

TEST(BlogTabView, AFailedPublishIsReportedAndReloadsNothing) {
  BlogPage f;
  f.haveBlog();
  f.havePost(QStringLiteral("First Light"));
  f.open();
  auto* view = f.shown<_BlogManagementView>();
  ASSERT_TRUE(pumpUntil([&] { return f.rows(view).size() == 1; }));
  // Scripted after the list has loaded, so the click on publish is what meets it.
  f.server.expect("blog", "publishPost", FakeServer::Reply::statusOnly(500, "{\"message\":\"later\"}"));
  f.rows(view)[0]->findChild<QToolButton*>(QStringLiteral("publishPostButton"))->click();
  ASSERT_TRUE(pumpUntil([&] { return !f.reported.isEmpty(); }));
  EXPECT_TRUE(f.reported[0].startsWith("Error publishing post: ")) << f.reported[0].toStdString();
  // Still the single load from opening the page.
  EXPECT_EQ(f.calls("blog", "getMyPosts"), 1);
  EXPECT_EQ(f.storedPosts().at(0).status, BlogPostStatus::draft);
}

TEST(BlogTabView, ALoadThatFailsIsTriedAgainBeforeItsErrorShows) {
  BlogPage f;
  // One failure: the retry 200 ms later brings the form, with no error on the way.
  f.server.expect("blog", "getMyBlog", FakeServer::Reply::statusOnly(500, "{\"message\":\"down\"}"));
  f.open();
  ASSERT_TRUE(pumpUntil([&] { return f.calls("blog", "getMyBlog") == 1; }));
  ASSERT_TRUE(callsAnswered(f.client));
  // The first failure has been answered by now, yet the page still shows its loading state and no
  // error.
  EXPECT_EQ(f.page->content()->objectName(), "blogLoading");
  ASSERT_TRUE(f.afterRetries([&] { return qobject_cast<_CreateBlogView*>(f.page->content()) != nullptr; }));
  EXPECT_EQ(f.calls("blog", "getMyBlog"), 2);

  BlogPage g;
  // Unlike the single scripted reply above, this one fails the retries as well.
  g.failAlways("blog", "getMyBlog");
  g.open();
  ASSERT_TRUE(g.afterRetries([&] {
    auto* label = qobject_cast<QLabel*>(g.page->content());
    return label && label->text().startsWith("Error loading blog: ");
  }));
  // The first call and ten retries, after which the error is shown.
  EXPECT_EQ(g.calls("blog", "getMyBlog"), 11);
}

}  // namespace
}  // namespace qvtest
