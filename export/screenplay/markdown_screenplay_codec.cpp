/*
 * Turns a script into prefixed Markdown lines and reads such lines back. encode writes the blocks
 * in order with a blank line between them; decode goes line by line, turns a marked line into a
 * block at once and gathers unmarked ones until something closes the paragraph. Kinds without a
 * mark of their own come back as action.
 */
#include "export/screenplay/markdown_screenplay_codec.h"

#include "export/screenplay/script_text.h"

#include <QStringList>

namespace qv {

QString MarkdownScreenplayCodec::encode(const ScriptDocument& document) {
  using T = ScriptElementType;
  QStringList lines;
  for (const ScriptBlock& block : document.blocks()) {
    const QString text = scriptTrimmed(block.text()).toString();
    if (text.isEmpty()) continue;
    // Added before a block rather than after it, so a skipped blank block leaves no double gap.
    // Without it two neighbouring action blocks would read back as one paragraph.
    if (!lines.isEmpty()) lines << QString();
    switch (block.type()) {
      case T::sceneHeading:
        lines << QStringLiteral("# ") + text;
        break;
      case T::character:
        lines << QStringLiteral("## ") + text.toUpper();
        break;
      case T::dialogue:
        lines << QStringLiteral("> ") + text;
        break;
      case T::transition:
        lines << QStringLiteral("@ ") + text;
        break;
      case T::parenthetical:
        // "beat" becomes "(beat)" and "(beat)" stays as it is; decode needs both parentheses to
        // see the kind.
        lines << (text.startsWith(u'(') && text.endsWith(u')') ? text : QStringLiteral("(") + text + u')');
        break;
      case T::action:
      case T::shot:
      case T::centeredText:
      case T::act:
      case T::scene:
      case T::stageDirection:
      case T::songLyric:
        lines << text;
        break;
    }
  }
  const QString joined = lines.join(u'\n');
  return scriptTrimmed(joined).toString() + u'\n';
}

ScriptDocument MarkdownScreenplayCodec::decode(const QString& text) {
  using T = ScriptElementType;
  std::vector<ScriptBlock> blocks;
  QStringList pending;
  const auto append = [&](T type, QString blockText) {
    blocks.emplace_back(QStringLiteral("md-%1").arg(blocks.size() + 1), type, std::move(blockText));
  };
  // Has to run before a marked block is appended, or the paragraph above would land after it. Two
  // unmarked lines in a row give one action with a line feed inside; with nothing gathered, no
  // block is made.
  const auto flush = [&] {
    const QString joined = pending.join(u'\n');
    const QStringView paragraph = scriptTrimmed(joined);
    if (!paragraph.isEmpty()) append(T::action, paragraph.toString());
    pending.clear();
  };

  for (const QString& line : scriptLines(text)) {
    const QStringView trimmed = scriptTrimmed(line);
    if (trimmed.isEmpty()) {
      flush();
    } else if (trimmed.startsWith(u"---") || trimmed.startsWith(u"```")) {
      // Rules and fences are dropped without ending the paragraph around them.
    } else if (trimmed.startsWith(u"# ")) {
      flush();
      append(T::sceneHeading, trimmed.sliced(2).toString());
    } else if (trimmed.startsWith(u"## ")) {
      flush();
      append(T::character, trimmed.sliced(3).toString().toUpper());
    } else if (trimmed.startsWith(u"> ")) {
      flush();
      append(T::dialogue, scriptTrimmed(trimmed.sliced(2)).toString());
    } else if (trimmed.startsWith(u"@ ")) {
      flush();
      append(T::transition, scriptTrimmed(trimmed.sliced(2)).toString());
    } else if (trimmed.startsWith(u'(') && trimmed.endsWith(u')')) {
      flush();
      append(T::parenthetical, trimmed.toString());
    } else {
      // Trims the end alone, so inner lines keep their indent.
      pending << scriptTrimmedEnd(line).toString();
    }
  }
  flush();
  return ScriptDocument(ScriptFormatProfile::screen, std::move(blocks));
}

}  // namespace qv
