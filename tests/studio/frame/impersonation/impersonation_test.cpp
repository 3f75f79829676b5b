// Viewing the studio as another author, over the local server's author search and log. Faults injected:
// a failed log and a failed search (500), and a found profile without a pen name, which the server never
// sends (it refuses an empty pen name and gives a new account one), for what the studio shows then.

#include "studio/frame/impersonation/impersonation.h"

#include "client/protocol/client.h"
#include "client/protocol/record_codec.h"
#include "platform/async/fake_clock.h"
#include "platform/json/json.h"
#include "platform/state/clock_provider.h"
#include "platform/state/container.h"
#include "studio/components/dialogs/dialog_host.h"
#include "studio/frame/impersonation/author_search_state.h"
#include "studio/providers/author_profile_provider.h"
#include "studio/providers/project_loaders.h"
#include "studio/providers/server_client_provider.h"
#include "server/local/store.h"
#include "tests/support/await_task.h"
#include "tests/support/picture_host.h"
#include "tests/support/server_double/fake_server.h"
#include "tests/support/server_double/local_backing.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace qv {
namespace {

using qvtest::FakeServer;
using Reply = FakeServer::Reply;

AuthorProfile authorWithLogin(std::optional<QString> penName) {
  AuthorProfile p{};
  p.id = Uuid::mint();
  p.authUserId = Uuid::mint();
  p.penName = std::move(penName);
  return p;
}

int projectLoads = 0;
QCoro::Task<std::optional<Project>> countedProject() {
  ++projectLoads;
  co_return std::nullopt;
}

// The local server behind the double answers the searches and keeps the log; the double only injects the
// faults above.
class ImpersonationTest : public ::testing::Test {
 protected:
  FakeServer server;
  FakeClock clock;
  Client client{server.apiUrl().toString(), &clock};
  state::Container container{{serverClientProvider.overrideWithValue(&client),
                              clockProvider.overrideWithValue(&clock),
                              initialLoadProvider.overrideWith([](state::Ref&) { return countedProject(); })}};
  QWidget window;

