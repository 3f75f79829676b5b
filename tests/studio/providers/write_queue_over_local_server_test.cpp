// The offline write queue replayed against the local server in this process: a change the server
// refuses for good is set aside and kept for the author, and the changes queued after it still arrive.

#include "tests/studio/project/studio_over_local_server.h"

#include "client/protocol/remote_call_exception.h"
#include "studio/frame/banners/offline_banner.h"
#include "studio/frame/banners/write_queue_adapter.h"
#include "studio/providers/project_actions.h"
#include "studio/providers/write_queue_notifier.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace qvtest {
namespace {

using namespace qv;

class WriteQueueOverLocalServer : public StudioOverLocalServer {
 protected:
  const WriteQueueState& queueState() { return container->read(writeQueueProvider); }
  WriteQueueNotifier& queue() { return container->notifier(writeQueueProvider); }

  void goOffline() {
    container->read(connectivityProvider);
    connectivity->report({QStringLiteral("none")});
  }
  void goOnline() {
    flushEvents();
    pumpUntil([&] { return !container->read(initialLoadProvider).isLoading(); });
    connectivity->report({QStringLiteral("wifi")});
  }
  static QString delta(const QString& text) {
    return QStringLiteral(R"([{"insert":"%1\n"}])").arg(text);
  }
};

TEST_F(WriteQueueOverLocalServer, AChangeToADeletedSceneIsSetAsideKeptAndTheRestIsSaved) {
  const Project project = currentProject();
  const Book book = await(client().projects.getBooksForProject(project.id)).at(0);
  const Draft draft = await(client().projects.getDraftsForBook(book.id)).at(0);
  const Chapter chapter = await(client().projects.getChaptersAndScenesForDraft(draft.id)).at(0);
  const Scene gone = *await(client().projects.createScene(NewSceneRequest{chapter.id, QStringLiteral("Harbour Gate")}));
  const Scene kept = *await(client().projects.createScene(NewSceneRequest{chapter.id, QStringLiteral("Lamp Room")}));
  restart();
  loadedProject();

  goOffline();
  await(ProjectActions::saveSceneContent(ref().shared_from_this(), gone.id, delta("The gate creaked twice."), 4, 4, 19));
  await(ProjectActions::renameScene(ref().shared_from_this(), gone.id, QStringLiteral("Harbour Gate at Dusk")));
  await(ProjectActions::saveSceneContent(ref().shared_from_this(), kept.id, delta("The lamp turned all night."), 5, 5, 22));
  ASSERT_EQ(queueState().count(), 3);
  // Meanwhile the scene is deleted on the server (by a collaborator, or on another computer).
  await(client().projects.deleteScene(gone.id));

  goOnline();
  ASSERT_TRUE(pumpUntil([&] { return queueState().pending.empty() && !queueState().syncing; }))
      << queueState().lastError.value_or(QString()).toStdString();
  EXPECT_FALSE(queueState().lastError.has_value());
  EXPECT_EQ(await(client().projects.getSceneContent(kept.id)), std::optional<QString>(delta("The lamp turned all night.")));

  // Both changes to the deleted scene wait for the author, in their order, with their words.
  const std::vector<RefusedWrite> refused = queueState().refused;
  ASSERT_EQ(refused.size(), 2u);
  EXPECT_EQ(refused[0].summary(), QStringLiteral("The text of a scene was not saved."));
  EXPECT_EQ(refused[0].text(), QStringLiteral("The gate creaked twice."));
  EXPECT_EQ(refused[0].reason, QStringLiteral("What it changes is no longer on the server; it may have been deleted."));
  EXPECT_EQ(refused[1].summary(), QStringLiteral("Renaming a scene was not saved."));
  EXPECT_EQ(refused[1].text(), QStringLiteral("Harbour Gate at Dusk"));

  // They outlive a restart; the strip says so, and its list offers each text to copy and to dismiss.
  restart();
  ASSERT_TRUE(pumpUntil([&] { return queueState().refused.size() == 2; }));
  EXPECT_EQ(queueState().refused, refused);
  WriteQueueAdapter adapter(ref());
  OfflineBanner banner(ref(), author->clock, &adapter, window.get());
  ASSERT_TRUE(pumpUntil([&] { return banner.row().kind == OfflineBannerRow::Kind::refused; }));
  EXPECT_EQ(banner.row().text, QStringLiteral("2 changes made offline could not be saved."));
  EXPECT_TRUE(banner.showButton()->isVisibleTo(&banner));
  banner.showButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return banner.refusedDialog() != nullptr; }));
  RefusedChangesDialog* dialog = banner.refusedDialog();
  ASSERT_EQ(dialog->copyButtons().size(), 2u);
  const auto texts = dialog->findChildren<QPlainTextEdit*>(QStringLiteral("refusedText"));
  ASSERT_EQ(texts.size(), 2);
  EXPECT_EQ(texts[0]->toPlainText(), QStringLiteral("The gate creaked twice."));
  QTest::mouseClick(dialog->copyButtons()[0], Qt::LeftButton);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("The gate creaked twice."));
  QTest::mouseClick(dialog->dismissButtons()[0], Qt::LeftButton);
  ASSERT_TRUE(pumpUntil([&] { return queueState().refused.size() == 1; }));
  EXPECT_EQ(queueState().refused, std::vector<RefusedWrite>{refused[1]});
  EXPECT_EQ(banner.row().text, QStringLiteral("1 change made offline could not be saved."));
  QTest::mouseClick(dialog->dismissButtons().at(0), Qt::LeftButton);
  ASSERT_TRUE(pumpUntil([&] { return queueState().refused.empty(); }));
  EXPECT_NE(banner.row().kind, OfflineBannerRow::Kind::refused);
  EXPECT_FALSE(await(CacheStore(cacheDir.path()).get(WriteQueueNotifier::refusedKey())).has_value());
}

