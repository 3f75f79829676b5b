// The moderation queue offscreen against the local server (the double only fails a call): the cut of a
// long body, the card of an author-less post, and a queue that empties once its last post is approved.

#include "studio/social/moderation_tab.h"

#include "platform/async/user_action.h"
#include "studio/providers/discussion_provider.h"
#include "tests/studio/providers/discussion_fixture.h"
#include "tests/support/server_double/local_backing.h"
#include "platform/json/json.h"
#include "server/local/store.h"
#include "tests/support/qstring_print.h"

#include <QLabel>
#include <QTabBar>
#include <QToolButton>

#include <gtest/gtest.h>

namespace qvtest {
namespace {
using namespace qv;

// Checks the moderation page by driving its widgets and then comparing what they show with what
// the local server stores. The first test feeds a preview function bodies around its 300-unit
// limit, and the others build a QueueFixture. There, posts and comments are written through other
// accounts first, the page is opened next, and each click is followed by a wait for its
// asynchronous result. Widget texts prove what the moderator sees, stored statuses prove what the
// server did, and call counts prove that a reload did or did not happen.
TEST(ModerationBodyPreview, CutsAfterThreeHundredUnitsWithoutSplittingAPair) {
  const QString face = QString::fromUtf8("\U0001F600");  // two UTF-16 units
  // The pairs probe both sides of the limit. 298 letters plus the emoji make exactly 300 units and
  // stay whole. 299 letters plus the emoji and "b" make 302, and a cut at 300 would fall inside
  // the pair, so the cut moves back to 299. With 298 letters, the emoji and "bc", the cut falls
  // just behind the pair and keeps it.
  const std::vector<std::tuple<QString, QString>> cases{
      {QString(300, 'a'), QString(300, 'a')},
      {QString(301, 'a'), QString(300, 'a') + QStringLiteral("…")},
      {QString(298, 'a') + face, QString(298, 'a') + face},
      {QString(299, 'a') + face + "b", QString(299, 'a') + QStringLiteral("…")},
      {QString(298, 'a') + face + "bc", QString(298, 'a') + face + QStringLiteral("…")},
  };
  for (const auto& [body, shown] : cases) EXPECT_EQ(moderationBodyPreview(body), shown) << body.size();
}

// The board on the local server: the signed-in author is its moderator, other authors write through
// their own accounts, and every queue call goes to the server.
struct QueueFixture : DiscussionFixture {
  LocalBacking& backing = LocalBacking::of(server);
  QWidget window;
  ModerationTab* page = nullptr;
  explicit QueueFixture(std::optional<bool> moderator) : DiscussionFixture(moderator) {
    window.resize(900, 700);
    backing.actAs(QString::fromLatin1(kAuthorId));
    for (const char* method : {"getPendingPosts", "getPendingComments", "approvePost", "approveComment", "rejectPost",
                               "rejectComment"})
      backing.route(QStringLiteral("discussion"), QString::fromLatin1(method), {});
  }
  // Another author, with the pen name they chose.
  QString writer(const char* profileId, const char* penName) {
    const QString id = QString::fromLatin1(profileId);
    backing.addAuthor(id);
    // EXPECT rather than ASSERT, because a fatal gtest assertion can only be used in a function
    // returning void.
    EXPECT_TRUE(backing.callAs(id, QStringLiteral("author"), QStringLiteral("updateProfile"),
                               Json{{"authorId", profileId}, {"penName", penName}, {"avatarUrl", nullptr}, {"bio", nullptr},
                                    {"websiteUrl", nullptr}, {"isPublic", false}}));
    return id;
  }
  // A post or comment by another author, which waits for a moderator; its id.
  QString writes(const QString& authorId, const char* method, Json args) {
    args["authorId"] = authorId.toStdString();
    const auto made = backing.callAs(authorId, QStringLiteral("discussion"), QString::fromLatin1(method), std::move(args));
    EXPECT_TRUE(made) << method;
    return made ? jsonToQString(made->at("id").get<std::string>()) : QString();
  }
  // A refused call gives a null Json and raises no expectation here, so a test that relies on the
  // effect has to check the stored status.
  Json asModerator(const char* method, Json args) {
    args["moderatorId"] = kAuthorId;
    return backing.call(QStringLiteral("discussion"), QString::fromLatin1(method), std::move(args)).value_or(Json());
  }
  // What the server holds: the stored status of a post or comment.
  QString statusOf(const char* kind, const QString& id) {
    // Reads the record straight from the store, so the answer does not depend on what the page has
    // loaded. A missing record gives an empty string, which matches no status.
    const auto row = backing.store().record(QString::fromLatin1(kind), id);
    return row ? jsonToQString(row->json().value("status", std::string())) : QString();
  }
  void open() {
    // The avatar builder stands in for the real picture: "Iris Vale" gives "I", and an absent name
    // gives "?", which lets a test see whether the page passed a name at all.
    page = new ModerationTab(container.ref(), [](const std::optional<QString>& name, const std::optional<QString>&, QWidget* parent) {
      auto* initials = new QLabel(name ? name->left(1).toUpper() : QStringLiteral("?"), parent);
      initials->setObjectName(QStringLiteral("avatar"));
      return initials;
    }, &window);
    page->resize(window.size());
    window.show();
  }
  // The search covers all descendants, hidden ones included, so it also reads a list whose tab is
  // not the current one.
  static QStringList texts(QWidget* root) {
    QStringList out;
    for (auto* l : root->findChildren<QLabel*>())
      if (!l->text().isEmpty()) out << l->text();
    return out;
  }
};

TEST(ModerationTab, AnAuthorlessPostReadsAnonymousAndApprovingTheLastEmptiesTheQueue) {
  QueueFixture f(true);
  // A post whose author's profile is gone, and a comment on an approved post. The first injects a
  // malformed state the server never holds (it deletes no profile).
  const QString gone = f.writer("55555555-5555-4555-8555-555555555555", "Tam Rook");
  const QString tidal = f.writes(gone, "createPost", Json{{"title", "Tidal Songs"}, {"body", std::string(301, 'w')},
                                                          {"tags", Json::array({"sea", "song"})}});
  // The profile goes only after the post was written through its account. The post stays in the
  // queue, but its author has no name left to show.
  f.backing.store().remove(QStringLiteral("AuthorProfile"), gone);
  const QString iris = f.writer("22222222-2222-4222-8222-222222222222", "Iris Vale");
  const QString harbour = f.writes(iris, "createPost", Json{{"title", "Harbour Lights"}, {"body", "Lamps."}, {"tags", Json::array()}});
  // Approving this post leaves the other one as the only pending post, so a single approval can
  // empty the queue, while the comment still has a published post to hang on.
  f.asModerator("approvePost", Json{{"postId", harbour.toStdString()}});
  const QString comment = f.writes(iris, "createComment", Json{{"postId", harbour.toStdString()}, {"body", "Needs a look"},
                                                               {"parentCommentId", nullptr}});
  ASSERT_EQ(f.statusOf("DiscussionPost", tidal), "pending");
  ASSERT_EQ(f.statusOf("DiscussionComment", comment), "pending");
  f.open();
  EXPECT_EQ(f.page->tabBar()->currentIndex(), 0);
  ASSERT_TRUE(pumpUntil([&] { return f.page->postsList()->findChild<QWidget*>(QStringLiteral("pendingPostCard")); }));
  QWidget* card = f.page->postsList()->findChild<QWidget*>(QStringLiteral("pendingPostCard"));
  EXPECT_EQ(card->findChild<QLabel*>(QStringLiteral("authorName"))->text(), "Anonymous");
  EXPECT_EQ(card->findChild<QLabel*>(QStringLiteral("avatar"))->text(), "?");
  EXPECT_EQ(card->findChild<QLabel*>(QStringLiteral("pendingBody"))->text(), QString(300, 'w') + QStringLiteral("…"));
  // Titles are written by users. A QLabel left on its automatic format would render markup typed
  // into one.
  EXPECT_EQ(card->findChild<QLabel*>(QStringLiteral("pendingTitle"))->textFormat(), Qt::PlainText);
  QStringList badges;
  for (auto* b : card->findChildren<QLabel*>(QStringLiteral("tagBadge"))) badges << b->text();
  EXPECT_EQ(badges, QStringList({"#sea", "#song"}));
  // The first tab stays current throughout, so this also shows that the comments load without
  // their tab being selected.
  ASSERT_TRUE(pumpUntil([&] { return QueueFixture::texts(f.page->commentsList()).contains("Needs a look"); }));

  // A refused approval is reported and the card stays, since nothing reloads.
  std::vector<QString> reported;
  // The callback holds a reference to the vector, which is declared first and therefore outlives
  // the scope.
  UserErrorReporterScope reporter([&](QObject*, const QString& message) { reported.push_back(message); });
  // Scripts one refusal, and must come before the click. The second click is answered by the local
  // server, as the approved status further down shows.
  f.server.expect("discussion", "approvePost", FakeServer::Reply::statusOnly(500, "not now"));
  card->findChild<QToolButton*>(QStringLiteral("approve"))->click();
  ASSERT_TRUE(pumpUntil([&] { return !reported.empty(); }));
  EXPECT_TRUE(reported[0].startsWith("Error approving the post: ")) << reported[0].toStdString();
  // Still the single load from opening the page, so the card pointer found earlier remains usable
  // for the second click. Once the queue has reloaded, it must not be used again.
  EXPECT_EQ(f.calls("getPendingPosts"), 1);
  EXPECT_EQ(f.statusOf("DiscussionPost", tidal), "pending");

  // Nothing leaves the list before the queue reloads without it.
  card->findChild<QToolButton*>(QStringLiteral("approve"))->click();
  // The count includes the refused attempt: one refusal plus this approval makes two.
  ASSERT_TRUE(pumpUntil([&] { return f.calls("approvePost") == 2; }));
  ASSERT_TRUE(pumpUntil([&] { return QueueFixture::texts(f.page->postsList()).contains("No pending posts. Queue is clear."); }));
  EXPECT_EQ(f.lastArguments("approvePost").value("postId"), QJsonValue(tidal));
  EXPECT_TRUE(QueueFixture::texts(f.page->commentsList()).contains("Needs a look"));
  EXPECT_EQ(f.statusOf("DiscussionPost", tidal), "approved");
  const auto approved = f.backing.store().record(QStringLiteral("DiscussionPost"), tidal);
  EXPECT_EQ(approved->json().value("approvedById", std::string()), kAuthorId);

  // click() works on a button in a hidden tab as long as it is enabled, so no tab switch is
  // needed.
  f.page->commentsList()->findChild<QToolButton*>(QStringLiteral("reject"))->click();
  ASSERT_TRUE(pumpUntil([&] { return QueueFixture::texts(f.page->commentsList()).contains("No pending comments. Queue is clear."); }));
  EXPECT_EQ(f.calls("rejectComment"), 1);
  EXPECT_EQ(f.statusOf("DiscussionComment", comment), "rejected");
  // Rejecting the comment must leave the post it belongs to untouched.
  EXPECT_EQ(f.statusOf("DiscussionPost", harbour), "approved");
}

TEST(ModerationTab, ANonModeratorSeesBothQueuesClearWithoutACallAndAFailedLoadShowsItsError) {
  QueueFixture f(false);
  f.open();
  ASSERT_TRUE(pumpUntil([&] { return QueueFixture::texts(f.page->postsList()).contains("No pending posts. Queue is clear."); }));
  ASSERT_TRUE(pumpUntil([&] { return QueueFixture::texts(f.page->commentsList()).contains("No pending comments. Queue is clear."); }));
  // Counted only after both lists have settled on their empty text. Counts cannot be negative, so
  // a zero sum means neither queue was requested.
  EXPECT_EQ(f.calls("getPendingPosts") + f.calls("getPendingComments"), 0);

  QueueFixture m(true);
  m.failAlways("getPendingPosts", FakeServer::Reply::statusOnly(400, "queue unavailable"));
  m.open();
  ASSERT_TRUE(m.runClockUntil([&] { return QueueFixture::texts(m.page->postsList()).contains("Error: Bad request: queue unavailable"); }))
      << QueueFixture::texts(m.page->postsList()).join('|').toStdString();
}

}  // namespace
}  // namespace qvtest
