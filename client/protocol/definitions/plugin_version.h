#pragma once

// One version of a server-side plugin. The studio never builds or reads it.

#include "client/protocol/record.h"

namespace qv {

struct PluginVersion {
  std::optional<std::int64_t> id{};
  std::int64_t pluginId;
  QString version;
  QString bytecodePath;
  QString changelog;
  Timestamp createdAt;
};

}  // namespace qv

QV_RECORD(qv::PluginVersion, "PluginVersion", QV_OPT(id), QV_REQ(pluginId), QV_REQ(version),
          QV_REQ(bytecodePath), QV_REQ(changelog), QV_REQ(createdAt));
