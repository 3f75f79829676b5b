#include "export/screenplay/fountain_codec.h"

#include "export/screenplay/script_text.h"
#include "platform/richtext/document_text.h"

#include <QRegularExpression>

#include <optional>

namespace qv {

namespace fountain_codec {
namespace {

const QString kIdPrefix = QStringLiteral("@quorvanta:");

// The block id of a trimmed line "/* @quorvanta:<id> */"; white space is allowed after "/*" and before
// "*/". The id is taken as written and never spans a line separator.
std::optional<QString> idCommentOf(QStringView line) {
  if (line.size() < 4 || !line.startsWith(u"/*") || !line.endsWith(u"*/")) return std::nullopt;
  QStringView inner = line.sliced(2, line.size() - 4);
  qsizetype start = 0;
  while (start < inner.size() && isWordSeparator(inner[start].unicode())) ++start;
  inner = inner.sliced(start);
  if (!inner.startsWith(kIdPrefix)) return std::nullopt;
  const QStringView rest = inner.sliced(kIdPrefix.size());
  if (rest.isEmpty()) return std::nullopt;
  qsizetype end = rest.size();
  while (end > 0 && isWordSeparator(rest[end - 1].unicode())) --end;
  // At least one character of id, even when that character is white space.
  const QStringView id = rest.first(end > 0 ? end : 1);
  for (QChar c : id)
    if (c == QChar(0x2028) || c == QChar(0x2029)) return std::nullopt;
  return id.toString();
}

bool isTitleKey(QStringView line) {
  static const QRegularExpression pattern(QStringLiteral("^(Title|Credit|Author|Source|Draft date|Contact):"),
                                          QRegularExpression::CaseInsensitiveOption);
  return pattern.match(line).hasMatch();
}

// A transition's text without one trailing "TO:" and the white space around it: "CUT TO:" gives "CUT".
QString withoutTrailingTo(QStringView line) {
  if (line.size() < 4 || line.last(3).compare(u"TO:", Qt::CaseInsensitive) != 0) return line.toString();
  qsizetype end = line.size() - 3;
  if (!isWordSeparator(line[end - 1].unicode())) return line.toString();
  while (end > 0 && isWordSeparator(line[end - 1].unicode())) --end;
  return line.first(end).toString();
}

// "CUT" is written "CUT TO:"; a text that already ends in "TO:", and "FADE OUT.", are written as they stand.
QString transitionLine(const QString& text) {
  const QString upper = text.toUpper();
  const QStringView ending = scriptTrimmed(upper);
  if (ending.endsWith(u"TO:") || ending == u"FADE OUT.") return upper;
  return upper + QStringLiteral(" TO:");
}

// Whether the line reads the same upper-cased. ASCII lines, nearly all of them, are checked without
// building the upper-cased copy.
bool isUpperCase(QStringView line) {
  for (QChar c : line) {
    const char16_t u = c.unicode();
    if (u >= 0x80) return line == line.toString().toUpper();
    if (u >= u'a' && u <= u'z') return false;
  }
  return true;
}

bool isSpeechPart(ScriptElementType type) {
  return type == ScriptElementType::parenthetical || type == ScriptElementType::dialogue;
}

}  // namespace
}  // namespace fountain_codec

QString FountainCodec::encode(const ScriptDocument& document, const QString& title) {
  using T = ScriptElementType;
  QStringList lines;
  const QStringView trimmedTitle = scriptTrimmed(title);
  if (!trimmedTitle.isEmpty()) {
    lines << QStringLiteral("Title: ") + trimmedTitle.toString() << QString() << QString();
  }
  const std::vector<ScriptBlock>& blocks = document.blocks();
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    const ScriptBlock& block = blocks[i];
    lines << QStringLiteral("/* ") + fountain_codec::kIdPrefix + block.id() + QStringLiteral(" */");
    const QString& text = block.text();
    switch (block.type()) {
      case T::sceneHeading: {
        // A heading the reader would not recognise by its prefix is forced with a leading ".", so it comes
        // back as a heading rather than as action.
        const QString upper = text.toUpper();
        const QStringView trimmed = scriptTrimmed(upper);
        lines << (trimmed.isEmpty() || isSceneHeading(trimmed) ? upper : QStringLiteral(".") + upper);
        break;
      }
      case T::character:
      case T::scene:
        lines << text.toUpper();
        break;
      case T::parenthetical: {
        const QString trimmed = scriptTrimmed(text).toString();
        lines << (trimmed.startsWith(u'(') ? trimmed : QStringLiteral("(") + trimmed + QStringLiteral(")"));
        break;
      }
      case T::transition:
        lines << fountain_codec::transitionLine(text);
        break;
      case T::centeredText:
        lines << QStringLiteral("> ") + text + QStringLiteral(" <");
        break;
      case T::action:
      case T::dialogue:
      case T::shot:
      case T::act:
      case T::stageDirection:
      case T::songLyric:
        lines << text;
        break;
    }
    // The lines of one speech stay together; everything else is followed by an empty line.
    const bool speechContinues = (block.type() == T::character || fountain_codec::isSpeechPart(block.type())) &&
                                 i + 1 < blocks.size() && fountain_codec::isSpeechPart(blocks[i + 1].type());
    if (!speechContinues) lines << QString();
  }
  const QString joined = lines.join(QChar(u'\n'));
  return scriptTrimmedEnd(joined).toString() + QChar(u'\n');
}

