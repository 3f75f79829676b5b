#pragma once

// The author's own AI platforms: keys of hosted platforms and connections to model servers, kept sealed by
// the key vault and shown to the studio only as statuses with a short hint of the key, and the platform
// each AI tool uses. Also the calls the AI relay makes in-process (under an endpoint name no address can
// reach) to find a call's model server and to record what a check of a connection found.

#include <memory>

namespace qv::server {

class KeyVault;
class Router;

void installApiKeyRoutes(Router& router, std::shared_ptr<const KeyVault> vault);

}  // namespace qv::server
