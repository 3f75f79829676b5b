#include "export/screenplay/fountain_codec.h"

#include "export/screenplay/script_text.h"
#include "platform/json/json.h"
#include "platform/richtext/document_text.h"

#include <QRegularExpression>
#include <QSet>

#include <map>
#include <optional>

namespace qv {

namespace fountain_codec {
namespace {

using T = ScriptElementType;

const QString kIdPrefix = QStringLiteral("@quorvanta:");

// The block id of a trimmed line "/* @quorvanta:<id> */", as a part of that line; white space is allowed
// after "/*" and before "*/". The id is taken as written and never spans a line separator.
std::optional<QStringView> idCommentSpan(QStringView line) {
  if (line.size() < 4 || line[0] != u'/' || line[1] != u'*' || !line.endsWith(u"*/")) return std::nullopt;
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
  return id;
}

std::optional<QString> idCommentOf(QStringView line) {
  if (const auto span = idCommentSpan(line)) return span->toString();
  return std::nullopt;
}

bool isIdComment(QStringView line) { return idCommentSpan(scriptTrimmed(line)).has_value(); }

// A title-page line "Key: value". Besides the usual keys, any key of a few words that is not written
// in capitals ("Notes:", "Copyright:"), so a script opening with "FADE IN:" is not taken for one.
bool isTitleKey(QStringView line) {
  static const QRegularExpression known(QStringLiteral("^(Title|Credit|Authors?|Source|Draft date|Contact):"),
                                        QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression other(QStringLiteral("^[A-Za-z][A-Za-z0-9 _'\\-]{0,39}:"));
  if (known.match(line).hasMatch()) return true;
  if (!other.match(line).hasMatch()) return false;
  const QStringView key = line.first(line.indexOf(u':'));
  for (QChar c : key)
    if (c.isLower()) return true;
  return false;
}

const QString kNotesKey = QStringLiteral("notes");
const QString kOutlineKey = QStringLiteral("fountainOutline");
const QString kOutlineAfterKey = QStringLiteral("fountainOutlineAfter");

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

bool hasLetter(QStringView line) {
  for (QChar c : line) {
    const char16_t u = c.unicode();
    if ((u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z')) return true;
    if (u >= 0x80 && c.isLetter()) return true;
  }
  return false;
}

bool isSpeechPart(ScriptElementType type) {
  return type == ScriptElementType::parenthetical || type == ScriptElementType::dialogue;
}

// Three or more "=" and nothing else; "***" is read as a page break too.
bool isPageBreak(QStringView line) {
  if (line == u"***") return true;
  if (line.size() < 3) return false;
  for (QChar c : line)
    if (c != u'=') return false;
  return true;
}

// A cue line without its dual-dialogue mark: "IDA ^" is the cue "IDA" beside the speech before it.
struct CueLine {
  QStringView name;
  bool dual = false;
};

CueLine cueLineOf(QStringView line) {
  if (!line.endsWith(u'^')) return {line, false};
  return {scriptTrimmedEnd(line.first(line.size() - 1)), true};
}

// A heading's trailing scene number "#12#" ("#1A#", "#I-2#"), split from its text.
struct HeadingLine {
  QString text;
  std::optional<QString> number;
};

HeadingLine headingLineOf(QStringView text) {
  if (text.size() >= 3 && text.endsWith(u'#')) {
    const qsizetype open = text.lastIndexOf(u'#', text.size() - 2);
    if (open >= 0 && open < text.size() - 2) {
      const QStringView number = text.sliced(open + 1, text.size() - open - 2);
      bool valid = true;
      for (QChar c : number) {
        const char16_t u = c.unicode();
        valid = valid && ((u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') ||
                          u == u'.' || u == u'-');
      }
      if (valid) return {scriptTrimmedEnd(text.first(open)).toString(), number.toString()};
    }
  }
  return {text.toString(), std::nullopt};
}

bool isTransitionLine(QStringView line) {
  // No letter but ASCII ones upper-cases to a letter of " TO:" or "FADE OUT.", so a case-blind
  // comparison is the same as comparing the upper-cased line.
  return line.endsWith(u" TO:", Qt::CaseInsensitive) || line.compare(u"FADE OUT.", Qt::CaseInsensitive) == 0;
}

// A cue's name: at least one letter, in capitals, at most 45 characters, no ":", not a heading or a
// transition. An extension in parentheses at the end may be in any case ("MARA (on the radio)").
bool isCueName(QStringView name) {
  if (name.isEmpty() || name.startsWith(u'(') || name.contains(u':')) return false;
  if (name.size() > 45 || !hasLetter(name)) return false;
  const qsizetype open = name.indexOf(u'(');
  const QStringView capitals = open > 0 && name.endsWith(u')') ? name.first(open) : name;
  if (!isUpperCase(capitals)) return false;
  return !FountainCodec::isSceneHeading(name) && !isTransitionLine(name);
}

// A line of two spaces or more and nothing else: inside a speech it stands for an empty line.
bool isSpeechSpacer(QStringView line) {
  if (line.size() < 2) return false;
  for (QChar c : line)
    if (c != u' ') return false;
  return true;
}

// Whether a line below a cue gives it a speech: any text, or a spacer.
bool continuesSpeech(QStringView line) { return !scriptTrimmed(line).isEmpty() || isSpeechSpacer(line); }

QStringView firstLineOf(QStringView text) {
  const qsizetype end = text.indexOf(u'\n');
  return end < 0 ? text : text.first(end);
}

// What a line opening a paragraph is read as, in the order the rules are tried.
enum class LineKind {
  empty,
  idComment,
  forcedAction,      // "!"
  pageBreak,         // "===", "***"
  synopsis,          // "="
  section,           // "#"
  forcedCharacter,   // "@" with a speech below
  lyric,             // "~"
  forcedHeading,     // "." not followed by another "."
  sceneHeading,      // INT., EXT., …
  centered,          // "> … <"
  forcedTransition,  // ">"
  transition,        // "… TO:", "FADE OUT."
  character,         // a cue with a speech below
  action,
};

}  // namespace
}  // namespace fountain_codec

namespace {

// Boneyard ("/* … */", also across lines) and notes ("[[ … ]]", within a paragraph) taken out of the
// text before it is read. Id comment lines stay as they are. A line that held only hidden text is
// dropped, so hiding part of a paragraph or a speech does not split it. An opening mark without a
// closing one is plain text.
struct CleanedText {
  QStringList lines;
  // The notes found on or just before a line, by the index of that line in `lines` (one past the last
  // line for notes at the very end).
  std::map<qsizetype, QStringList> notes;
};

// Whether the line holds "/*" or "[[". Single-character searches are much faster than two-character ones.
bool hasHidingMark(QStringView line) {
  for (const auto& [first, second] : {std::pair{u'/', u'*'}, std::pair{u'[', u'['}}) {
    for (qsizetype at = line.indexOf(QChar(first)); at >= 0 && at + 1 < line.size(); at = line.indexOf(QChar(first), at + 1)) {
      if (line[at + 1] == QChar(second)) return true;
    }
  }
  return false;
}

class TextCleaner {
 public:
  explicit TextCleaner(const QStringList& raw) : m_raw(raw) {}

  CleanedText run() {
    for (m_row = 0; m_row < m_raw.size(); ++m_row) cleanLine(m_raw[m_row]);
    if (!m_changed) m_out.lines = m_raw;  // nothing hidden: the lines as they came, not copied
    if (!m_dropped.isEmpty()) m_out.notes[m_out.lines.size()] << m_dropped;
    return std::move(m_out);
  }

 private:
  void cleanLine(const QString& line) {
    if (!m_inBoneyard && !m_inNote) {
      if (!hasHidingMark(line) || fountain_codec::isIdComment(line)) {
        keepAsIs(line);
        return;
      }
    } else if (m_inBoneyard && fountain_codec::isIdComment(line)) {
      change();
      return;  // hidden with the rest of the boneyard; it does not close it
    }
    QString kept;
    QStringList notes;
    bool hidden = false;
    const bool startedInNote = m_inNote;
    bool opensNote = false;
    qsizetype pos = 0;
    const qsizetype size = line.size();
    // Each search starts where the last one of its kind left off, and a closing mark is looked for only
    // when one lies ahead, so a line full of opening marks is still read in one pass.
    const qsizetype lastBoneClose = line.lastIndexOf(u"*/");
    const qsizetype lastNoteClose = line.lastIndexOf(u"]]");
    qsizetype bone = -2;  // not looked for yet; -1: none left on the line
    qsizetype note = -2;
    while (pos < size) {
      if (m_inBoneyard) {
        const qsizetype close = line.indexOf(u"*/", pos);
        hidden = true;
        if (close < 0) {
          pos = size;
        } else {
          m_inBoneyard = false;
          pos = close + 2;
        }
        continue;
      }
      if (m_inNote) {
        const qsizetype close = line.indexOf(u"]]", pos);
        hidden = true;
        if (close < 0) {
          // A line of spaces inside a note stands for an empty line of it.
          if (!fountain_codec::isSpeechSpacer(line)) m_note += QStringView(line).sliced(pos);
          m_note += u'\n';
          pos = size;
        } else {
          m_note += QStringView(line).sliced(pos, close - pos);
          // A note belongs to the line it opened on when that line holds text; else to the line it closes on.
          if (m_noteOpenedAt >= 0)
            m_out.notes[m_noteOpenedAt] << scriptTrimmed(m_note).toString();
          else
            notes << scriptTrimmed(m_note).toString();
          m_note.clear();
          m_noteOpenedAt = -1;
          m_inNote = false;
          pos = close + 2;
        }
        continue;
      }
      if (bone != -1 && bone < pos) bone = line.indexOf(u"/*", pos);
      if (note != -1 && note < pos) note = line.indexOf(u"[[", pos);
      if (bone < 0 && note < 0) {
        kept += QStringView(line).sliced(pos);
        break;
      }
      const bool isBone = note < 0 || (bone >= 0 && bone < note);
      const qsizetype at = isBone ? bone : note;
      kept += QStringView(line).sliced(pos, at - pos);
      if (isBone) {
        const qsizetype close = lastBoneClose >= at + 2 ? line.indexOf(u"*/", at + 2) : -1;
        if (close >= 0) {
          hidden = true;
          pos = close + 2;
        } else if (boneyardClosesAfter(m_row)) {
          hidden = true;
          m_inBoneyard = true;
          pos = size;
        } else {
          kept += u"/*";
          pos = at + 2;
        }
      } else {
        const qsizetype close = lastNoteClose >= at + 2 ? line.indexOf(u"]]", at + 2) : -1;
        if (close >= 0) {
          hidden = true;
          notes << scriptTrimmed(QStringView(line).sliced(at + 2, close - at - 2)).toString();
          pos = close + 2;
        } else if (noteClosesAfter(m_row)) {
          hidden = true;
          m_inNote = true;
          opensNote = true;
          m_note = QStringView(line).sliced(at + 2).toString() + u'\n';
          pos = size;
        } else {
          kept += u"[[";
          pos = at + 2;
        }
      }
    }
    if (!hidden) {
      keepAsIs(line);
      return;
    }
    change();
    // A line that held only hidden text is dropped; so is a blank line inside a note, which joins it.
    if (scriptTrimmed(kept).isEmpty() && (!scriptTrimmed(line).isEmpty() || startedInNote)) {
      m_dropped << notes;
      if (opensNote) m_noteOpenedAt = -1;
      return;
    }
    if (!m_dropped.isEmpty()) {
      notes = m_dropped + notes;
      m_dropped.clear();
    }
    if (!notes.isEmpty()) m_out.notes[m_out.lines.size()] << notes;
    if (opensNote) m_noteOpenedAt = m_out.lines.size();
    m_out.lines << kept;
  }

  // Until the first line that changes, the lines are not copied: most scripts hide nothing.
  void keepAsIs(const QString& line) {
    if (!m_changed) {
      if (!m_dropped.isEmpty()) {
        m_out.notes[m_row] = std::move(m_dropped);
        m_dropped.clear();
      }
      return;
    }
    if (!m_dropped.isEmpty()) {
      m_out.notes[m_out.lines.size()] = std::move(m_dropped);
      m_dropped.clear();
    }
    m_out.lines << line;
  }

  void change() {
    if (m_changed) return;
    m_changed = true;
    m_out.lines = m_raw.mid(0, m_row);
  }

  // Whether a "*/" that is not the end of an id comment line follows the given line. Found once, from
  // the end of the text, the first time a boneyard stays open at the end of a line.
  bool boneyardClosesAfter(qsizetype row) {
    if (!m_lastBoneyardClose) {
      m_lastBoneyardClose = -1;
      for (qsizetype r = m_raw.size() - 1; r >= 0; --r) {
        if (m_raw[r].contains(u"*/") && !fountain_codec::isIdComment(m_raw[r])) {
          m_lastBoneyardClose = r;
          break;
        }
      }
    }
    return *m_lastBoneyardClose > row;
  }

  // Whether a "]]" follows the given line before the paragraph ends (an empty line). The answer for the
  // rest of a paragraph is kept, so each line is looked at once.
  bool noteClosesAfter(qsizetype row) {
    if (row < m_noNoteCloseBefore) return false;
    for (qsizetype r = row + 1; r < m_raw.size(); ++r) {
      // A line of two spaces joins a note's paragraphs; a truly empty one ends the note's chance to close.
      if (scriptTrimmed(m_raw[r]).isEmpty() && !fountain_codec::isSpeechSpacer(m_raw[r])) {
        m_noNoteCloseBefore = r;
        return false;
      }
      if (m_raw[r].contains(u"]]")) return true;
    }
    m_noNoteCloseBefore = m_raw.size();
    return false;
  }

  const QStringList& m_raw;
  CleanedText m_out;
  qsizetype m_row = 0;
  bool m_changed = false;
  bool m_inBoneyard = false;
  bool m_inNote = false;
  QString m_note;
  qsizetype m_noteOpenedAt = -1;  // the kept line the open note started on, or -1
  QStringList m_dropped;  // notes of dropped lines, for the next kept line
  std::optional<qsizetype> m_lastBoneyardClose;
  qsizetype m_noNoteCloseBefore = -1;
};

// Whether a non-empty line, id comment lines skipped, follows the one at `index`.
bool speechFollows(const QStringList& lines, qsizetype index) {
  qsizetype next = index + 1;
  while (next < lines.size() && fountain_codec::isIdComment(lines[next])) ++next;
  return next < lines.size() && fountain_codec::continuesSpeech(lines[next]);
}

// `speechBelow()` tells whether a non-empty line follows; it is asked only for lines that could be cues.
template <typename SpeechBelow>
fountain_codec::LineKind classify(QStringView line, SpeechBelow speechBelow) {
  using K = fountain_codec::LineKind;
  if (line.isEmpty()) return K::empty;
  const char16_t first = line.front().unicode();
  switch (first) {
    case u'/':
      if (fountain_codec::idCommentSpan(line)) return K::idComment;
      break;
    case u'!':
      return K::forcedAction;
    case u'=':
      return fountain_codec::isPageBreak(line) ? K::pageBreak : K::synopsis;
    case u'#':
      return K::section;
    case u'@':
      if (!scriptTrimmed(fountain_codec::cueLineOf(line.sliced(1)).name).isEmpty() && speechBelow()) {
        return K::forcedCharacter;
      }
      break;
    case u'~':
      return K::lyric;
    case u'.':
      if (line.size() >= 2 && line[1] != u'.') return K::forcedHeading;
      break;
    case u'*':
      if (fountain_codec::isPageBreak(line)) return K::pageBreak;
      break;
    default:
      break;
  }
  if (FountainCodec::isSceneHeading(line)) return K::sceneHeading;
  if (first == u'>') {
    if (line.endsWith(u'<') && line.size() >= 2) return K::centered;
    if (!scriptTrimmed(line.sliced(1)).isEmpty()) return K::forcedTransition;
  }
  if (fountain_codec::isTransitionLine(line)) return K::transition;
  if (fountain_codec::isCueName(fountain_codec::cueLineOf(line).name) && speechBelow()) return K::character;
  return K::action;
}

}  // namespace

QString FountainCodec::encode(const ScriptDocument& document, const QString& title) {
  return encode(document, title, ScreenplayTitlePageData::empty);
}

QString FountainCodec::encode(const ScriptDocument& document, const QString& title, const ScreenplayTitlePageData& page) {
  using T = ScriptElementType;
  using K = fountain_codec::LineKind;
  QStringList lines;
  lines.reserve(qsizetype(document.blocks().size()) * 3 + 16);
  {
    // "Key: value"; a value of several lines continues on indented lines below the key.
    QStringList titlePage;
    const auto entry = [&titlePage](const QString& key, const std::optional<QString>& value) {
      if (!value) return;
      QStringList parts;
      for (const QString& part : value->split(u'\n')) {
        const QString trimmed = part.trimmed();
        if (!trimmed.isEmpty()) parts << trimmed;
      }
      if (parts.isEmpty()) return;
      if (parts.size() == 1) {
        titlePage << key + QStringLiteral(": ") + parts.front();
        return;
      }
      titlePage << key + u':';
      for (const QString& part : parts) titlePage << QStringLiteral("    ") + part;
    };
    const QString trimmedTitle = scriptTrimmed(title).toString();
    entry(QStringLiteral("Title"), page.title && !page.title->trimmed().isEmpty() ? page.title
                                   : trimmedTitle.isEmpty()                      ? std::nullopt
                                                                                 : std::optional<QString>(trimmedTitle));
    entry(QStringLiteral("Credit"), page.credit);
    // "Authors" for several names on lines of their own, "Author" for one line.
    if (page.authors) {
      const bool several = page.authors->trimmed().contains(u'\n');
      entry(several ? QStringLiteral("Authors") : QStringLiteral("Author"), page.authors);
    }
    entry(QStringLiteral("Contact"), page.contact);
    entry(QStringLiteral("Draft date"), page.draftDate);
    entry(QStringLiteral("Revision"), page.revisionLabel);
    for (const auto& [key, value] : page.keptOtherFields()) entry(key, value);
    if (!titlePage.isEmpty()) lines << titlePage << QString() << QString();
  }
  // A line a reader would take for something else, or drop, is written with a "!" that forces it to
  // be read as text.
  const auto forcedUnlessPlain = [](const QString& text, bool onlyWhenLost) -> QString {
    const QStringView firstLine = fountain_codec::firstLineOf(text);
    const bool below = firstLine.size() < text.size() &&
                       fountain_codec::continuesSpeech(fountain_codec::firstLineOf(QStringView(text).sliced(firstLine.size() + 1)));
    const K kind = classify(scriptTrimmed(firstLine), [below] { return below; });
    const bool lost = kind == K::forcedAction || kind == K::pageBreak || kind == K::synopsis || kind == K::section;
    // An action whose first line is empty would lose that line, and the block's id with it.
    const bool misread = kind != K::action;
    return (onlyWhenLost ? lost : misread) ? QStringLiteral("!") + text : text;
  };
  // Inside a speech an empty line would end it; a line of two spaces keeps it going.
  const auto speechLines = [](QString text) {
    if (scriptTrimmed(text).isEmpty()) return QStringLiteral("  ");
    QStringList parts = text.split(u'\n');
    for (QString& part : parts)
      if (scriptTrimmed(part).isEmpty()) part = QStringLiteral("  ");
    return parts.join(u'\n');
  };
  // Metadata a Fountain reader has markup for: the texts of a list, or a text.
  const auto textsOf = [](const Json& metadata, const QString& key) {
    QStringList out;
    if (metadata.empty()) return out;  // most elements carry none
    const auto found = metadata.find(key.toStdString());
    if (found == metadata.end()) return out;
    if (found->is_string()) out << jsonToQString(found->get_ref<const std::string&>());
    if (found->is_array())
      for (const Json& item : *found)
        if (item.is_string()) out << jsonToQString(item.get_ref<const std::string&>());
    return out;
  };
  // Outline entries (sections, page breaks, synopses) each stand as a paragraph of their own.
  const auto writeOutline = [&lines](const QStringList& outline) {
    for (const QString& entry : outline) {
      const QString line = scriptTrimmed(entry).toString();
      const bool isOutline = line.startsWith(u'#') || line.startsWith(u'=') || line == u"***";
      if (!line.isEmpty() && isOutline && !line.contains(u'\n')) lines << line << QString();
    }
  };
  // Notes go on lines of their own just before the element's text, where a reader gives them to it;
  // an empty line inside a note is written as two spaces, which keeps the note in one piece.
  const auto writeNotes = [&lines, &textsOf](const Json& metadata) {
    for (const QString& note : textsOf(metadata, fountain_codec::kNotesKey)) {
      QString body = scriptTrimmed(note).toString();
      if (body.isEmpty()) continue;
      body.replace(QStringLiteral("]]"), QStringLiteral("] ]"));
      QStringList parts = body.split(u'\n');
      for (QString& part : parts)
        if (scriptTrimmed(part).isEmpty()) part = QStringLiteral("  ");
      lines << QStringLiteral("[[") + parts.join(u'\n') + QStringLiteral("]]");
    }
  };
  const std::vector<ScriptBlock>& blocks = document.blocks();
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    const ScriptBlock& block = blocks[i];
    const Json& metadata = block.metadata();
    writeOutline(textsOf(metadata, fountain_codec::kOutlineKey));
    lines << QStringLiteral("/* ") + fountain_codec::kIdPrefix + block.id() + QStringLiteral(" */");
    writeNotes(metadata);
    const QString& text = block.text();
    const bool inSpeech = i > 0 && fountain_codec::isSpeechPart(block.type()) &&
                          (blocks[i - 1].type() == T::character || fountain_codec::isSpeechPart(blocks[i - 1].type()));
    const bool speechBelow = i + 1 < blocks.size() && fountain_codec::isSpeechPart(blocks[i + 1].type());
    switch (block.type()) {
      case T::sceneHeading: {
        // A heading the reader would not recognise by its prefix is forced with a leading ".", so it comes
        // back as a heading rather than as action.
        const QString upper = text.toUpper();
        const QStringView trimmed = scriptTrimmed(upper);
        // The scene number goes at the end as "#12#", when it is one a reader takes back.
        QString number;
        if (const QStringList numbers = textsOf(metadata, QStringLiteral("sceneNumber")); !numbers.isEmpty()) {
          const QString candidate = QStringLiteral(" #") + numbers.front().trimmed() + u'#';
          if (numbers.front().trimmed().size() > 0 && fountain_codec::headingLineOf(candidate).number) number = candidate;
        }
        if (trimmed.isEmpty() || isSceneHeading(trimmed)) {
          lines << upper + number;
        } else {
          // ". " keeps a heading that starts with "." from reading as "..", which is not a heading.
          lines << (upper.startsWith(u'.') ? QStringLiteral(". ") : QStringLiteral(".")) + upper + number;
        }
        // The scene's synopsis follows its heading as "=" lines.
        QStringList synopsis;
        for (const QString& part : textsOf(metadata, QStringLiteral("synopsis")).join(u'\n').split(u'\n')) {
          const QString trimmedPart = part.trimmed();
          if (!trimmedPart.isEmpty()) synopsis << QStringLiteral("= ") + trimmedPart;
        }
        if (!synopsis.isEmpty()) lines << QString() << synopsis.join(QStringLiteral("\n\n"));
        break;
      }
      case T::character: {
        // A cue the reader would not take for one ("42!", "DR. NO: THE SEQUEL") is forced with "@".
        const QString upper = text.toUpper();
        QString line = speechBelow ? speechLines(upper) : upper;
        const bool misread =
            speechBelow && classify(scriptTrimmed(fountain_codec::firstLineOf(upper)), [] { return true; }) != K::character;
        // The second speaker of dual dialogue carries "^" after the name.
        const auto dual = metadata.find("dualDialogue");
        if (speechBelow && dual != metadata.end() && dual->is_boolean() && dual->get<bool>() && !line.contains(u'\n'))
          line = scriptTrimmedEnd(line).toString() + QStringLiteral(" ^");
        lines << (misread ? QStringLiteral("@") + line : line);
        break;
      }
      case T::scene:
        lines << forcedUnlessPlain(text.toUpper(), true);
        break;
      case T::parenthetical: {
        const QString trimmed = scriptTrimmed(text).toString();
        const QString line =
            trimmed.startsWith(u'(') ? trimmed : QStringLiteral("(") + trimmed + QStringLiteral(")");
        lines << (inSpeech ? speechLines(line) : line);
        break;
      }
      case T::transition: {
        // Written as it stands; one a reader would not see as a transition is forced with ">".
        const QString line = text.toUpper();
        const bool read = classify(scriptTrimmed(line), [] { return false; }) == K::transition;
        lines << (read ? line : QStringLiteral("> ") + line);
        break;
      }
      case T::centeredText:
        lines << QStringLiteral("> ") + text + QStringLiteral(" <");
        break;
      case T::action:
        lines << forcedUnlessPlain(text, false);
        break;
      case T::dialogue:
        lines << (inSpeech ? speechLines(text) : forcedUnlessPlain(text, true));
        break;
      case T::songLyric: {
        // Every line of a lyric starts with "~"; consecutive ones read back as one lyric.
        QStringList parts = text.split(u'\n');
        for (QString& part : parts) part = QStringLiteral("~") + part;
        lines << parts.join(u'\n');
        break;
      }
      case T::shot:
      case T::act:
      case T::stageDirection:
        lines << forcedUnlessPlain(text, true);
        break;
    }
    // The lines of one speech stay together; everything else is followed by an empty line.
    const bool speechContinues =
        (block.type() == T::character || fountain_codec::isSpeechPart(block.type())) && speechBelow;
    if (!speechContinues) lines << QString();
  }
  if (!blocks.empty()) writeOutline(textsOf(blocks.back().metadata(), fountain_codec::kOutlineAfterKey));
  QString joined = lines.join(QChar(u'\n'));
  // A speech that ends the script with an empty line keeps that line, or its cue would read as action.
  const bool endsInEmptySpeechLine = !blocks.empty() && blocks.back().type() == T::dialogue &&
                                     blocks.size() >= 2 &&
                                     (blocks[blocks.size() - 2].type() == T::character ||
                                      fountain_codec::isSpeechPart(blocks[blocks.size() - 2].type())) &&
                                     scriptTrimmed(blocks.back().text()).isEmpty();
  // Trimmed and ended in place: the text of a long script is not copied again.
  joined.truncate(scriptTrimmedEnd(joined).size());
  joined += endsInEmptySpeechLine ? QStringLiteral("\n  \n") : QStringLiteral("\n");
  return joined;
}

ScreenplayTitlePageData FountainCodec::decodeTitlePage(const QString& text) {
  const QStringList lines = scriptLines(text);
  ScreenplayTitlePageData page;
  if (lines.isEmpty() || !fountain_codec::isTitleKey(scriptTrimmed(lines[0]))) return page;
  // Key (in lower case) to its value lines, in the order the keys come.
  std::vector<std::pair<QString, QStringList>> entries;
  std::vector<std::pair<QString, QStringList>> keyed;  // the same with the keys as written
  for (const QString& line : lines) {
    const QStringView trimmed = scriptTrimmed(line);
    if (trimmed.isEmpty()) break;
    if (fountain_codec::isTitleKey(trimmed)) {
      const qsizetype colon = trimmed.indexOf(u':');
      entries.push_back({trimmed.first(colon).toString().toLower(), {}});
      keyed.push_back({trimmed.first(colon).toString(), {}});
      const QStringView rest = scriptTrimmed(trimmed.sliced(colon + 1));
      if (!rest.isEmpty()) {
        entries.back().second << rest.toString();
        keyed.back().second << rest.toString();
      }
    } else if (isTrimmedSpace(line[0].unicode())) {
      entries.back().second << trimmed.toString();
      keyed.back().second << trimmed.toString();
    } else {
      break;
    }
  }
  const auto valueOf = [&](std::initializer_list<const char*> keys) -> std::optional<QString> {
    QStringList parts;
    for (const auto& [key, values] : entries) {
      for (const char* wanted : keys) {
        if (key == QLatin1String(wanted)) parts << values;
      }
    }
    QString joined = parts.join(u'\n');
    // "_**THE TITLE**_": the marks dress the whole value, they are not part of it.
    static const QRegularExpression dressing(QStringLiteral(R"(^[*_]+|[*_]+$)"));
    joined.remove(dressing);
    if (joined.trimmed().isEmpty()) return std::nullopt;
    return joined;
  };
  page.title = valueOf({"title"});
  page.credit = valueOf({"credit"});
  page.authors = valueOf({"author", "authors"});
  page.contact = valueOf({"contact"});
  page.draftDate = valueOf({"draft date"});
  page.revisionLabel = valueOf({"revision"});
  // Every other key is kept too, as written, so the page comes out whole when the script is written back.
  static const QSet<QString> shown{QStringLiteral("title"),   QStringLiteral("credit"),     QStringLiteral("author"),
                                   QStringLiteral("authors"), QStringLiteral("contact"),    QStringLiteral("draft date"),
                                   QStringLiteral("revision")};
  for (const auto& [key, values] : keyed) {
    if (shown.contains(key.toLower())) continue;
    QString joined = values.join(u'\n');
    if (!joined.trimmed().isEmpty()) page.otherFields.emplace_back(key, joined);
  }
  return page;
}

ScriptDocument FountainCodec::decode(const QString& text) {
  using T = ScriptElementType;
  using K = fountain_codec::LineKind;
  const CleanedText cleaned = TextCleaner(scriptLines(text)).run();
  const QStringList& lines = cleaned.lines;
  const qsizetype count = lines.size();

  // Blocks are collected first and given their ids at the end: an id comment names the next block, the
  // others get "1", "2", … skipping every id a comment took, so no id appears twice.
  struct Made {
    std::optional<QString> id;
    T type;
    QString text;
    Json metadata;
  };
  std::vector<Made> made;
  made.reserve(std::size_t(count / 2));
  QSet<QString> takenIds;
  takenIds.reserve(count / 2);
  std::optional<QString> pendingId;
  QStringList pendingNotes;
  // Sections, page breaks and synopses that belong to no heading, as written, for the next block.
  QStringList pendingOutline;
  auto notesAt = cleaned.notes.begin();
  // Every line read passes here, so its notes go to the block it ends up in (or the next one).
  const auto consume = [&](qsizetype index) {
    while (notesAt != cleaned.notes.end() && notesAt->first <= index) {
      pendingNotes << notesAt->second;
      ++notesAt;
    }
  };
  const auto make = [&](T type, QString blockText) -> Made& {
    std::optional<QString> id;
    if (pendingId && !takenIds.contains(*pendingId)) {
      takenIds.insert(*pendingId);
      id = std::move(pendingId);
    }
    pendingId.reset();
    Json metadata;  // null until a key is set: most blocks have none
    if (!pendingNotes.isEmpty()) {
      metadata["notes"] = pendingNotes.join(QStringLiteral("\n\n")).toStdString();
      pendingNotes.clear();
    }
    if (!pendingOutline.isEmpty()) {
      Json outline = Json::array();
      for (const QString& entry : pendingOutline) outline.push_back(entry.toStdString());
      metadata[fountain_codec::kOutlineKey.toStdString()] = std::move(outline);
      pendingOutline.clear();
    }
    made.push_back(Made{std::move(id), type, std::move(blockText), std::move(metadata)});
    return made.back();
  };
  const auto readSpeech = [&](qsizetype& i) {
    for (++i; i < count; ++i) {
      const QString& line = lines[i];
      const QStringView part = scriptTrimmed(line);
      consume(i);
      if (part.isEmpty()) {
        // A line of two spaces (or more) keeps the speech going, as an empty line of dialogue.
        if (fountain_codec::isSpeechSpacer(line)) {
          make(T::dialogue, QString());
          continue;
        }
        break;
      }
      if (auto id = fountain_codec::idCommentOf(part))
        pendingId = std::move(id);
      else
        make(part.startsWith(u'(') ? T::parenthetical : T::dialogue, part.toString());
    }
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
      consume(i);
      ++i;
    }
    pendingNotes.clear();  // notes on the title page belong to no block
  }

  while (i < count) {
    const QString& line = lines[i];
    const QStringView trimmed = scriptTrimmed(line);
    consume(i);
    if (trimmed.startsWith(u'/')) {
      if (const auto span = fountain_codec::idCommentSpan(trimmed)) {
        pendingId = span->toString();
        ++i;
        continue;
      }
    }
    const K kind = classify(trimmed, [&] { return speechFollows(lines, i); });
    switch (kind) {
      case K::empty:
        ++i;
        continue;
      case K::idComment:
        pendingId = fountain_codec::idCommentOf(trimmed);
        ++i;
        continue;
      case K::pageBreak:
      case K::section:
        // Outline, not script text: kept as written with the block that follows, so a script written
        // back has them where they stood.
        pendingOutline << trimmed.toString();
        ++i;
        continue;
      case K::synopsis: {
        // A synopsis right under a scene heading is that scene's synopsis; any other one (under a
        // section, say) stays in the outline where it stood.
        const QString synopsis = scriptTrimmed(trimmed.sliced(1)).toString();
        if (pendingOutline.isEmpty() && !made.empty() && made.back().type == T::sceneHeading) {
          if (!synopsis.isEmpty()) {
            Json& metadata = made.back().metadata;
            const auto found = metadata.find("synopsis");
            metadata["synopsis"] = found == metadata.end()
                                       ? synopsis.toStdString()
                                       : found->get<std::string>() + "\n" + synopsis.toStdString();
          }
        } else {
          pendingOutline << trimmed.toString();
        }
        ++i;
        continue;
      }
      case K::forcedHeading:
      case K::sceneHeading: {
        const QStringView heading = kind == K::forcedHeading ? scriptTrimmedStart(trimmed.sliced(1)) : trimmed;
        fountain_codec::HeadingLine parts = fountain_codec::headingLineOf(heading);
        Made& block = make(T::sceneHeading, std::move(parts.text));
        if (parts.number) block.metadata["sceneNumber"] = parts.number->toStdString();
        ++i;
        continue;
      }
      case K::centered:
        make(T::centeredText, scriptTrimmed(trimmed.sliced(1, trimmed.size() - 2)).toString());
        ++i;
        continue;
      case K::forcedTransition:
        make(T::transition, scriptTrimmed(trimmed.sliced(1)).toString());
        ++i;
        continue;
      case K::transition:
        make(T::transition, trimmed.toString());
        ++i;
        continue;
      case K::lyric: {
        // Consecutive "~" lines are one lyric.
        QStringList lyric{scriptTrimmedStart(trimmed.sliced(1)).toString()};
        for (++i; i < count; ++i) {
          const QStringView next = scriptTrimmed(lines[i]);
          if (!next.startsWith(u'~')) break;
          consume(i);
          lyric << scriptTrimmedStart(next.sliced(1)).toString();
        }
        make(T::songLyric, lyric.join(u'\n'));
        continue;
      }
      case K::forcedCharacter:
      case K::character: {
        const fountain_codec::CueLine cue =
            fountain_codec::cueLineOf(kind == K::forcedCharacter ? trimmed.sliced(1) : trimmed);
        Made& block = make(T::character, scriptTrimmed(cue.name).toString());
        if (cue.dual) block.metadata["dualDialogue"] = true;
        readSpeech(i);
        continue;
      }
      case K::forcedAction:
      case K::action:
        break;
    }
    // An action paragraph: this line and the next ones up to an empty line, whatever they hold.
    QString first = scriptTrimmedEnd(line).toString();
    if (kind == K::forcedAction) first.remove(first.indexOf(u'!'), 1);
    QStringList paragraph{first};
    for (++i; i < count && !scriptTrimmed(lines[i]).isEmpty(); ++i) {
      consume(i);
      paragraph << scriptTrimmedEnd(lines[i]).toString();
    }
    make(T::action, paragraph.join(QChar(u'\n')));
  }
  consume(count);
  if (!pendingOutline.isEmpty() && !made.empty()) {
    Json& metadata = made.back().metadata;
    Json outline = Json::array();
    for (const QString& entry : pendingOutline) outline.push_back(entry.toStdString());
    metadata[fountain_codec::kOutlineAfterKey.toStdString()] = std::move(outline);
  }
  if (!pendingNotes.isEmpty() && !made.empty()) {
    Json& metadata = made.back().metadata;
    if (metadata.is_null()) metadata = Json::object();
    const QString joined = pendingNotes.join(QStringLiteral("\n\n"));
    const auto found = metadata.find("notes");
    metadata["notes"] = found == metadata.end() ? joined.toStdString()
                                                : found->get<std::string>() + "\n\n" + joined.toStdString();
  }

  std::vector<ScriptBlock> blocks;
  blocks.reserve(made.size());
  int generated = 0;
  for (Made& m : made) {
    QString id;
    if (m.id) {
      id = std::move(*m.id);
    } else {
      do {
        id = QString::number(++generated);
      } while (takenIds.contains(id));
    }
    blocks.emplace_back(std::move(id), m.type, std::move(m.text), m.metadata);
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

}  // namespace qv
