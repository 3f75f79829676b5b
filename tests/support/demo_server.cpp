/*
 * Answers the studio's calls from accounts held in memory. The constructor runs seed(), which
 * fills m_accounts and registers the handlers on the fake server; they share that list, so a
 * password, palette or accent colour set by one call shows in later ones. Signing in issues tokens
 * kept in m_tokens, and later calls are tied to an account by looking up their bearer token there.
 * Password reset and registration each take three calls in order: one yields a request id, the
 * next trades id and code for a token, and the last spends that token.
 */
#include "tests/support/demo_server.h"

#include "client/protocol/definitions/author_profile.h"
#include "client/protocol/definitions/book.h"
#include "client/protocol/definitions/comic_book_document.h"
#include "client/protocol/definitions/picture_book_document.h"
#include "client/protocol/definitions/project.h"
#include "client/protocol/definitions/screenplay_document.h"
#include "client/protocol/definitions/screenplay_season.h"
#include "client/protocol/definitions/search_result.h"
#include "client/protocol/record_codec.h"
#include "platform/json/json.h"

#include <QDateTime>
#include <QUuid>

#include <utility>

namespace qvtest {

using Reply = FakeServer::Reply;

namespace {

// An unreadable or empty body becomes an empty object, so a handler goes on as if the fields were
// absent instead of throwing inside the server.
qv::Json bodyOf(const FakeServer::Call& call) {
  try {
    return qv::parseJson(call.raw);
  } catch (...) {
    return qv::Json::object();
  }
}

// A missing key and a value that is not a string both give a null QString, so callers test
// isEmpty() and cannot tell the two apart.
QString textField(const qv::Json& json, const char* key) {
  const auto it = json.find(key);
  return it != json.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

QByteArray dump(const qv::Json& json) { return qv::dumpJson(json); }

}  // namespace

DemoServer::DemoServer(QObject* parent) : QObject(parent) { seed(); }

// Finds by exact, case-sensitive address and appends a blank account when there is none, so a
// lookup with an unknown address changes the list. The reference points into m_accounts: a later
// call that appends can move the elements and leave it dangling.
DemoServer::Account& DemoServer::account(const QString& email) {
  for (auto& a : m_accounts) {
    if (a.email == email) return a;
  }
  Account fresh;
  fresh.email = email;
  m_accounts.append(fresh);
  return m_accounts.last();
}

// Each call issues a new pair sharing one number: the first gives access-1 and refresh-1, the
// second access-2 and refresh-2. The counter goes up only with the refresh token, which keeps the
// two in step. Earlier tokens stay in m_tokens and go on working.
QByteArray DemoServer::signInJson(const Account& account) {
  const QString access = QStringLiteral("access-%1").arg(m_nextToken);
  const QString refresh = QStringLiteral("refresh-%1").arg(m_nextToken++);
  m_tokens.insert(access, account.email);
  m_tokens.insert(refresh, account.email);
  qv::Json out = qv::Json::object();
  out["__className__"] = "authCore.SignInResult";
  out["authStrategy"] = "jwt";
  out["token"] = access.toStdString();
  out["tokenExpiresAt"] = QDateTime::currentDateTimeUtc().addSecs(3600).toString(Qt::ISODateWithMs).toStdString();
  out["refreshToken"] = refresh.toStdString();
  out["authUserId"] = account.authUserId.toStdString();
  out["scopeNames"] = qv::Json::array();
  return dump(out);
}

// Strips the 7 characters of "Bearer " and maps the rest to an address. An unknown token maps to
// an empty address, which no seeded account has, so the result is null, as it is without the
// header. The pointer is into m_accounts and lasts only until the list changes; handlers that
// write pass its email to account() to get a mutable reference.
const DemoServer::Account* DemoServer::accountForCall(const FakeServer::Call& call) const {
  if (!call.authorization || !call.authorization->startsWith("Bearer ")) return nullptr;
  const QString email = m_tokens.value(QString::fromUtf8(call.authorization->mid(7)));
  for (const auto& a : m_accounts) {
    if (a.email == email) return &a;
  }
  return nullptr;
}

// Handlers capture this and read m_accounts at the time of the call, so changes made through
// account() after construction take effect. The helper lambdas below are locals of this function,
// so handlers must capture them by value.
void DemoServer::seed() {
  const auto makeAccount = [](const char* email, const char* password, const char* authUserId, const char* profileId,
                              const char* penName, bool mustChange, const char* projectId, const char* projectName,
                              const char* bookTitle) {
    Account a;
    a.email = QString::fromLatin1(email);
    a.password = QString::fromLatin1(password);
    a.authUserId = QString::fromLatin1(authUserId);
    a.profileId = QString::fromLatin1(profileId);
    a.penName = QString::fromUtf8(penName);
    a.mustChangePassword = mustChange;
    a.projectId = QString::fromLatin1(projectId);
    a.projectName = QString::fromUtf8(projectName);
    a.bookTitle = QString::fromUtf8(bookTitle);
    return a;
  };
  // The ids are fixed, so they are the same in every run. The second account is the only one that
  // starts with mustChangePassword set; the setup step and auto-save delay keep the defaults of
  // Account.
  m_accounts = {
      makeAccount(kDemoEmail, kDemoPassword, "5b0f8c2e-7d41-4a9b-8e3c-2f6a1d9b4c70",
                  "8c1d2e3f-4a5b-4c6d-9e7f-0a1b2c3d4e5f", "Ada Quill", false, "3a4b5c6d-7e8f-4901-a2b3-c4d5e6f70819",
                  "Salt Roads of Vennick", "The Ferrywoman's Ledger"),
      makeAccount(kResetEmail, kResetPassword, "0e9d8c7b-6a5f-4e3d-8c2b-1a0f9e8d7c6b",
                  "1f2e3d4c-5b6a-4798-8a7b-6c5d4e3f2a1b", "Rowan Page", true, "7d6c5b4a-3f2e-4d1c-8b0a-9f8e7d6c5b4a",
                  "Lanterns over Haskell Fen", "A Winter at Haskell Fen"),
      makeAccount(kSecondEmail, kSecondPassword, "c3d4e5f6-a7b8-4c9d-8e0f-1a2b3c4d5e6f",
                  "d4e5f6a7-b8c9-4d0e-9f1a-2b3c4d5e6f70", "Wren Ashdown", false, "e5f6a7b8-c9d0-4e1f-8a2b-3c4d5e6f7081",
                  "The Copper Orchard", "Orchard Keepers"),
  };

  m_server.handle("emailIdp", "login", [this](const FakeServer::Call& call) {
    const qv::Json body = bodyOf(call);
    // Emitted before the credentials are checked, so a refused login is reported as well.
    emit served(QStringLiteral("emailIdp.login"));
    for (const auto& a : m_accounts) {
      // The address matches in any case, the password only exactly.
      if (a.email.compare(textField(body, "email"), Qt::CaseInsensitive) == 0 && a.password == textField(body, "password")) {
        return Reply::json(signInJson(a));
      }
    }
    return Reply::envelope(400, "emailAuth.EmailLoginException", R"({"reason":"invalidCredentials"})");
  });
  m_server.onRefresh([this](const QString& refreshToken) {
    // A known refresh token gets a whole new pair. The empty-address test has to come first,
    // because account() would otherwise add an account with no address.
    const QString email = m_tokens.value(refreshToken);
    if (email.isEmpty()) return Reply::envelope(400, "authCore.RefreshTokenNotFoundException", "{}");
    return Reply::json(signInJson(account(email)));
  });
  m_server.handle("authCore.status", "isSignedIn", [this](const FakeServer::Call& call) {
    return Reply::json(accountForCall(call) ? "true" : "false");
  });
  m_server.handle("authCore.status", "signOutDevice", [](const FakeServer::Call&) { return Reply::json("null"); });

  m_server.handle("author", "getAuthorProfile", [this](const FakeServer::Call& call) {
    emit served(QStringLiteral("author.getAuthorProfile"));
    // The profile is chosen by the authUserId in the body, not by the caller's token, so no
    // sign-in is needed here; an unknown id gets null.
    const QString authUserId = textField(bodyOf(call), "authUserId");
    for (const auto& a : m_accounts) {
      if (a.authUserId != authUserId) continue;
      // The profile record as the server sends it: every field it always carries, these set.
      qv::AuthorProfile p;
      p.id = qv::Uuid::parse(a.profileId);
      p.authUserId = qv::Uuid::parse(a.authUserId);
      p.penName = a.penName;
      p.mustChangePassword = a.mustChangePassword;
      p.autoSaveDelaySeconds = a.autoSaveDelaySeconds;
      p.accentColor = a.accentColor;
      p.themePalette = a.themePalette;
      p.setupStep = a.setupStep;
      // A newly registered account has an empty projectId, which is no UUID to parse, so its
      // profile goes out without a current project.
      if (!a.projectId.isEmpty()) p.currentProjectId = qv::Uuid::parse(a.projectId);
      p.createdAt = qv::Timestamp::fromMillis(1'700'000'000'000);
      p.updatedAt = p.createdAt;
      return Reply::json(dump(qv::toJson(p)));
    }
    return Reply::json("null");
  });
  m_server.handle("author", "setMyPassword", [this](const FakeServer::Call& call) {
    // The caller is found by token, so the body needs only the new password. Clearing
    // mustChangePassword makes the next profile reply show that the forced change is done, and the
    // counter and last password let a test check it.
    const Account* caller = accountForCall(call);
    if (!caller) return Reply::statusOnly(401);
    Account& a = account(caller->email);
    a.password = textField(bodyOf(call), "newPassword");
    a.mustChangePassword = false;
    ++m_passwordChanges;
    m_lastNewPassword = a.password;
    return Reply::json("null");
  });
  m_server.handle("author", "setThemePalette", [this](const FakeServer::Call& call) {
    // Without a known caller nothing is stored, yet the answer is still null and not 401. The
    // accent colour handler does the same.
    if (const Account* caller = accountForCall(call)) account(caller->email).themePalette = textField(bodyOf(call), "paletteId");
    return Reply::json("null");
  });
  m_server.handle("author", "setAccentColor", [this](const FakeServer::Call& call) {
    const qv::Json body = bodyOf(call);
    // The key is checked first because body is const, and indexing a const object with a missing
    // key is not allowed.
    if (const Account* caller = accountForCall(call); caller && body.contains("colorValue")) {
      account(caller->email).accentColor = body["colorValue"].get<qint64>();
    }
    return Reply::json("null");
  });

  // Each author's one project, current and listed, in the record form the studio decodes. The author
  // asked for is the one the call names (as when support staff view another author), else the caller.
  // The current project comes with its lists (its books are fetched on their own); a listed one without.
  const auto projectOf = [](const Account& owner, bool current = true) {
    // Needs an owner whose projectId is not empty, since it is parsed as a UUID; both callers
    // check that first.
    qv::Project project;
    project.id = qv::Uuid::parse(owner.projectId);
    project.name = owner.projectName;
    project.createdAt = qv::Timestamp::fromMillis(1'700'000'000'000);
    project.updatedAt = project.createdAt;
    project.authorId = qv::Uuid::parse(owner.profileId);
    if (current) {
      project.books = std::vector<qv::Book>{};
      project.pictureBookDocuments = std::vector<qv::PictureBookDocument>{};
      project.comicBookDocuments = std::vector<qv::ComicBookDocument>{};
      project.screenplayDocuments = std::vector<qv::ScreenplayDocument>{};
      project.screenplaySeasons = std::vector<qv::ScreenplaySeason>{};
    }
    return qv::toJson(project);
  };
  const auto authorAskedFor = [this](const FakeServer::Call& call, const qv::Json& profileId) -> const Account* {
    // A profile id that matches nobody gives null and does not fall back to the caller. Only an id
    // that is absent or not a string means the caller.
    if (profileId.is_string()) {
      for (const auto& a : m_accounts) {
        if (a.profileId.toStdString() == profileId.get<std::string>()) return &a;
      }
      return nullptr;
    }
    return accountForCall(call);
  };
  m_server.handle("projects", "getAuthorCurrentProject", [this, projectOf, authorAskedFor](const FakeServer::Call& call) {
    if (!accountForCall(call)) return Reply::statusOnly(401);
    const qv::Json body = bodyOf(call);
    const Account* author = authorAskedFor(call, body.value("profileId", qv::Json()));
    return author && !author->projectId.isEmpty() ? Reply::json(dump(projectOf(*author))) : Reply::json("null");
  });
  m_server.handle("projects", "getProjectsForAuthor", [this, projectOf, authorAskedFor](const FakeServer::Call& call) {
    if (!accountForCall(call)) return Reply::statusOnly(401);
    const qv::Json body = bodyOf(call);
    // Here the id sits inside a profile object. The is_object() test below is needed because
    // value() throws on anything else, such as a null profile.
    const qv::Json profile = body.value("profile", qv::Json::object());
    qv::Json list = qv::Json::array();
    const Account* author = authorAskedFor(call, profile.is_object() ? profile.value("id", qv::Json()) : qv::Json());
    if (author && !author->projectId.isEmpty()) list.push_back(projectOf(*author, false));
    return Reply::json(dump(list));
  });
  // Books go only to the project's owner; another author asking gets none.
  m_server.handle("projects", "getBooksForProject", [this](const FakeServer::Call& call) {
    const Account* caller = accountForCall(call);
    if (!caller) return Reply::statusOnly(401);
    const QString projectId = textField(bodyOf(call), "projectId");
    qv::Json list = qv::Json::array();
    for (const auto& a : m_accounts) {
      if (a.projectId != projectId || a.email != caller->email) continue;
      qv::Book book;
      // Joins a fixed prefix to the last 12 characters of the project id, so the book keeps one id
      // across calls without storing it. A project ending in c4d5e6f70819 gets the book
      // 00000000-0000-4000-8000-c4d5e6f70819.
      book.id = qv::Uuid::parse(QStringLiteral("00000000-0000-4000-8000-") + a.projectId.right(12));
      book.projectId = qv::Uuid::parse(a.projectId);
      book.title = a.bookTitle;
      book.createdAt = qv::Timestamp::fromMillis(1'700'000'000'000);
      list.push_back(qv::toJson(book));
    }
    return Reply::json(dump(list));
  });
  // The demo authors keep no teams, own book formats or colour schemes and have no recent activity: the
  // studio asks for them as it starts, and a server answers with empty lists.
  const std::pair<const char*, const char*> emptyLists[] = {{"team", "getTeamsIOwnWithMembers"},
                                                             {"team", "getMyTeamMemberships"},
                                                             {"team", "getTeamSharedProjects"},
                                                             {"bookFormat", "listMyFormats"},
                                                             {"colorScheme", "listMySchemes"},
                                                             {"activityLog", "getActivitiesForAuthor"}};
  for (const auto& [endpoint, method] : emptyLists) {
    m_server.handle(QString::fromLatin1(endpoint), QString::fromLatin1(method), [this](const FakeServer::Call& call) {
      return accountForCall(call) ? Reply::json("[]") : Reply::statusOnly(401);
    });
  }

  // Password reset and registration: the code of every e-mail is kVerificationCode. A reset request
  // gets an id whether or not the address has an account, as a server that does not tell must.
  const auto newRequest = [this](const QString& email) {
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    m_requests.insert(id, email);
    return Reply::json(dump(qv::Json(id.toStdString())));
  };
  const auto verify = [this](const FakeServer::Call& call, const char* idKey, const QByteArray& failure) {
    const qv::Json body = bodyOf(call);
    // An unknown request id gives an empty address and fails just like a wrong code. The request
    // is read, not removed, so a mistyped code can be tried again with the same id.
    const QString email = m_requests.value(textField(body, idKey));
    if (email.isEmpty() || textField(body, "verificationCode") != QString::fromLatin1(kVerificationCode)) {
      return Reply::envelope(400, failure, R"({"reason":"invalid"})");
    }
    const QString token = QUuid::createUuid().toString(QUuid::WithoutBraces);
    m_resetTokens.insert(token, email);
    return Reply::json(dump(qv::Json(token.toStdString())));
  };
  m_server.handle("emailIdp", "startPasswordReset", [newRequest](const FakeServer::Call& call) {
    return newRequest(textField(bodyOf(call), "email"));
  });
  m_server.handle("emailIdp", "verifyPasswordResetCode", [verify](const FakeServer::Call& call) {
    return verify(call, "passwordResetRequestId", "emailAuth.EmailPasswordResetException");
  });
  m_server.handle("emailIdp", "finishPasswordReset", [this](const FakeServer::Call& call) {
    const qv::Json body = bodyOf(call);
    // take() removes the token, so it works once, even if the call then fails.
    const QString email = m_resetTokens.take(textField(body, "finishPasswordResetToken"));
    Account* target = nullptr;
    // Searches by hand because account() would create an account for an address that has none;
    // here that must end in an error. The match ignores case, since the address is kept as it was
    // typed in the reset request.
    for (auto& a : m_accounts) {
      if (!email.isEmpty() && a.email.compare(email, Qt::CaseInsensitive) == 0) target = &a;
    }
    if (!target) return Reply::envelope(400, "emailAuth.EmailPasswordResetException", R"({"reason":"invalid"})");
    target->password = textField(body, "newPassword");
    ++m_passwordChanges;
    m_lastNewPassword = target->password;
    return Reply::json("null");
  });
  m_server.handle("emailIdp", "startRegistration", [newRequest](const FakeServer::Call& call) {
    return newRequest(textField(bodyOf(call), "email"));
  });
  m_server.handle("emailIdp", "verifyRegistrationCode", [verify](const FakeServer::Call& call) {
    return verify(call, "accountRequestId", "emailAuth.EmailAccountRequestException");
  });
  m_server.handle("emailIdp", "finishRegistration", [this](const FakeServer::Call& call) {
    const qv::Json body = bodyOf(call);
    const QString email = m_resetTokens.take(textField(body, "registrationToken"));
    if (email.isEmpty()) return Reply::envelope(400, "emailAuth.EmailAccountRequestException", R"({"reason":"invalid"})");
    // account() adds the record for a new address. The ids must be set before signInJson() runs,
    // because the reply carries authUserId.
    Account& created = account(email);
    created.password = textField(body, "password");
    created.authUserId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    created.profileId = QUuid::createUuid().toString(QUuid::WithoutBraces);  // a new author has no project yet
    return Reply::json(signInJson(created));
  });

  // Searches look through the caller's project name and a few planned items, so a search typed in
  // the studio has something to find; the match ignores case, as the real server's does.
  m_server.handle("search", "search", [this](const FakeServer::Call& call) {
    const Account* caller = accountForCall(call);
    qv::Json hits = qv::Json::array();
    // A caller who is not signed in or has no project gets an empty list, not an error.
    if (!caller || caller->projectId.isEmpty()) return Reply::json(dump(hits));
    const QString query = textField(bodyOf(call), "query").trimmed();
    const QString projectName = caller->projectName;
    struct Item {
      const char* id;
      const char* type;
      QString title;
      const char* hint;
    };
    const Item items[] = {
        {nullptr, "project", projectName, "projects"},
        {"5d6e7f80-9a1b-4c2d-8e3f-405162738495", "chapter", QStringLiteral("The Lamp Room"), "manuscript"},
        {"6e7f8091-ab2c-4d3e-9f40-516273849506", "scene", QStringLiteral("Storm over the Keeper's Rock"), "manuscript"},
        {"7f8091a2-bc3d-4e4f-a051-627384950617", "worldNode", QStringLiteral("Keeper's Rock"), "worldBuilding"},
    };
    for (const Item& item : items) {
      // The empty query is ruled out by hand because every string contains the empty one. The
      // query "keeper" finds the scene and the world node through "Keeper's Rock".
      if (query.isEmpty() || !item.title.contains(query, Qt::CaseInsensitive)) continue;
      qv::SearchResult hit;
      // The project entry has no id of its own in the table and takes the caller's project id.
      hit.id = item.id ? qv::Uuid::parse(std::string_view(item.id)) : qv::Uuid::parse(caller->projectId);
      hit.resultType = QString::fromLatin1(item.type);
      hit.title = item.title;
      // Items inside the project name it as their breadcrumb; the project itself gets none.
      if (QByteArrayView(item.type) != "project") hit.breadcrumb = projectName;
      hit.sectionHint = QString::fromLatin1(item.hint);
      hit.projectId = qv::Uuid::parse(caller->projectId);
      hits.push_back(qv::toJson(hit));
    }
    return Reply::json(dump(hits));
  });
}

}  // namespace qvtest
