// Which AI platform a tool runs on, and when the studio calls a local model server itself.

#include "studio/providers/api_keys_provider.h"

#include <gtest/gtest.h>

namespace qv::test {
namespace {

// The defaults describe an active platform: configured, enabled, checked as valid, and out of the
// server's reach. A case therefore spells out only what departs from that. An empty valid means no
// check has been made, which is distinct from false, a check that failed.
UserApiKeyStatus status(AiPlatform platform, std::optional<bool> valid = true, bool enabled = true,
                        bool configured = true, bool serverReachable = false) {
  UserApiKeyStatus s{};
  s.platform = platform;
  s.isConfigured = configured;
  s.isEnabled = enabled;
  s.isValid = valid;
  s.serverReachable = serverReachable;
  return s;
}

using P = AiPlatform;

// A stored choice wins only while its platform is active and, for an image tool, can make images;
// otherwise the order of the statuses decides. With anthropic invalid and ollama active, a stored
// anthropic for ai_generate gives ollama. A choice stored for one tool says nothing about another.
TEST(AiPlatformRouting, PicksTheStoredChoiceWhileActiveElseTheFirstActivePlatform) {
  const struct {
    const char* name;
    std::vector<UserApiKeyStatus> statuses;
    ToolPlatformPrefs prefs;
    const char* tool;
    bool imageOnly;
    std::optional<AiPlatform> expected;
  } cases[] = {
      {"nothing stored", {}, {}, "ai_generate", false, std::nullopt},
      {"never checked", {status(P::anthropic, std::nullopt)}, {}, "ai_generate", false, std::nullopt},
      {"switched off or not configured", {status(P::anthropic, true, false), status(P::openAi, true, true, false)}, {},
       "ai_generate", false, std::nullopt},
      {"first active", {status(P::anthropic), status(P::openAi)}, {}, "ai_generate", false, P::anthropic},
      {"image tools skip text platforms", {status(P::anthropic), status(P::openAi)}, {}, "cover_art", true, P::openAi},
      {"stored choice", {status(P::anthropic), status(P::openAi)}, {{"ai_chat", P::openAi}}, "ai_chat", false, P::openAi},
      {"stored choice not image-capable", {status(P::anthropic), status(P::googleGemini)}, {{"cover_art", P::anthropic}},
       "cover_art", true, P::googleGemini},
      {"stored choice inactive", {status(P::anthropic, false), status(P::ollama)}, {{"ai_generate", P::anthropic}},
       "ai_generate", false, P::ollama},
      {"unknown tool", {status(P::lmStudio)}, {{"ai_generate", P::lmStudio}}, "other", false, P::lmStudio},
  };
  // EXPECT rather than ASSERT lets the remaining rows run after a mismatch, and the row's name
  // tells which one failed.
  for (const auto& c : cases)
    EXPECT_EQ(effectivePlatformForTool(c.statuses, c.prefs, QString::fromLatin1(c.tool), c.imageOnly), c.expected)
        << c.name;
}

TEST(AiPlatformRouting, OnlyLocalServersTheServerCannotReachRunInTheStudio) {
  // Only lmStudio is marked reachable. Anthropic is left unreachable like ollama, so its false
  // below shows that being unreachable is not enough: the platform must also be a local one.
  const std::vector<UserApiKeyStatus> statuses = {status(P::ollama), status(P::lmStudio, true, true, true, true),
                                                  status(P::anthropic)};
  EXPECT_TRUE(isClientExecutedPlatform(statuses, P::ollama));
  EXPECT_FALSE(isClientExecutedPlatform(statuses, P::lmStudio));  // reachable by the server
  EXPECT_FALSE(isClientExecutedPlatform(statuses, P::anthropic));
  EXPECT_FALSE(isClientExecutedPlatform(statuses, std::nullopt));
  EXPECT_FALSE(isClientExecutedPlatform({}, P::ollama));  // no status
  // Stops the test here if the status is absent, since the next line dereferences the optional.
  ASSERT_TRUE(statusForPlatform(statuses, P::lmStudio).has_value());
  EXPECT_TRUE(statusForPlatform(statuses, P::lmStudio)->serverReachable);
  EXPECT_FALSE(statusForPlatform(statuses, P::openAi).has_value());
}

}  // namespace
}  // namespace qv::test
