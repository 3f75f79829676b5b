#pragma once

// The illustrations a studio shows, downloaded once per address and decoded, away from the window's
// thread, at about the size they are drawn (never above the picture's own): a page canvas and its
// thumbnails ask for the same picture at their own sizes. Only http and https addresses are fetched,
// with the download service's size cap; a failed download or a picture that cannot be decoded is
// remembered as failed and the views show their placeholder.

#include <QByteArray>
#include <QCache>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QSize>
#include <QString>

#include <memory>

namespace qv {

class HttpGetService;

class IllustrationImages : public QObject {
  Q_OBJECT
 public:
  explicit IllustrationImages(std::shared_ptr<HttpGetService> http, QObject* parent = nullptr);
  ~IllustrationImages() override;

  // The picture at `url` for drawing at `size` device pixels: a decoded image of about that size, or
  // one of another size while that one is being made; a null image until anything is here. The
  // first ask starts the download, and `changed` tells when more is here.
  QImage image(const QString& url, QSize size);
  bool failed(const QString& url) const { return m_failed.contains(url); }
  // How many decodes have finished, for tests that wait for one.
  int decodes() const { return m_decodes; }

  // The longest side a picture is decoded at, rounded up so that a small zoom reuses it.
  static int bucketFor(QSize size);

 signals:
  void changed();

 private:
  struct Source;
  void startDownload(const QString& url);
  void startDecode(const QString& url, int bucket);
  void downloaded(const QString& url, std::optional<QByteArray> bytes);

  std::shared_ptr<HttpGetService> m_http;
  QHash<QString, QByteArray> m_bytes;           // the downloaded files
  QCache<QString, QImage> m_decoded;            // by url + "@" + bucket, costed in kilobytes
  QHash<QString, QString> m_latest;             // url -> the key of its last decoded image
  QSet<QString> m_downloading;
  QSet<QString> m_decoding;                     // keys being decoded
  QSet<QString> m_failed;
  int m_decodes = 0;
};

}  // namespace qv
