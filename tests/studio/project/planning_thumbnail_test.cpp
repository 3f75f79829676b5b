// Thumbnails of planning canvases: the per-item throttle on the injectable clock, the pixel ratio,
// uploads to the local server and the order in which stored paths are handed back.

#include "client/protocol/client.h"
#include "platform/async/fake_clock.h"
#include "platform/core/errors.h"
#include "platform/json/json.h"
#include "platform/state/container.h"
#include "platform/state/clock_provider.h"
#include "studio/providers/server_client_provider.h"
#include "studio/services/thumbnail_service.h"
#include "tests/support/await_task.h"
#include "tests/support/server_double/fake_server.h"
#include "tests/support/server_double/local_backing.h"

#include <QImage>
#include <QSet>
#include <QWidget>

#include <gtest/gtest.h>

#include <chrono>

namespace qv::test {
namespace {

using namespace std::chrono_literals;
using qvtest::FakeServer;
using Reply = FakeServer::Reply;

// Routing, faults and counting all use this pair. If the names differed between them, a fault
// would miss the upload or the count would stay at 0.
const QString kEndpoint = QStringLiteral("fileUpload");
const QString kMethod = QStringLiteral("uploadPlanningThumbnail");

// The callback for a stored path must return a task; this one finishes at once.
QCoro::Task<void> noFailure() { co_return; }
// The co_return after the throw is what makes this a coroutine. Without it the error would be
// thrown at the call itself instead of reaching whoever awaits the task. The message is taken by
// value so that the coroutine owns it.
QCoro::Task<void> failWith(QString message) {
  throw Error(message);
  co_return;
}

// The order of the members matters: the client needs the server's address and the clock, and the
// container holds plain pointers to the client and the clock. Destruction runs backwards, so the
// container goes before what it points at.
struct ThumbnailFixture {
  FakeServer server;
  FakeClock clock;
  Client client{server.apiUrl().toString(), &clock};
  state::Container container{std::vector<state::Override>{serverClientProvider.overrideWithValue(&client),
                                                          clockProvider.overrideWithValue(&clock)}};
  std::shared_ptr<ThumbnailService> service = container.read(thumbnailServiceProvider);
  QWidget canvas;
  // One fixed id, so successive captures in a fixture meet the same throttle.
  const Uuid item = Uuid::parse(QStringLiteral("12345678-0000-4000-8000-000000000001"));
  QStringList stored;  // the paths handed back, in order

  // The local server behind the double keeps the uploads. Faults only: a failed upload, and a server
  // answer held back as a slow network would hold it.
  ThumbnailFixture() {
    qvtest::LocalBacking::of(server).route(kEndpoint, kMethod, {});
    canvas.resize(800, 200);
    canvas.show();
  }

