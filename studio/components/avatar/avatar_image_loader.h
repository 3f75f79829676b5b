#pragma once

#include "platform/state/provider.h"

#include <QHash>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;

namespace qv {

// Downloads the pictures of profiles, book covers and illustration thumbnails once per address and
// keeps the most recent few hundred for the process. Only web
// addresses on the allowed hosts are fetched (the studio's server and picture hosts: addresses in
// server content must not reach the author's own machine or network), and a redirect is followed
// only to the same host; anything else, a failed download or an undecodable picture stays without
// an image, and the views show their placeholder.
class AvatarImageLoader : public QObject {
  Q_OBJECT
 public:
  // Pictures larger than this are not downloaded to the end.
  static constexpr qint64 kMaxBytes = 8 * 1024 * 1024;
  // The pictures kept at most; the one kept longest goes first (it is downloaded again when asked).
  static constexpr qsizetype kMaxImages = 256;

  explicit AvatarImageLoader(QNetworkAccessManager* network = nullptr, QObject* parent = nullptr,
                             qsizetype maxImages = kMaxImages);

  // The picture at `url` once it is here; a null image until then. The first ask starts the
  // download, and `imageReady` tells when it has arrived.
  QImage image(const QString& url);
  // The hosts pictures may come from (compared without case); none until set.
  void setAllowedHosts(const QStringList& hosts);
  bool isAllowed(const QUrl& url) const;
  bool hasFailed(const QString& url) const { return m_failed.contains(url); }

 signals:
  void imageReady(const QString& url);
  // A download that failed or gave no picture.
  void imageFailed(const QString& url);

 private:
  void finished(QNetworkReply* reply, const QString& url);

  QNetworkAccessManager* m_network;
  QHash<QString, QImage> m_images;
  QList<QString> m_kept;  // the addresses of m_images, oldest first
  qsizetype m_maxImages;
  QSet<QString> m_pending;
  QSet<QString> m_failed;
  QStringList m_allowedHosts;
};

// The one loader of the running studio, allowed the server's host, the web site's and the cover
// pictures'; tests override it.
extern const state::Provider<AvatarImageLoader*> avatarImageLoaderProvider;

}  // namespace qv
