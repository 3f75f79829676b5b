/*
 * Talks to a local model server over HTTP, to generate text and to list its models. Both calls
 * build their address with serverUrl() and go through send(), which applies the time-out, the size
 * cap and cancellation and returns the status with the decoded text. The callers then accept
 * status 200 alone and check the JSON step by step before using it. connect() wraps listModels()
 * and turns its exceptions into a result that can be shown.
 */
#include "studio/services/local_llm_service.h"

#include "client/protocol/client.h"
#include "client/protocol/remote_call_exception.h"
#include "platform/async/clock.h"
#include "platform/core/errors.h"
#include "platform/json/json.h"

#include <nlohmann/json.hpp>

#include <QHostAddress>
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

// Finds the charset parameter in any letter case and removes its quotes: text/plain;
// Charset="utf-8" gives utf-8. The result is empty when there is no such parameter.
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

QUrl serverUrl(const QString& baseUrl, const QString& path) {
  const QUrl url(LocalLlmService::normalizeBaseUrl(baseUrl) + path);
  // Catches addresses typed without a scheme. "localhost/v1/models" parses as relative, while in
  // "localhost:8080/v1/models" the part before the colon is taken for the scheme and no host is
  // left.
  if (!url.isValid() || url.isRelative() || url.host().isEmpty())
    throw ArgumentError(QStringLiteral("Invalid local model address: ") + baseUrl);
  return url;
}

// A key may travel over https://, or over plain http:// to this computer only.
bool keepsKeyPrivate(const QUrl& url) {
  if (url.scheme().compare(QStringLiteral("https"), Qt::CaseInsensitive) == 0) return true;
  const QString host = url.host();
  if (host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0) return true;
  return QHostAddress(host).isLoopback();
}

struct Answer {
  int status = 0;
  QString text;
};

CallGroup::Member memberOf(const CallGroup* calls) { return calls ? calls->member() : CallGroup::Member(); }

// One request (a POST with a body, else a GET) and its whole answer within `timeout`; fails without an
// HTTP answer, on a time-out, on a reply over kMaxReplyBytes and when `calls` drops it.
QCoro::Task<Answer> send(QUrl url, std::map<QByteArray, QByteArray> headers, std::optional<QByteArray> body,
                         std::chrono::seconds timeout, Clock* clock, CallGroup::Member calls) {
  // This coroutine goes on inside the reply's finished signal (an abort sends it at once), so the
  // manager, and the reply with it, are deleted from the event loop, never inside that signal.
  struct DeleteLater {
    void operator()(QObject* object) const { object->deleteLater(); }
  };
  const std::unique_ptr<QNetworkAccessManager, DeleteLater> network(new QNetworkAccessManager);
  QNetworkRequest request(url);
  for (const auto& [name, value] : headers) request.setRawHeader(name, value);
  // A redirect is not followed but returned as a 3xx answer, which the callers report as an error.
  // The headers, an API key among them, thus go to no address but the one that was checked.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  QNetworkReply* raw = body ? network->post(request, *body) : network->get(request);
  // The timer and progress callbacks can outlast the reply, so they reach it through this pointer,
  // which turns null when the reply is deleted.
  const QPointer<QNetworkReply> guard(raw);
  calls.add(raw);
  auto timedOut = std::make_shared<bool>(false);
  auto tooLarge = std::make_shared<bool>(false);
  // The abort waits for the event loop: done in the clock's callback, this coroutine would go on, and
  // drop the timer, while that callback still runs.
  std::unique_ptr<TimerHandle> timer = clock->singleShot(timeout, [guard, timedOut] {
    // A reply that finished just before the deadline is not marked as timed out.
    if (!guard || guard->isFinished()) return;
    *timedOut = true;
    QMetaObject::invokeMethod(
        guard.data(), [guard] {
          // Tested again because the reply may have finished or been deleted between the timer
          // callback and this queued call.
          if (guard && !guard->isFinished()) guard->abort();
        },
        Qt::QueuedConnection);
  });
  QObject::connect(raw, &QNetworkReply::downloadProgress, raw, [guard, tooLarge](qint64 received, qint64) {
    if (received > LocalLlmService::kMaxReplyBytes && guard && !*tooLarge) {
      *tooLarge = true;
      guard->abort();
    }
  });
  co_await raw;
  // The wait is over, so the timer goes before the answer is examined.
  timer.reset();
  // These tests come before the status because an aborted request would otherwise be reported with
  // Qt's general error text. Cancellation is asked first and so wins over a time-out or an
  // oversized reply.
  if (calls.cancelled()) throw CallCancelledError(QStringLiteral("The call was cancelled"));
  if (*timedOut)
    throw Error(QStringLiteral("The local model server did not answer within %1 seconds").arg(qint64(timeout.count())));
  if (*tooLarge) throw Error(QStringLiteral("The local model's reply is too large"));
  const QVariant status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  if (!status.isValid()) throw Error(raw->errorString());  // no HTTP answer: refused, reset, unreachable
  const QByteArray bytes = raw->readAll();
  co_return Answer{status.toInt(), LocalLlmService::decodeBody(bytes, raw->header(QNetworkRequest::ContentTypeHeader).toByteArray())};
}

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
  // An encoding named by the server comes first. JSON without a charset is read as UTF-8, and
  // everything else as Latin-1, including a body whose charset name Qt does not map to an
  // encoding, even if it is JSON.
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
                                                   Clock* clock, const CallGroup* calls) {
  // A bad address throws here, before any request is made.
  const QUrl url = local_llm_service::serverUrl(baseUrl, QStringLiteral("/v1/chat/completions"));
  std::map<QByteArray, QByteArray> headers;
  headers[QByteArrayLiteral("Content-Type")] = QByteArrayLiteral("application/json");
  const local_llm_service::Answer answer = co_await local_llm_service::send(
      url, std::move(headers), local_llm_service::requestBody(model, maxTokens, prompt), kGenerateTimeout, clock,
      local_llm_service::memberOf(calls));
  if (answer.status != 200)
    throw Error(QStringLiteral("Local model error ") + QString::number(answer.status) + QStringLiteral(": ") + answer.text);
  // The text was decoded from whatever encoding the server used, so it is turned back into UTF-8
  // bytes for the parser.
  const Json doc = parseJson(answer.text.toUtf8());
  if (!doc.is_object()) throw local_llm_service::unexpectedReply();
  auto choices = doc.find("choices");
  // Only the first choice is read. empty() must be tested before [0], because indexing past the
  // end of a const array is undefined in nlohmann::json.
  if (choices == doc.end() || !choices->is_array() || choices->empty() || !(*choices)[0].is_object())
    throw local_llm_service::unexpectedReply();
  auto msg = (*choices)[0].find("message");
  if (msg == (*choices)[0].end() || !msg->is_object()) throw local_llm_service::unexpectedReply();
  auto content = msg->find("content");
  // A null or missing content is an unexpected reply, whereas an empty string is returned as it
  // is.
  if (content == msg->end() || !content->is_string()) throw local_llm_service::unexpectedReply();
  co_return jsonToQString(content->get<std::string>());
}

