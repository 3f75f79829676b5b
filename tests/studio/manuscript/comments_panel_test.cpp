// The Comments writing panel beside a scene editor, over the local server's comments.

#include "platform/async/fake_clock.h"
#include "platform/richtext/rich_text_editor.h"
#include "studio/components/dialogs/confirm_delete_dialog.h"
#include "studio/components/dialogs/dialog_host.h"
#include "studio/components/snack_bar_host.h"
#include "studio/manuscript/comments_panel.h"
#include "studio/manuscript/document_editor_state.h"
#include "tests/studio/manuscript/editor/editor_fixture.h"
#include "tests/support/server_double/local_backing.h"

#include <nlohmann/json.hpp>

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace qv::test {
namespace {

using qvtest::FakeServer;
using qvtest::pumpUntil;
using Reply = FakeServer::Reply;
using namespace std::chrono_literals;

// Checks the comments panel in two layers. Age texts and thread order are tested as plain
// functions on comments built by hand, and the rest runs the whole panel beside an editor. The
// fixture lets a local server keep the comments and has one switch that makes writes fail. A test
// seeds comments, calls show(), works the widgets and pumps events until the list settles. It then
// compares what is displayed, what was sent and what the server holds. Comments are dated from
// this moment, so their ages are predictable.
const Timestamp kNow = Timestamp::fromMillis(1'700'000'000'000);  // the fixture clock's start

// The three anchor parts are separate options, so a test can build a comment with an index and
// nothing else. The date is fixed here, and callers that need another age overwrite it.
SceneComment made(const char* body, std::optional<std::int64_t> index = std::nullopt,
                  std::optional<std::int64_t> length = std::nullopt, std::optional<QString> quote = std::nullopt) {
  SceneComment c{};
  c.sceneId = kSceneId;
  c.authorProfileId = kProfileId;
  c.body = QString::fromUtf8(body);
  c.anchorIndex = index;
  c.anchorLength = length;
  c.anchorQuote = std::move(quote);
  c.createdAt = kNow;
  return c;
}

// Copies the parent's id and date as they are now, so the parent must be finished first. The
// offset is turned into microseconds: 10 seconds add 10,000,000.
SceneComment replyTo(const SceneComment& parent, const char* body, std::int64_t secondsAfter) {
  SceneComment r = made(body);
  r.parentId = parent.id;
  r.createdAt = Timestamp::fromMicros(parent.createdAt.micros() + secondsAfter * 1'000'000);
  return r;
}

// A scene editor with the panel beside it over the local server, which keeps the comments; the double
// only fails the writes on request. Faults only: failed writes and a failed list.
struct CommentsFixture : EditorFixture {
  bool failWrites = false;
  DocumentEditor* editor = nullptr;
  std::unique_ptr<QWidget> window;
  CommentsPanel* panel = nullptr;

  CommentsFixture() {
    // The account is chosen before the pen name is set, so that the name goes to the author whom
    // made() writes into its comments.
    backing().actAs(kProfileId.toString());
    EXPECT_TRUE(backing().setPenName(QStringLiteral("Ines Marlow")));
    backing().route(QStringLiteral("comment"), QStringLiteral("getCommentsForScene"), {});
    for (const char* method : {"createComment", "replyToComment", "resolveComment", "unresolveComment", "deleteComment"}) {
      // The handler reads the switch when a call arrives, so a test can turn failures on and off
      // midway. Returning no reply passes the call on to the local server. Loading the list is
      // routed above without this check and keeps working while writes fail.
      backing().route(QStringLiteral("comment"), QString::fromLatin1(method),
                      [this](const FakeServer::Call&) -> std::optional<Reply> {
                        if (failWrites) return Reply::statusOnly(500);
                        return std::nullopt;
                      });
    }
  }

  qvtest::LocalBacking& backing() { return qvtest::LocalBacking::of(server); }
  // Comments made through the server's own call, as the author (whose pen name the server stamps).
  void seed(const std::vector<SceneComment>& comments) {
    for (const SceneComment& c : comments) {
      Json args = Json::object();
      // The server's call takes the comment under this key, the same shape the tests find in the
      // panel's own requests.
      args["comment"] = toJson(c);
      EXPECT_TRUE(backing().call(QStringLiteral("comment"), QStringLiteral("createComment"), args)) << c.body.toStdString();
    }
  }
  // The scene's comments as the server holds them.
  std::vector<SceneComment> stored() {
    Json args = Json::object();
    args["sceneId"] = kSceneId.toString().toStdString();
    std::vector<SceneComment> out;
    // A failed call leaves the list empty without reporting anything, so tests that index into it
    // check the size first.
    if (const auto answer = backing().call(QStringLiteral("comment"), QStringLiteral("getCommentsForScene"), args))
      for (const Json& json : *answer) out.push_back(fromJson<SceneComment>(json));
    return out;
  }

  void show(std::optional<Uuid> sceneId = kSceneId) {
    // The editor opens the fixture's scene whatever sceneId says. Passing no scene therefore tests
    // a panel that has none beside an editor that does.
    editor = &openScene();
    window = std::make_unique<QWidget>();
    window->resize(900, 700);
    panel = new CommentsPanel(ref(), sceneId, std::make_shared<DirectEditorRef>(&editor->state()), window.get());
    panel->resize(320, 650);
    // Shown after the panel is created, since a child added to a window that is already visible
    // stays hidden until it is shown itself.
    window->show();
  }
  bool listed(int threads) {
    // Both conditions are needed: the thread count alone would not reveal that a message is still
    // standing where the list belongs.
    return pumpUntil([&] { return int(panel->threadViews().size()) == threads && panel->listMessage().isEmpty(); });
  }
  // The end is exclusive: 4 to 7 in "One two three" covers "two".
  void select(int start, int end) {
    editor->state().controllerFor(kSceneId)->setSelection({start, end});
  }
  // Replaces whatever the composer held and returns before the server has answered, so callers
  // wait for the result themselves.
  void add(const QString& text) {
    panel->composer()->setPlainText(text);
    panel->addButton()->click();
  }
  int calls(const char* method) { return int(server.callsOf("comment", method).size()); }
  // There must have been at least one such call, because back() on an empty list is undefined. The
  // tests wait for a visible effect of the call first.
  Json lastCall(const char* method) { return parseJson(server.callsOf("comment", method).back().raw); }
  QString snack() { return SnackBarHost::of(window.get())->currentText(); }
  ConfirmDeleteDialog* question() {
    // Null both when no dialog is open and when the top one is of another kind.
    return qobject_cast<ConfirmDeleteDialog*>(DialogHost::of(window.get())->topDialog());
  }
};

TEST(CommentsPanel, FormatsAgesInWholeUnitsOnTheClock) {
  // Units are cut off, not rounded: 90 seconds is 1m, 3599 seconds is 59m, and 49 hours is 2d. A
  // date in the future counts as just now instead of giving a negative age.
  const struct {
    std::int64_t secondsAgo;
    const char* text;
  } cases[] = {
      {0, "just now"},     {59, "just now"},      {-3600, "just now"},  // a time ahead of now
      {60, "1m ago"},      {90, "1m ago"},        {3599, "59m ago"},   {3600, "1h ago"},
      {23 * 3600 + 59 * 60, "23h ago"},           {24 * 3600, "1d ago"}, {49 * 3600, "2d ago"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(_formatAge(kNow, Timestamp::fromMicros(kNow.micros() - c.secondsAgo * 1'000'000)), c.text) << c.secondsAgo;
}

TEST(CommentsPanel, OrdersThreadsByAnchorAndRepliesByTimeAndHidesOrphansAndResolvedThreads) {
  SceneComment late = made("late", 40, 3, QStringLiteral("owl"));
  SceneComment early = made("early", 2, 4, QStringLiteral("moon"));
  SceneComment loose = made("loose");
  SceneComment done = made("done", 10, 2, QStringLiteral("it"));
  done.resolvedAt = kNow;
  SceneComment orphan = made("orphan");
  orphan.parentId = Uuid::mint();
  // The order is mixed on purpose: one reply stands before its parent, and the later reply stands
  // before the earlier one. The result therefore has to come from sorting and not from the input.
  const std::vector<SceneComment> all = {late,  replyTo(early, "second", 20), early, loose, done,
                                         orphan, replyTo(early, "first", 10), replyTo(done, "on resolved", 5)};

  const auto bodies = [](const std::vector<CommentThreadData>& threads) {
    QStringList out;
    for (const auto& t : threads) {
      QString line = t.comment.body;
      for (const auto& r : t.replies) line += QStringLiteral(" > ") + r.body;
      out << line;
    }
    return out;
  };
  // The comment without an anchor leads, then index 2, then 40. The resolved thread takes its
  // reply with it, and the orphan has no thread to appear in.
  EXPECT_EQ(bodies(commentThreads(all, false)), (QStringList{"loose", "early > first > second", "late"}));
  // With resolved threads included, the one at 10 falls between 2 and 40. The orphan stays hidden
  // here too.
  EXPECT_EQ(bodies(commentThreads(all, true)),
            (QStringList{"loose", "early > first > second", "done > on resolved", "late"}));
  for (const auto& t : commentThreads(all, true)) EXPECT_EQ(t.canJump, t.comment.anchorIndex.has_value());

  // An index without a length and quote is not enough to jump to.
  SceneComment half = made("index only", 5);
  EXPECT_FALSE(commentThreads({half}, false)[0].canJump);
}

TEST(CommentsPanel, AddsAnchoredAndUnanchoredCommentsAndKeepsTheTextOfAFailedAdd) {
  CommentsFixture f;
  f.show();
  ASSERT_TRUE(pumpUntil([&] { return f.panel->listMessage() == "No open comments."; }));

  // Blanks send nothing.
  f.add("   \n ");
  // Once no call is outstanding, a count of zero means that nothing was sent, not that it is still
  // on its way.
  ASSERT_TRUE(callsAnswered(f.client));
  EXPECT_EQ(f.calls("createComment"), 0);

  // Nothing selected: no anchor at all.
  f.add(" Who is she? ");
  ASSERT_TRUE(f.listed(1));
  Json sent = f.lastCall("createComment")["comment"];
  EXPECT_EQ(sent["body"], "Who is she?");
  // Without an anchor the keys are left out altogether.
  EXPECT_FALSE(sent.contains("anchorIndex"));
  EXPECT_FALSE(sent.contains("anchorQuote"));
  EXPECT_TRUE(f.panel->composer()->toPlainText().isEmpty());

  // "two" selected in "One two three".
  f.select(4, 7);
  f.add("Stronger verb?");
  ASSERT_TRUE(f.listed(2));
  sent = f.lastCall("createComment")["comment"];
  EXPECT_EQ(sent["anchorIndex"], 4);
  EXPECT_EQ(sent["anchorLength"], 3);
  EXPECT_EQ(sent["anchorQuote"], "two");

  // A selection of blanks keeps its range but sends no quote: no quote block, no jump.
  f.select(3, 4);
  f.add("Spacing");
  ASSERT_TRUE(f.listed(3));
  sent = f.lastCall("createComment")["comment"];
  EXPECT_EQ(sent["anchorIndex"], 3);
  EXPECT_FALSE(sent.contains("anchorQuote"));

  const auto threads = f.panel->threadViews();
  // The list follows the anchors and not the order of adding: none, then 3, then 4, although the
  // comment at 4 was added before the one at 3.
  EXPECT_EQ(threads[0]->comment().body, "Who is she?");  // unanchored first
  EXPECT_EQ(threads[1]->comment().body, "Spacing");
  EXPECT_EQ(threads[2]->comment().body, "Stronger verb?");
  EXPECT_EQ(threads[0]->quoteBlock(), nullptr);
  EXPECT_EQ(threads[1]->quoteBlock(), nullptr);
  ASSERT_NE(threads[2]->quoteBlock(), nullptr);
  EXPECT_EQ(threads[2]->texts(), (QStringList{"\"two\"", "Stronger verb?", "Ines Marlow \u00B7 just now"}));

  // The quote jumps to its range.
  f.select(0, 0);
  // The selection was moved to the start just before, so finding 4 to 7 afterwards proves that the
  // jump set it.
  threads[2]->jump();
  const TextSelection s = f.editor->state().controllerFor(kSceneId)->selection();
  EXPECT_EQ(s.start(), 4);
  EXPECT_EQ(s.end(), 7);

  f.failWrites = true;
  f.add("Lost?");
  // The message alone is not enough to wait for: the panel must also have left its adding state
  // before the button is checked.
  ASSERT_TRUE(pumpUntil([&] { return f.snack().startsWith("Error: ") && !f.panel->isAdding(); }));
  EXPECT_EQ(f.panel->composer()->toPlainText(), "Lost?");
  EXPECT_TRUE(f.panel->addButton()->isEnabled());

  // Reads what the server kept as body and index, with a dash for no anchor. Sorting makes the
  // comparison independent of the order in which the server lists them.
  QStringList kept;
  for (const SceneComment& c : f.stored()) kept << c.body + "@" + (c.anchorIndex ? QString::number(*c.anchorIndex) : "-");
  kept.sort();
  EXPECT_EQ(kept, (QStringList{"Spacing@3", "Stronger verb?@4", "Who is she?@-"})) << "the failed add stored nothing";
}

TEST(CommentsPanel, RepliesResolvesReopensAndDeletesOnlyAfterConfirmation) {
  CommentsFixture f;
  SceneComment thread = made("Pacing drags here", 0, 3, QStringLiteral("One"));
  // 90 seconds is shown as 1m, which tells this seeded comment from one made just now.
  thread.createdAt = Timestamp::fromMicros(kNow.micros() - 90'000'000);  // 90 s ago
  // The server stamps the name when the comment is created, so it has to be changed before
  // seeding.
  ASSERT_TRUE(f.backing().setPenName(QStringLiteral("Mira Vell")));
  f.seed({thread});
  f.show();
  ASSERT_TRUE(f.listed(1));
  CommentThreadView* view = f.panel->threadViews()[0];
  EXPECT_TRUE(view->texts().contains("Mira Vell \u00B7 1m ago"));

  // Reply: the box opens, blanks send nothing, a reply closes it.
  view->buttons("Reply")[0]->click();
  ASSERT_TRUE(view->isReplying());
  view->replyField()->setPlainText("  ");
  view->sendButton()->click();
  ASSERT_TRUE(callsAnswered(f.client));
  EXPECT_EQ(f.calls("replyToComment"), 0);
  view->replyField()->setPlainText(" Agreed ");
  view->sendButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return view->texts().contains("Agreed"); }));
  EXPECT_EQ(f.lastCall("replyToComment")["parentId"], thread.id.toString().toStdString());
  EXPECT_FALSE(view->isReplying());
  // The reload after a reply keeps the thread's widget, so the steps below can go on using this
  // pointer.
  EXPECT_EQ(f.panel->threadViews()[0], view);  // the same view, refreshed

  // A failed reply keeps the box and its text.
  f.failWrites = true;
  view->buttons("Reply")[0]->click();
  view->replyField()->setPlainText("Second thought");
  view->sendButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return f.snack().startsWith("Error: ") && !view->isSending(); }));
  EXPECT_TRUE(view->isReplying());
  EXPECT_EQ(view->replyField()->toPlainText(), "Second thought");

  // A failed resolve says so and changes nothing.
  SnackBarHost::hideCurrent(f.window.get());
  // The bar was cleared just before, so the error awaited next comes from resolving and not from
  // the failed reply.
  view->buttons("Resolve")[0]->click();
  ASSERT_TRUE(pumpUntil([&] { return f.snack().startsWith("Error: "); }));
  EXPECT_EQ(f.panel->threadViews().size(), 1u);
  f.failWrites = false;

  // Resolving the only open thread empties the list; "Show Resolved" brings it back muted.
  view->buttons("Resolve")[0]->click();
  ASSERT_TRUE(pumpUntil([&] { return f.panel->listMessage() == "No open comments."; }));
  // The server holds the reply as well, so the thread is picked out by its id.
  for (const SceneComment& c : f.stored()) {
    if (c.id == thread.id) {
      EXPECT_TRUE(c.resolvedAt) << "the server holds it resolved";
    }
  }
  f.panel->resolvedToggle()->click();
  EXPECT_EQ(f.panel->resolvedToggle()->text(), "Hide Resolved");
  ASSERT_TRUE(f.listed(1));
  // Fetched again because the list was empty in between, and the earlier view may be gone with it.
  view = f.panel->threadViews()[0];
  EXPECT_TRUE(view->buttons("Reply").isEmpty());
  ASSERT_EQ(view->buttons("Unresolve").size(), 1);
  EXPECT_TRUE(view->property("resolved").toBool());
  EXPECT_TRUE(view->texts().contains("Agreed"));  // replies of a resolved thread stay listed
  view->buttons("Unresolve")[0]->click();
  // The list may be empty for a moment while it reloads, so that is tested before the first view
  // is touched. The returning Resolve button shows that the thread is open again.
  ASSERT_TRUE(pumpUntil([&] { return !f.panel->threadViews().empty() && !f.panel->threadViews()[0]->buttons("Resolve").isEmpty(); }));
  view = f.panel->threadViews()[0];

  // Delete asks first; Cancel keeps the comment.
  view->buttons("Delete")[0]->click();
  ASSERT_TRUE(pumpUntil([&] { return f.question() != nullptr; }));
  QStringList asked;
  for (QLabel* label : f.question()->findChildren<QLabel*>()) asked << label->text();
  EXPECT_TRUE(asked.contains("Delete comment?"));
  EXPECT_TRUE(asked.contains("This comment will be permanently removed."));
  f.question()->cancelButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return f.question() == nullptr; }));
  // Gives a delete that was sent despite Cancel the time to show up before the calls are counted.
  ASSERT_TRUE(callsAnswered(f.client));
  EXPECT_EQ(f.calls("deleteComment"), 0);

  // Confirmed: the thread goes, and its reply with it (its parent is gone).
  view->buttons("Delete")[0]->click();
  ASSERT_TRUE(pumpUntil([&] { return f.question() != nullptr; }));
  f.question()->confirmButton()->click();
  // Resolved threads are still being shown at this point, so the empty list has a different text
  // from the one seen after resolving.
  ASSERT_TRUE(pumpUntil([&] { return f.panel->listMessage() == "No comments on this scene."; }));
  EXPECT_EQ(f.calls("deleteComment"), 1);
  const std::vector<SceneComment> left = f.stored();
  // Deleting the thread leaves its reply on the server. The panel hides it because its parent is
  // no longer in the list.
  ASSERT_EQ(left.size(), 1u);  // the orphaned reply, no longer shown
  EXPECT_EQ(left[0].body, "Agreed");
  EXPECT_EQ(left[0].parentId, thread.id);
}

