/*
 * Renders a widget to a PNG and passes it to an injected upload function, skipping unforced
 * captures that follow an earlier one of the same item too closely. A capture records its time and
 * a running number for the item, waits one turn of the event loop, renders, uploads, and hands the
 * path on only if no later capture has already done so. Overlapping captures share the per-item
 * maps without a lock, so calls belong on one thread.
 */
#include "studio/services/thumbnail_service.h"

#include "client/protocol/client.h"
#include "platform/async/clock.h"
#include "platform/async/user_action.h"
#include "platform/state/ref.h"
#include "platform/state/clock_provider.h"
#include "studio/providers/server_client_provider.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDebug>
#include <QImage>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <coroutine>

namespace qv {

namespace thumbnail_service {
namespace {

// Resumes on the next turn of the event loop, after the layout and paint events already posted.
struct NextTurn {
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> waiting) {
    QMetaObject::invokeMethod(QCoreApplication::instance(), [waiting] { waiting.resume(); }, Qt::QueuedConnection);
  }
  void await_resume() const noexcept {}
};

bool canRender(const QPointer<QWidget>& canvas) {
  return canvas && canvas->isVisible() && canvas->width() > 0 && canvas->height() > 0;
}

std::optional<QByteArray> renderPng(QWidget& canvas, double ratio) {
  // A 1600 x 1 canvas at 0.25 would round to 400 x 0, so each side is raised to at least one
  // pixel.
  const QSize pixels(std::max(1, int(std::lround(canvas.width() * ratio))),
                     std::max(1, int(std::lround(canvas.height() * ratio))));
  std::optional<QByteArray> png;
  {
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return std::nullopt;
    // With the ratio set, painting uses the widget's logical coordinates: a canvas 800 wide at 0.5
    // fills an image 400 wide instead of being cut off at its edge.
    image.setDevicePixelRatio(ratio);
    // A new QImage holds uninitialised memory, which would show through wherever the canvas paints
    // nothing.
    image.fill(Qt::transparent);
    canvas.render(&image);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (image.save(&buffer, "PNG") && !bytes.isEmpty()) png = std::move(bytes);
  }  // the image goes here, whatever the encoder did
  return png;
}

}  // namespace
}  // namespace thumbnail_service

ThumbnailService::ThumbnailService(Clock& clock, Upload upload) : m_clock(clock), m_upload(std::move(upload)) {}

double ThumbnailService::pixelRatioFor(QSize logicalSize) {
  const int longest = std::max(logicalSize.width(), logicalSize.height());
  // A longest side of 1600 gives 0.25; one of 100 gives 4, which the clamp lowers to 3, so that
  // picture is 300 pixels long.
  const double ratio = longest > 0 ? kTargetLongestSide / double(longest) : 1.0;
  return std::clamp(ratio, kMinRatio, kMaxRatio);
}

bool ThumbnailService::isThrottled(const Uuid& id) const {
  const auto it = m_lastUpload.constFind(id.toString());
  if (it == m_lastUpload.constEnd()) return false;
  const qint64 elapsed = m_clock.now().micros() - *it;
  return elapsed < std::chrono::duration_cast<std::chrono::microseconds>(kMinInterval).count();
}

QCoro::Task<void> ThumbnailService::capture(Uuid id, QPointer<QWidget> canvas, OnUploaded onUploaded, bool force) {
  // Kept alive until the capture is over, whoever else lets go of it.
  const std::shared_ptr<ThumbnailService> self = shared_from_this();
  const QString idText = id.toString();
  if (!force && isThrottled(id)) co_return;
  const qint64 stamp = m_clock.now().micros();
  // Stored before the first wait, so a second unforced capture is throttled while this one is
  // still rendering or uploading.
  m_lastUpload.insert(idText, stamp);
  const quint64 number = ++m_started[idText];
  // Only this attempt's own stamp is cleared: a later attempt may have stored a newer one meanwhile.
  const auto forget = [this, &idText, stamp] {
    const auto it = m_lastUpload.find(idText);
    if (it != m_lastUpload.end() && *it == stamp) m_lastUpload.erase(it);
  };
  std::exception_ptr failure;
  try {
    std::optional<QByteArray> png = co_await _capture(canvas);
    if (!png) {
      forget();
      co_return;
    }
    QString path = co_await m_upload(std::move(*png), idText);
    // If captures 1 and 2 overlap and 2 finishes first, the applied number is already 2 and the
    // path of 1 is dropped.
    if (number > m_applied.value(idText)) {
      m_applied.insert(idText, number);
      if (onUploaded) co_await onUploaded(std::move(path));
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (!failure) co_return;
  forget();
  qDebug().noquote() << QStringLiteral("ThumbnailService.capture failed for ") + idText + QStringLiteral(": ") +
                            describeException(failure) + QStringLiteral("\n<no stack>");
}

QCoro::Task<std::optional<QByteArray>> ThumbnailService::_capture(QPointer<QWidget> canvas) {
  if (!canvas) co_return std::nullopt;
  co_await thumbnail_service::NextTurn{};
  // The widget may have been destroyed or hidden during the wait, so it is checked again before
  // use.
  if (!thumbnail_service::canRender(canvas)) co_return std::nullopt;
  co_return thumbnail_service::renderPng(*canvas, pixelRatioFor(canvas->size()));
}

QCoro::Task<std::optional<QByteArray>> ThumbnailService::capturePng(QPointer<QWidget> canvas, double pixelRatio) {
  if (!canvas) co_return std::nullopt;
  co_await thumbnail_service::NextTurn{};
  if (!thumbnail_service::canRender(canvas)) co_return std::nullopt;
  co_return thumbnail_service::renderPng(*canvas, pixelRatio);
}

const state::Provider<std::shared_ptr<ThumbnailService>> thumbnailServiceProvider(
    [](state::Ref& ref) {
      // The client is looked up at each upload: the session's client can change, the throttle stays.
      std::shared_ptr<state::Ref> root = ref.root();
      ThumbnailService::Upload upload = [root](QByteArray png, QString itemId) -> QCoro::Task<QString> {
        Client* client = root->read(serverClientProvider);
        return client->fileUpload.uploadPlanningThumbnail(png, std::move(itemId));
      };
      // The service must be owned by a shared_ptr, since capture calls shared_from_this; it keeps
      // a reference to the clock, which has to outlive it.
      return std::make_shared<ThumbnailService>(*ref.read(clockProvider), std::move(upload));
    },
    {.name = QStringLiteral("thumbnailServiceProvider")});

}  // namespace qv
