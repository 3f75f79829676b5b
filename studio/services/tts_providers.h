#pragma once

#include "platform/state/provider.h"

#include <memory>

namespace qv {

class SpeechProcessRunner;
class TtsService;

// How the speech program is started: QProcess unless a test installs a fake.
extern const state::Provider<std::shared_ptr<SpeechProcessRunner>> speechProcessRunnerProvider;
// The studio's one read-aloud service.
extern const state::Provider<std::shared_ptr<TtsService>> ttsServiceProvider;

}  // namespace qv
