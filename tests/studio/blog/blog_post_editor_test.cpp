// The blog post editor against the local server (the double only fails or holds back a call): loading, what marks a post changed, saving,
// publishing and the save before its tab closes.

#include "studio/blog/blog_post_editor.h"

#include "client/protocol/definitions/app_notification.h"
#include "client/protocol/streams/method_stream.h"
#include "client/protocol/streams/method_stream_manager.h"
#include "client/protocol/streams/reconnecting_stream.h"
#include "platform/async/user_action.h"
#include "platform/richtext/rich_text_editor.h"
#include "studio/components/rich_text_toolbar.h"
#include "studio/components/snack_bar_host.h"
#include "studio/world_building/world_node_tag_editor.h"
#include "tests/studio/social/social_fixture.h"
#include "tests/support/qstring_print.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace qvtest {
namespace {
using namespace qv;

// Drives the blog post editor in a real window and checks its widgets, the calls it sends and the
// posts the server ends up holding. A page fixture stores a post, opens the editor on it and pumps
// events until it is loaded; the tests then edit through the widgets and pump again, since answers
// arrive asynchronously. The registry defined here takes the workspace's place: it keeps the
// object the editor registers for its tab, so that a test can flush it as a closing workspace
// does. Reported errors and tab renames are gathered in lists on the fixture.
class RecordingRegistry : public WorkspaceEditorRegistry {
 public:
  std::map<QString, WorkspaceDirtyAware*> dirtyAware;
  void registerEditor(const QString&, WorkspaceDocumentEditor*) override {}
  void unregisterEditor(const QString&, WorkspaceDocumentEditor*) override {}
  WorkspaceDocumentEditor* editorStateFor(const QString&) const override { return nullptr; }
  void registerDirtyAware(const QString& tabId, WorkspaceDirtyAware* editor) override { dirtyAware[tabId] = editor; }
  void unregisterDirtyAware(const QString& tabId, WorkspaceDirtyAware* editor) override {
    // Only the editor that holds the entry may remove it, so a late unregister from an earlier
    // editor of the same tab leaves its successor in place.
    if (dirtyAware[tabId] == editor) dirtyAware.erase(tabId);
  }
};

// One editor in one window, on top of the server and client of the social fixture. The editor
// pointer stays null until open() is called, and the tests reach the window's snack bar through
// the window itself.
struct EditorPage : SocialFixture {
  RecordingRegistry registry;  // outlives the window, whose editor unregisters from it
  QWidget window;
  BlogPostEditor* editor = nullptr;
  QStringList reported;
  QStringList tabTitles;  // "tab id: title", as the editor renamed its tab
  // Declared after the list it fills, so it is destroyed first and cannot append to a list that is
  // already gone.
  UserErrorReporterScope reporter{[this](QObject*, const QString& message) { reported << message; }};