TEST(WriteQueueRefusal, OnlyRefusalsThatNoRetryMendsAreLasting) {
  const struct {
    int status;
    const char* message;
    const char* words;  // nullptr: worth another try
  } cases[] = {
      {404, "Not found", "What it changes is no longer on the server; it may have been deleted."},
      {403, "Forbidden", "You may no longer change this: your access to the project has changed."},
      {413, "Request too large", "It is larger than the server accepts."},
      {400, "Bad request: A scene needs a title", "The server did not accept it: A scene needs a title"},
      {400, "Bad request", "The server did not accept it."},
      {401, "Unauthorized", nullptr},
      {409, "Unknown error, data: ", nullptr},
      {429, "Unknown error, data: ", nullptr},
      {500, "Internal server error", nullptr},
      {503, "Unknown error, data: ", nullptr},
      {-1, "Connection refused", nullptr},
  };
  for (const auto& c : cases) {
    const std::optional<QString> words =
        lastingRefusal(std::make_exception_ptr(RemoteCallException(QString::fromUtf8(c.message), c.status)));
    EXPECT_EQ(words, c.words ? std::optional<QString>(QString::fromUtf8(c.words)) : std::nullopt) << c.status;
  }
  EXPECT_FALSE(lastingRefusal(std::make_exception_ptr(CallTimeoutError(QStringLiteral("late")))).has_value());
}

TEST(WriteQueueRefusal, AnAuthorSeesTheirOwnRefusedChangesOnly) {
  const Uuid mine = Uuid::mint();
  const Uuid theirs = Uuid::mint();
  const auto refusedBy = [](std::optional<QString> user, const char* id) {
    RefusedWrite r;
    r.entry.id = QString::fromLatin1(id);
    r.entry.userId = std::move(user);
    r.reason = QStringLiteral("It is larger than the server accepts.");
    return r;
  };
  const std::vector<RefusedWrite> all{refusedBy(mine.toString().toUpper(), "1_mine"), refusedBy(theirs.toString(), "2_theirs"),
                                      refusedBy(std::nullopt, "3_nobody")};
  const auto ids = [](const std::vector<RefusedWrite>& list) {
    QStringList out;
    for (const RefusedWrite& r : list) out << r.entry.id;
    return out;
  };
  EXPECT_EQ(ids(refusedWritesOf(all, mine)), QStringList({"1_mine", "3_nobody"}));
  EXPECT_EQ(ids(refusedWritesOf(all, theirs)), QStringList({"2_theirs", "3_nobody"}));
  EXPECT_EQ(ids(refusedWritesOf(all, std::nullopt)), QStringList({"3_nobody"}));
}

}  // namespace
}  // namespace qvtest
