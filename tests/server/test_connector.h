#pragma once

// A small connector of our own: it asks a local server for access over HTTP as an OAuth client with
// PKCE does (the authorize page its browser would open, the page that moves on once the author has
// decided, the code traded at the token address).

#include "server/local/local_server.h"
#include "tests/support/await_task.h"

#include <QCryptographicHash>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <memory>

namespace qvtest {

class TestConnector {
 public:
  struct Page {
    int status = 0;
    QString body;
  };

  explicit TestConnector(qv::server::LocalServer& server) : m_server(server) {
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~";
    for (int i = 0; i < 64; ++i) verifier += QLatin1Char(kAlphabet[QRandomGenerator::global()->bounded(66)]);
  }

  QString clientId = QStringLiteral("margin-notes-helper");
  QString redirect = QStringLiteral("http://127.0.0.1:47111/callback");
  QString verifier;

  QString challenge() const {
    return QString::fromLatin1(QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256)
                                   .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
  }

  Page get(const QString& pathAndQuery) {
    std::unique_ptr<QNetworkReply> reply(m_network.get(QNetworkRequest(QUrl(m_server.apiUrl().toString() + pathAndQuery.mid(1)))));
    EXPECT_TRUE(pumpUntil([&] { return reply->isFinished(); }));
    return {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), QString::fromUtf8(reply->readAll())};
  }
  Page postForm(const QString& path, const QList<std::pair<QString, QString>>& fields) {
    QNetworkRequest request(QUrl(m_server.apiUrl().toString() + path.mid(1)));
    QUrlQuery form;
    for (const auto& [key, value] : fields) form.addQueryItem(key, QString::fromLatin1(QUrl::toPercentEncoding(value)));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    std::unique_ptr<QNetworkReply> reply(m_network.post(request, form.toString(QUrl::FullyEncoded).toUtf8()));
    EXPECT_TRUE(pumpUntil([&] { return reply->isFinished(); }));
    return {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), QString::fromUtf8(reply->readAll())};
  }

  // The authorize page as the connector's browser opens it; `changes` replace parameters.
  Page authorize(const QString& scope, const QList<std::pair<QString, QString>>& changes = {}) {
    QList<std::pair<QString, QString>> items{{"response_type", "code"},    {"client_id", clientId},
                                             {"redirect_uri", redirect},   {"scope", scope},
                                             {"state", "xyz 1&2"},          {"code_challenge", challenge()},
                                             {"code_challenge_method", "S256"}};
    for (const auto& [key, value] : changes) {
      for (auto& item : items)
        if (item.first == key) item.second = value;
    }
    QUrlQuery query;
    for (const auto& [key, value] : items) query.addQueryItem(key, QString::fromLatin1(QUrl::toPercentEncoding(value)));
    return get(QStringLiteral("/oauth/authorize?") + query.toString(QUrl::FullyEncoded));
  }
  // The address the authorize page tells the author to open the studio with.
  static QUrl studioAddressOf(const Page& page) {
    const auto match = QRegularExpression(QStringLiteral("<code>(quorvanta://[^<]*)</code>")).match(page.body);
    return match.hasMatch() ? QUrl(match.captured(1).replace(QStringLiteral("&amp;"), QStringLiteral("&"))) : QUrl();
  }
  static QString requestIdOf(const Page& page) {
    return QUrlQuery(studioAddressOf(page)).queryItemValue(QStringLiteral("connector_oauth_request"));
  }
  // Where the page sends the browser once the author has decided: the connector's address with the
  // answer; empty while the request waits.
  QUrl answerOf(const QString& requestId) {
    const Page page = get(QStringLiteral("/oauth/decision?request=") + requestId);
    const auto match = QRegularExpression(QStringLiteral("content=\"0;url=([^\"]*)\"")).match(page.body);
    if (!match.hasMatch()) return {};
    return QUrl(match.captured(1).replace(QStringLiteral("&amp;"), QStringLiteral("&")));
  }
  static QString item(const QUrl& url, const char* key) {
    return QUrlQuery(url).queryItemValue(QString::fromLatin1(key), QUrl::FullyDecoded);
  }
  Page exchange(const QString& code, const QString& withVerifier) {
    return postForm(QStringLiteral("/oauth/token"), {{"grant_type", "authorization_code"},
                                                     {"code", code},
                                                     {"redirect_uri", redirect},
                                                     {"client_id", clientId},
                                                     {"code_verifier", withVerifier}});
  }
  Page exchange(const QString& code) { return exchange(code, verifier); }

 private:
  qv::server::LocalServer& m_server;
  QNetworkAccessManager m_network;
};

}  // namespace qvtest
