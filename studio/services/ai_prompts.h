#pragma once

// The prompts the studio sends itself to a local model server that the Quorvanta server cannot reach:
// the story bible of a scene's world nodes, the writing prompt of the AI assist panel, the chat prompt
// of the AI chat panel, the editor's critique prompt and the name generator's prompt, with the two
// readers of the model's replies. Pure functions of their arguments.

#ifndef Q_MOC_RUN
#include "client/protocol/definitions/world_node.h"
#include "client/protocol/definitions/world_node_type.h"
#endif

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace qv {

struct AiPromptMessage {
  QString content;
  QString role;  // "assistant" for the model's turns; anything else is the author's
};

class AiPrompts {
 public:
  // "" when no node other than folders is given; else a heading and one line per node (characters,
  // then locations, then the rest, each by name; at most 12).
  static QString buildBibleBlock(const std::vector<WorldNode>& nodes);
  static QString buildGeneratePrompt(const QString& mode, const QString& selectedText, const QString& sceneText,
                                     const QString& bibleBlock, const QString& tone);
  static QString buildChatPrompt(const std::vector<AiPromptMessage>& history, const QString& bibleBlock,
                                 const std::optional<QString>& characterName,
                                 const std::optional<QString>& characterProfile);

  // The critique prompt; `focusAreas` in the order given ("all aspects of the writing" when empty).
  static QString buildEditorPrompt(const QString& excerpt, const QStringList& focusAreas, const QString& genreContext,
                                   const QString& contextBlock);
  static QString buildNamePrompt(const QString& nameType, const QString& genre, const QString& setting,
                                 const QString& gender, int count);
  // The JSON list of texts between the first "[" and the last "]" of the trimmed reply; the trimmed
  // reply as the only entry when either is missing. Throws on invalid JSON, a value that is not a list
  // of texts (TypeError) and a "]" before the "[" (RangeError).
  static QStringList parseNames(const QString& reply);
  // The trimmed reply from its first "{" through its last "}", not checked; throws "Unexpected response
  // format" without them, a RangeError when the "}" stands before the "{".
  static QString extractJsonObject(const QString& reply);

  // White space collapsed and trimmed; over 400 UTF-16 units: the first 400, trailing blanks removed,
  // and "…".
  static QString _truncate(const QString& text);
  // historicalEvent -> "Historical Event".
  static QString _typeLabel(WorldNodeType type);
};

}  // namespace qv
