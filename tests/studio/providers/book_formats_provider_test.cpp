// The author's formatting themes: loaded for the author in use, kept when a load fails, and nothing
// asked without an author.

#include "studio/providers/book_formats_provider.h"

#include "client/protocol/client.h"
#include "client/protocol/record_codec.h"
#include "platform/async/clock.h"
#include "platform/json/json.h"
#include "platform/state/container.h"
#include "studio/providers/app_session.h"
#include "tests/support/await_task.h"
#include "tests/support/server_double/fake_server.h"

#include <gtest/gtest.h>

namespace qvtest {
namespace {
using namespace qv;

TEST(BookFormats, LoadsTheAuthorsThemesAndKeepsThemWhenALoadFails) {
  FakeServer server;
  QtClock clock;
  state::Container container;
  BookFormatsNotifier& formats = container.notifier(bookFormatsProvider);

  await(formats.load());  // no session: nothing asked
  EXPECT_TRUE(server.callsOf("bookFormat", "listMyFormats").isEmpty());

  auto session = std::make_shared<AppSession>();
  session->client = std::make_unique<Client>(server.apiUrl().toString(), &clock);
  AuthorProfile profile{};
  profile.id = Uuid::mint();
  session->appContext.profile = profile;
  container.notifier(appSessionProvider).set(session);
  await(formats.load());
  EXPECT_TRUE(formats.state().empty()) << "a session without an answer keeps the empty list";

  BookFormat format{};
  format.id = Uuid::mint();
  format.authorId = profile.id;
  format.name = QStringLiteral("Quiet Serif");
  server.expect("bookFormat", "listMyFormats",
                FakeServer::Reply::json(dumpJson(Json::array({toJson(format)}))));
  await(formats.load());
  ASSERT_EQ(formats.state().size(), 1u);
  EXPECT_EQ(formats.state().front().name, "Quiet Serif");
  EXPECT_EQ(jsonToQString(parseJson(server.callsOf("bookFormat", "listMyFormats").last().raw).at("authorId").get<std::string>()),
            profile.id.toString());

  server.expect("bookFormat", "listMyFormats", FakeServer::Reply::statusOnly(500));
  await(formats.load());
  EXPECT_EQ(formats.state().size(), 1u) << "a failed load leaves the list";
}

// The studio's scope closes while the server is still answering: the load ends when its answer comes,
// and a save still hands its caller the stored theme, without reloading a list that went with the scope.
TEST(BookFormats, AnAnswerThatArrivesAfterTheScopeClosedEndsTheCall) {
  FakeServer server;
  QtClock clock;
  auto session = std::make_shared<AppSession>();
  session->client = std::make_unique<Client>(server.apiUrl().toString(), &clock);
  AuthorProfile profile{};
  profile.id = Uuid::mint();
  session->appContext.profile = profile;
  const auto scope = [&session] {
    auto container = std::make_unique<state::Container>();
    container->notifier(appSessionProvider).set(session);
    return container;
  };
  BookFormat format{};
  format.id = Uuid::mint();
  format.authorId = profile.id;
  format.name = QStringLiteral("Late Serif");
  const auto late = [](QByteArray body) {
    FakeServer::Reply reply = FakeServer::Reply::json(std::move(body));
    reply.delayMs = 50;
    return reply;
  };

  auto container = scope();
  server.expect("bookFormat", "listMyFormats", late(dumpJson(Json::array({toJson(format)}))));
  QCoro::Task<void> loading = container->notifier(bookFormatsProvider).load();
  container.reset();
  await(std::move(loading));

  container = scope();
  server.expect("bookFormat", "saveFormat", late(dumpJson(toJson(format))));
  auto saving = container->notifier(bookFormatsProvider).save(format);
  container.reset();
  const std::optional<BookFormat> stored = await(std::move(saving));
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->name, "Late Serif");
  EXPECT_EQ(server.callsOf("bookFormat", "listMyFormats").size(), 1) << "no list is asked for a scope that is gone";
}

}  // namespace
}  // namespace qvtest
