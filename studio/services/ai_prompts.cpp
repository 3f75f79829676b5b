/*
 * Assembles the texts sent to a language model and cuts the usable part out of its replies.
 * buildBibleBlock condenses world nodes into a block that can be handed to the generate and chat
 * builders, which leave it out when it is empty. The builders join fixed sentences with the
 * caller's texts, material first and the closing request after it. The two readers search for the
 * outermost brackets or braces, so that chatter around the JSON is cut away.
 */
#include "studio/services/ai_prompts.h"

#include "platform/core/errors.h"
#include "platform/json/json.h"

#include <nlohmann/json.hpp>

#include <QRegularExpression>

#include <algorithm>

namespace qv {

namespace ai_prompts {
namespace {

// Sort key for buildBibleBlock, lowest first; types not named here share rank 2, so only the name
// orders them among themselves.
int rank(WorldNodeType type) {
  if (type == WorldNodeType::character) return 0;
  if (type == WorldNodeType::location) return 1;
  return 2;
}

QString trimmedEnd(QString text) {
  qsizetype end = text.size();
  while (end > 0 && text.at(end - 1).isSpace()) --end;
  text.truncate(end);
  return text;
}

// States the task. Only expand, describe and brainstorm append the selected text, at their very
// end; continue and the fallback ignore it. Modes are compared exactly, so a capitalized Expand
// lands in the fallback.
QString instruction(const QString& mode, const QString& selected) {
  if (mode == QStringLiteral("continue"))
    return QStringLiteral(
        "Continue the scene naturally from where it leaves off. Write 2\u20134 sentences of new prose that flow "
        "seamlessly from the existing text. Do not repeat the existing text.");
  if (mode == QStringLiteral("expand"))
    return QStringLiteral(
               "Expand and enrich the selected passage below with more sensory detail, interiority, and texture, "
               "while preserving its meaning and voice. Return only the rewritten, expanded passage.\n\nSelected "
               "passage:\n") +
           selected;
  if (mode == QStringLiteral("describe"))
    return QStringLiteral(
               "Write a vivid, specific description for the following subject, grounded in the scene and story "
               "canon. Return only the description (2\u20134 sentences).\n\nSubject:\n") +
           selected;
  if (mode == QStringLiteral("brainstorm"))
    return QStringLiteral(
               "Brainstorm a short, varied list of ideas for the following request. Return 5\u20138 concise bullet "
               "points, one idea per line starting with \"- \".\n\nRequest:\n") +
           selected;
  return QStringLiteral("Continue the scene naturally.");
}

}  // namespace
}  // namespace ai_prompts

// Measures after collapsing, so 450 units with 60 surplus blanks come back whole at 390. A text
// still at 405 units is cut to 400; if the 400th is a blank, 399 units plus the ellipsis remain.
QString AiPrompts::_truncate(const QString& text) {
  // Static, so the pattern is built once; the Unicode option makes it match blanks beyond ASCII,
  // such as the no-break space.
  static const QRegularExpression blanks(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
  QString collapsed = text;
  collapsed.replace(blanks, QStringLiteral(" "));
  collapsed = collapsed.trimmed();
  if (collapsed.size() <= 400) return collapsed;
  return ai_prompts::trimmedEnd(collapsed.left(400)) + QStringLiteral("\u2026");
}

// Starts a new word only where an ASCII capital follows an ASCII small letter, so runs of capitals
// stay together: in aBC, B follows a and gets a blank, C follows B and gets none, giving "A BC".
QString AiPrompts::_typeLabel(WorldNodeType type) {
  const QString name = QString::fromLatin1(enumName(type).data(), qsizetype(enumName(type).size()));
  QString label;
  for (qsizetype i = 0; i < name.size(); ++i) {
    const QChar c = name.at(i);
    if (i > 0 && c >= QLatin1Char('A') && c <= QLatin1Char('Z')) {
      const QChar before = name.at(i - 1);
      if (before >= QLatin1Char('a') && before <= QLatin1Char('z')) label += QLatin1Char(' ');
    }
    label += c;
  }
  if (!label.isEmpty()) label[0] = label.at(0).toUpper();
  return label;
}

// Sorts pointers into the caller's vector, so the nodes are neither copied nor reordered. Missing
// notes or fields leave out their punctuation too; a full line reads "- Character — Mira: notes
// [key: value]".
QString AiPrompts::buildBibleBlock(const std::vector<WorldNode>& nodes) {
  std::vector<const WorldNode*> kept;
  for (const WorldNode& n : nodes)
    if (n.type != WorldNodeType::folder) kept.push_back(&n);
  if (kept.empty()) return {};
  // Stable, so nodes of equal rank and name keep their input order. Capitals A to Z sort before
  // small letters: "Zed" comes before "anna".
  std::stable_sort(kept.begin(), kept.end(), [](const WorldNode* a, const WorldNode* b) {
    const int ra = ai_prompts::rank(a->type), rb = ai_prompts::rank(b->type);
    if (ra != rb) return ra < rb;
    return QString::compare(a->name, b->name, Qt::CaseSensitive) < 0;  // code-unit order
  });
  // Cut after sorting, so the lowest priorities go first: of 10 characters and 5 locations, all 10
  // characters and the first 2 locations by name stay.
  if (kept.size() > 12) kept.resize(12);
  QStringList lines;
  for (const WorldNode* n : kept) {
    QString line = QStringLiteral("- ") + _typeLabel(n->type) + QStringLiteral(" \u2014 ") + n->name;
    const QString notes = n->notes.value_or(QString()).trimmed();
    if (!notes.isEmpty()) line += QStringLiteral(": ") + _truncate(notes);
    if (n->extraFields) {
      // Blank values are skipped, so a node with only blank fields gets no empty brackets. The
      // length limit applies to the joined text, not to each value.
      QStringList fields;
      for (const auto& [key, value] : *n->extraFields)
        if (!value.trimmed().isEmpty()) fields << key + QStringLiteral(": ") + value.trimmed();
      const QString joined = fields.join(QStringLiteral(", "));
      if (!joined.isEmpty()) line += QStringLiteral(" [") + _truncate(joined) + QLatin1Char(']');
    }
    lines << line;
  }
  // The closing line break is half of a blank line; buildGeneratePrompt adds the other half after
  // the block, and in buildChatPrompt the conversation heading begins with it.
  return QStringLiteral("Story Bible (keep the writing consistent with these canon details):\n") +
         lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

// A blank scene or tone is left out with its heading. Both are tested trimmed but inserted as
// given, whereas the selection is trimmed before it enters the instruction.
QString AiPrompts::buildGeneratePrompt(const QString& mode, const QString& selectedText, const QString& sceneText,
                                       const QString& bibleBlock, const QString& tone) {
  QString prompt = QStringLiteral("You are a skilled fiction-writing collaborator. Write in the author's voice.\n\n");
  if (!bibleBlock.isEmpty()) prompt += bibleBlock + QLatin1Char('\n');
  if (!sceneText.trimmed().isEmpty()) prompt += QStringLiteral("Scene so far:\n") + sceneText + QStringLiteral("\n\n");
  if (!tone.trimmed().isEmpty() && tone != QStringLiteral("Neutral"))
    prompt += QStringLiteral("Match this tone: ") + tone + QStringLiteral(".\n");
  prompt += ai_prompts::instruction(mode, selectedText.trimmed());
  prompt += QStringLiteral("\n\nOutput only the requested prose with no preamble, labels, or commentary.");
  return prompt;
}

// A missing or empty character name selects the general assistant, and a profile given without a
// name is ignored. The same speaker name labels the model's past turns and the closing request, so
// the two agree.
QString AiPrompts::buildChatPrompt(const std::vector<AiPromptMessage>& history, const QString& bibleBlock,
                                   const std::optional<QString>& characterName,
                                   const std::optional<QString>& characterProfile) {
  const bool character = characterName && !characterName->isEmpty();
  const QString speaker = character ? *characterName : QStringLiteral("Assistant");
  QString persona;
  if (!character) {
    persona = QStringLiteral(
        "You are a sharp, encouraging writing collaborator helping the author develop their story. Be concrete and "
        "reference the story bible when relevant.");
  } else {
    persona = QStringLiteral("You are roleplaying as ") + speaker +
              QStringLiteral(
                  ", a character in the author's story. Stay fully in character \u2014 speak in first person, reflect "
                  "their voice, knowledge, and personality, and never break character or mention being an AI.");
    if (characterProfile && !characterProfile->isEmpty())
      persona += QStringLiteral("\n\nCharacter profile:\n") + *characterProfile;
  }
  QString conversation;
  for (const AiPromptMessage& m : history)
    conversation += (m.role == QStringLiteral("assistant") ? speaker : QStringLiteral("Author")) + QStringLiteral(": ") +
                    m.content.trimmed() + QLatin1Char('\n');
  conversation = conversation.trimmed();
  QString prompt = persona + QLatin1Char('\n');
  if (!bibleBlock.isEmpty()) prompt += QLatin1Char('\n') + bibleBlock;
  prompt += QStringLiteral("\nConversation so far:\n") + conversation + QStringLiteral("\n\nReply as ") + speaker +
            QStringLiteral(
                " with a single message. Output only the reply text \u2014 no name prefix, no quotation marks around "
                "the whole reply.");
  return prompt;
}

// Asks for a single JSON object, the shape extractJsonObject cuts from a reply. The excerpt goes
// in unchanged and last, since the prompt's own rules demand verbatim quotes from it.
QString AiPrompts::buildEditorPrompt(const QString& excerpt, const QStringList& focusAreas, const QString& genreContext,
                                     const QString& contextBlock) {
  QString prompt = QStringLiteral(
      "You are an expert fiction editor. Analyze the excerpt below and return structured feedback as valid JSON.\n\n");
  if (!contextBlock.isEmpty()) prompt += contextBlock + QLatin1Char('\n');
  if (!genreContext.isEmpty()) prompt += QStringLiteral("Genre/style context: ") + genreContext + QLatin1Char('\n');
  prompt += QStringLiteral("Focus areas: ") +
            (focusAreas.isEmpty() ? QStringLiteral("all aspects of the writing") : focusAreas.join(QStringLiteral(", ")));
  prompt += QStringLiteral(
      "\n\nReturn ONLY this JSON shape \u2014 no markdown, no explanation, just the JSON:\n{\n"
      "  \"summary\": \"2\u20133 sentence overall assessment of the writing\",\n"
      "  \"suggestions\": [\n    {\n"
      "      \"type\": \"clarity|pacing|dialogue|style|grammar|show_vs_tell\",\n"
      "      \"original\": \"exact verbatim text from the excerpt\",\n"
      "      \"suggested\": \"improved version of that text\",\n"
      "      \"explanation\": \"one-sentence reason for the change\",\n"
      "      \"severity\": \"minor|moderate|significant\"\n    }\n  ]\n}\n\n"
      "Rules:\n"
      "- \"original\" must be an exact quote from the text (used for find-and-replace)\n"
      "- Provide 5\u201312 of the most impactful suggestions\n"
      "- Do not invent text that is not in the excerpt\n"
      "- Keep \"suggested\" close in length to \"original\" unless a structural change is warranted\n\n"
      "Excerpt:\n");
  return prompt + excerpt;
}

// Only the Character type uses the gender: "Female" adds " (female names)", while an empty gender
// or "Any" adds nothing. An unlisted type asks for plain "names". The requested form, a JSON array
// of strings, is what parseNames reads.
QString AiPrompts::buildNamePrompt(const QString& nameType, const QString& genre, const QString& setting,
                                   const QString& gender, int count) {
  const QString genderSuffix = !gender.isEmpty() && gender != QStringLiteral("Any")
                                   ? QStringLiteral(" (") + gender.toLower() + QStringLiteral(" names)")
                                   : QString();
  const QString settingClause =
      setting.isEmpty() ? QString() : QStringLiteral(" in a ") + setting + QStringLiteral(" setting");
  QString subject;
  if (nameType == QStringLiteral("Character")) subject = QStringLiteral("character names") + genderSuffix;
  else if (nameType == QStringLiteral("Place")) subject = QStringLiteral("place/location names (cities, towns, regions, landmarks)");
  else if (nameType == QStringLiteral("Organization"))
    subject = QStringLiteral("organization or faction names (guilds, orders, companies, groups)");
  else if (nameType == QStringLiteral("Title")) subject = QStringLiteral("book titles or story titles");
  else subject = QStringLiteral("names");
  const QString n = QString::number(count);
  return QStringLiteral("Generate exactly ") + n + QStringLiteral(" unique and evocative ") + subject +
         QStringLiteral(" for a ") + genre + QStringLiteral(" story") + settingClause +
         QStringLiteral(
             ".\n\nReturn ONLY a JSON array of strings. Each entry should be a name followed by a short parenthetical "
             "note (2-6 words) that hints at its character or feel. No numbering, no extra text, just the JSON "
             "array.\n\nExample format:\n[\"Erevan Dusk (brooding elven wanderer)\", \"Mira Ashfen (warm but "
             "secretive herbalist)\"]\n\nGenerate ") +
         n + QStringLiteral(" names now:");
}

// Text around the array is cut away: 'Here: ["Mira (healer)"] Enjoy' leaves just the brackets and
// their content. One entry that is not a string rejects the whole list; an empty array gives an
// empty list.
QStringList AiPrompts::parseNames(const QString& reply) {
  const QString text = reply.trimmed();
  const qsizetype first = text.indexOf(QLatin1Char('['));
  const qsizetype last = text.lastIndexOf(QLatin1Char(']'));
  // Without both brackets the whole reply counts as one name, so an empty reply gives one empty
  // entry, not an empty list.
  if (first < 0 || last < 0) return {text};
  if (last < first) throw RangeError(QStringLiteral("The names' closing bracket comes before the opening one"));
  const Json list = parseJson(text.mid(first, last - first + 1).toUtf8());
  if (!list.is_array()) throw TypeError(QStringLiteral("The names are not a list"));
  QStringList names;
  for (const Json& entry : list) {
    if (!entry.is_string()) throw TypeError(QStringLiteral("A name is not a text"));
    names << jsonToQString(entry.get<std::string>());
  }
  return names;
}

// Taking the last closing brace keeps nested objects whole: in {"a":{"b":1}} the brace at index 11
// is passed over for the one at 12.
QString AiPrompts::extractJsonObject(const QString& reply) {
  const QString text = reply.trimmed();
  const qsizetype first = text.indexOf(QLatin1Char('{'));
  const qsizetype last = text.lastIndexOf(QLatin1Char('}'));
  if (first < 0 || last < 0) throw Error(QStringLiteral("Unexpected response format"));
  if (last < first) throw RangeError(QStringLiteral("The reply's closing brace comes before the opening one"));
  return text.mid(first, last - first + 1);
}

}  // namespace qv