  // Passing false leaves the author without a blog, a state in which the editor must still come to
  // an answer when it looks for its post.
  explicit EditorPage(bool withBlog = true) {
    if (withBlog) haveBlog();
  }
  // Returns while the post is still being fetched. The tab id is "blogPost:" plus the post id, and
  // the same string comes back in the renames, so tests rebuild it to compare.
  void open(const Uuid& postId) {
    window.resize(1000, 900);
    editor = new BlogPostEditor(container.ref(), postId, QStringLiteral("blogPost:") + postId.toString(), &registry, &window,
                                [this](state::Ref&, const QString& tabId, const QString& title) {
                                  tabTitles << tabId + QStringLiteral(": ") + title;
                                });
    editor->resize(window.size());
    window.show();
  }
  // Gives false when the editor does not load in time, so callers assert on it before they touch
  // the fields.
  bool openLoaded(const Uuid& postId) {
    open(postId);
    return pumpUntil([&] { return editor->isLoaded(); });
  }
  Json sentUpdate() const { return lastArgs("blog", "updatePost"); }
};

TEST(BlogPostEditorView, ANewPostOpensEmptyAndAClickInTheBodyEnablesSave) {
  EditorPage f;
  const Uuid id = f.havePost(QStringLiteral("Untitled Post")).id;
  ASSERT_TRUE(f.openLoaded(id));
  EXPECT_EQ(f.editor->titleField()->text(), "Untitled Post");
  EXPECT_TRUE(f.editor->body()->toPlainText().isEmpty());
  // Filling the fields from the loaded post must not count as an edit.
  EXPECT_FALSE(f.editor->saveButton()->isEnabled());
  EXPECT_EQ(f.editor->publishButton()->text(), "Publish");
  EXPECT_EQ(f.editor->statusChip()->text(), "Draft");
  EXPECT_EQ(f.registry.dirtyAware.size(), 1u);
  EXPECT_EQ(f.editor->toolbar()->keys(),
            (QStringList{"bold", "italic", "underline", "strike", "clean", "|", "header", "|", "list:ordered",
                         "list:bullet", "list:checked", "|", "indent:+1", "indent:-1", "|", "link"}));
  // Nothing is typed here: a click and two cursor moves in a body that stays empty are enough to
  // mark the post changed.
  QTest::mouseClick(f.editor->body()->viewport(), Qt::LeftButton, {}, QPoint(40, 10));
  f.editor->body()->moveCursor(QTextCursor::End);
  f.editor->body()->moveCursor(QTextCursor::Start);
  EXPECT_TRUE(f.editor->changed());
  EXPECT_TRUE(f.editor->saveButton()->isEnabled());
}

TEST(BlogPostEditorView, SavesTheTitleAsTypedAndTheBodyAsDeltaJson) {
  EditorPage f;
  // This body is plain text rather than delta JSON. The editor shows it as it is and turns it into
  // a delta only when it saves.
  const Uuid id = f.havePost(QStringLiteral("Field Notes"), QStringLiteral("An old plain-text post."), {"craft"}).id;
  ASSERT_TRUE(f.openLoaded(id));
  EXPECT_EQ(f.editor->body()->toPlainText(), "An old plain-text post.");
  // The title is typed key by key with two leading blanks, which must reach both the call and the
  // stored post untrimmed.
  f.editor->titleField()->clear();
  QTest::keyClicks(f.editor->titleField(), QStringLiteral("  Field Notes"));
  // An excerpt of nothing but blanks is sent as null and stored as no excerpt, not as three
  // spaces.
  f.editor->excerptField()->setPlainText(QStringLiteral("   "));
  // A tag already there only clears the input.
  f.editor->tagEditor()->input()->setText(QStringLiteral("craft"));
  QTest::keyClick(f.editor->tagEditor()->input(), Qt::Key_Return);
  EXPECT_TRUE(f.editor->tagEditor()->input()->text().isEmpty());
  EXPECT_EQ(f.editor->tagEditor()->tags(), QStringList{"craft"});
  f.editor->save();
  // Waits for the call and for the end of the save: the call can be counted before the editor has
  // handled its answer, and changed() is cleared only by then.
  ASSERT_TRUE(pumpUntil([&] { return f.calls("blog", "updatePost") == 1 && !f.editor->saving(); }));
  const Json sent = f.sentUpdate();
  EXPECT_EQ(sent.at("title").get<std::string>(), "  Field Notes");
  EXPECT_TRUE(sent.at("excerpt").is_null());
  EXPECT_EQ(sent.at("tags"), Json::parse(R"(["craft"])"));
  // The text without a line end becomes a single insert that closes with a newline, though
  // toPlainText() above shows none.
  EXPECT_EQ(sent.at("body").get<std::string>(), R"([{"insert":"An old plain-text post.\n"}])");
  EXPECT_FALSE(f.editor->changed());
  EXPECT_FALSE(f.editor->saveButton()->isEnabled());
  EXPECT_TRUE(f.reported.isEmpty());
  const std::optional<BlogPost> stored = f.storedPost(id);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->title, "  Field Notes");
  EXPECT_EQ(stored->body, R"([{"insert":"An old plain-text post.\n"}])");
  EXPECT_EQ(stored->tags, std::vector<QString>{"craft"});
  EXPECT_FALSE(stored->excerpt);
}

