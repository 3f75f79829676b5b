/*
 * Exercises the helpers that ask a server, try again after a failure and fall back to a stored
 * copy. Coroutines standing in for the server take their failures from a shared record and note
 * the fake time of each call. A test starts a task, moves the fake clock past the waits and then
 * checks the result, the call times, the cached text and the captured log. The waits run on that
 * clock, so a task that meets a failure stays pending until the test advances it.
 */
#include "studio/providers/fetch_with_cache.h"

#include "platform/async/fake_clock.h"
#include "tests/support/await_task.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <QTemporaryDir>

using namespace std::chrono_literals;

namespace qv {
namespace {

struct Item {
  QString name;
  bool operator==(const Item&) const = default;
};
Item itemFromJson(const Json& j) { return Item{jsonToQString(j.at("name").get<std::string>())}; }
Json itemToJson(const Item& i) {
  Json j = Json::object();
  j["name"] = i.name;
  return j;
}

// A Qt message handler is a plain function pointer and cannot capture state, so this global leads
// it to the running test's list. While it is null, messages are dropped.
QStringList* g_log = nullptr;
void captureLog(QtMsgType, const QMessageLogContext&, const QString& text) {
  if (g_log) g_log->append(text);
}

// A scripted server: each call fails until `failures` run out, and records when it was asked.
struct Server {
  FakeClock* clock = nullptr;
  int failures = 0;
  std::vector<std::int64_t> callTimes;
  std::vector<Item> items = {Item{"Elda"}, Item{"Brann"}};
};

QCoro::Task<std::vector<Item>> listCall(Server* server) {
  // The time is noted before the failure check, so failed attempts appear in callTimes too.
  server->callTimes.push_back(server->clock->now().millis());
  if (server->failures > 0) {
    --server->failures;
    throw Error(QStringLiteral("connection refused"));
  }
  // QCoro 0.8 moves from a non-const lvalue given to co_return: hand it a copy.
  co_return std::vector<Item>(server->items);
}

QCoro::Task<std::optional<Item>> oneCall(Server* server, std::optional<Item> result) {
  server->callTimes.push_back(server->clock->now().millis());
  if (server->failures > 0) {
    --server->failures;
    throw Error(QStringLiteral("timeout"));
  }
  co_return result;
}

QCoro::Task<std::optional<QString>> failingText() {
  throw Error(QStringLiteral("offline"));
  // Never reached, but a co_ keyword in the body is what makes this function a coroutine. Without
  // it the throw would hit the caller directly instead of being delivered when the task is
  // awaited.
  co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> textCall(QString text) { co_return text; }

class FetchWithCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server.clock = &clock;
    g_log = &log;
    m_previous = qInstallMessageHandler(captureLog);
  }
  void TearDown() override {
    // The handler is process-wide, so the previous one must come back or later tests would log
    // into captureLog.
    qInstallMessageHandler(m_previous);
    g_log = nullptr;
  }

  QCoro::Task<std::vector<Item>> fetchList() {
    // The lambda is no coroutine itself: it hands listCall a pointer, which the coroutine's frame
    // copies, so the frame does not depend on the lambda's captures.
    return fetchListWithCache<Item>(
        clock, cache, "world_nodes_p", [this] { return listCall(&server); }, itemFromJson,
        "worldNodes", itemToJson);
  }
  std::vector<std::int64_t> callOffsets() const {
    std::vector<std::int64_t> out;
    for (auto t : server.callTimes) out.push_back(t - start);
    return out;
  }

  FakeClock clock;
  // Members initialise in the order declared: clock must stand before start, and tmp before cache,
  // which takes its path.
  const std::int64_t start = clock.now().millis();
  QTemporaryDir tmp;
  CacheStore cache{tmp.path()};
  Server server;
  QStringList log;