  // The callback keeps a pointer to the fixture, so the fixture must outlive every capture that
  // uses it.
  ThumbnailService::OnUploaded record() {
    return [this](QString path) {
      stored << path;
      return noFailure();
    };
  }
  // Waits for the whole capture, including the callback, so `stored` is complete when it returns.
  void capture(bool force = false) { qvtest::await(service->capture(item, &canvas, record(), force)); }
  // Counts requests that reached the double, failed ones included.
  int uploads() const { return int(server.callsOf(kEndpoint, kMethod).size()); }
  // The picture of the latest upload.
  QImage lastPicture() const {
    // The picture travels as a JSON array of numbers, one for each byte. Each is cut back to a
    // char, so 137 becomes the byte 0x89.
    const Json body = parseJson(server.callsOf(kEndpoint, kMethod).last().raw);
    QByteArray bytes;
    for (const Json& b : body.at("fileBytes")) bytes.append(char(b.get<int>()));
    return QImage::fromData(bytes, "PNG");
  }
};

TEST(ThumbnailService, AutomaticCapturesOfOneItemRunAtMostEvery45Seconds) {
  ThumbnailFixture f;
  EXPECT_EQ(f.service, f.container.read(thumbnailServiceProvider));  // one service for the studio
  f.capture();
  EXPECT_EQ(f.uploads(), 1);
  ASSERT_EQ(f.stored.size(), 1);
  EXPECT_TRUE(f.stored[0].endsWith(QStringLiteral(".png"))) << f.stored[0].toStdString();
  EXPECT_EQ(parseJson(f.server.callsOf(kEndpoint, kMethod).last().raw).at("itemId"), f.item.toString().toStdString());

  // 10 s is too soon; 10 + 35 = 45 s is just enough, so the limit itself already lets a capture
  // through.
  f.clock.advance(10s);
  f.capture();
  EXPECT_EQ(f.uploads(), 1);
  f.clock.advance(35s);  // exactly 45 s after the first
  f.capture();
  EXPECT_EQ(f.uploads(), 2);
  // One second after the last capture, so force is what gets this one past the throttle.
  f.clock.advance(1s);
  f.capture(/*force=*/true);
  EXPECT_EQ(f.uploads(), 3);
  ASSERT_EQ(f.stored.size(), 3) << "each upload hands back the path the server stored it at";
  EXPECT_EQ(QSet<QString>(f.stored.begin(), f.stored.end()).size(), 3) << f.stored.join(", ").toStdString();

  // Another item has a throttle of its own.
  QWidget other;
  other.resize(300, 300);
  other.show();
  qvtest::await(f.service->capture(Uuid::mint(), &other, f.record()));
  EXPECT_EQ(f.uploads(), 4);
}

TEST(ThumbnailService, AFailedAttemptLetsTheNextSaveCaptureAtOnce) {
  struct Case {
    const char* name;
    bool uploadFails;
    bool callbackFails;
  };
  for (const Case c : {Case{"upload fails", true, false}, Case{"storing the path fails", false, true}}) {
    SCOPED_TRACE(c.name);
    ThumbnailFixture f;
    // The fault answers the first upload; the one after it reaches the local server.
    if (c.uploadFails) f.server.expect(kEndpoint, kMethod, Reply::statusOnly(500, "{\"message\":\"disk full\"}"));
    ThumbnailService::OnUploaded onUploaded = f.record();
    if (c.callbackFails) onUploaded = [](QString) { return failWith(QStringLiteral("item save failed")); };
    // Awaiting would rethrow an error, so this also shows that capture() keeps both kinds of
    // failure to itself.
    qvtest::await(f.service->capture(f.item, &f.canvas, onUploaded));
    EXPECT_TRUE(f.stored.isEmpty());
    EXPECT_FALSE(f.service->isThrottled(f.item));
    // One second is far below 45, so the second capture can succeed only if the failed attempt
    // left no stamp. Both cases count two uploads, as the failed attempt reached the server too.
    f.clock.advance(1s);
    f.capture();
    EXPECT_EQ(f.uploads(), 2);
    EXPECT_EQ(f.stored.size(), 1);
  }
}

TEST(ThumbnailService, RendersTheLongestSideAt400PixelsWithinTheRatioBounds) {
  struct Case {
    QSize canvas;
    double ratio;
    QSize picture;
  };
  // The ratio is 400 divided by the longest side, held between 0.1 and 3. 400 / 800 gives 0.5. 400
  // / 10000 would be 0.04 and is raised to 0.1, giving 1000 x 50. 400 / 50 would be 8 and is
  // lowered to 3, giving 150 x 60.
  const Case cases[] = {{{800, 200}, 0.5, {400, 100}},
                        {{200, 400}, 1.0, {200, 400}},
                        {{10000, 500}, 0.1, {1000, 50}},
                        {{50, 20}, 3.0, {150, 60}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(QStringLiteral("%1x%2").arg(c.canvas.width()).arg(c.canvas.height()).toStdString());
    EXPECT_DOUBLE_EQ(ThumbnailService::pixelRatioFor(c.canvas), c.ratio);
    // A new fixture for each size, so no throttle carries over from the case before.
    ThumbnailFixture f;
    f.canvas.resize(c.canvas);
    f.capture();
    ASSERT_EQ(f.uploads(), 1);
    EXPECT_EQ(f.lastPicture().size(), c.picture);
  }
  // Without a side to divide by, the ratio is 1.
  EXPECT_DOUBLE_EQ(ThumbnailService::pixelRatioFor(QSize(0, 0)), 1.0);
}

TEST(ThumbnailService, NothingToRenderUploadsNothingAndLeavesNoStamp) {
  ThumbnailFixture f;
  f.canvas.resize(0, 0);
  f.capture();
  EXPECT_EQ(f.uploads(), 0);
  EXPECT_FALSE(f.service->isThrottled(f.item));

  f.canvas.resize(400, 300);
  // The canvas has a size again but is hidden, which is a separate reason to render nothing.
  f.canvas.hide();
  f.capture();
  EXPECT_EQ(f.uploads(), 0);
  EXPECT_FALSE(f.service->isThrottled(f.item));
  EXPECT_EQ(qvtest::await(ThumbnailService::capturePng(&f.canvas, 2.0)), std::nullopt);

  // Shown again: at once, no throttle left over.
  f.canvas.show();
  f.capture();
  EXPECT_EQ(f.uploads(), 1);
  // Called directly, the given ratio is used as it is: 400 x 300 times 2.5 is 1000 x 750, although
  // pixelRatioFor() would give 1 for this canvas.
  const auto png = qvtest::await(ThumbnailService::capturePng(&f.canvas, 2.5));
  ASSERT_TRUE(png);
  EXPECT_EQ(QImage::fromData(*png, "PNG").size(), QSize(1000, 750));
}

TEST(ThumbnailService, AnOlderForcedCaptureFinishingLastDoesNotReplaceTheNewerPath) {
  ThumbnailFixture f;
  // The server's answer to the first upload reaches the studio after its answer to the second.
  qvtest::LocalBacking& backing = qvtest::LocalBacking::of(f.server);
  QStringList answered;  // the paths the server stored the uploads at, in the order they came
  // Milliseconds for the first answer. The exchange in the handler hands out 300 once and leaves 0
  // for the answers that follow.
  int holdBack = 300;
  backing.route(kEndpoint, kMethod, [&](const FakeServer::Call& call) -> std::optional<Reply> {
    // The local server stores the upload right away; just the answer is delayed. `answered`
    // therefore lists the paths in the order the uploads arrived.
    const auto path = backing.call(kEndpoint, kMethod, parseJson(call.raw));
    if (!path || !path->is_string()) return Reply::statusOnly(500);
    answered << QString::fromStdString(path->get<std::string>());
    Reply slow = Reply::json(dumpJson(*path));
    slow.delayMs = std::exchange(holdBack, 0);
    return slow;
  });
  auto first = f.service->capture(f.item, &f.canvas, f.record(), true);
  // The second capture starts once the first upload has reached the server, which fixes which of
  // the two is the older.
  ASSERT_TRUE(qvtest::pumpUntil([&] { return f.uploads() == 1; }));
  auto second = f.service->capture(f.item, &f.canvas, f.record(), true);
  qvtest::await(std::move(second));
  qvtest::await(std::move(first));
  EXPECT_EQ(f.uploads(), 2);
  ASSERT_EQ(answered.size(), 2);
  EXPECT_NE(answered[0], answered[1]);
  // Both uploads were stored, but the callback ran for the second alone: the older path, arriving
  // late, is dropped instead of overwriting the newer one.
  EXPECT_EQ(f.stored, QStringList{answered[1]});
}

}  // namespace
}  // namespace qv::test
