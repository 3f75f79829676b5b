#pragma once

// The AI platforms, in the order the studio lists and falls back through them.

#include "client/protocol/record.h"

namespace qv {

enum class AiPlatform { anthropic, openAi, googleGemini, lmStudio, ollama };

// The one name the studio and the server give the platform ("Google Gemini").
QString aiPlatformLabel(AiPlatform platform);

}  // namespace qv

QV_ENUM(qv::AiPlatform, "AiPlatform", "anthropic", "openAi", "googleGemini", "lmStudio", "ollama");
