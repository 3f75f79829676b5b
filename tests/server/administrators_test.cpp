// Who administers the local server: its first author and the authors it is started with as
// administrators, from sign-up or from the next start; every admin call refuses everyone else.

#include "tests/server/server_fixture.h"

#include "client/protocol/definitions/activity_log.h"
#include "client/protocol/remote_call_exception.h"
#include "server/local/record_io.h"

#include <QTemporaryDir>

#include <functional>

namespace qvtest {
namespace {

using namespace qv;

// Checks who holds the administrator role, first through client calls by three signed-up authors
// and then by starting a second server on an existing database. The fixture signs up ada first, as
// the role depends on that order, names cato in the server options and leaves wren as the ordinary
// author. The tests compare the roles in the profiles, the answers to admin calls and the activity
// log. This helper reduces search results to sorted pen names, with an empty string for a missing
// one, so comparisons do not depend on result order.
QStringList penNames(const std::vector<AuthorProfile>& profiles) {
  QStringList out;
  for (const AuthorProfile& p : profiles) out << p.penName.value_or(QString());
  out.sort();
  return out;
}

class Administrators : public LocalServerTest {
 protected:
  static server::LocalServerOptions withAdministrator() {
    server::LocalServerOptions options = memoryServerOptions();
    // The spaces and capitals are deliberate: cato signs up with the plain lower-case address, so
    // the match must ignore surrounding blanks and letter case.
    options.accounts.administrators = {QStringLiteral(" Cato.Merriweather@Example.test ")};
    return options;
  }
  Administrators() : LocalServerTest(withAdministrator()) {}

  // Ada has to come first, because the first author gets the role without being named in the
  // options.
  void SetUp() override {
    ada = signUp(QStringLiteral("ada.lindqvist@example.test"));
    wren = signUp(QStringLiteral("wren.ashby@example.test"));
    cato = signUp(QStringLiteral("cato.merriweather@example.test"));
  }