 private:
  QtMessageHandler m_previous = nullptr;
};

TEST_F(FetchWithCacheTest, TwoFailuresThenSuccessWaits300And600AndStoresTheResult) {
  server.failures = 2;
  auto task = fetchList();
  // The calls fall at 0, 300 and 300 + 600 = 900 ms, so 899 ms leaves the task one millisecond
  // short of its third try.
  clock.advance(899ms);
  EXPECT_FALSE(task.isReady());
  clock.advance(1ms);
  ASSERT_TRUE(task.isReady());
  EXPECT_EQ(test::await(std::move(task)), server.items);
  EXPECT_EQ(callOffsets(), (std::vector<std::int64_t>{0, 300, 900}));
  EXPECT_EQ(test::await(cache.get("world_nodes_p")), QString(R"([{"name":"Elda"},{"name":"Brann"}])"));
  EXPECT_TRUE(log.isEmpty());
}

TEST_F(FetchWithCacheTest, ThreeFailuresServeTheStoredListAfterOneDebugLine) {
  test::await(cache.put("world_nodes_p", R"([{"name":"Stored"}])"));
  server.failures = 3;
  auto task = fetchList();
  // Far more than the 900 ms needed, so a fourth call would have time to show up in the offsets
  // below.
  clock.advance(10s);
  EXPECT_EQ(test::await(std::move(task)), std::vector<Item>{{"Stored"}});
  EXPECT_EQ(callOffsets(), (std::vector<std::int64_t>{0, 300, 900})) << "no wait after the third failure";
  ASSERT_EQ(log.size(), 1);
  EXPECT_TRUE(log[0].startsWith(
      "fetchListWithCache[worldNodes] failed after 3 attempts, serving cache: connection refused\n"))
      << log[0].toStdString();
}

TEST_F(FetchWithCacheTest, EmptyCacheAfterFailuresGivesNothingAndUndecodableCacheFails) {
  server.failures = 3;
  auto empty = fetchList();
  clock.advance(1s);
  EXPECT_TRUE(test::await(std::move(empty)).empty());

  // The fetch before used up its three failures, so the count is refilled for each fetch through
  // the server record.
  server.failures = 3;
  auto none = fetchWithCache<Item>(
      clock, cache, "plot_1", [this] { return oneCall(&server, Item{"x"}); }, itemFromJson, itemToJson);
  clock.advance(1s);
  EXPECT_EQ(test::await(std::move(none)), std::nullopt);
  // A scene text that neither the server nor the cache has is a failure, not an empty scene.
  auto text = fetchStringWithCache(clock, cache, "scene_1", [] { return failingText(); });
  clock.advance(1s);
  EXPECT_THROW(test::await(std::move(text)), Error);
  ASSERT_EQ(log.size(), 3);
  // The name in brackets is not the cache key: plot_1 is logged as plot, and scene_1 as
  // sceneContent.
  EXPECT_TRUE(log[1].startsWith("fetchWithCache[plot] failed"));
  EXPECT_TRUE(log[2].startsWith("fetchStringWithCache[sceneContent] failed"));

  // JSON cut off in the middle: a stored copy that cannot be read must raise an error, not pass
  // for an empty list.
  test::await(cache.put("world_nodes_p", R"([{"name":)"));
  server.failures = 3;
  auto broken = fetchList();
  clock.advance(1s);
  EXPECT_THROW(test::await(std::move(broken)), FormatError);
}

TEST_F(FetchWithCacheTest, ASingleRecordOfNothingLeavesTheStoredCopyAlone) {
  test::await(cache.put("plot_1", R"({"name":"Kept"})"));
  auto nothing = fetchWithCache<Item>(
      clock, cache, "plot_1", [this] { return oneCall(&server, std::nullopt); }, itemFromJson, itemToJson);
  // An answer of nothing counts as a success: no wait is needed, the stored record is not served
  // in its place, and it is not overwritten.
  EXPECT_EQ(test::await(std::move(nothing)), std::nullopt);
  EXPECT_EQ(test::await(cache.get("plot_1")), QString(R"({"name":"Kept"})"));

  auto fresh = fetchWithCache<Item>(
      clock, cache, "plot_1", [this] { return oneCall(&server, Item{"New"}); }, itemFromJson, itemToJson);
  EXPECT_EQ(test::await(std::move(fresh)), Item{"New"});
  EXPECT_EQ(test::await(cache.get("plot_1")), QString(R"({"name":"New"})"));

  server.failures = 3;
  auto stored = fetchWithCache<Item>(
      clock, cache, "plot_1", [this] { return oneCall(&server, Item{"Never"}); }, itemFromJson, itemToJson);
  clock.advance(1s);
  // The fallback gives back what the last successful fetch stored, not the first "Kept" record.
  EXPECT_EQ(test::await(std::move(stored)), Item{"New"});
}

TEST_F(FetchWithCacheTest, SceneTextIsStoredExactlyAsReturned) {
  // In a raw literal the \n is a backslash and a letter, so any decoding on the way to the cache
  // would change the text.
  const QString content = R"([{"insert":"Chapter one\n"}])";
  auto task = fetchStringWithCache(clock, cache, "scene_1", [content] { return textCall(content); });
  EXPECT_EQ(test::await(std::move(task)), content);
  EXPECT_EQ(test::await(cache.get("scene_1")), content);
}

}  // namespace
}  // namespace qv
