/*
 * Downloads a web address into memory within a size cap and a stall limit. get() reports trouble
 * by throwing, while downloadedBody() wraps it and turns both exceptions and non-2xx answers into
 * an empty optional.
 */
#include "studio/services/http_get_service.h"

#include "platform/core/errors.h"
#include "studio/services/url_opener.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

#include <qcoro/qcoronetworkreply.h>

namespace qv {

QCoro::Task<std::optional<QByteArray>> downloadedBody(std::shared_ptr<HttpGetService> http, QUrl url) {
  try {
    QCoro::Task<HttpGetReply> getting = http->get(std::move(url));
    const HttpGetReply reply = co_await std::move(getting);
    if (!reply.ok()) co_return std::nullopt;
    co_return reply.body;
  } catch (const std::exception&) {
    co_return std::nullopt;  // no answer, another scheme than http(s), a body past the cap
  }
}

QCoro::Task<HttpGetReply> HttpGetService::get(QUrl url) {
  // QNetworkAccessManager would also read file: and qrc: addresses.
  if (!isWebUrl(url)) throw Error(QStringLiteral("Only web addresses can be downloaded"));
  QNetworkAccessManager network;
  QNetworkRequest request(url);
  // Redirects are followed unless they lead from https to plain http.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
  request.setTransferTimeout(kHttpGetStallMs);
  // Declared after `network`, so the reply is deleted first and takes itself off its parent, the
  // manager, which then does not delete it again.
  std::unique_ptr<QNetworkReply> reply(network.get(request));
  QNetworkReply* raw = reply.get();
  const QPointer<QNetworkReply> guard(raw);
  auto tooLarge = std::make_shared<bool>(false);
  QObject::connect(raw, &QNetworkReply::downloadProgress, raw, [guard, tooLarge](qint64 received, qint64 total) {
    // The announced total can end an oversized download before its body arrives. The flag lets the
    // code after the wait tell this abort from a network error.
    if ((received > kMaxHttpGetBytes || total > kMaxHttpGetBytes) && guard && !*tooLarge) {
      *tooLarge = true;
      guard->abort();
    }
  });
  co_await raw;
  if (*tooLarge) throw Error(QStringLiteral("The download is larger than 64 MB"));
  const QVariant status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  if (!status.isValid()) throw Error(raw->errorString());  // no HTTP answer: refused, reset, unreachable
  // Asking for one byte more than the cap separates a full body from an oversized one: 67108864
  // bytes pass, 67108865 throw.
  HttpGetReply answer{status.toInt(), raw->read(kMaxHttpGetBytes + 1)};
  if (answer.body.size() > kMaxHttpGetBytes) throw Error(QStringLiteral("The download is larger than 64 MB"));
  co_return answer;
}

const state::Provider<std::shared_ptr<HttpGetService>> httpGetServiceProvider(
    [](state::Ref&) { return std::make_shared<HttpGetService>(); }, {.name = QStringLiteral("httpGetServiceProvider")});

}  // namespace qv