  std::unique_ptr<StudioSession> ada, wren, cato;
};

TEST_F(Administrators, TheFirstAuthorAndTheNamedOneAdministerAndModerateAndNoOneElse) {
  struct Case {
    StudioSession* author;
    bool administers;
  };
  for (const Case& c : {Case{ada.get(), true}, Case{wren.get(), false}, Case{cato.get(), true}}) {
    SCOPED_TRACE(c.author->profile.penName.value_or(QString()).toStdString());
    // For an author without the role, ping answers false instead of throwing, unlike the admin
    // calls in the next test.
    EXPECT_EQ(await(c.author->client->admin.ping()), c.administers);
    EXPECT_EQ(c.author->profile.isSupportStaff, c.administers);
    if (c.administers) {
      EXPECT_TRUE(c.author->profile.isModerator);
    }
  }
}

TEST_F(Administrators, AnAuthorWhoDoesNotAdministerIsRefusedEveryAdminCallAndChangesNothing) {
  // Each call is wrapped in a function so that one loop can apply the same check to all. To cover
  // another admin call, add a row here.
  const std::vector<std::pair<const char*, std::function<void()>>> calls = {
      {"searchAuthors", [&] { await(wren->client->admin.searchAuthors(QStringLiteral("ada"))); }},
      {"logImpersonationStart", [&] { await(wren->client->admin.logImpersonationStart(ada->profile.id)); }},
  };
  for (const auto& [name, run] : calls) {
    try {
      run();
      ADD_FAILURE() << name << " was answered";
    } catch (const RemoteCallException& e) {
      // 403 rather than 401: wren is signed in but lacks the role.
      EXPECT_EQ(e.statusCode(), 403) << name;
    }
  }
  // The refused logImpersonationStart must not leave an entry behind, so the role has to be
  // checked before anything is written.
  EXPECT_TRUE(server.store().ofKind(QStringLiteral("ActivityLog")).empty());
}

TEST_F(Administrators, AnAdministratorFindsAuthorsByPenNameOrAddressAndTheServerNotesWhomTheyView) {
  // After the rename, wren's pen name no longer resembles the address, so a match on one cannot be
  // mistaken for a match on the other.
  await(wren->client->author.updateProfile(wren->profile.id, QStringLiteral("Reed Warbler"), std::nullopt, std::nullopt,
                                           std::nullopt, false));
  struct Case {
    const char* query;
    // Listed in the order penNames sorts them. QString compares by character code, so the capital
    // R of Reed Warbler comes before ada.lindqvist.
    QStringList found;
  };
  const Case cases[] = {
      {"warbler", {QStringLiteral("Reed Warbler")}},               // the pen name, in any case
      {"wren.ashby@", {QStringLiteral("Reed Warbler")}},           // the address, not the pen name
      {"example.test", {QStringLiteral("Reed Warbler"), QStringLiteral("ada.lindqvist"), QStringLiteral("cato.merriweather")}},
      {"nobody", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(penNames(await(cato->client->admin.searchAuthors(QString::fromUtf8(c.query)))), c.found) << c.query;
  }

  await(cato->client->admin.logImpersonationStart(wren->profile.id));
  const auto logs = server.store().ofKind(QStringLiteral("ActivityLog"));
  // Exactly one entry: the searches and the rename above add none of this kind.
  ASSERT_EQ(logs.size(), 1u);
  const ActivityLog log = server::decode<ActivityLog>(logs.front());
  // The entry belongs to the administrator who views, while the viewed author appears by id in the
  // description.
  EXPECT_EQ(log.authorId, cato->profile.id);
  EXPECT_TRUE(log.description.contains(wren->profile.id.toString())) << log.description.toStdString();
}

// A server started again with an administrator named for an author who has an account already, and a
// database from before the first author was made its administrator.
TEST(AdministratorsOnRestart, TheNamedAuthorAndTheFirstAuthorGetTheRole) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  server::LocalServerOptions options = memoryServerOptions();
  // The database is a file so that the second server finds what the first one stored.
  options.databasePath = dir.filePath(QStringLiteral("staff.sqlite"));
  QString first, named, other;
  {
    // The inner block destroys this server before the second one opens the same file.
    server::LocalServer server(options);
    server.store().begin();
    first = server.accounts().create(QStringLiteral("ada.lindqvist@example.test"), QStringLiteral("Quiet#Harbour7"), false);
    named = server.accounts().create(QStringLiteral("cato.merriweather@example.test"), QStringLiteral("Quiet#Harbour7"), false);
    other = server.accounts().create(QStringLiteral("wren.ashby@example.test"), QStringLiteral("Quiet#Harbour7"), false);
    // The three accounts are created in quick succession and could share a time. Moving the other
    // two later by 1000 leaves ada as the clear earliest.
    server.store().run(QStringLiteral("UPDATE accounts SET created_at = created_at + 1000 WHERE email <> ?"),
                       {QStringLiteral("ada.lindqvist@example.test")});
    auto row = server.store().record(QStringLiteral("AuthorProfile"), first);
    ASSERT_TRUE(row);
    AuthorProfile profile = server::decode<AuthorProfile>(*row);
    // Clearing both flags puts ada's stored profile in the state of a first author who was never
    // given the role.
    profile.isSupportStaff = false;
    profile.isModerator = false;
    server::rewrite(server.store(), *row, profile);
    server.store().commit();
  }
  // Cato is named only now, after the account exists, so the role can come only from the second
  // start and not from account creation.
  options.accounts.administrators = {QStringLiteral("cato.merriweather@example.test")};
  server::LocalServer server(options);
  auto roles = [&](const QString& id) {
    const auto row = server.store().record(QStringLiteral("AuthorProfile"), id);
    if (!row) return std::pair{false, false};
    // The local variable is also called server, but a name before :: is looked up only among
    // namespaces and types, so this still reaches the namespace.
    const AuthorProfile p = server::decode<AuthorProfile>(*row);
    return std::pair{p.isSupportStaff, p.isModerator};
  };
  EXPECT_EQ(roles(first), std::pair(true, true));
  EXPECT_EQ(roles(named), std::pair(true, true));
  // Wren's account is the control: a restart must not give the role to every existing author.
  EXPECT_EQ(roles(other), std::pair(false, false));
}

}  // namespace
}  // namespace qvtest
