/*
 * Fetches pictures by address and hands them out from memory. An address moves from pending to
 * either the kept images or the failed ones, and image looks in all three before it starts a
 * request. The answer comes back through finished, which files the result and then signals it. The
 * provider at the end shares one loader and sets which hosts it may ask.
 */
#include "studio/components/avatar/avatar_image_loader.h"

#include "client/protocol/client.h"
#include "platform/state/ref.h"
#include "studio/components/avatar/cover_image_url.h"
#include "studio/providers/app_session.h"
#include "studio/providers/server_client_provider.h"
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

// Replaces the whole list. Hosts are stored in lower case because isAllowed looks them up that
// way, and the empty host of an address without one is left out.
void AvatarImageLoader::setAllowedHosts(const QStringList& hosts) {
  m_allowedHosts.clear();
  for (const QString& host : hosts) {
    if (!host.isEmpty() && !m_allowedHosts.contains(host.toLower())) m_allowedHosts << host.toLower();
  }
}

bool AvatarImageLoader::isAllowed(const QUrl& url) const {
  // Never file:, qrc: or data: addresses from a profile, nor a web address on any other host.
  return isWebUrl(url) && m_allowedHosts.contains(url.host().toLower());
}

QImage AvatarImageLoader::image(const QString& url) {
  if (const auto it = m_images.constFind(url); it != m_images.constEnd()) return *it;
  if (m_pending.contains(url) || m_failed.contains(url)) return {};
  const QUrl address(url);
  if (!isAllowed(address)) {
    // A refused address counts as failed at once but sends no signal; a caller learns of it from
    // hasFailed.
    m_failed.insert(url);
    return {};
  }
  // Marked before the request starts, so that further asks for the same address do not download it
  // again.
  m_pending.insert(url);
  QNetworkRequest request(address);
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
  QNetworkReply* reply = m_network->get(request);
  connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64 total) {
    // The total is -1 while the length is unknown, and then only the received count can stop the
    // download. Aborting ends in finished with an error, so the address is filed as failed.
    if (received > kMaxBytes || total > kMaxBytes) reply->abort();
  });
  connect(reply, &QNetworkReply::finished, this, [this, reply, url] { finished(reply, url); });
  return {};
}

void AvatarImageLoader::finished(QNetworkReply* reply, const QString& url) {
  // Deleted later, since this runs inside a signal of the reply itself.
  reply->deleteLater();
  m_pending.remove(url);
  QImage decoded;
  // A body that came in whole before its progress was looked at is measured here.
  QByteArray bytes = reply->error() == QNetworkReply::NoError ? reply->read(kMaxBytes + 1) : QByteArray();
  // The read asks for one byte beyond the limit, which tells a body of exactly 8388608 bytes,
  // accepted, from a longer one, refused.
  if (!bytes.isEmpty() && bytes.size() <= kMaxBytes) {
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
  // Stored before the signal, because listeners call image from their slots and expect to find it.
  m_images.insert(url, decoded);
  emit imageReady(url);
}

const state::Provider<AvatarImageLoader*> avatarImageLoaderProvider(
    [](state::Ref& ref) -> AvatarImageLoader* {
      static AvatarImageLoader* loader = new AvatarImageLoader();  // lives as long as the process
      QStringList hosts{QUrl(coverImageBaseUrl()).host()};
      try {
        if (const Client* client = ref.watch(serverClientProvider)) hosts << QUrl(client->apiUrl()).host();
      } catch (const std::exception&) {
        // No session yet: the server's host joins when there is one.
      }
      if (const auto& session = ref.watch(appSessionProvider); session && session->config.webUrl)
        hosts << QUrl(*session->config.webUrl).host();
      // The loader outlives each run of this function: a new run replaces the hosts and leaves the
      // pictures already loaded.
      loader->setAllowedHosts(hosts);
      return loader;
    },
    {.name = QStringLiteral("avatarImageLoaderProvider")});

}  // namespace qv
