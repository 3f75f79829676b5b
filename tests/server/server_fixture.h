#pragma once

// The local server in memory on a free loopback port, and authors who talk to it through the studio's
// own client: the real sign-in manager, token renewal and record codec.

#include "server/local/local_server.h"
#include "server/local/stream_hub.h"
#include "server/local/store.h"
#include "tests/support/await_task.h"
#include "tests/support/memory_secure_store.h"

#include "client/protocol/auth/sign_in_endpoints.h"
#include "client/protocol/auth/sign_in_manager.h"
#include "client/protocol/client.h"
#include "client/protocol/definitions/author_profile.h"
#include "client/protocol/definitions/new_book_request.h"
#include "client/protocol/definitions/new_project_request.h"
#include "client/protocol/definitions/project.h"
#include "platform/async/clock.h"

#include <gtest/gtest.h>

#include <memory>

namespace qvtest {

inline qv::server::LocalServerOptions memoryServerOptions() {
  qv::server::LocalServerOptions options;
  options.port = 0;
  // Hashing stays slow in the program; tests need not wait for it.
  options.accounts.passwordIterations = 1000;
  // The checkout's fonts, for the PDF exports (the test programs run with QV_SOURCE_DIR set).
  if (qEnvironmentVariableIsSet("QV_SOURCE_DIR"))
    options.fontsPath = qEnvironmentVariable("QV_SOURCE_DIR") + QStringLiteral("/assets/fonts");
  return options;
}

// One signed-in studio: its client, its sign-in and its profile.
struct StudioSession {
  qv::QtClock clock;
  MemorySecureStore secrets;
  std::unique_ptr<qv::Client> client;
  std::unique_ptr<qv::SignInManager> keys;
  qv::AuthorProfile profile;
};

// A new studio signed in to `server` with the account's e-mail address and password; with `through`, a
// studio whose calls go to that address (a fault double in front of the server) instead.
inline std::unique_ptr<StudioSession> signInTo(qv::server::LocalServer& server, const QString& email,
                                               const QString& password, const QUrl& through = {}) {
  auto s = std::make_unique<StudioSession>();
  s->client = std::make_unique<qv::Client>((through.isEmpty() ? server.apiUrl() : through).toString(), &s->clock);
  s->keys = std::make_unique<qv::SignInManager>(s->secrets, s->clock);
  s->keys->attach(*s->client);
  const qv::SignInResult result = await(s->client->emailIdp.login(email, password));
  await(s->keys->storeSignIn(result));
  const auto profile = await(s->client->author.getAuthorProfile(result.authUserId));
  EXPECT_TRUE(profile.has_value());
  if (profile) s->profile = *profile;
  return s;
}

class LocalServerTest : public ::testing::Test {
 protected:
  explicit LocalServerTest(qv::server::LocalServerOptions options = memoryServerOptions()) : server(std::move(options)) {
    EXPECT_TRUE(server.listen());
  }

  // Makes the account (as the first-author option does) and signs a new studio in with it.
  std::unique_ptr<StudioSession> signUp(const QString& email, const QString& password = QStringLiteral("Quiet#Harbour7")) {
    server.store().begin();
    server.accounts().create(email, password, false);
    server.store().commit();
    return signIn(email, password);
  }

  std::unique_ptr<StudioSession> signIn(const QString& email, const QString& password) {
    return signInTo(server, email, password);
  }

  // A project of the author, made current, with its first book (one draft, one chapter, one scene).
  qv::Project projectWithBook(StudioSession& s, const QString& name = QStringLiteral("Salt Roads of Vennick")) {
    qv::NewProjectRequest req;
    req.authorProfile = s.profile;
    req.name = name;
    const qv::Project project = await(s.client->projects.createProject(req));
    qv::NewBookRequest book;
    book.project = project;
    book.title = QStringLiteral("The Ferrywoman's Ledger");
    await(s.client->projects.createBook(book));
    await(s.client->projects.setAuthorCurrentProject(s.profile, project.id));
    return *await(s.client->projects.getAuthorCurrentProject(s.profile.id));
  }

  qv::server::LocalServer server;
};

}  // namespace qvtest
