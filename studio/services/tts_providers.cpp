/*
 * Wires up the read-aloud service from the process runner and clock providers, so replacing either
 * one changes how programs start or waits are timed.
 */
#include "studio/services/tts_providers.h"

#include "platform/state/clock_provider.h"
#include "studio/services/speech_process.h"
#include "studio/services/tts_service.h"

namespace qv {

const state::Provider<std::shared_ptr<SpeechProcessRunner>> speechProcessRunnerProvider(
    [](state::Ref&) { return std::shared_ptr<SpeechProcessRunner>(std::make_shared<QProcessSpeechRunner>()); },
    {.name = QStringLiteral("speechProcessRunnerProvider")});

const state::Provider<std::shared_ptr<TtsService>> ttsServiceProvider(
    [](state::Ref& ref) {
      // The service stores the clock by reference, so the clock must outlive it.
      return std::make_shared<TtsService>(ref.read(speechProcessRunnerProvider), *ref.read(clockProvider));
    },
    {.name = QStringLiteral("ttsServiceProvider")});

}  // namespace qv
