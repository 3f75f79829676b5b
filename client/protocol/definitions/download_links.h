#pragma once

// The installer addresses of the current release.

#include "client/protocol/record.h"

namespace qv {

struct DownloadLinks {
  std::optional<QString> version{};
  std::optional<QString> windowsUrl{};
  std::optional<QString> macosUrl{};
  std::optional<QString> linuxDebUrl{};
  std::optional<QString> linuxRpmUrl{};
};

}  // namespace qv

QV_RECORD(qv::DownloadLinks, "DownloadLinks", QV_OPT(version), QV_OPT(windowsUrl), QV_OPT(macosUrl),
          QV_OPT(linuxDebUrl), QV_OPT(linuxRpmUrl));
