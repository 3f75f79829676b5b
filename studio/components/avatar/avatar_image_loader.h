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

// Downloads web pictures (of profiles, book covers, a book's illustrations) once per address and
// keeps them for the process. Only http and https addresses on the allowed hosts are fetched (the studio's server and picture hosts: addresses in
// server content must not reach the author's own machine or network), and a redirect is followed
// only to the same host; anything else, a failed download or an undecodable picture stays without
// an image, and the views show their placeholder.
class AvatarImageLoader : public QObject {
  Q_OBJECT
 public:
  // Pictures larger than this are not downloaded to the end, unless the loader is given its own cap.
  static constexpr qint64 kMaxBytes = 8 * 1024 * 1024;

  explicit AvatarImageLoader(QNetworkAccessManager* network = nullptr, QObject* parent = nullptr,
                             qint64 maxBytes = kMaxBytes);
  qint64 maxBytes() const { return m_maxBytes; }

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
  QSet<QString> m_pending;
  QSet<QString> m_failed;
  QStringList m_allowedHosts;
  qint64 m_maxBytes;
};

// The one loader of the running studio, allowed the server's host, the web site's and the cover
// pictures'; tests override it.
extern const state::Provider<AvatarImageLoader*> avatarImageLoaderProvider;

// The loader of illustrations (the artwork of comic and picture books): the same hosts, a cap of
// kMaxIllustrationBytes, its pictures kept apart from the small ones.
inline constexpr qint64 kMaxIllustrationBytes = 64LL * 1024 * 1024;
extern const state::Provider<AvatarImageLoader*> illustrationImageLoaderProvider;

}  // namespace qv
