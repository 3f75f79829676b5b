#pragma once

// The studio's root view over the local server in this process (in memory, a free loopback port), in a
// window of its own, with an in-memory cache folder, preference store and keyring, and the real sign-in
// manager and client. The server holds three accounts made through its own calls: a writer ("Ada
// Quill", past the setup wizard, with the project "Salt Roads of Vennick" and its book "The
// Ferrywoman's Ledger"), an author who must change the password first, and a second writer ("Wren
// Ashdown", with "The Copper Orchard"). Test fixtures derive from it and call start() once their
// own services exist.

#include "client/protocol/auth/sign_in_manager.h"
#include "client/protocol/client.h"
#include "platform/prefs/memory_preferences.h"
#include "platform/state/container.h"
#include "studio/app/my_app.h"
#include "studio/local/cache_store.h"
#include "studio/providers/app_session.h"
#include "studio/providers/preferences_provider.h"
#include "tests/server/server_fixture.h"
#include "tests/support/memory_secure_store.h"
#include "tests/support/root_view_fixture.h"

#include <QSize>
#include <QTemporaryDir>

#include <map>
#include <memory>

namespace qvtest {

struct LocalRootViewFixture {
  static constexpr const char* kWriterEmail = "maren.holt@example.test";
  static constexpr const char* kWriterPassword = "QuietStory#2024";
  static constexpr const char* kResetEmail = "tobin.reyes@example.test";
  static constexpr const char* kResetPassword = "Temporary#0001";
  static constexpr const char* kSecondEmail = "ines.calloway@example.test";
  static constexpr const char* kSecondPassword = "Second#Voice2031";

  // Every call and stream the server answered, as "endpoint.method status", in order.
  QStringList calls;
  qv::server::LocalServer server{[this] {
    qv::server::LocalServerOptions options = memoryServerOptions();
    options.callLog = [this](const QString& call, int status) { calls << call + u' ' + QString::number(status); };
    return options;
  }()};
  std::map<QString, QString> codes;  // the last code the server would have e-mailed, by address
  QTemporaryDir cacheDir;
  qv::MemoryPreferences prefs;
  qv::QtClock& clock = processWideClock();
  std::unique_ptr<qv::state::Container> container;
  std::shared_ptr<qv::AppSession> session = std::make_shared<qv::AppSession>();
  std::unique_ptr<qv::MyApp> app;

  struct Options {
    qv::UrlOpener* opener = nullptr;
    qv::SetupWizardLauncher* wizard = nullptr;
    QSize size{1200, 800};
    // The stored sign-in of this account is restored first, as at a restart.
    const char* restoredEmail = nullptr;
  };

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

  void start(const Options& options) {
    container = std::make_unique<qv::state::Container>(std::vector<qv::state::Override>{
        qv::cacheStoreProvider.overrideWithValue(qv::CacheStore(cacheDir.path())),
        qv::preferencesProvider.overrideWithValue(&prefs)});
    session->config.apiUrl = server.apiUrl().toString();
    session->secureStore = std::make_unique<MemorySecureStore>();
    session->signIn = std::make_unique<qv::SignInManager>(*session->secureStore, clock);
    session->client = std::make_unique<qv::Client>(server.apiUrl().toString(), &clock);
    session->signIn->attach(*session->client);
    if (options.restoredEmail) {
      // The sign-in a studio stored before it was closed, restored as at the next start.
      const QString email = QString::fromLatin1(options.restoredEmail);
      const char* password = email == QLatin1String(kResetEmail)    ? kResetPassword
                             : email == QLatin1String(kSecondEmail) ? kSecondPassword
                                                                    : kWriterPassword;
      const qv::SignInResult result = await(session->client->emailIdp.login(email, QString::fromLatin1(password)));
      {
        qv::SignInManager earlier(*session->secureStore, clock);
        await(earlier.storeSignIn(result));
      }
      await(session->signIn->restore());
    }
    container->notifier(qv::appSessionProvider).set(session);
    app = std::make_unique<qv::MyApp>(container->ref(),
                                      qv::MyHomePage::Services{options.opener, options.wizard, nullptr});
    app->resize(options.size);
    app->show();
  }

  // Derived fixtures call this from their destructor, while the services they handed in still live.
  void stop() {
    app.reset();
    container.reset();
  }
  ~LocalRootViewFixture() { stop(); }
};

}  // namespace qvtest
