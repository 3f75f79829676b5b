#pragma once

// The server double with a small world in it: accounts that can sign in, their profiles, a demo
// project, password changes and appearance settings. Used by the sign-in tests and, as its own
// program, by the end-to-end run of the real studio.

#include "tests/support/server_double/fake_server.h"

#include <QHash>

namespace qvtest {

class DemoServer : public QObject {
  Q_OBJECT
 public:
  struct Account {
    QString email;
    QString password;
    QString authUserId;
    QString profileId;
    QString penName;
    bool mustChangePassword = false;
    int setupStep = 4;
    std::optional<qint64> accentColor{};
    std::optional<QString> themePalette{};
    std::int64_t autoSaveDelaySeconds = 2;
    // The author's one project (current and listed) and its one book.
    QString projectId{};
    QString projectName{};
    QString bookTitle{};
  };

  static constexpr const char* kDemoEmail = "demo@quorvanta.test";
  static constexpr const char* kDemoPassword = "QuietStory#2024";
  static constexpr const char* kResetEmail = "reset@quorvanta.test";
  static constexpr const char* kResetPassword = "Temporary#0001";
  // A second author with a world of their own, for switching accounts.
  static constexpr const char* kSecondEmail = "second@quorvanta.test";
  static constexpr const char* kSecondPassword = "Second#Voice2031";
  // The code every verification e-mail of this server carries.
  static constexpr const char* kVerificationCode = "246810";

  explicit DemoServer(QObject* parent = nullptr);

  FakeServer& server() { return m_server; }
  QUrl apiUrl() const { return m_server.apiUrl(); }

  Account& account(const QString& email);
  // The sign-in result JSON a successful login returns for that account.
  QByteArray signInJson(const Account& account);
  // Changes through the forced change dialog and through a password reset alike.
  int passwordChanges() const { return m_passwordChanges; }
  QString lastNewPassword() const { return m_lastNewPassword; }

 signals:
  // A seeded method answered ("author.getAuthorProfile"); bodies are never reported.
  void served(const QString& endpointAndMethod);

 private:
  void seed();
  const Account* accountForCall(const FakeServer::Call& call) const;

  FakeServer m_server;
  QList<Account> m_accounts;
  QHash<QString, QString> m_tokens;  // access or refresh token -> e-mail
  QHash<QString, QString> m_requests;  // password-reset or registration request id -> e-mail
  QHash<QString, QString> m_resetTokens;  // token to finish a reset or a registration -> e-mail
  int m_nextToken = 1;
  int m_passwordChanges = 0;
  QString m_lastNewPassword;
};

}  // namespace qvtest
