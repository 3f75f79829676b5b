// The author's formatting themes: loaded for the author in use, kept when a load fails, and nothing
// asked without an author. Faults only: the double fails a load with a 500.

#include "studio/providers/book_formats_provider.h"

#include "client/protocol/client.h"
#include "client/protocol/record_codec.h"
#include "platform/async/clock.h"
#include "platform/json/json.h"
#include "platform/state/container.h"
#include "studio/providers/app_session.h"
#include "tests/support/await_task.h"
#include "tests/support/server_double/fake_server.h"
#include "tests/support/server_double/local_backing.h"

#include <gtest/gtest.h>

namespace qvtest {
namespace {
using namespace qv;

const char* const kAuthor = "11111111-1111-4111-8111-111111111111";

// The author's themes on the local server, which answers the theme calls `delayMs` late.
LocalBacking& formatsOnServer(FakeServer& server, int delayMs = 0) {
  LocalBacking& backing = LocalBacking::of(server);
  backing.actAs(QString::fromLatin1(kAuthor));
  for (const char* method : {"listMyFormats", "saveFormat"})
    backing.route(QStringLiteral("bookFormat"), QString::fromLatin1(method), {}, {}, {}, [delayMs] { return delayMs; });
  return backing;
}

// A theme the author saved earlier, through the server's own call.
void saved(LocalBacking& backing, const BookFormat& format) {
  ASSERT_TRUE(backing.call(QStringLiteral("bookFormat"), QStringLiteral("saveFormat"),
                           Json{{"authorId", kAuthor}, {"format", toJson(format)}}));
}

// The names of the themes the server holds for the author.
std::vector<QString> storedNames(LocalBacking& backing) {
  std::vector<QString> out;
  const auto listed = backing.call(QStringLiteral("bookFormat"), QStringLiteral("listMyFormats"), Json{{"authorId", kAuthor}});
  for (const Json& f : listed.value_or(Json::array())) out.push_back(jsonToQString(f.at("name").get<std::string>()));
  return out;
}

TEST(BookFormats, LoadsTheAuthorsThemesAndKeepsThemWhenALoadFails) {
  FakeServer server;
  LocalBacking& backing = formatsOnServer(server);
  QtClock clock;
  state::Container container;
  BookFormatsNotifier& formats = container.notifier(bookFormatsProvider);

  await(formats.load());  // no session: nothing asked
  EXPECT_TRUE(server.callsOf("bookFormat", "listMyFormats").isEmpty());

  auto session = std::make_shared<AppSession>();
  session->client = std::make_unique<Client>(server.apiUrl().toString(), &clock);
  AuthorProfile profile{};
  profile.id = Uuid::parse(QString::fromLatin1(kAuthor));
  session->appContext.profile = profile;
  container.notifier(appSessionProvider).set(session);
  await(formats.load());
  EXPECT_TRUE(formats.state().empty()) << "an author without themes has the empty list";

  BookFormat format{};
  format.id = Uuid::mint();
  format.authorId = profile.id;
  format.name = QStringLiteral("Quiet Serif");
  saved(backing, format);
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
  LocalBacking& backing = formatsOnServer(server, 50);
  QtClock clock;
  auto session = std::make_shared<AppSession>();
  session->client = std::make_unique<Client>(server.apiUrl().toString(), &clock);
  AuthorProfile profile{};
  profile.id = Uuid::parse(QString::fromLatin1(kAuthor));
  session->appContext.profile = profile;
  const auto scope = [&session] {
    auto container = std::make_unique<state::Container>();
    container->notifier(appSessionProvider).set(session);
    return container;
  };
  BookFormat format{};
  format.id = Uuid::mint();
  format.authorId = profile.id;
  format.name = QStringLiteral("Early Serif");
  saved(backing, format);

  auto container = scope();
  QCoro::Task<void> loading = container->notifier(bookFormatsProvider).load();
  container.reset();
  await(std::move(loading));

  container = scope();
  format.name = QStringLiteral("Late Serif");
  auto saving = container->notifier(bookFormatsProvider).save(format);
  container.reset();
  const std::optional<BookFormat> stored = await(std::move(saving));
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->name, "Late Serif");
  EXPECT_EQ(server.callsOf("bookFormat", "listMyFormats").size(), 1) << "no list is asked for a scope that is gone";
  EXPECT_EQ(storedNames(backing), std::vector<QString>{"Late Serif"});
}

}  // namespace
}  // namespace qvtest
