// The prompts the studio builds itself for a local model server.

#include "studio/services/ai_prompts.h"

#include "platform/core/errors.h"

#include <gtest/gtest.h>

namespace qv::test {
namespace {

// Builds a node with just the parts the prompts read. Leaving out notes or fields gives an absent
// value, which is a different case from notes or fields that are present but blank; both are
// tested below.
WorldNode node(WorldNodeType type, const QString& name, std::optional<QString> notes = std::nullopt,
               std::optional<StringMap> fields = std::nullopt) {
  WorldNode n{};
  n.type = type;
  n.name = name;
  n.notes = std::move(notes);
  n.extraFields = std::move(fields);
  return n;
}

// Ends in a line break, so node lines can follow it directly. The prompt tests reuse it as a
// ready-made bible block.
const QString kHeading = QStringLiteral("Story Bible (keep the writing consistent with these canon details):\n");

TEST(AiPrompts, BuildsTheStoryBibleFromTheWorldNodes) {
  EXPECT_EQ(AiPrompts::buildBibleBlock({}), "");
  // A folder adds no line of its own, and with no lines the heading is left out too, so the result
  // is empty rather than a bare heading.
  EXPECT_EQ(AiPrompts::buildBibleBlock({node(WorldNodeType::folder, "People")}), "");

  // The line break and indent in the notes must become one space, and the blank ruler must vanish,
  // leaving only climate in the brackets.
  const WorldNode harbor = node(WorldNodeType::location, "Old Harbor", "Smuggler haven,\n  guarded at night",
                                StringMap{{"climate", "damp"}, {"ruler", " "}});
  // The input order is mixed on purpose: lines come out grouped by type, characters first, and
  // sorted by name within a type. Tidecraft has blank notes and only a blank field, so it gets
  // neither a colon nor brackets.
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
  // The padding makes text order equal number order, so C02 comes before C10. The names run from
  // C00 to C14, which with the two locations makes 17 nodes for twelve lines.
  for (int i = 0; i < 15; ++i) crowd.push_back(node(WorldNodeType::character, QStringLiteral("C%1").arg(i, 2, 10, QLatin1Char('0'))));
  const QString block = AiPrompts::buildBibleBlock(crowd);
  EXPECT_EQ(block.count('\n'), 13);  // heading and twelve lines
  EXPECT_TRUE(block.contains("C11")) << block.toStdString();
  EXPECT_FALSE(block.contains("C12"));
  // The locations come first in the input but after the characters in the block, so the limit cuts
  // them off. It applies after sorting, not before.
  EXPECT_FALSE(block.contains("Location"));
}

TEST(AiPrompts, TruncatesCollapsedTextAtFourHundredUnits) {
  const QString exact = QString(399, 'a') + "b";
  // The text proper is exactly 400 units long. The blanks around it are removed before counting,
  // so nothing is cut.
  EXPECT_EQ(AiPrompts::_truncate("  " + exact + " \n "), exact);
  // Collapsed, this is 402 units. The first 400 end in the space, which is dropped, leaving 399
  // letters and the ellipsis.
  EXPECT_EQ(AiPrompts::_truncate(QString(399, 'a') + " bc"), QString(399, 'a') + "\u2026");  // trailing blank removed
  // The ellipsis is added on top of the limit, so a cut text can be 401 units long.
  EXPECT_EQ(AiPrompts::_truncate(QString(401, 'x')), QString(400, 'x') + "\u2026");
  // A no-break space counts as white space too, so the whole run becomes one plain space.
  EXPECT_EQ(AiPrompts::_truncate("a\u00A0\t\n b"), "a b");
}

TEST(AiPrompts, BuildsTheWritingPromptSectionByNeed) {
  const QString opening = "You are a skilled fiction-writing collaborator. Write in the author's voice.\n\n";
  const QString closing = "\n\nOutput only the requested prose with no preamble, labels, or commentary.";
  // With this mode the author's input is not used, and a blank scene, an empty bible and the tone
  // Neutral each leave out their section.
  EXPECT_EQ(AiPrompts::buildGeneratePrompt("continue", "ignored", "   ", "", "Neutral"),
            opening +
                "Continue the scene naturally from where it leaves off. Write 2\u20134 sentences of new prose that "
                "flow seamlessly from the existing text. Do not repeat the existing text." +
                closing);
  // The subject is trimmed. The tone is compared with its case, so a lower-case neutral is not the
  // default and does get its line.
  EXPECT_EQ(AiPrompts::buildGeneratePrompt("describe", "  the lighthouse ", "It was dark.", kHeading + "- X\n", "neutral"),
            opening + kHeading + "- X\n\nScene so far:\nIt was dark.\n\nMatch this tone: neutral.\n" +
                "Write a vivid, specific description for the following subject, grounded in the scene and story canon. "
                "Return only the description (2\u20134 sentences).\n\nSubject:\nthe lighthouse" +
                closing);
  // Mode names are matched with their case as well: Continue is not continue, and with no input it
  // falls back to a shorter instruction.
  EXPECT_TRUE(AiPrompts::buildGeneratePrompt("Continue", "", "", "", "  ").endsWith("Continue the scene naturally." + closing));
  EXPECT_FALSE(AiPrompts::buildGeneratePrompt("brainstorm", "ends", "", "", "  ").contains("tone"));
}

TEST(AiPrompts, BuildsTheChatPromptForTheAssistantOrACharacter) {
  // Each entry holds the text first and then the role. Texts are trimmed, and the role decides the
  // speaker's name in the transcript.
  const std::vector<AiPromptMessage> history = {{" Who are you? ", "user"}, {"A keeper.\n", "assistant"}};
  // Without a character name the profile text is dropped, and the replies are labelled Assistant.
  EXPECT_EQ(AiPrompts::buildChatPrompt(history, "", std::nullopt, QStringLiteral("ignored")),
            "You are a sharp, encouraging writing collaborator helping the author develop their story. Be concrete "
            "and reference the story bible when relevant.\n"
            "\nConversation so far:\nAuthor: Who are you?\nAssistant: A keeper.\n\nReply as Assistant with a single "
            "message. Output only the reply text \u2014 no name prefix, no quotation marks around the whole reply.");
  // With a name, that name replaces Assistant both in the transcript and in the closing request,
  // and the profile goes in ahead of the story bible.
  const QString withCharacter = AiPrompts::buildChatPrompt(history, kHeading, QStringLiteral("Mira"), QStringLiteral("Name: Mira"));
  EXPECT_TRUE(withCharacter.startsWith("You are roleplaying as Mira, a character in the author's story."));
  EXPECT_TRUE(withCharacter.contains("mention being an AI.\n\nCharacter profile:\nName: Mira\n\n" + kHeading +
                                     "\nConversation so far:\nAuthor: Who are you?\nMira: A keeper.\n\nReply as Mira"));
  // A name that is present but null is treated like no name at all. An empty history leaves its
  // place blank, hence three line breaks in a row.
  EXPECT_TRUE(AiPrompts::buildChatPrompt({}, "", QString(), std::nullopt).contains("Conversation so far:\n\n\nReply as Assistant"));
}


TEST(AiPrompts, BuildsTheEditorPromptWithItsFocusAndContext) {
  const QString opening = QStringLiteral(
      "You are an expert fiction editor. Analyze the excerpt below and return structured feedback as valid JSON.\n\n");
  const QString plain = AiPrompts::buildEditorPrompt("  The tide came in. ", {}, "", "");
  // An empty focus list is spelled out as all aspects, and with no genre or lead block the focus
  // line follows the opening at once.
  EXPECT_TRUE(plain.startsWith(opening + "Focus areas: all aspects of the writing\n\nReturn ONLY this JSON shape \u2014 "))
      << plain.toStdString();
  EXPECT_TRUE(plain.endsWith("warranted\n\nExcerpt:\n  The tide came in. "));  // the excerpt untouched
  EXPECT_TRUE(plain.contains("\"summary\": \"2\u20133 sentence overall assessment of the writing\",\n"));
  EXPECT_TRUE(plain.contains("- Provide 5\u201312 of the most impactful suggestions\n"));
  // One dash is in the summary line and one in the suggestion count. Had their UTF-8 bytes been
  // read as single characters, this code point would not be found at all.
  EXPECT_EQ(plain.count(QChar(0x2013)), 2);  // each dash one character

  const QString full = AiPrompts::buildEditorPrompt("x", {"Style", "Clarity"}, "quiet noir", "Lead block\n");
  // The lead block brings its own line break and one more is added, which gives the blank line
  // before the genre.
  EXPECT_TRUE(full.startsWith(opening + "Lead block\n\nGenre/style context: quiet noir\nFocus areas: Style, Clarity\n\n"))
      << full.toStdString();
}

TEST(AiPrompts, BuildsTheNamePromptForEveryNameType) {
  const struct {
    const char* type;
    const char* gender;
    const char* setting;
    const char* firstLine;
  } cases[] = {
      {"Character", "Female", "", "Generate exactly 10 unique and evocative character names (female names) for a Fantasy story."},
      {"Character", "Any", "", "Generate exactly 10 unique and evocative character names for a Fantasy story."},
      {"Character", "", "  ", "Generate exactly 10 unique and evocative character names for a Fantasy story in a    setting."},
      {"Place", "Male", "desert", "Generate exactly 10 unique and evocative place/location names (cities, towns, regions, landmarks) for a Fantasy story in a desert setting."},
      {"Organization", "Female", "", "Generate exactly 10 unique and evocative organization or faction names (guilds, orders, companies, groups) for a Fantasy story."},
      {"Title", "Male", "", "Generate exactly 10 unique and evocative book titles or story titles for a Fantasy story."},
      {"character", "Male", "", "Generate exactly 10 unique and evocative names for a Fantasy story."},
  };
  // The gender appears only for Character, and not when it is Any or empty. A type in another
  // case, such as character, is unknown and gets plain names.
  for (const auto& c : cases) {
    const QString prompt = AiPrompts::buildNamePrompt(c.type, "Fantasy", c.setting, c.gender, 10);
    // Takes the text before the first line break, so a wrong first line is reported without the
    // rest of the prompt.
    EXPECT_EQ(prompt.section(QLatin1Char('\n'), 0, 0), QString::fromUtf8(c.firstLine)) << c.type << " " << c.gender;
    EXPECT_TRUE(prompt.endsWith("\n\nGenerate 10 names now:"));
  }
  // A count of 7 shows that the number in the closing line follows the argument and is not fixed
  // at ten.
  EXPECT_TRUE(AiPrompts::buildNamePrompt("Place", "Noir", "", "Any", 7)
                  .contains(".\n\nReturn ONLY a JSON array of strings. Each entry should be a name followed by a short "
                            "parenthetical note (2-6 words) that hints at its character or feel. No numbering, no extra "
                            "text, just the JSON array.\n\nExample format:\n[\"Erevan Dusk (brooding elven wanderer)\", "
                            "\"Mira Ashfen (warm but secretive herbalist)\"]\n\nGenerate 7 names now:"));
}

TEST(AiPrompts, ReadsNamesAndTheJsonObjectOutOfTheReply) {
  const struct {
    const char* reply;
    QStringList names;
  } names[] = {
      {"Here you go:\n[\"Ilsa Crane (quiet archivist)\", \"Tob Fenn (reckless)\"]\nEnjoy!", {"Ilsa Crane (quiet archivist)", "Tob Fenn (reckless)"}},
      {"  Ilsa Crane, Tob Fenn \n", {"Ilsa Crane, Tob Fenn"}},
      {"only [ an opening", {"only [ an opening"}},
      {"[]", {}},
  };
  // The array is cut out of the prose around it. A reply without both brackets becomes one trimmed
  // name, not split at its commas, while an empty array gives no names.
  for (const auto& c : names) EXPECT_EQ(AiPrompts::parseNames(c.reply), c.names) << c.reply;
  // Both brackets are there but in the wrong order, which is an error, unlike the single bracket
  // above that is taken as a name.
  EXPECT_THROW(AiPrompts::parseNames("] then ["), RangeError);
  // One element that is not a string rejects the whole reply; the names before it are not
  // returned.
  EXPECT_THROW(AiPrompts::parseNames("[\"a\", 3]"), TypeError);
  EXPECT_THROW(AiPrompts::parseNames("[not json]"), Error);

  // The cut reaches to the last closing brace, so the nested object stays whole and the code fence
  // is left out.
  EXPECT_EQ(AiPrompts::extractJsonObject("```json\n{\"summary\": \"ok\", \"x\": {\"y\": 1}}\n```"),
            "{\"summary\": \"ok\", \"x\": {\"y\": 1}}");
  // Only the braces are looked for. Whether the text between them is valid JSON is left to the
  // caller.
  EXPECT_EQ(AiPrompts::extractJsonObject("{not checked}"), "{not checked}");
  for (const char* reply : {"no braces", "only { one", "only } one"}) {
    try {
      // Uses try and catch because the message is checked too. If nothing is thrown, the next line
      // records the failure.
      AiPrompts::extractJsonObject(reply);
      ADD_FAILURE() << reply;
    } catch (const Error& e) {
      EXPECT_EQ(e.message(), "Unexpected response format") << reply;
    }
  }
  // Reversed braces fail with a different type from missing ones, matching how parseNames treats
  // reversed brackets.
  EXPECT_THROW(AiPrompts::extractJsonObject("} before {"), RangeError);
}

}  // namespace
}  // namespace qv::test