TEST(CommentsPanel, ShowsTheLoadErrorOrThePlaceholderWithoutAScene) {
  CommentsFixture failing;
  // Set before show() so that the panel's first load already fails. The composer must stay usable
  // even then.
  failing.server.handle("comment", "getCommentsForScene", [](const FakeServer::Call&) { return Reply::statusOnly(500); });
  failing.show();
  ASSERT_TRUE(pumpUntil([&] { return failing.panel->listMessage().startsWith("Error: "); }));
  EXPECT_TRUE(failing.panel->composer()->isEnabled());

  CommentsFixture none;
  none.show(std::nullopt);
  const auto labels = none.panel->findChildren<QLabel*>();
  // Without a scene the placeholder is the sole label in the panel.
  ASSERT_EQ(labels.size(), 1);
  EXPECT_EQ(labels[0]->text(), "Select a scene to view comments");
}

TEST(CommentsPanel, ShowsBodiesAndPenNamesAsPlainText) {
  CommentsFixture f;
  SceneComment c = made("<b>bold</b> claim");
  // The name is set before seeding, because it is stamped on the comment when that is created.
  ASSERT_TRUE(f.backing().setPenName(QStringLiteral("<i>Kes</i>")));
  f.seed({c});
  f.show();
  ASSERT_TRUE(f.listed(1));
  for (QLabel* label : f.panel->threadViews()[0]->findChildren<QLabel*>())
    if (label->text().contains('<')) {
      // A QLabel left at its default guesses the format from the text and would render such tags,
      // so the plain format has to be set explicitly.
      EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
    }
}

}  // namespace
}  // namespace qv::test
