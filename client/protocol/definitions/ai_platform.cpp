/*
 * Gives each AI platform its fixed display name through a single switch.
 */
#include "client/protocol/definitions/ai_platform.h"

namespace qv {

QString aiPlatformLabel(AiPlatform platform) {
  switch (platform) {
    case AiPlatform::anthropic: return QStringLiteral("Anthropic");
    case AiPlatform::openAi: return QStringLiteral("OpenAI");
    case AiPlatform::googleGemini: return QStringLiteral("Google Gemini");
    case AiPlatform::lmStudio: return QStringLiteral("LM Studio");
    case AiPlatform::ollama: return QStringLiteral("Ollama");
  }
  // Reached only by a value outside the five enumerators, such as a bad cast; the result is a null
  // QString.
  return {};
}

}  // namespace qv