// The tab of a new post is named after the title each save stored; a title saved blank keeps the new
// post's name.
TEST(BlogPostEditorView, TheTabTakesTheSavedTitle) {
  EditorPage f;
  const Uuid id = f.havePost(QStringLiteral("Untitled Post"), QString(), {}).id;
  const QString tab = QStringLiteral("blogPost:") + id.toString();
  ASSERT_TRUE(f.openLoaded(id));
  EXPECT_TRUE(f.tabTitles.isEmpty()) << "opening renames nothing";
  f.editor->titleField()->clear();
  // The blanks at both ends are dropped for the tab's name only; the test above shows that a
  // stored title keeps them.
  QTest::keyClicks(f.editor->titleField(), QStringLiteral(" Notes from the Salt Marsh "));
  f.editor->save();
  ASSERT_TRUE(pumpUntil([&] { return !f.tabTitles.isEmpty() && !f.editor->saving(); }));
  EXPECT_EQ(f.tabTitles, QStringList{tab + ": Notes from the Salt Marsh"});

  f.editor->titleField()->setText(QStringLiteral("   "));
  f.editor->save();
  // Each successful save adds one rename, so the second entry belongs to the blank title. Three
  // spaces trim to nothing, and the tab falls back to "Untitled Post".
  ASSERT_TRUE(pumpUntil([&] { return f.tabTitles.size() == 2 && !f.editor->saving(); }));
  EXPECT_EQ(f.tabTitles.last(), tab + ": Untitled Post");
}

TEST(BlogPostEditorView, RemovingATagEnablesSave) {
  EditorPage f;
  // Here the body is already delta JSON, and the editor shows "Hello" without the newline that
  // ends the insert.
  const BlogPost post = f.havePost(QStringLiteral("Tagged"), QStringLiteral(R"([{"insert":"Hello\n"}])"), {"craft", "maps"});
  ASSERT_TRUE(f.openLoaded(post.id));
  EXPECT_EQ(f.editor->body()->toPlainText(), "Hello");
  EXPECT_FALSE(f.editor->changed());
  // Calls the removal directly instead of clicking in the tag list. What matters is that the
  // change reaches the post editor and turns Save on.
  f.editor->tagEditor()->_removeTag(QStringLiteral("craft"));
  EXPECT_TRUE(f.editor->saveButton()->isEnabled());
  EXPECT_EQ(f.editor->tagEditor()->tags(), QStringList{"maps"});
}

TEST(BlogPostEditorView, PublishSavesChangesFirstAndTakesTheReturnedPost) {
  EditorPage f;
  const Uuid id = f.havePost(QStringLiteral("Draft Post")).id;
  ASSERT_TRUE(f.openLoaded(id));
  // Leaves an unsaved edit, "Draft Post!", so the publish has something to save first.
  QTest::keyClicks(f.editor->titleField(), QStringLiteral("!"));
  f.editor->publishButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return f.editor->statusChip()->text() == "Published"; }));
  const auto calls = f.server.calls();
  std::vector<QString> order;
  // Keeps only the two writes, so the loading calls do not disturb the comparison of their order.
  for (const auto& call : calls)
    if (call.method == "updatePost" || call.method == "publishPost") order.push_back(call.method);
  EXPECT_EQ(order, (std::vector<QString>{"updatePost", "publishPost"}));
  EXPECT_EQ(f.editor->publishButton()->text(), "Unpublish");
  EXPECT_EQ(f.editor->titleField()->text(), "Draft Post!");
  EXPECT_FALSE(f.editor->changed());
  const std::optional<BlogPost> stored = f.storedPost(id);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->title, "Draft Post!");
  EXPECT_EQ(stored->status, BlogPostStatus::published);
  // The same button now unpublishes. The post is unchanged since the publish, so the update count
  // stays at the 1 from before.
  f.editor->publishButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return f.editor->statusChip()->text() == "Draft"; }));
  EXPECT_EQ(f.calls("blog", "updatePost"), 1);  // nothing changed: no save first
  EXPECT_EQ(f.storedPost(id)->status, BlogPostStatus::draft);
}