std::map<QByteArray, QByteArray> LocalLlmService::_authHeaders(const std::optional<QString>& apiKey) {
  // A key of blanks alone counts as no key, so no header is made and the check on the address in
  // listModels() does not apply.
  const QString key = apiKey.value_or(QString()).trimmed();
  if (key.isEmpty()) return {};
  return {{"Authorization", "Bearer " + key.toUtf8()}};
}

QCoro::Task<QStringList> LocalLlmService::listModels(AiPlatform platform, QString baseUrl, std::optional<QString> apiKey,
                                                     Clock* clock, const CallGroup* calls) {
  // The platform decides three things together: Ollama is asked at /api/tags and answers with
  // "models" entries carrying a "name"; the others are asked at /v1/models and answer with "data"
  // entries carrying an "id".
  const bool ollama = platform == AiPlatform::ollama;
  const QUrl url = local_llm_service::serverUrl(baseUrl, ollama ? QStringLiteral("/api/tags") : QStringLiteral("/v1/models"));
  const std::map<QByteArray, QByteArray> headers = _authHeaders(apiKey);
  // Has to come before send(), since the key leaves with the request itself.
  if (!headers.empty() && !local_llm_service::keepsKeyPrivate(url))
    throw ArgumentError(QStringLiteral(
        "The API key is not sent over plain http:// to another computer: use an https:// address, or leave the key "
        "empty"));
  const local_llm_service::Answer answer = co_await local_llm_service::send(url, headers, std::nullopt, kListTimeout, clock,
                                                                           local_llm_service::memberOf(calls));
  if (answer.status != 200)
    throw Error(QStringLiteral("HTTP ") + QString::number(answer.status) + QStringLiteral(": ") + answer.text);
  const Json doc = parseJson(answer.text.toUtf8());
  if (!doc.is_object()) throw TypeError(QStringLiteral("The model list is not a JSON object"));
  QStringList names;
  const auto list = doc.find(ollama ? "models" : "data");
  // A missing or null list means no models and is no error, while a value of another type throws.
  // Entries are treated alike: one without a name is skipped, one whose name is not a string ends
  // the call.
  if (list == doc.end() || list->is_null()) co_return names;
  if (!list->is_array()) throw TypeError(QStringLiteral("The model list is not a list"));
  for (const Json& entry : *list) {
    if (!entry.is_object()) throw TypeError(QStringLiteral("A model entry is not an object"));
    const auto name = entry.find(ollama ? "name" : "id");
    if (name == entry.end() || name->is_null()) continue;
    if (!name->is_string()) throw TypeError(QStringLiteral("A model name is not a text"));
    const QString text = jsonToQString(name->get<std::string>());
    if (!text.isEmpty()) names << text;
  }
  co_return names;
}

QCoro::Task<LocalLlmConnection> LocalLlmService::connect(AiPlatform platform, QString baseUrl,
                                                         std::optional<QString> apiKey, Clock* clock,
                                                         const CallGroup* calls) {
  LocalLlmConnection result;
  try {
    result.models = co_await listModels(platform, std::move(baseUrl), std::move(apiKey), clock, calls);
    // Set only after listModels() returned. A failure skips this line and leaves its text in
    // `error`, so the caller needs no exception handling of its own.
    result.ok = true;
  } catch (const Error& e) {
    result.error = e.message();
  } catch (const std::exception& e) {
    result.error = QString::fromUtf8(e.what());
  } catch (...) {
    result.error = QStringLiteral("The connection failed");
  }
  co_return result;
}

}  // namespace qv
