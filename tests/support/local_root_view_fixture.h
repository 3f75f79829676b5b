#pragma once

// The studio's root view (RootViewFixture) over the local server in this process (in memory, a free
// loopback port). The server holds three accounts made through its own calls: a writer ("Ada Quill",
// the server's first author and so its administrator, past the setup wizard, with the project "Salt
// Roads of Vennick" and its book "The Ferrywoman's Ledger"), an author who must change the password
// first (a new account, before the setup wizard), and a second writer ("Wren Ashdown", with "The
// Copper Orchard"). Test fixtures derive from it and call start() once their own services exist.
// Faults: none, unless injectFaults() puts the double in front of the server before start(); it then
// injects only what the test scripts on it (failed calls, pushed stream messages) and hands every other
// call to the server.

#include "tests/server/server_fixture.h"
#include "tests/support/root_view_fixture.h"
#include "tests/support/server_double/fake_server.h"
#include "tests/support/server_double/local_backing.h"

#include <map>
#include <memory>

namespace qvtest {

struct LocalRootViewFixture : RootViewFixture {
  static constexpr const char* kWriterEmail = "maren.holt@example.test";
  static constexpr const char* kWriterPassword = "QuietStory#2024";
  static constexpr const char* kResetEmail = "tobin.reyes@example.test";
  static constexpr const char* kResetPassword = "Temporary#0001";
  static constexpr const char* kSecondEmail = "ines.calloway@example.test";
  static constexpr const char* kSecondPassword = "Second#Voice2031";

  // Every call and stream the server answered once its world was made, as "endpoint.method status", in
  // order.
  QStringList calls;
  qv::server::LocalServer server{[this] {
    qv::server::LocalServerOptions options = memoryServerOptions();
    options.callLog = [this](const QString& call, int status) { calls << call + u' ' + QString::number(status); };
    return options;
  }()};
  std::map<QString, QString> codes;  // the last code the server would have e-mailed, by address
  // The double in front of the server, once injectFaults() made it.
  std::unique_ptr<FakeServer> faultDouble;

  LocalRootViewFixture() {
    EXPECT_TRUE(server.listen());
    server.accounts().setCodeSink([this](const QString& email, const QString& code) { codes[email] = code; });
    server.store().begin();
    server.accounts().create(QString::fromLatin1(kWriterEmail), QString::fromLatin1(kWriterPassword), false);
    server.accounts().create(QString::fromLatin1(kResetEmail), QString::fromLatin1(kResetPassword), true);
    server.accounts().create(QString::fromLatin1(kSecondEmail), QString::fromLatin1(kSecondPassword), false);
    server.store().commit();
    // The two writers are past the setup wizard, each with a project of their own.
    for (const auto& [email, password, penName, project] :
         {std::tuple{kWriterEmail, kWriterPassword, "Ada Quill", "Salt Roads of Vennick"},
          std::tuple{kSecondEmail, kSecondPassword, "Wren Ashdown", "The Copper Orchard"}}) {
      auto writer = signIn(email, password);
      await(writer->client->author.setSetupStep(writer->profile.id, 4));
      await(writer->client->author.updateProfile(writer->profile.id, QString::fromLatin1(penName), std::nullopt,
                                                 std::nullopt, std::nullopt, false));
      qv::NewProjectRequest request;
      request.authorProfile = writer->profile;
      request.name = QString::fromLatin1(project);
      const qv::Project made = await(writer->client->projects.createProject(request));
      qv::NewBookRequest book;
      book.project = made;
      book.title = QStringLiteral("The Ferrywoman's Ledger");
      await(writer->client->projects.createBook(book));
      await(writer->client->projects.setAuthorCurrentProject(writer->profile, made.id));
    }
    calls.clear();  // the calls that made the world are no test's
  }

  // How many calls of "endpoint.method" the server answered.
  int served(const QString& call) const {
    int n = 0;
    for (const QString& line : calls) n += line.startsWith(call + u' ') ? 1 : 0;
    return n;
  }
  // A studio of its own signed in to the server with the account.
  std::unique_ptr<StudioSession> signIn(const char* email, const char* password) {
    return signInTo(server, QString::fromLatin1(email), QString::fromLatin1(password));
  }
  // The account's profile as the server holds it now.
  qv::AuthorProfile profileOf(const char* email, const char* password) { return signIn(email, password)->profile; }
  // Whether the server takes this password for the account.
  bool takesPassword(const char* email, const QString& password) {
    qv::QtClock own;
    qv::Client probe(server.apiUrl().toString(), &own);
    try {
      await(probe.emailIdp.login(QString::fromLatin1(email), password));
      return true;
    } catch (...) {
      return false;
    }
  }

  // Puts the double in front of the server (before start()): the studio talks to it, and what the test
  // does not script on it the server answers.
  FakeServer& injectFaults() {
    if (!faultDouble) {
      faultDouble = std::make_unique<FakeServer>();
      LocalBacking::passThrough(*faultDouble, server);
    }
    return *faultDouble;
  }

  // The author's profile as the server's administrator (the writer) finds it through the server's own
  // author search, to view the studio as that author.
  qv::AuthorProfile lookedUpByAdministrator(const char* email) {
    auto admin = signIn(kWriterEmail, kWriterPassword);
    for (const qv::AuthorProfile& found : await(admin->client->admin.searchAuthors(QString::fromLatin1(email)))) {
      return found;
    }
    ADD_FAILURE() << "the server's author search found no " << email;
    return {};
  }

  void start(const Options& options) {
    apiUrl = faultDouble ? faultDouble->apiUrl() : server.apiUrl();
    if (!options.restoredEmail) return RootViewFixture::start(options);
    // The sign-in a studio stored before it was closed, restored as at the next start.
    const QString email = QString::fromLatin1(options.restoredEmail);
    const char* password = email == QLatin1String(kResetEmail)    ? kResetPassword
                           : email == QLatin1String(kSecondEmail) ? kSecondPassword
                                                                  : kWriterPassword;
    RootViewFixture::start(options, [&](qv::AppSession& s) {
      const qv::SignInResult result = await(s.client->emailIdp.login(email, QString::fromLatin1(password)));
      {
        qv::SignInManager earlier(*s.secureStore, clock);
        await(earlier.storeSignIn(result));
      }
      await(s.signIn->restore());
    });
  }

  ~LocalRootViewFixture() { stop(); }
};

}  // namespace qvtest
