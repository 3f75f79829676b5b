// The prompts the studio builds itself for a local model server.

#include "studio/services/ai_prompts.h"

#include <gtest/gtest.h>

namespace qv::test {
namespace {

WorldNode node(WorldNodeType type, const QString& name, std::optional<QString> notes = std::nullopt,
               std::optional<StringMap> fields = std::nullopt) {
  WorldNode n{};
  n.type = type;
  n.name = name;
  n.notes = std::move(notes);
  n.extraFields = std::move(fields);
  return n;
}

const QString kHeading = QStringLiteral("Story Bible (keep the writing consistent with these canon details):\n");

TEST(AiPrompts, BuildsTheStoryBibleFromTheWorldNodes) {
  EXPECT_EQ(AiPrompts::buildBibleBlock({}), "");
  EXPECT_EQ(AiPrompts::buildBibleBlock({node(WorldNodeType::folder, "People")}), "");

  const WorldNode harbor = node(WorldNodeType::location, "Old Harbor", "Smuggler haven,\n  guarded at night",
                                StringMap{{"climate", "damp"}, {"ruler", " "}});
  EXPECT_EQ(AiPrompts::buildBibleBlock({harbor, node(WorldNodeType::historicalEvent, "The Flood"),
                                        node(WorldNodeType::character, "ada"), node(WorldNodeType::character, "Zed"),
                                        node(WorldNodeType::magic, "Tidecraft", "  ", StringMap{{"cost", "  "}})})
                .toStdString(),
            (kHeading +
             "- Character \u2014 Zed\n"
             "- Character \u2014 ada\n"  // code-unit order: upper case first
             "- Location \u2014 Old Harbor: Smuggler haven, guarded at night [climate: damp]\n"
             "- Historical Event \u2014 The Flood\n"
             "- Magic \u2014 Tidecraft\n")
                .toStdString());

  std::vector<WorldNode> crowd = {node(WorldNodeType::location, "Aa"), node(WorldNodeType::location, "Ab")};
  for (int i = 0; i < 15; ++i) crowd.push_back(node(WorldNodeType::character, QStringLiteral("C%1").arg(i, 2, 10, QLatin1Char('0'))));
  const QString block = AiPrompts::buildBibleBlock(crowd);
  EXPECT_EQ(block.count('\n'), 13);  // heading and twelve lines
  EXPECT_TRUE(block.contains("C11")) << block.toStdString();
  EXPECT_FALSE(block.contains("C12"));
  EXPECT_FALSE(block.contains("Location"));
}

TEST(AiPrompts, TruncatesCollapsedTextAtFourHundredUnits) {
  const QString exact = QString(399, 'a') + "b";
  EXPECT_EQ(AiPrompts::_truncate("  " + exact + " \n "), exact);
  EXPECT_EQ(AiPrompts::_truncate(QString(399, 'a') + " bc"), QString(399, 'a') + "\u2026");  // trailing blank removed
  EXPECT_EQ(AiPrompts::_truncate(QString(401, 'x')), QString(400, 'x') + "\u2026");
  EXPECT_EQ(AiPrompts::_truncate("a\u00A0\t\n b"), "a b");
}

TEST(AiPrompts, BuildsTheWritingPromptSectionByNeed) {
  const QString opening = "You are a skilled fiction-writing collaborator. Write in the author's voice.\n\n";
  const QString closing = "\n\nOutput only the requested prose with no preamble, labels, or commentary.";
  EXPECT_EQ(AiPrompts::buildGeneratePrompt("continue", "ignored", "   ", "", "Neutral"),
            opening +
                "Continue the scene naturally from where it leaves off. Write 2\u20134 sentences of new prose that "
                "flow seamlessly from the existing text. Do not repeat the existing text." +
                closing);
  EXPECT_EQ(AiPrompts::buildGeneratePrompt("describe", "  the lighthouse ", "It was dark.", kHeading + "- X\n", "neutral"),
            opening + kHeading + "- X\n\nScene so far:\nIt was dark.\n\nMatch this tone: neutral.\n" +
                "Write a vivid, specific description for the following subject, grounded in the scene and story canon. "
                "Return only the description (2\u20134 sentences).\n\nSubject:\nthe lighthouse" +
                closing);
  EXPECT_TRUE(AiPrompts::buildGeneratePrompt("Continue", "", "", "", "  ").endsWith("Continue the scene naturally." + closing));
  EXPECT_FALSE(AiPrompts::buildGeneratePrompt("brainstorm", "ends", "", "", "  ").contains("tone"));
}

TEST(AiPrompts, BuildsTheChatPromptForTheAssistantOrACharacter) {
  const std::vector<AiPromptMessage> history = {{" Who are you? ", "user"}, {"A keeper.\n", "assistant"}};
  EXPECT_EQ(AiPrompts::buildChatPrompt(history, "", std::nullopt, QStringLiteral("ignored")),
            "You are a sharp, encouraging writing collaborator helping the author develop their story. Be concrete "
            "and reference the story bible when relevant.\n"
            "\nConversation so far:\nAuthor: Who are you?\nAssistant: A keeper.\n\nReply as Assistant with a single "
            "message. Output only the reply text \u2014 no name prefix, no quotation marks around the whole reply.");
  const QString withCharacter = AiPrompts::buildChatPrompt(history, kHeading, QStringLiteral("Mira"), QStringLiteral("Name: Mira"));
  EXPECT_TRUE(withCharacter.startsWith("You are roleplaying as Mira, a character in the author's story."));
  EXPECT_TRUE(withCharacter.contains("mention being an AI.\n\nCharacter profile:\nName: Mira\n\n" + kHeading +
                                     "\nConversation so far:\nAuthor: Who are you?\nMira: A keeper.\n\nReply as Mira"));
  EXPECT_TRUE(AiPrompts::buildChatPrompt({}, "", QString(), std::nullopt).contains("Conversation so far:\n\n\nReply as Assistant"));
}

}  // namespace
}  // namespace qv::test