TEST(BlogPostEditorView, AFailedSaveIsReportedAndStopsThePublish) {
  EditorPage f;
  const Uuid id = f.havePost(QStringLiteral("Draft Post")).id;
  ASSERT_TRUE(f.openLoaded(id));
  QTest::keyClicks(f.editor->titleField(), QStringLiteral("!"));
  // Has to be set before the click, because the update is the first thing a publish sends while
  // there are changes.
  f.server.expect("blog", "updatePost", FakeServer::Reply::statusOnly(500, "{\"message\":\"disk full\"}"));
  f.editor->publishButton()->click();
  // A save that fails on the way to a publish is looked for in the snack bar; one started with the
  // Save button is looked for below among the reported errors.
  ASSERT_TRUE(pumpUntil([&] { return SnackBarHost::of(&f.window)->currentText().startsWith("Error saving post: "); }));
  // Lets outstanding calls finish first. Without this, a count of zero publishes could merely mean
  // that the call had not been made yet.
  ASSERT_TRUE(callsAnswered(f.client));
  EXPECT_EQ(f.calls("blog", "publishPost"), 0);
  EXPECT_TRUE(f.editor->changed());
  EXPECT_TRUE(f.editor->saveButton()->isEnabled());
  EXPECT_EQ(f.editor->statusChip()->text(), "Draft");

  // Fails the save once more, this time started from the Save button. The edit survived the first
  // failure, which is why the button can be clicked at all.
  f.server.expect("blog", "updatePost", FakeServer::Reply::statusOnly(500, "{\"message\":\"disk full\"}"));
  f.editor->saveButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return !f.reported.isEmpty(); }));
  EXPECT_TRUE(f.reported[0].startsWith("Error saving post: ")) << f.reported[0].toStdString();
  EXPECT_TRUE(f.editor->changed());
  EXPECT_EQ(f.storedPost(id)->title, "Draft Post");
  EXPECT_TRUE(f.tabTitles.isEmpty()) << "a failed save leaves the tab's name";
}

TEST(BlogPostEditorView, AnEditDuringASaveKeepsThePostChanged) {
  EditorPage f;
  const Uuid id = f.havePost(QStringLiteral("Slow Save")).id;
  ASSERT_TRUE(f.openLoaded(id));
  QTest::keyClicks(f.editor->titleField(), QStringLiteral("!"));
  int holdMs = 150;  // the next save's answer comes late
  // The callback gives the delay of each answer: std::exchange returns 150 for the first update
  // and leaves 0, so a later one would not be held back.
  f.backing.route(QStringLiteral("blog"), QStringLiteral("updatePost"), {}, {}, {}, [&] { return std::exchange(holdMs, 0); });
  f.editor->save();
  EXPECT_FALSE(f.editor->saveButton()->isEnabled());
  // Typed while the first save is under way. That save carries "Slow Save!", while the field now
  // reads "Slow Save!?".
  QTest::keyClicks(f.editor->titleField(), QStringLiteral("?"));
  ASSERT_TRUE(pumpUntil([&] { return !f.editor->saving(); }));
  EXPECT_EQ(f.sentUpdate().at("title").get<std::string>(), "Slow Save!");
  // The late answer confirms only the text that was sent. If it cleared the changed mark, the "?"
  // would be lost without a word.
  EXPECT_TRUE(f.editor->changed());
  EXPECT_TRUE(f.editor->saveButton()->isEnabled());
  EXPECT_EQ(f.storedPost(id)->title, "Slow Save!");
}