ScriptDocument FountainCodec::decode(const QString& text) {
  using T = ScriptElementType;
  const QStringList lines = scriptLines(text);
  const qsizetype count = lines.size();
  std::vector<ScriptBlock> blocks;
  std::optional<QString> pendingId;
  int generated = 0;
  const auto make = [&](T type, QString blockText) {
    QString id = pendingId ? *pendingId : QString::number(++generated);
    pendingId.reset();
    blocks.emplace_back(std::move(id), type, std::move(blockText));
  };

  // A title page is the leading run of key lines ("Title: …") and their indented continuations, up to the
  // first empty line. Key lines further down are script text.
  qsizetype i = 0;
  if (count > 0 && fountain_codec::isTitleKey(scriptTrimmed(lines[0]))) {
    while (i < count) {
      const QString& line = lines[i];
      const QStringView trimmed = scriptTrimmed(line);
      if (trimmed.isEmpty()) break;
      if (!fountain_codec::isTitleKey(trimmed) && !isTrimmedSpace(line[0].unicode())) break;
      ++i;
    }
  }

  while (i < count) {
    const QString& line = lines[i];
    const QStringView trimmed = scriptTrimmed(line);
    if (trimmed.isEmpty()) {
      ++i;
      continue;
    }
    if (auto id = fountain_codec::idCommentOf(trimmed)) {
      pendingId = std::move(id);
      ++i;
      continue;
    }
    if (trimmed == u"===" || trimmed == u"***") {
      ++i;
      continue;
    }
    if (trimmed.startsWith(u'.') && trimmed.size() >= 2) {
      make(T::sceneHeading, scriptTrimmedStart(trimmed.sliced(1)).toString());
      ++i;
      continue;
    }
    if (isSceneHeading(trimmed)) {
      make(T::sceneHeading, trimmed.toString());
      ++i;
      continue;
    }
    if (trimmed.startsWith(u'>') && trimmed.endsWith(u'<')) {
      make(T::centeredText, scriptTrimmed(trimmed.sliced(1, trimmed.size() - 2)).toString());
      ++i;
      continue;
    }
    if (_isTransition(trimmed)) {
      make(T::transition, fountain_codec::withoutTrailingTo(trimmed));
      ++i;
      continue;
    }
    if (_isCharacter(trimmed, lines, i)) {
      make(T::character, trimmed.toString());
      for (++i; i < count; ++i) {
        const QStringView part = scriptTrimmed(lines[i]);
        if (part.isEmpty()) break;
        if (auto id = fountain_codec::idCommentOf(part))
          pendingId = std::move(id);
        else
          make(part.startsWith(u'(') ? T::parenthetical : T::dialogue, part.toString());
      }
      continue;
    }
    QStringList paragraph{scriptTrimmedEnd(line).toString()};
    for (++i; i < count && !scriptTrimmed(lines[i]).isEmpty(); ++i) paragraph << scriptTrimmedEnd(lines[i]).toString();
    make(T::action, paragraph.join(QChar(u'\n')));
  }
  return ScriptDocument(ScriptFormatProfile::screen, std::move(blocks));
}

bool FountainCodec::isSceneHeading(QStringView line) {
  // Without Unicode properties "\b" looks at ASCII word characters only, so "INTÉRIEUR" still starts a
  // heading and "INTERIOR" does not.
  static const QRegularExpression pattern(QStringLiteral("^(INT|EXT|EST|INT\\.\\/EXT|I\\/E)\\.?\\b"),
                                          QRegularExpression::CaseInsensitiveOption);
  // Most lines start with neither letter; they need no pattern match.
  if (line.isEmpty()) return false;
  const char16_t first = line.front().unicode();
  if (first != u'I' && first != u'i' && first != u'E' && first != u'e') return false;
  return pattern.match(line).hasMatch();
}

bool FountainCodec::_isCharacter(QStringView line, const QStringList& lines, qsizetype index) {
  if (line.startsWith(u'(') || line.contains(u':')) return false;
  if (line.size() > 45 || !fountain_codec::isUpperCase(line)) return false;
  qsizetype next = index + 1;
  while (next < lines.size() && fountain_codec::idCommentOf(scriptTrimmed(lines[next]))) ++next;
  if (next >= lines.size() || scriptTrimmed(lines[next]).isEmpty()) return false;
  return !isSceneHeading(line) && !_isTransition(line);
}

bool FountainCodec::_isTransition(QStringView line) {
  // No letter but ASCII ones upper-cases to a letter of " TO:" or "FADE OUT.", so a case-blind
  // comparison is the same as comparing the upper-cased line.
  return line.endsWith(u" TO:", Qt::CaseInsensitive) || line.compare(u"FADE OUT.", Qt::CaseInsensitive) == 0;
}

}  // namespace qv
