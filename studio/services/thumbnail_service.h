#pragma once

// Small pictures of the planning editors' canvases, which the project tree shows as the items' icons.
// An editor asks for a capture after it saved; the service renders the canvas widget, uploads the PNG
// and hands the stored path back to the editor, which writes it into the item and saves it.

#include "platform/core/uuid.h"
#include "platform/state/provider.h"

#include <QByteArray>
#include <QHash>
#include <QPointer>
#include <QSize>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace qv {

class Clock;

class ThumbnailService : public std::enable_shared_from_this<ThumbnailService> {
 public:
  // Sends the PNG of an item (its id as text) and answers with the path the server stored it under.
  using Upload = std::function<QCoro::Task<QString>(QByteArray png, QString itemId)>;
  // Stores the path in the item and saves it; a failure is logged like a failed upload.
  using OnUploaded = std::function<QCoro::Task<void>(QString path)>;

  static constexpr std::chrono::seconds kMinInterval{45};
  static constexpr double kTargetLongestSide = 400.0;
  static constexpr double kMinRatio = 0.1;
  static constexpr double kMaxRatio = 3.0;

  ThumbnailService(Clock& clock, Upload upload);

  // Renders `canvas` once pending layout and painting are done, uploads it and calls `onUploaded`.
  // Unforced captures of one item run at most once per kMinInterval (exactly kMinInterval apart
  // captures again); an attempt that renders nothing or fails does not count. Never throws: failures
  // go to the debug log, the author sees nothing.
  QCoro::Task<void> capture(Uuid id, QPointer<QWidget> canvas, OnUploaded onUploaded, bool force = false);

  // The PNG of `canvas` at `pixelRatio` (image exports); none when the widget is gone, hidden or
  // empty. Rendering errors reach the caller.
  static QCoro::Task<std::optional<QByteArray>> capturePng(QPointer<QWidget> canvas, double pixelRatio);

  // The ratio that makes the longest side kTargetLongestSide pixels, clamped to kMinRatio..kMaxRatio
  // (1 for an empty size).
  static double pixelRatioFor(QSize logicalSize);

  // Whether an unforced capture of the item would be skipped right now.
  bool isThrottled(const Uuid& id) const;

 private:
  QCoro::Task<std::optional<QByteArray>> _capture(QPointer<QWidget> canvas);

  Clock& m_clock;
  Upload m_upload;
  // Item id -> time of the latest attempt that has not failed.
  QHash<QString, qint64> m_lastUpload;
  // Item id -> number of the latest capture started, and of the latest whose path was handed over:
  // forced captures can overlap, and an older picture must not replace a newer one.
  QHash<QString, quint64> m_started;
  QHash<QString, quint64> m_applied;
};

// One service for the whole studio, uploading through the session's client.
extern const state::Provider<std::shared_ptr<ThumbnailService>> thumbnailServiceProvider;

}  // namespace qv
