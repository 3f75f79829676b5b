#include "studio/services/local_llm_service.h"

#include "platform/async/clock.h"
#include "platform/core/errors.h"
#include "platform/json/json.h"

#include <nlohmann/json.hpp>

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QStringDecoder>
#include <QUrl>

#include <qcoro/qcoronetworkreply.h>

#include <memory>

namespace qv {

namespace local_llm_service {
namespace {

QByteArray charsetOf(const QByteArray& contentType) {
  for (const QByteArray& part : contentType.split(';')) {
    const QByteArray p = part.trimmed();
    if (p.toLower().startsWith("charset=")) {
      QByteArray value = p.mid(8).trimmed();
      if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"')) value = value.mid(1, value.size() - 2);
      return value;
    }
  }
  return {};
}

// {"model", "max_tokens", "stream": false, "messages": [{"role": "user", "content": prompt}]} in that order.
QByteArray requestBody(const QString& model, int maxTokens, const QString& prompt) {
  Json body = Json::object();
  body["model"] = model.toStdString();
  body["max_tokens"] = maxTokens;
  body["stream"] = false;
  Json message = Json::object();
  message["role"] = "user";
  message["content"] = prompt.toStdString();
  Json messages = Json::array();
  messages.push_back(std::move(message));
  body["messages"] = std::move(messages);
  return dumpJson(body);
}

TypeError unexpectedReply() { return TypeError(QStringLiteral("The local model's reply is not a chat completion")); }

}  // namespace
}  // namespace local_llm_service

QString LocalLlmService::normalizeBaseUrl(const QString& baseUrl) {
  QString url = baseUrl.trimmed();
  while (url.endsWith(QLatin1Char('/'))) url.chop(1);
  if (url.endsWith(QStringLiteral("/v1"))) url.chop(3);
  return url;
}

QString LocalLlmService::decodeBody(const QByteArray& body, const QByteArray& contentType) {
  using local_llm_service::charsetOf;
  const QByteArray charset = charsetOf(contentType);
  const QByteArray type = contentType.split(';').value(0).trimmed().toLower();
  std::optional<QStringConverter::Encoding> encoding;
  if (!charset.isEmpty()) encoding = QStringConverter::encodingForName(charset.constData());
  if (!encoding && charset.isEmpty() && (type == "application/json" || type.endsWith("+json")))
    encoding = QStringConverter::Utf8;
  if (!encoding) encoding = QStringConverter::Latin1;
  QStringDecoder decoder(*encoding, QStringConverter::Flag::Stateless);
  QString text = decoder.decode(body);
  if (decoder.hasError()) throw FormatError(QStringLiteral("The local model's reply is not valid text"));
  return text;
}

QCoro::Task<QString> LocalLlmService::generateText(QString baseUrl, int maxTokens, QString model, QString prompt,
                                                   Clock* clock) {
  const QUrl url(normalizeBaseUrl(baseUrl) + QStringLiteral("/v1/chat/completions"));
  if (!url.isValid() || url.isRelative() || url.host().isEmpty())
    throw ArgumentError(QStringLiteral("Invalid local model address: ") + baseUrl);

  QNetworkAccessManager network;
  QNetworkRequest request(url);
  request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  std::unique_ptr<QNetworkReply> reply(network.post(request, local_llm_service::requestBody(model, maxTokens, prompt)));
  QNetworkReply* raw = reply.get();
  const QPointer<QNetworkReply> guard(raw);
  auto timedOut = std::make_shared<bool>(false);
  auto tooLarge = std::make_shared<bool>(false);
  std::unique_ptr<TimerHandle> timer = clock->singleShot(kGenerateTimeout, [guard, timedOut] {
    if (!guard || guard->isFinished()) return;
    *timedOut = true;
    guard->abort();
  });
  QObject::connect(raw, &QNetworkReply::downloadProgress, raw, [guard, tooLarge](qint64 received, qint64) {
    if (received > kMaxReplyBytes && guard && !*tooLarge) {
      *tooLarge = true;
      guard->abort();
    }
  });
  co_await raw;
  timer.reset();
  if (*timedOut)
    throw Error(QStringLiteral("The local model did not answer within %1 seconds").arg(qint64(kGenerateTimeout.count())));
  if (*tooLarge) throw Error(QStringLiteral("The local model's reply is too large"));
  const QVariant status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  if (!status.isValid()) throw Error(raw->errorString());  // no HTTP answer: refused, reset, unreachable
  const QByteArray bytes = raw->readAll();
  const QString text = decodeBody(bytes, raw->header(QNetworkRequest::ContentTypeHeader).toByteArray());
  if (status.toInt() != 200)
    throw Error(QStringLiteral("Local model error ") + QString::number(status.toInt()) + QStringLiteral(": ") + text);
  const Json doc = parseJson(text.toUtf8());
  if (!doc.is_object()) throw local_llm_service::unexpectedReply();
  auto choices = doc.find("choices");
  if (choices == doc.end() || !choices->is_array() || choices->empty() || !(*choices)[0].is_object())
    throw local_llm_service::unexpectedReply();
  auto msg = (*choices)[0].find("message");
  if (msg == (*choices)[0].end() || !msg->is_object()) throw local_llm_service::unexpectedReply();
  auto content = msg->find("content");
  if (content == msg->end() || !content->is_string()) throw local_llm_service::unexpectedReply();
  co_return jsonToQString(content->get<std::string>());
}

}  // namespace qv
