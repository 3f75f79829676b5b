#pragma once

// The AI platforms, in the order the studio lists and falls back through them.

#include "client/protocol/record.h"

namespace qv {

enum class AiPlatform { anthropic, openAi, googleGemini, lmStudio, ollama };

}  // namespace qv

QV_ENUM(qv::AiPlatform, "AiPlatform", "anthropic", "openAi", "googleGemini", "lmStudio", "ollama");
