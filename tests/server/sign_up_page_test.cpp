// The sign-up page a new author opens in a browser: three posted forms over the server's own
// registration calls, then a sign-in from the studio with what was chosen there.

#include "tests/server/server_fixture.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QUrlQuery>

namespace qvtest {
namespace {

using namespace qv;

// Walks through the server's sign-up page over plain HTTP, as a browser would, and uses the
// studio's client only for the final sign-in. Every form goes to the same address, and its step
// field says which stage is meant. The stages form a chain: the page after the e-mail step carries
// a request value, the right code turns that into a token, and the token allows a password to be
// set. The tests read these values out of the returned HTML, and take the code from the map that
// the constructor's sink fills.
class SignUpPageTest : public LocalServerTest {
 protected:
  SignUpPageTest() {
    // Catches each code as the server issues it, keyed by address. A second code for the same
    // address replaces the first.
    server.accounts().setCodeSink([this](const QString& email, const QString& code) { codes[email] = code; });
  }
  struct Page {
    int status = 0;
    QString html;
  };
  // Posts the fields for any method other than GET and pumps events until the reply is finished.
  // An error status such as 400 is returned with its page like any other answer; without an HTTP
  // answer the status is 0.
  Page send(const QByteArray& method, const QList<std::pair<QString, QString>>& fields = {}) {
    QNetworkRequest request(QUrl(server.apiUrl().toString() + QStringLiteral("signup")));
    std::unique_ptr<QNetworkReply> reply;
    if (method == "GET") {
      reply.reset(network.get(request));
    } else {
      QUrlQuery form;
      // Encoded before it is added, because QUrlQuery leaves a plus sign alone and a form reader
      // takes it for a space. "Tidal#Lantern+88 gulls" goes out as "Tidal%23Lantern%2B88%20gulls".
      for (const auto& [key, value] : fields) form.addQueryItem(key, QString::fromLatin1(QUrl::toPercentEncoding(value)));
      request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
      reply.reset(network.post(request, form.toString(QUrl::FullyEncoded).toUtf8()));
    }
    EXPECT_TRUE(pumpUntil([&] { return reply->isFinished(); }));
    return {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), QString::fromUtf8(reply->readAll())};
  }
  // Expects the name attribute directly before value, and gives an empty string when there is no
  // match. Only &amp; is turned back, so "a&amp;b" becomes "a&b".
  static QString hiddenValue(const QString& html, const char* name) {
    const QRegularExpression input(QStringLiteral("name=\"%1\" value=\"([^\"]*)\"").arg(QLatin1String(name)));
    return input.match(html).captured(1).replace(QStringLiteral("&amp;"), QStringLiteral("&"));
  }
  QNetworkAccessManager network;
  std::map<QString, QString> codes;
};

TEST_F(SignUpPageTest, ANewAuthorMakesAnAccountInThreeStepsAndSignsInFromTheStudio) {
  const Page start = send("GET");
  ASSERT_EQ(start.status, 200);
  EXPECT_TRUE(start.html.contains(QStringLiteral("name=\"email\"")));

  const QString email = QStringLiteral("iris.vane@example.test");
  const Page code = send("POST", {{"step", "email"}, {"email", email}});
  ASSERT_EQ(code.status, 200) << code.html.toStdString();
  EXPECT_TRUE(code.html.contains(QStringLiteral("shown in the window where this server runs")));
  // Checked first, since codes[email] would otherwise quietly add an empty code.
  ASSERT_TRUE(codes.count(email));
  const QString request = hiddenValue(code.html, "request");

  const Page wrong = send("POST", {{"step", "code"}, {"email", email}, {"request", request}, {"code", "000000"}});
  EXPECT_EQ(wrong.status, 400);
  EXPECT_TRUE(wrong.html.contains(QStringLiteral("Invalid verification code. Please check and try again."))) << wrong.html.toStdString();

  // Uses the same request value as the wrong attempt, so one mistyped code must not use it up.
  const Page password = send("POST", {{"step", "code"}, {"email", email}, {"request", request}, {"code", codes[email]}});
  ASSERT_EQ(password.status, 200) << password.html.toStdString();
  EXPECT_TRUE(password.html.contains(QStringLiteral("At least 12 characters")));
  const QString token = hiddenValue(password.html, "token");
  ASSERT_FALSE(token.isEmpty());
  const QString chosen = QStringLiteral("Tidal#Lantern+88 gulls");

  // The token must outlive this mismatch too, as the next post sends it again.
  const Page unlike = send("POST", {{"step", "password"}, {"email", email}, {"token", token}, {"password", chosen}, {"again", "other"}});
  EXPECT_TRUE(unlike.html.contains(QStringLiteral("The two passwords are not the same.")));
  const Page done = send("POST", {{"step", "password"}, {"email", email}, {"token", token}, {"password", chosen}, {"again", chosen}});
  ASSERT_EQ(done.status, 200) << done.html.toStdString();
  EXPECT_TRUE(done.html.contains(QStringLiteral("Your account is ready.")));

  const auto studio = signIn(email, chosen);
  // The pen name is the part of the address before the @.
  EXPECT_EQ(studio->profile.penName, QStringLiteral("iris.vane"));
}

TEST_F(SignUpPageTest, WhatAVisitorSendsIsShownOnlyAsText) {
  // The first address is a bare tag; the second starts with a quote and a bracket that would close
  // an attribute. Escaped output contains &lt; and so matches neither search.
  for (const char* email : {"<script>alert(1)</script>", "\"><img src=x onerror=alert(1)>@example.test"}) {
    const Page page = send("POST", {{"step", "email"}, {"email", QString::fromLatin1(email)}});
    EXPECT_FALSE(page.html.contains(QStringLiteral("<script>alert"))) << email;
    EXPECT_FALSE(page.html.contains(QStringLiteral("<img"))) << email;
  }
  EXPECT_EQ(send("POST", {{"step", "somewhere"}}).status, 400);
  // The two passwords agree and have 14 characters, above the minimum of 12, which leaves the
  // token as the reason for refusal.
  EXPECT_EQ(send("POST", {{"step", "password"}, {"token", "made-up"}, {"password", "Quiet#Harbour7"}, {"again", "Quiet#Harbour7"}}).status,
            400);
}

}  // namespace
}  // namespace qvtest
