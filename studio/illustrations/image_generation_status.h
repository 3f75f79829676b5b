#pragma once

// Whether the server can make pictures, asked when a picture tool opens so that the author learns it
// before filling in the form.

#include "client/protocol/definitions/ai_platform.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace qv {

class Client;

// None when the server can make pictures with `platform` (none: the server's own image model), and also
// when it cannot say (a server without this question, or no answer): the generation itself then reports.
// Otherwise the server's reason in the author's words ("Image generation is not available on this server").
QCoro::Task<std::optional<QString>> imageGenerationRefusal(Client& client, std::optional<AiPlatform> platform);

}  // namespace qv
