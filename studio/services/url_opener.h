#pragma once

class QUrl;

namespace qv {

// Opens a URL in the desktop's external application (the browser); answers false when the desktop
// reports failure. Tests pass a fake that records what it was asked.
class UrlOpener {
 public:
  virtual ~UrlOpener() = default;
  virtual bool openUrl(const QUrl& url) = 0;
};

class DesktopUrlOpener : public UrlOpener {
 public:
  bool openUrl(const QUrl& url) override;
};

// Whether a URL from outside (the server, a document) may be handed to the browser: only absolute
// http and https addresses; file:, javascript: and custom schemes could run or reveal local things.
bool isWebUrl(const QUrl& url);

}  // namespace qv
