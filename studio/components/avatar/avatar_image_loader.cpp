#include "studio/components/avatar/avatar_image_loader.h"

#include "studio/services/url_opener.h"

#include <QBuffer>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

namespace qv {

AvatarImageLoader::AvatarImageLoader(QNetworkAccessManager* network, QObject* parent)
    : QObject(parent), m_network(network ? network : new QNetworkAccessManager(this)) {}

QImage AvatarImageLoader::image(const QString& url) {
  if (const auto it = m_images.constFind(url); it != m_images.constEnd()) return *it;
  if (m_pending.contains(url) || m_failed.contains(url)) return {};
  const QUrl address(url);
  if (!isWebUrl(address)) {  // never file:, qrc: or data: addresses from a profile
    m_failed.insert(url);
    return {};
  }
  m_pending.insert(url);
  QNetworkRequest request(address);
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
  QNetworkReply* reply = m_network->get(request);
  connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64 total) {
    if (received > kMaxBytes || total > kMaxBytes) reply->abort();
  });
  connect(reply, &QNetworkReply::finished, this, [this, reply, url] { finished(reply, url); });
  return {};
}

void AvatarImageLoader::finished(QNetworkReply* reply, const QString& url) {
  reply->deleteLater();
  m_pending.remove(url);
  QImage decoded;
  if (reply->error() == QNetworkReply::NoError) {
    QByteArray bytes = reply->readAll();
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer);
    reader.setAllocationLimit(64);  // megabytes: a hostile header cannot ask for a huge canvas
    decoded = reader.read();
  }
  if (decoded.isNull()) {
    m_failed.insert(url);
    emit imageFailed(url);
    return;
  }
  m_images.insert(url, decoded);
  emit imageReady(url);
}

const state::Provider<AvatarImageLoader*> avatarImageLoaderProvider(
    [](state::Ref&) -> AvatarImageLoader* {
      static AvatarImageLoader* loader = new AvatarImageLoader();  // lives as long as the process
      return loader;
    },
    {.name = QStringLiteral("avatarImageLoaderProvider")});

}  // namespace qv
