#pragma once

// Plain GET requests with the status and the body, for the pictures and ornaments the exports fetch.
// Only http and https addresses are fetched, a body is read up to kMaxHttpGetBytes and a transfer that
// stalls for kHttpGetStallMs is given up; anything else is a failed download.

#include "platform/async/task_fwd.h"
#include "platform/state/provider.h"

#include <QByteArray>
#include <QUrl>

#include <memory>
#include <optional>

namespace qv {

inline constexpr qint64 kMaxHttpGetBytes = 64LL * 1024 * 1024;
// A download that receives nothing for this long is given up, so a host that never answers cannot
// hold an export forever.
inline constexpr int kHttpGetStallMs = 60 * 1000;

struct HttpGetReply {
  int status = 0;
  QByteArray body;
  bool ok() const { return status >= 200 && status < 300; }
};

class HttpGetService {
 public:
  virtual ~HttpGetService() = default;
  // The server's answer, whatever its status. Throws Error when no answer came (another scheme than
  // http or https, an unreachable host, a body larger than the cap).
  virtual QCoro::Task<HttpGetReply> get(QUrl url);
};

// The body of a 2xx answer; none for another status or when no answer came (an address that does not
// parse included), for pictures whose absence the caller deals with itself.
QCoro::Task<std::optional<QByteArray>> downloadedBody(std::shared_ptr<HttpGetService> http, QUrl url);

// The network unless a test overrides it.
extern const state::Provider<std::shared_ptr<HttpGetService>> httpGetServiceProvider;

}  // namespace qv
