#pragma once

#include "studio/services/url_opener.h"

#include <QList>
#include <QUrl>

namespace qvtest {

// A stand-in for the desktop's browser: records every address it is asked to open and answers
// `succeed`.
class RecordingUrlOpener : public qv::UrlOpener {
 public:
  QList<QUrl> opened;
  bool succeed = true;
  bool openUrl(const QUrl& url) override {
    opened.append(url);
    return succeed;
  }
};

}  // namespace qvtest
