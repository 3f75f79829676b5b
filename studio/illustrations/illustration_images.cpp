/*
 * Hands out pictures by address from memory and fills that memory in the background. image()
 * drives it: the first ask for an address starts a download, a later one finds the bytes and
 * starts a decode on a pool thread, and one after that gets the result. Each finished download or
 * decode emits changed(), the cue for views to ask again. The decode function gets only the bytes
 * and the bucket, so it touches no member of the object.
 */
#include "studio/illustrations/illustration_images.h"

#include "studio/services/http_get_service.h"
#include "studio/services/url_opener.h"

#include <QBuffer>
#include <QFutureWatcher>
#include <QImageReader>
#include <QPointer>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <optional>

namespace qv {

namespace illustration_images {
namespace {

constexpr int kSmallestBucket = 64;
constexpr int kCacheKilobytes = 384 * 1024;

QString keyOf(const QString& url, int bucket) { return url + QLatin1Char('@') + QString::number(bucket); }

// The picture with its longer side at most `bucket` pixels, its proportions kept.
QImage decode(const QByteArray& bytes, int bucket) {
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  reader.setAutoTransform(true);
  const QSize source = reader.size();
  // Fits the picture in a square of the bucket's side before its pixels are read: 4000 x 3000 in
  // bucket 512 becomes 512 x 384. A smaller picture keeps its size.
  if (source.isValid() && std::max(source.width(), source.height()) > bucket)
    reader.setScaledSize(source.scaled(bucket, bucket, Qt::KeepAspectRatio));
  QImage image = reader.read();
  if (image.isNull()) return image;
  return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QCoro::Task<void> download(QPointer<IllustrationImages> self, std::shared_ptr<HttpGetService> http, QString url,
                           std::function<void(std::optional<QByteArray>)> done) {
  std::optional<QByteArray> bytes = co_await downloadedBody(std::move(http), QUrl(url));
  // The object may be gone when the download ends, and `done` holds a bare pointer to it, so the
  // guard comes first.
  if (self) done(std::move(bytes));
}

}  // namespace
}  // namespace illustration_images

using namespace illustration_images;

IllustrationImages::IllustrationImages(std::shared_ptr<HttpGetService> http, QObject* parent)
    : QObject(parent), m_http(std::move(http)) {
  m_decoded.setMaxCost(kCacheKilobytes);
}

IllustrationImages::~IllustrationImages() = default;

// Doubles from 64 until the longer side fits: 300 gives 512, and 512 stays 512. It stops at 16384
// even for a longer side.
int IllustrationImages::bucketFor(QSize size) {
  const int longest = std::max(size.width(), size.height());
  int bucket = kSmallestBucket;
  while (bucket < longest && bucket < (1 << 14)) bucket *= 2;
  return bucket;
}

QImage IllustrationImages::image(const QString& url, QSize size) {
  if (url.isEmpty() || m_failed.contains(url)) return {};
  if (!m_bytes.contains(url)) {
    startDownload(url);
    return {};
  }
  const int bucket = bucketFor(size);
  const QString key = keyOf(url, bucket);
  if (QImage* exact = m_decoded.object(key)) return *exact;
  startDecode(url, bucket);
  // Until the wanted size is decoded the last decoded one stands in. The cache may have dropped it
  // since, which leads to the null image below.
  if (QImage* latest = m_decoded.object(m_latest.value(url))) return *latest;
  return {};
}

void IllustrationImages::startDownload(const QString& url) {
  if (m_downloading.contains(url)) return;
  // Asset addresses come from the server: a file or resource address is never read.
  if (!isWebUrl(QUrl(url))) {
    m_failed.insert(url);
    return;
  }
  m_downloading.insert(url);
  const QPointer<IllustrationImages> self(this);
  download(self, m_http, url, [this, url](std::optional<QByteArray> bytes) { downloaded(url, std::move(bytes)); });
}

void IllustrationImages::downloaded(const QString& url, std::optional<QByteArray> bytes) {
  m_downloading.remove(url);
  if (!bytes || bytes->isEmpty())
    m_failed.insert(url);
  else
    m_bytes.insert(url, *bytes);
  emit changed();
}

void IllustrationImages::startDecode(const QString& url, int bucket) {
  const QString key = keyOf(url, bucket);
  if (m_decoding.contains(key)) return;
  m_decoding.insert(key);
  auto* watcher = new QFutureWatcher<QImage>(this);
  connect(watcher, &QFutureWatcher<QImage>::finished, this, [this, watcher, url, key] {
    const QImage image = watcher->result();
    watcher->deleteLater();
    m_decoding.remove(key);
    ++m_decodes;
    if (image.isNull()) {
      m_failed.insert(url);
    } else {
      // Four bytes a pixel make a 512 x 512 picture cost 1024. The cache owns the copy and deletes
      // it when it needs the room.
      const int cost = std::max<qsizetype>(1, image.sizeInBytes() / 1024);
      m_decoded.insert(key, new QImage(image), cost);
      m_latest.insert(url, key);
    }
    emit changed();
  });
  watcher->setFuture(QtConcurrent::run(decode, m_bytes.value(url), bucket));
}

}  // namespace qv
