#pragma once

// The target of a build in the server's build pipeline.

#include "client/protocol/record.h"

namespace qv {

enum class AppBuildPlatform { macos, windows, linux, ios, android, server, web };

}  // namespace qv

QV_ENUM(qv::AppBuildPlatform, "AppBuildPlatform", "macos", "windows", "linux", "ios", "android", "server",
        "web");
