// The moderation queue offscreen against the server double: the cut of a long body, the card of an
// author-less post, and a queue that empties once its last post is approved.

#include "studio/social/moderation_tab.h"

#include "platform/async/user_action.h"
#include "studio/providers/discussion_provider.h"
#include "tests/studio/providers/discussion_fixture.h"
#include "tests/support/qstring_print.h"

#include <QLabel>
#include <QTabBar>
#include <QToolButton>

#include <gtest/gtest.h>

namespace qvtest {
namespace {
using namespace qv;

TEST(ModerationBodyPreview, CutsAfterThreeHundredUnitsWithoutSplittingAPair) {
  const QString face = QString::fromUtf8("\U0001F600");  // two UTF-16 units
  const std::vector<std::tuple<QString, QString>> cases{
      {QString(300, 'a'), QString(300, 'a')},
      {QString(301, 'a'), QString(300, 'a') + QStringLiteral("…")},
      {QString(298, 'a') + face, QString(298, 'a') + face},
      {QString(299, 'a') + face + "b", QString(299, 'a') + QStringLiteral("…")},
      {QString(298, 'a') + face + "bc", QString(298, 'a') + face + QStringLiteral("…")},
  };
  for (const auto& [body, shown] : cases) EXPECT_EQ(moderationBodyPreview(body), shown) << body.size();
}

struct QueueFixture : DiscussionFixture {
  QWidget window;
  ModerationTab* page = nullptr;
  explicit QueueFixture(std::optional<bool> moderator) : DiscussionFixture(moderator) { window.resize(900, 700); }
  void open() {
    page = new ModerationTab(container.ref(), [](const std::optional<QString>& name, const std::optional<QString>&, QWidget* parent) {
      auto* initials = new QLabel(name ? name->left(1).toUpper() : QStringLiteral("?"), parent);
      initials->setObjectName(QStringLiteral("avatar"));
      return initials;
    }, &window);
    page->resize(window.size());
    window.show();
  }
  static QStringList texts(QWidget* root) {
    QStringList out;
    for (auto* l : root->findChildren<QLabel*>())
      if (!l->text().isEmpty()) out << l->text();
    return out;
  }
};

TEST(ModerationTab, AnAuthorlessPostReadsAnonymousAndApprovingTheLastEmptiesTheQueue) {
  QueueFixture f(true);
  f.pendingPosts = "[" + postJson(kPostA, "Tidal Songs", R"(["sea","song"])", "\"body\":\"" + QByteArray(301, 'w') + "\"") + "]";
  f.pendingComments = "[" + commentJson(kCommentA, "Needs a look", "\"author\":" + discussionAuthorJson("Iris Vale")) + "]";
  f.open();
  EXPECT_EQ(f.page->tabBar()->currentIndex(), 0);
  ASSERT_TRUE(pumpUntil([&] { return f.page->postsList()->findChild<QWidget*>(QStringLiteral("pendingPostCard")); }));
  QWidget* card = f.page->postsList()->findChild<QWidget*>(QStringLiteral("pendingPostCard"));
  EXPECT_EQ(card->findChild<QLabel*>(QStringLiteral("authorName"))->text(), "Anonymous");
  EXPECT_EQ(card->findChild<QLabel*>(QStringLiteral("avatar"))->text(), "?");
  EXPECT_EQ(card->findChild<QLabel*>(QStringLiteral("pendingBody"))->text(), QString(300, 'w') + QStringLiteral("…"));
  EXPECT_EQ(card->findChild<QLabel*>(QStringLiteral("pendingTitle"))->textFormat(), Qt::PlainText);
  QStringList badges;
  for (auto* b : card->findChildren<QLabel*>(QStringLiteral("tagBadge"))) badges << b->text();
  EXPECT_EQ(badges, QStringList({"#sea", "#song"}));
  ASSERT_TRUE(pumpUntil([&] { return QueueFixture::texts(f.page->commentsList()).contains("Needs a look"); }));

  // A refused approval is reported and the card stays, since nothing reloads.
  std::vector<QString> reported;
  UserErrorReporterScope reporter([&](QObject*, const QString& message) { reported.push_back(message); });
  f.server.expect("discussion", "approvePost", FakeServer::Reply::statusOnly(500, "not now"));
  card->findChild<QToolButton*>(QStringLiteral("approve"))->click();
  ASSERT_TRUE(pumpUntil([&] { return !reported.empty(); }));
  EXPECT_TRUE(reported[0].startsWith("Error approving the post: ")) << reported[0].toStdString();
  EXPECT_EQ(f.calls("getPendingPosts"), 1);

  // Nothing leaves the list before the queue reloads without it.
  f.pendingPosts = "[]";
  card->findChild<QToolButton*>(QStringLiteral("approve"))->click();
  ASSERT_TRUE(pumpUntil([&] { return f.calls("approvePost") == 2; }));
  ASSERT_TRUE(pumpUntil([&] { return QueueFixture::texts(f.page->postsList()).contains("No pending posts. Queue is clear."); }));
  EXPECT_EQ(f.lastArguments("approvePost").value("postId"), QJsonValue(QString::fromLatin1(kPostA)));
  EXPECT_TRUE(QueueFixture::texts(f.page->commentsList()).contains("Needs a look"));

  f.pendingComments = "[]";
  f.page->commentsList()->findChild<QToolButton*>(QStringLiteral("reject"))->click();
  ASSERT_TRUE(pumpUntil([&] { return QueueFixture::texts(f.page->commentsList()).contains("No pending comments. Queue is clear."); }));
  EXPECT_EQ(f.calls("rejectComment"), 1);
}

TEST(ModerationTab, ANonModeratorSeesBothQueuesClearWithoutACallAndAFailedLoadShowsItsError) {
  QueueFixture f(false);
  f.open();
  ASSERT_TRUE(pumpUntil([&] { return QueueFixture::texts(f.page->postsList()).contains("No pending posts. Queue is clear."); }));
  ASSERT_TRUE(pumpUntil([&] { return QueueFixture::texts(f.page->commentsList()).contains("No pending comments. Queue is clear."); }));
  EXPECT_EQ(f.calls("getPendingPosts") + f.calls("getPendingComments"), 0);

  QueueFixture m(true);
  m.failAlways("getPendingPosts", FakeServer::Reply::statusOnly(400, "queue unavailable"));
  m.open();
  ASSERT_TRUE(m.runClockUntil([&] { return QueueFixture::texts(m.page->postsList()).contains("Error: Bad request: queue unavailable"); }))
      << QueueFixture::texts(m.page->postsList()).join('|').toStdString();
}

}  // namespace
}  // namespace qvtest