TEST(BlogPostEditorView, ClosingAChangedTabSendsTheUpdate) {
  EditorPage f;
  const Uuid id = f.havePost(QStringLiteral("Closing Time")).id;
  ASSERT_TRUE(f.openLoaded(id));
  QTest::keyClicks(f.editor->body(), QStringLiteral("Last words"));
  // Taken from the registry, as the workspace would do it; the page has one editor, so the first
  // entry is the right one.
  WorkspaceDirtyAware* aware = f.registry.dirtyAware.begin()->second;
  EXPECT_TRUE(aware->hasUnsavedChanges());
  // The workspace flushes and then closes the tab at once.
  aware->flushPendingSaves();
  // The editor is gone before any events are pumped, so the update and its answer must get by
  // without it. Deleting it also removes it from the window, which will not delete it again.
  delete f.editor;
  EXPECT_TRUE(f.registry.dirtyAware.empty());
  ASSERT_TRUE(pumpUntil([&] { return f.calls("blog", "updatePost") == 1; }));
  EXPECT_EQ(f.sentUpdate().at("body").get<std::string>(), R"([{"insert":"Last words\n"}])");
  // The call is counted when it arrives; the stored body is read only after it has been answered.
  ASSERT_TRUE(callsAnswered(f.client));
  EXPECT_EQ(f.storedPost(id)->body, R"([{"insert":"Last words\n"}])");
}