  void SetUp() override {
    // The local server keeps the log of who viewed whom; its author is support staff, as the server makes
    // its first author.
    qvtest::LocalBacking& backing = qvtest::LocalBacking::of(server);
    auto row = backing.store().record(QStringLiteral("AuthorProfile"), backing.authorId());
    ASSERT_TRUE(row);
    ASSERT_TRUE(row->json().value("isSupportStaff", false));
    backing.route(QStringLiteral("admin"), QStringLiteral("logImpersonationStart"), {});
    backing.route(QStringLiteral("admin"), QStringLiteral("searchAuthors"), {});
    window.resize(900, 700);
    qvtest::await(container.future(initialLoadProvider));
  }
  std::shared_ptr<state::Ref> ref() { return container.ref().shared_from_this(); }
  const std::optional<AuthorProfile>& viewed() { return container.ref().read(impersonatedProfileProvider); }
  // The descriptions of the server's activity log of its author, oldest first.
  QStringList loggedViews() {
    qvtest::LocalBacking& backing = qvtest::LocalBacking::of(server);
    QStringList out;
    for (const auto& row : backing.store().ofOwner(QStringLiteral("ActivityLog"), backing.authorId()))
      out << jsonToQString(row.json().value("description", std::string()));
    return out;
  }
  // An author of an account of their own on the server, found by `email` and, when given, a pen name
  // and picture set through the server's own profile call; their profile as the server holds it.
  AuthorProfile serverAuthor(std::optional<QString> penName, const QString& email = {},
                             std::optional<QString> avatarUrl = std::nullopt) {
    qvtest::LocalBacking& backing = qvtest::LocalBacking::of(server);
    const QString id = Uuid::mint().toString();
    backing.addAuthor(id, email);
    if (penName || avatarUrl) {
      Json args = Json::object();
      args["authorId"] = id.toStdString();
      args["penName"] = penName ? Json(penName->toStdString()) : Json();
      args["avatarUrl"] = avatarUrl ? Json(avatarUrl->toStdString()) : Json();
      args["bio"] = nullptr;
      args["websiteUrl"] = nullptr;
      args["isPublic"] = false;
      EXPECT_TRUE(backing.callAs(id, QStringLiteral("author"), QStringLiteral("updateProfile"), args));
    }
    const auto row = backing.store().record(QStringLiteral("AuthorProfile"), id);
    EXPECT_TRUE(row);
    return row ? fromJson<AuthorProfile>(row->json()) : AuthorProfile{};
  }
  void waitForProjectReload(int before) {
    qvtest::await(container.future(initialLoadProvider));
    EXPECT_EQ(projectLoads, before + 1);
  }
};

TEST_F(ImpersonationTest, StartTellsTheServerButGoesAheadWhenThatFails) {
  for (const int status : {200, 500}) {
    SCOPED_TRACE(status);
    if (status != 200) server.expect("admin", "logImpersonationStart", Reply::statusOnly(status));
    const AuthorProfile target = authorWithLogin(QStringLiteral("Mara"));
    const int before = projectLoads;
    const int calls = int(server.callsOf("admin", "logImpersonationStart").size());
    qvtest::await(startImpersonation(ref(), target));

    const auto logged = server.callsOf("admin", "logImpersonationStart");
    ASSERT_EQ(int(logged.size()), calls + 1);
    EXPECT_TRUE(logged.back().raw.contains(target.id.toString().toUtf8()));
    EXPECT_EQ(loggedViews().contains("Started viewing author " + target.id.toString()), status == 200);
    ASSERT_TRUE(viewed());
    EXPECT_EQ(viewed()->id, target.id);
    // The profile in use is the viewed author's, and the current project reloads for them.
    EXPECT_EQ(qvtest::await(container.future(authorProfileProvider)).id, target.id);
    waitForProjectReload(before);
  }
}

TEST_F(ImpersonationTest, StopReturnsToTheSignedInAuthorWithoutTellingTheServer) {
  qvtest::await(startImpersonation(ref(), authorWithLogin(QStringLiteral("Mara"))));
  qvtest::await(container.future(initialLoadProvider));
  const int before = projectLoads;
  const int serverCalls = int(server.calls().size());
  stopImpersonation(container.ref());
  EXPECT_FALSE(viewed());
  waitForProjectReload(before);
  EXPECT_EQ(int(server.calls().size()), serverCalls);
}

TEST_F(ImpersonationTest, BannerNamesTheViewedAuthorAndExitEndsIt) {
  ImpersonationBanner banner(container.ref(), &window);
  EXPECT_TRUE(banner.isHidden());

  struct Case {
    std::optional<QString> penName;
    const char* shown;
  };
  // Pen names are the author's text: markup in one is shown as written.
  const Case cases[] = {{QStringLiteral("Mara"), "Mara"},
                        {std::nullopt, "(no pen name)"},
                        {QString(), "(no pen name)"},
                        {QStringLiteral("<i>Ann</i>"), "<i>Ann</i>"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    qvtest::await(startImpersonation(ref(), authorWithLogin(c.penName)));
    ASSERT_TRUE(test::pumpUntil(
        [&] { return !banner.isHidden() && banner.fullText().contains(QString::fromUtf8(c.shown)); }));
    EXPECT_FALSE(banner.isHidden());
    EXPECT_EQ(banner.fullText(), QStringLiteral("Viewing as ") + QString::fromUtf8(c.shown) +
                                     QStringLiteral(" \u2014 changes are saved to their account."));
    QTextDocument doc;
    doc.setHtml(banner.textLabel()->text());
    EXPECT_TRUE(doc.toPlainText().contains(QString::fromUtf8(c.shown))) << doc.toPlainText().toStdString();
  }

  QTest::mouseClick(banner.exitButton(), Qt::LeftButton);
  ASSERT_TRUE(test::pumpUntil([&] { return !viewed() && banner.isHidden(); }));
  EXPECT_FALSE(viewed());
  EXPECT_TRUE(banner.isHidden());
}

TEST_F(ImpersonationTest, BannerCutsALongSentenceWithAnEllipsis) {
  ImpersonationBanner banner(container.ref(), &window);
  banner.resize(300, 32);
  qvtest::await(startImpersonation(ref(), authorWithLogin(QString(60, QChar('W')))));
  ASSERT_TRUE(test::pumpUntil([&] { return banner.fullText().startsWith(QStringLiteral("Viewing as W")); }));
  banner.resize(301, 32);
  test::flushEvents();
  QTextDocument doc;
  doc.setHtml(banner.textLabel()->text());
  EXPECT_TRUE(doc.toPlainText().startsWith(QStringLiteral("Viewing as W")));
  EXPECT_TRUE(doc.toPlainText().endsWith(QChar(0x2026)));
}

TEST_F(ImpersonationTest, DialogSearchesAfterThePauseAndPickingAnAuthorImpersonatesAndCloses) {
  // Found by the address of the account (whose pen name the server took from it), and by the pen name.
  serverAuthor(std::nullopt, QStringLiteral("mara.quill@example.test"));
  const AuthorProfile mara = serverAuthor(QStringLiteral("Mara"));
  serverAuthor(QStringLiteral("Nell"));

  auto* dialog = new ImpersonateAuthorDialog(container.ref());
  QPointer<ImpersonateAuthorDialog> guard(dialog);
  auto shown = showOverlayDialog(&window, dialog);
  EXPECT_EQ(dialog->messageLabel()->text(), "Start typing to find an author.");

  // Typed and cleared within the pause: nobody is asked.
  QTest::keyClicks(dialog->searchField(), "ma");
  dialog->searchField()->clear();
  clock.advance(1s);
  EXPECT_TRUE(server.callsOf("admin", "searchAuthors").isEmpty());

  QTest::keyClicks(dialog->searchField(), " mara ");
  EXPECT_EQ(dialog->messageLabel()->text(), "No authors found.");
  clock.advance(300ms);
  ASSERT_TRUE(test::pumpUntil([&] { return dialog->resultList()->count() == 2; }));
  const auto calls = server.callsOf("admin", "searchAuthors");
  ASSERT_EQ(calls.size(), 1);
  const Json body = parseJson(calls[0].raw);
  EXPECT_EQ(body.at("query"), "mara");  // trimmed
  EXPECT_EQ(body.at("limit"), 25);
  EXPECT_TRUE(dialog->resultList()->item(0)->text().contains("mara.quill"));
  EXPECT_TRUE(dialog->resultList()->item(1)->text().contains("Mara"));

  const QRect row = dialog->resultList()->visualItemRect(dialog->resultList()->item(1));
  QTest::mouseClick(dialog->resultList()->viewport(), Qt::LeftButton, {}, row.center());
  qvtest::await(std::move(shown));
  ASSERT_TRUE(viewed());
  EXPECT_EQ(viewed()->id, mara.id);
  ASSERT_TRUE(test::pumpUntil([&] { return !guard; }));
  EXPECT_FALSE(guard);
}

TEST_F(ImpersonationTest, ResultRowsShowTheAuthorsPictureOnceItArrivesAndThePersonIconOtherwise) {
  qvtest::PictureHost host(qvtest::pngBytes(Qt::red));
  serverAuthor(QStringLiteral("Mara"), {}, host.url("mara.png"));
  serverAuthor(QStringLiteral("Mae"));
  auto* dialog = new ImpersonateAuthorDialog(container.ref());
  auto shown = showOverlayDialog(&window, dialog);
  QTest::keyClicks(dialog->searchField(), "ma");
  clock.advance(300ms);
  ASSERT_TRUE(test::pumpUntil([&] { return dialog->resultList()->count() == 2; }));
  const auto middle = [&](int row) {
    return QColor(dialog->resultList()->item(row)->icon().pixmap(36, 36).toImage().pixel(18, 18));
  };
  ASSERT_TRUE(test::pumpUntil([&] { return middle(0) == QColor(Qt::red); }));
  EXPECT_NE(middle(1), QColor(Qt::red));
  EXPECT_EQ(host.requests, 1);
  dialog->closeWithoutResult();
  qvtest::await(std::move(shown));
}

// Injects a malformed reply the server never sends: a profile without a pen name.
TEST_F(ImpersonationTest, AResultWithoutAPenNameSaysSo) {
  server.expect("admin", "searchAuthors", Reply::json("[" + dumpJson(toJson(authorWithLogin(std::nullopt))) + "]"));
  auto* dialog = new ImpersonateAuthorDialog(container.ref());
  auto shown = showOverlayDialog(&window, dialog);
  QTest::keyClicks(dialog->searchField(), "ma");
  clock.advance(300ms);
  ASSERT_TRUE(test::pumpUntil([&] { return dialog->resultList()->count() == 1; }));
  EXPECT_TRUE(dialog->resultList()->item(0)->text().contains("(no pen name)"));
  dialog->closeWithoutResult();
  qvtest::await(std::move(shown));
}

TEST_F(ImpersonationTest, DialogShowsASearchFailureInRed) {
  server.expect("admin", "searchAuthors", Reply::statusOnly(500));
  auto* dialog = new ImpersonateAuthorDialog(container.ref());
  auto shown = showOverlayDialog(&window, dialog);
  QTest::keyClicks(dialog->searchField(), "mara");
  clock.advance(300ms);
  ASSERT_TRUE(test::pumpUntil([&] { return dialog->messageLabel()->text().startsWith("Search failed: "); }));
  EXPECT_TRUE(dialog->messageLabel()->styleSheet().contains("#CF7070"));
  dialog->closeWithoutResult();
  qvtest::await(std::move(shown));
}

}  // namespace
}  // namespace qv
