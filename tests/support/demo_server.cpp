#include "tests/support/demo_server.h"

#include "client/protocol/definitions/all_records.h"
#include "client/protocol/record_codec.h"
#include "platform/json/json.h"

#include <QDateTime>

namespace qvtest {

using Reply = FakeServer::Reply;

namespace {

qv::Json bodyOf(const FakeServer::Call& call) {
  try {
    return qv::parseJson(call.raw);
  } catch (...) {
    return qv::Json::object();
  }
}

QString text(const qv::Json& json, const char* key) {
  const auto it = json.find(key);
  return it != json.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

QByteArray dump(const qv::Json& json) { return qv::dumpJson(json); }

}  // namespace

DemoServer::DemoServer(QObject* parent) : QObject(parent) { seed(); }

DemoServer::Account& DemoServer::account(const QString& email) {
  for (auto& a : m_accounts) {
    if (a.email == email) return a;
  }
  Account fresh;
  fresh.email = email;
  m_accounts.append(fresh);
  return m_accounts.last();
}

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

const DemoServer::Account* DemoServer::accountForCall(const FakeServer::Call& call) const {
  if (!call.authorization || !call.authorization->startsWith("Bearer ")) return nullptr;
  const QString email = m_tokens.value(QString::fromUtf8(call.authorization->mid(7)));
  for (const auto& a : m_accounts) {
    if (a.email == email) return &a;
  }
  return nullptr;
}

void DemoServer::seed() {
  m_accounts = {
      Account{QString::fromLatin1(kDemoEmail), QString::fromLatin1(kDemoPassword),
              QStringLiteral("5b0f8c2e-7d41-4a9b-8e3c-2f6a1d9b4c70"), QStringLiteral("8c1d2e3f-4a5b-4c6d-9e7f-0a1b2c3d4e5f"),
              QStringLiteral("Ada Quill"), false, 4, std::nullopt, std::nullopt},
      Account{QString::fromLatin1(kResetEmail), QString::fromLatin1(kResetPassword),
              QStringLiteral("0e9d8c7b-6a5f-4e3d-8c2b-1a0f9e8d7c6b"), QStringLiteral("1f2e3d4c-5b6a-4798-8a7b-6c5d4e3f2a1b"),
              QStringLiteral("Rowan Page"), true, 4, std::nullopt, std::nullopt},
  };

  m_server.handle("emailIdp", "login", [this](const FakeServer::Call& call) {
    const qv::Json body = bodyOf(call);
    emit served(QStringLiteral("emailIdp.login"));
    for (const auto& a : m_accounts) {
      if (a.email.compare(text(body, "email"), Qt::CaseInsensitive) == 0 && a.password == text(body, "password")) {
        return Reply::json(signInJson(a));
      }
    }
    return Reply::envelope(400, "emailAuth.EmailLoginException", R"({"reason":"invalidCredentials"})");
  });
  m_server.onRefresh([this](const QString& refreshToken) {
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
    const QString authUserId = text(bodyOf(call), "authUserId");
    for (const auto& a : m_accounts) {
      if (a.authUserId != authUserId) continue;
      qv::Json p = qv::Json::object();
      p["id"] = a.profileId.toStdString();
      p["authUserId"] = a.authUserId.toStdString();
      p["penName"] = a.penName.toStdString();
      p["mustChangePassword"] = a.mustChangePassword;
      if (a.accentColor) p["accentColor"] = *a.accentColor;
      if (a.themePalette) p["themePalette"] = a.themePalette->toStdString();
      p["setupStep"] = a.setupStep;
      p["currentProjectId"] = "3a4b5c6d-7e8f-4901-a2b3-c4d5e6f70819";
      return Reply::json(dump(p));
    }
    return Reply::json("null");
  });
  m_server.handle("author", "setMyPassword", [this](const FakeServer::Call& call) {
    const Account* caller = accountForCall(call);
    if (!caller) return Reply::statusOnly(401);
    Account& a = account(caller->email);
    a.password = text(bodyOf(call), "newPassword");
    a.mustChangePassword = false;
    ++m_passwordChanges;
    m_lastNewPassword = a.password;
    return Reply::json("null");
  });
  m_server.handle("author", "setThemePalette", [this](const FakeServer::Call& call) {
    if (const Account* caller = accountForCall(call)) account(caller->email).themePalette = text(bodyOf(call), "paletteId");
    return Reply::json("null");
  });
  m_server.handle("author", "setAccentColor", [this](const FakeServer::Call& call) {
    const qv::Json body = bodyOf(call);
    if (const Account* caller = accountForCall(call); caller && body.contains("colorValue")) {
      account(caller->email).accentColor = body["colorValue"].get<qint64>();
    }
    return Reply::json("null");
  });

  // The signed-in author's one project, current and listed, in the record form the studio decodes.
  const auto projectOf = [](const Account& owner) {
    qv::Project project;
    project.id = qv::Uuid::parse(std::string_view("3a4b5c6d-7e8f-4901-a2b3-c4d5e6f70819"));
    project.name = QStringLiteral("The Lighthouse Keeper's Daughter");
    project.createdAt = qv::Timestamp::fromMillis(1'700'000'000'000);
    project.authorId = qv::Uuid::parse(owner.profileId);
    project.books = std::vector<qv::Book>{};
    return qv::toJson(project);
  };
  m_server.handle("projects", "getAuthorCurrentProject", [this, projectOf](const FakeServer::Call& call) {
    const Account* caller = accountForCall(call);
    return caller ? Reply::json(dump(projectOf(*caller))) : Reply::json("null");
  });
  m_server.handle("projects", "getProjectsForAuthor", [this, projectOf](const FakeServer::Call& call) {
    qv::Json list = qv::Json::array();
    if (const Account* caller = accountForCall(call)) list.push_back(projectOf(*caller));
    return Reply::json(dump(list));
  });

  // Searches look through the demo project's name and its few planned items, so a search typed in
  // the studio has something to find; the match ignores case, as the real server's does.
  m_server.handle("search", "search", [this, projectOf](const FakeServer::Call& call) {
    const Account* caller = accountForCall(call);
    qv::Json hits = qv::Json::array();
    if (!caller) return Reply::json(dump(hits));
    const QString query = text(bodyOf(call), "query").trimmed();
    const qv::Json project = projectOf(*caller);
    const QString projectName = QString::fromStdString(project["name"].get<std::string>());
    struct Item {
      const char* id;
      const char* type;
      QString title;
      const char* hint;
    };
    const Item items[] = {
        {"3a4b5c6d-7e8f-4901-a2b3-c4d5e6f70819", "project", projectName, "projects"},
        {"5d6e7f80-9a1b-4c2d-8e3f-405162738495", "chapter", QStringLiteral("The Lamp Room"), "manuscript"},
        {"6e7f8091-ab2c-4d3e-9f40-516273849506", "scene", QStringLiteral("Storm over the Keeper's Rock"), "manuscript"},
        {"7f8091a2-bc3d-4e4f-a051-627384950617", "worldNode", QStringLiteral("Keeper's Rock"), "worldBuilding"},
    };
    for (const Item& item : items) {
      if (query.isEmpty() || !item.title.contains(query, Qt::CaseInsensitive)) continue;
      qv::SearchResult hit;
      hit.id = qv::Uuid::parse(std::string_view(item.id));
      hit.resultType = QString::fromLatin1(item.type);
      hit.title = item.title;
      if (QByteArrayView(item.type) != "project") hit.breadcrumb = projectName;
      hit.sectionHint = QString::fromLatin1(item.hint);
      hit.projectId = qv::Uuid::parse(std::string_view("3a4b5c6d-7e8f-4901-a2b3-c4d5e6f70819"));
      hits.push_back(qv::toJson(hit));
    }
    return Reply::json(dump(hits));
  });
}

}  // namespace qvtest