// The connection to the server is cut and comes back (the double cuts only the stream socket): the
// editor asks for its post again, and a version stored meanwhile elsewhere pauses saving until the
// author reloads it or keeps their own text; with no newer version nothing changes.
TEST(BlogPostEditorView, AfterTheConnectionComesBackANewerPostWaitsForTheAuthorsChoice) {
  enum class Choice { none, reload, keep };
  struct Case {
    const char* what;
    bool newerOnServer;
    Choice choice;
  };
  const Case cases[] = {{"no newer version", false, Choice::none},
                        {"reload the newer version", true, Choice::reload},
                        {"keep my changes", true, Choice::keep}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EditorPage f;
    // Saved once already, so it carries a stored version.
    BlogPost post = f.havePost(QStringLiteral("Field Notes"));
    // Takes the returned post, since the later change from elsewhere starts from this stored
    // version.
    post = f.changePost(post, post.title, QStringLiteral(R"([{"insert":"Low tide.\n"}])"));
    const Uuid id = post.id;
    // What the home page keeps open: the author's notification stream, on the one stream connection.
    ReconnectingStream held(
        f.clock,
        [&] { return std::unique_ptr<MethodStream>(f.client.notificationUpdates.connect<AppNotification>(f.me.id).release()); },
        [](MethodStream&) {});
    held.start();
    ASSERT_TRUE(f.openLoaded(id));
    // The stream must be up before it is cut, or the wait for the disconnect would pass at once
    // and prove nothing.
    ASSERT_TRUE(pumpUntil([&] { return f.client.streams().isConnected(); }));
    QTest::keyClicks(f.editor->titleField(), QStringLiteral(" at dusk"));
    ASSERT_TRUE(f.editor->changed());
    // Counted before the cut, so that any higher number means the editor has asked again.
    const int fetched = f.calls("blog", "getMyPosts");

    f.server.closeSocket();
    ASSERT_TRUE(pumpUntil([&] { return !f.client.streams().isConnected(); }));
    // Stored while the connection is down and before the clock moves, so the editor's next request
    // already finds the newer version.
    if (c.newerOnServer) {
      f.changePost(post, QStringLiteral("Field Notes, revised"), QStringLiteral(R"([{"insert":"High water.\n"}])"));
    }
    // Handles the events of the cut before the clock jumps, so that the wait for reopening has
    // begun and the one second can end it.
    flushEvents();
    f.clock.advance(std::chrono::seconds(1));  // the stream's first wait before it opens again
    ASSERT_TRUE(pumpUntil([&] { return f.calls("blog", "getMyPosts") > fetched; }));
    ASSERT_TRUE(qvtest::callsAnswered(f.client));
    flushEvents();
    EXPECT_EQ(f.editor->inConflict(), c.newerOnServer);
    EXPECT_EQ(f.editor->conflictBar()->isVisibleTo(f.editor), c.newerOnServer);
    EXPECT_EQ(f.editor->titleField()->text(), "Field Notes at dusk") << "nothing is taken over unasked";
    if (!c.newerOnServer) {
      EXPECT_TRUE(f.editor->saveButton()->isEnabled());
      continue;
    }
    EXPECT_EQ(f.editor->conflictBar()->findChild<QLabel*>(QStringLiteral("conflictText"))->text(),
              "This post changed elsewhere. Reload or overwrite before saving.");
    // Neither Save, nor a publish, nor closing the tab writes over the newer version.
    EXPECT_FALSE(f.editor->saveButton()->isEnabled());
    EXPECT_FALSE(f.editor->publishButton()->isEnabled());
    // Calls the methods directly, past the disabled buttons, because each of them has to hold back
    // by itself while the conflict is open.
    f.editor->save();
    f.editor->togglePublished();
    f.editor->flushPendingSaves();
    ASSERT_TRUE(qvtest::callsAnswered(f.client));
    EXPECT_EQ(f.calls("blog", "updatePost"), 0);
    EXPECT_EQ(f.calls("blog", "publishPost"), 0);

    if (c.choice == Choice::reload) {
      // The fields are checked right after the click with no pumping between, so the newer post is
      // already at hand from the request made after the reconnect.
      f.editor->conflictBar()->findChild<QPushButton*>(QStringLiteral("reloadLatestButton"))->click();
      EXPECT_EQ(f.editor->titleField()->text(), "Field Notes, revised");
      EXPECT_EQ(f.editor->body()->toPlainText(), "High water.");
      EXPECT_FALSE(f.editor->changed());
      EXPECT_EQ(f.calls("blog", "updatePost"), 0);
      EXPECT_EQ(f.storedPost(id)->title, "Field Notes, revised");
    } else {
      // This click both settles the conflict and saves: the author's "Field Notes at dusk"
      // replaces "Field Notes, revised" with no separate save.
      f.editor->conflictBar()->findChild<QPushButton*>(QStringLiteral("keepMyChangesButton"))->click();
      ASSERT_TRUE(pumpUntil([&] { return f.calls("blog", "updatePost") == 1 && !f.editor->saving(); }));
      EXPECT_EQ(f.sentUpdate().at("title").get<std::string>(), "Field Notes at dusk");
      EXPECT_EQ(f.storedPost(id)->title, "Field Notes at dusk");
      EXPECT_FALSE(f.editor->changed());
    }
    EXPECT_FALSE(f.editor->inConflict());
    EXPECT_FALSE(f.editor->conflictBar()->isVisibleTo(f.editor));
    EXPECT_TRUE(f.reported.isEmpty()) << f.reported.join(u'\n').toStdString();
  }
}

TEST(BlogPostEditorView, AMissingPostSaysSo) {
  EditorPage f;
  // No stored post has this id. The author does have a blog here, so the list of posts loads and
  // simply lacks it.
  f.open(uuid("99999999-9999-4999-8999-999999999999"));
  ASSERT_TRUE(pumpUntil([&] { return !f.editor->message().isEmpty(); }));
  EXPECT_EQ(f.editor->message(), "Post not found");
  // With no blog at all the outcome must be the same message, not an endless wait or a load error.
  EditorPage g{false};
  g.open(uuid("99999999-9999-4999-8999-999999999999"));
  ASSERT_TRUE(pumpUntil([&] { return g.editor->message() == "Post not found"; }));
  EditorPage h;
  // Fails every attempt, because a single failure could be made good by a retry. A failed load
  // must not be passed off as a missing post.
  h.failAlways("blog", "getMyPosts");
  h.open(uuid("99999999-9999-4999-8999-999999999999"));
  ASSERT_TRUE(h.afterRetries([&] { return h.editor->message().startsWith("Error loading post: "); }))
      << h.editor->message().toStdString();
}

}  // namespace
}  // namespace qvtest
