#include "export/import/rtf_to_quill.h"

#include "export/import/import_ops.h"
#include "platform/core/errors.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace qv {

namespace rtf_to_quill_detail {
namespace {

// Character state of a group. `skip` discards the group's text (a destination); `fallbackCount` is
// how many fallback characters follow each "\u" word ("\ucN", 1 unless the document says otherwise).
struct _Fmt {
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool strike = false;
  QString script;          // "super" or "sub" for raised or lowered text, else empty
  bool smallCaps = false;  // kept in the letters as typed: the editor has no small capitals
  bool caps = false;       // written as capitals
  bool skip = false;
  std::int64_t fallbackCount = 1;
  bool fontTable = false;  // inside the font table: its words describe fonts
  bool note = false;       // inside a footnote: its text goes to the note, not the body
  bool instruction = false;  // inside a field's instruction: its text names what the field does
  bool picture = false;      // inside a picture or its stand-in: no further picture is counted
  std::int64_t font = -1;  // "\fN" in effect; -1 for the document's default font

  bool sameInline(const _Fmt& other) const {
    return bold == other.bold && italic == other.italic && underline == other.underline && strike == other.strike &&
           script == other.script && caps == other.caps;
  }

  // Every character style off, as "\plain" and "\pard" leave them.
  void clearCharacterStyles() {
    bold = italic = underline = strike = smallCaps = caps = false;
    script.clear();
  }
};

bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The Windows code page a font's character set ("\fcharsetN") implies; 0 for the document's own.
int codePageOfCharset(std::int64_t charset) {
  switch (charset) {
    case 77: return 10000;
    case 128: return 932;
    case 129: return 949;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    case 254: return 437;
    case 255: return 850;
    default: return 0;
  }
}

// A decoder for a Windows (or Mac, or DOS) code page by the names the converters know it by;
// Windows-1252 when none of them is known.
QStringDecoder decoderFor(int codePage) {
  QStringList names;
  if (codePage == 10000) names << QStringLiteral("macintosh");
  if (codePage == 65001) names << QStringLiteral("UTF-8");
  if (codePage == 20866) names << QStringLiteral("KOI8-R");
  if (codePage > 28590 && codePage < 28606) names << QStringLiteral("ISO-8859-%1").arg(codePage - 28590);
  names << QStringLiteral("windows-%1").arg(codePage) << QStringLiteral("cp%1").arg(codePage)
        << QStringLiteral("IBM%1").arg(codePage);
  for (const QString& name : names) {
    QStringDecoder decoder(name.toLatin1().constData(), QStringConverter::Flag::Stateless);
    if (decoder.isValid()) return decoder;
  }
  return QStringDecoder("windows-1252", QStringConverter::Flag::Stateless);
}

const QSet<QByteArray>& destinations() {
  static const QSet<QByteArray> names{
      "fonttbl",   "colortbl",         "stylesheet",         "info",      "pict",    "object",
      "listtable", "listoverridetable", "rsidtbl",           "generator", "expandedcolortbl",
      "colorschememapping", "themedata", "fldinst",           "mmathPr",   "pgdsctbl", "revtbl",
      // Running heads and feet, note separators, comments and index entries: not the body's text.
      "header", "headerl", "headerr", "headerf", "footer", "footerl", "footerr", "footerf",
      "ftnsep", "ftnsepc", "ftncn", "aftnsep", "aftnsepc", "aftncn", "annotation", "atnid",
      "atnauthor", "atndate", "atnref", "xe", "tc", "bkmkstart", "bkmkend", "xmlnstbl",
      "latentstyles", "datastore", "listpicture", "userprops", "docvar", "template"};
  return names;
}

// A field being read: the depth of its group and the text of its instruction.
struct _Field {
  size_t depth = 0;
  QByteArray instruction;
};

class _RtfParser {
 public:
  _RtfParser(const QByteArray& bytes, const RtfLinkedNotes& linked)
      : m_bytes(bytes), m_size(bytes.size()), m_linked(linked) {}

  ImportFindings& findings() { return m_findings; }

  QString parse() {
    const qsizetype open = m_bytes.indexOf('{');
    if (open < 0) return writeImportOps({{QStringLiteral("\n")}});
    m_pos = open + 1;
    parseContent();
    flushBytes();
    finishNote();
    resolveHighSurrogate();
    flush();
    removeScrivenerMarks();
    while (!m_ops.empty() && m_ops.back().insert == u"\n") m_ops.pop_back();
    m_ops.push_back({QStringLiteral("\n")});
    return writeImportOps(m_ops);
  }

 private:
  char at(qsizetype i) const { return m_bytes.at(i); }

  // Groups are kept on an explicit stack, so deep nesting costs no native stack.
  void parseContent() {
    while (m_pos < m_size) {
      const char c = at(m_pos);
      if (c == '\n' || c == '\r') {
        ++m_pos;
      } else if (c == '\\') {
        if (m_pos + 1 >= m_size || at(m_pos + 1) != '\'') flushBytes();
        parseControlWord();
      } else if (c == '{') {
        flushBytes();
        ++m_pos;
        if (m_stack.size() >= size_t(RtfToQuill::kMaxGroupDepth)) {
          throw FormatError(QStringLiteral("The text nests its groups more than %1 levels deep.")
                                .arg(RtfToQuill::kMaxGroupDepth));
        }
        m_stack.push_back(m_current);
        parseGroupHead();
      } else if (c == '}') {
        flushBytes();
        if (m_stack.empty()) return;  // the outermost group ends the document
        ++m_pos;
        if (!m_fields.empty() && m_fields.back().depth == m_stack.size()) finishField();
        const bool wasNote = m_current.note;
        m_current = m_stack.back();
        m_stack.pop_back();
        if (wasNote && !m_current.note) finishNote();
      } else {
        parseText();
      }
    }
  }

  void parseText() {
    const qsizetype start = m_pos;
    while (m_pos < m_size) {
      const char c = at(m_pos);
      if (c == '\n' || c == '\r' || c == '\\' || c == '{' || c == '}') break;
      ++m_pos;
    }
    appendBytes(m_bytes.constData() + start, m_pos - start);
  }

  QByteArray consumeName() {
    const qsizetype start = m_pos;
    while (m_pos < m_size && isLetter(at(m_pos))) ++m_pos;
    return m_bytes.mid(start, m_pos - start);
  }

  // An optional minus sign and digits; none without digits (the minus sign is then left unread).
  std::optional<std::int64_t> consumeNumber() {
    qsizetype p = m_pos;
    const bool negative = p < m_size && at(p) == '-';
    if (negative) ++p;
    if (p >= m_size || !isDigit(at(p))) return std::nullopt;
    const std::uint64_t limit = negative ? std::uint64_t(INT64_MAX) + 1 : std::uint64_t(INT64_MAX);
    std::uint64_t value = 0;
    while (p < m_size && isDigit(at(p))) {
      const std::uint64_t digit = std::uint64_t(at(p) - '0');
      if (value > (limit - digit) / 10) throw FormatError(QStringLiteral("The text holds a number too large to read."));
      value = value * 10 + digit;
      ++p;
    }
    m_pos = p;
    if (!negative) return std::int64_t(value);
    return value == std::uint64_t(INT64_MAX) + 1 ? INT64_MIN : -std::int64_t(value);
  }

  void consumeSpace() {
    if (m_pos < m_size && at(m_pos) == ' ') ++m_pos;
  }

  void skipBlanks() {
    while (m_pos < m_size && (at(m_pos) == ' ' || at(m_pos) == '\t')) ++m_pos;
  }

  void parseControlWord() {
    ++m_pos;
    if (m_pos >= m_size) return;
    const char c = at(m_pos);
    if (c == '\n' || c == '\r') {
      ++m_pos;
      if (c == '\r' && m_pos < m_size && at(m_pos) == '\n') ++m_pos;
      if (!m_current.skip) lineFeed();
    } else if (c == '\'') {
      ++m_pos;
      if (m_size - m_pos < 2) return;
      const int high = hexValue(at(m_pos));
      const int low = hexValue(at(m_pos + 1));
      m_pos += 2;
      if (high >= 0 && low >= 0) {
        const char byte = char(high * 16 + low);
        appendBytes(&byte, 1);
      }
    } else if (isLetter(c)) {
      const QByteArray name = consumeName();
      if (name == "end" && m_bytes.mid(m_pos, 8) == "_Scrv_fn") {
        // The end of an inline note: whatever else its group holds is no part of it.
        m_pos += 8;
        m_current.skip = true;
        return;
      }
      const std::optional<std::int64_t> number = consumeNumber();
      consumeSpace();
      applyControl(name, number);
    } else {
      ++m_pos;
      switch (c) {
        case '~': appendText(QString(QChar(0x00A0))); break;
        case '_': appendText(QString(QChar(0x2011))); break;
        case '\\': case '{': case '}': appendText(QString(QLatin1Char(c))); break;
        default: break;
      }
    }
  }

  void parseGroupHead() {
    skipBlanks();
    if (m_pos >= m_size || at(m_pos) != '\\') return;
    ++m_pos;
    if (m_pos < m_size && at(m_pos) == '*') {
      ++m_pos;
      m_current.skip = true;
      skipBlanks();
      if (m_pos < m_size && at(m_pos) == '\\') {
        ++m_pos;
        const QByteArray name = consumeName();
        if (name == "footnote" && !m_stack.empty() && !m_stack.back().skip) {
          m_current.skip = false;
          startNote();
        } else if (!m_stack.empty() && !m_stack.back().skip) {
          noteDestination(name);
        }
      }
      return;
    }
    if (m_pos >= m_size || !isLetter(at(m_pos))) {
      --m_pos;  // a control symbol: the content step reads it
      return;
    }
    const QByteArray name = consumeName();
    const std::optional<std::int64_t> number = consumeNumber();
    consumeSpace();
    // Scrivener keeps inline notes as "{\Scrv_fn=" the note "\end_Scrv_fn}", and inline
    // annotations (the author's remarks, not the text) as "{\Scrv_annot … \text=" … "\end_Scrv_annot}".
    if (name == "Scrv" && m_bytes.mid(m_pos, 4) == "_fn=") {
      m_pos += 4;
      startNote();
      return;
    }
    if (name == "Scrv" && m_bytes.mid(m_pos, 6) == "_annot") {
      if (!m_current.skip) m_findings.add(ImportLoss::comment);
      m_current.skip = true;
      return;
    }
    if (!m_current.skip) noteDestination(name);
    if (name == "field") {
      m_fields.push_back({m_stack.size(), {}});
    } else if (name == "fonttbl") {
      m_current.skip = true;
      m_current.fontTable = true;
    } else if (name == "footnote") {
      startNote();
    } else if (destinations().contains(name)) {
      m_current.skip = true;
    } else {
      applyControl(name, number);
    }
  }

  // What a destination group that opens in the text holds that cannot come in; a field's
  // instruction starts to be gathered.
  void noteDestination(const QByteArray& name) {
    if (name == "fldinst") {
      m_current.instruction = true;
    } else if (name == "pict" || name == "shppict") {
      if (!m_current.picture) m_findings.add(ImportLoss::image);
      m_current.picture = true;
    } else if (name == "nonshppict") {
      m_current.picture = true;  // the same picture again, for readers of older RTF
      m_current.skip = true;
    } else if (name == "object") {
      m_findings.add(ImportLoss::embeddedObject);
      m_current.picture = true;  // its result is a preview picture of it
    } else if (name == "annotation") {
      m_findings.add(ImportLoss::comment);
    } else if (name.startsWith("header") || name.startsWith("footer")) {
      if (name.size() <= 7) m_findings.add(ImportLoss::headerFooter);
    }
  }

  // A field ends. One that links a note of the project ("scrivcmt://<id>") gets the footnote mark
  // when the note is a footnote; a linked comment cannot come in.
  void finishField() {
    const QByteArray instruction = m_fields.back().instruction;
    m_fields.pop_back();
    static const QByteArray scheme("scrivcmt://");
    const qsizetype at = instruction.indexOf(scheme);
    if (at < 0) return;
    qsizetype end = at + scheme.size();
    while (end < instruction.size() && instruction[end] != '"' && instruction[end] != ' ' &&
           instruction[end] != '\\')
      ++end;
    const QString id = QString::fromLatin1(instruction.mid(at + scheme.size(), end - at - scheme.size()));
    const auto note = m_linked.footnotes.constFind(id);
    if (note == m_linked.footnotes.cend() || m_current.note || m_current.skip) {
      if (!m_current.skip) m_findings.add(ImportLoss::comment);
      return;
    }
    flushBytes();
    resolveHighSurrogate();
    flush();
    ImportOp mark{QStringLiteral("*")};
    mark.footnote = *note;
    m_ops.push_back(std::move(mark));
  }

  void setStyle(bool _Fmt::*flag, const std::optional<std::int64_t>& number) {
    flush();
    m_current.*flag = !(number && *number == 0);
  }

  void applyControl(const QByteArray& name, const std::optional<std::int64_t>& number) {
    // Binary data follows "\binN" in any group, discarded or not: its bytes are no RTF.
    if (name == "bin") {
      if (number && *number > 0) m_pos += std::min<std::int64_t>(*number, m_size - m_pos);
      return;
    }
    if (m_current.fontTable) {
      if (name == "f" && number) m_definedFont = *number;
      else if (name == "fcharset" && number) m_charsetPages[m_definedFont] = codePageOfCharset(*number);
      else if (name == "cpg" && number && *number > 0 && *number < 100000) m_fontPages[m_definedFont] = int(*number);
      return;
    }
    if (m_current.skip) return;
    if (name == "ansicpg" && number && *number > 0 && *number < 100000) {
      m_documentPage = int(*number);
    } else if (name == "mac") {
      m_documentPage = 10000;
    } else if (name == "pc") {
      m_documentPage = 437;
    } else if (name == "pca") {
      m_documentPage = 850;
    } else if (name == "deff" && number) {
      m_defaultFont = *number;
    } else if (name == "f" && number) {
      m_current.font = *number;
    } else if (name == "plain") {
      m_current.font = -1;  // back to the default font, and so to its code page
      m_current.clearCharacterStyles();
    } else if (name == "cell" || name == "nestcell") {
      flush();
      ++m_cellSeparators;
    } else if (name == "row" || name == "nestrow") {
      m_cellSeparators = 0;
      lineFeed();
    } else if (name == "b") {
      setStyle(&_Fmt::bold, number);
    } else if (name == "i") {
      setStyle(&_Fmt::italic, number);
    } else if (name == "ul") {
      setStyle(&_Fmt::underline, number);
    } else if (name == "ulnone") {
      flush();
      m_current.underline = false;
    } else if (name == "strike" || name == "striked") {
      setStyle(&_Fmt::strike, number);
    } else if (name == "super" || name == "sub") {
      flush();
      m_current.script = QString::fromLatin1(name);
    } else if (name == "nosupersub") {
      flush();
      m_current.script.clear();
    } else if (name == "scaps") {
      setStyle(&_Fmt::smallCaps, number);
    } else if (name == "caps") {
      setStyle(&_Fmt::caps, number);
    } else if (name == "pard") {
      flush();
      m_current.clearCharacterStyles();
    } else if (name == "par" || name == "line") {
      lineFeed();
    } else if (name == "page" || name == "sect" || name == "column") {
      // A break of page, section or column ends the line it stands in (and adds no empty one).
      resolveHighSurrogate();
      if (m_current.note || !m_buffer.isEmpty() || (!m_ops.empty() && m_ops.back().insert != u"\n")) lineFeed();
    } else if (name == "tab") {
      appendText(QStringLiteral("\t"));
    } else if (name == "uc") {
      m_current.fallbackCount = number ? std::max<std::int64_t>(*number, 0) : 1;
    } else if (name == "u" && number) {
      const std::int64_t code = *number < 0 ? *number + 65536 : *number;
      if (code < 0 || code > 0x10FFFF)
        throw FormatError(QStringLiteral("The text holds a character code that is no character: %1").arg(*number));
      appendCodePoint(char32_t(code));
      m_fallbackEnded = false;
      for (std::int64_t k = 0; k < m_current.fallbackCount && m_pos < m_size && !m_fallbackEnded; ++k) skipOneFallback();
    }
  }

  // One fallback character after "\u". A brace is no character: it ends the fallback and stays, so
  // the group structure (and the text after it) is kept.
  void skipOneFallback() {
    skipBlanks();
    if (m_pos >= m_size || at(m_pos) == '{' || at(m_pos) == '}') {
      m_fallbackEnded = true;
      return;
    }
    if (at(m_pos) != '\\') {
      ++m_pos;
      return;
    }
    ++m_pos;
    if (m_pos < m_size && at(m_pos) == '\'') {
      m_pos = std::min(m_pos + 3, m_size);
      return;
    }
    consumeName();
    consumeNumber();
    consumeSpace();
  }

  // A surrogate pair may come as two "\u" words: the first half waits for the second; a half alone
  // becomes U+FFFD.
  void appendCodePoint(char32_t code) {
    if (code >= 0xD800 && code <= 0xDBFF) {
      resolveHighSurrogate();
      m_highSurrogate = char16_t(code);
      return;
    }
    if (code >= 0xDC00 && code <= 0xDFFF) {
      if (m_highSurrogate) {
        const QChar pair[2] = {QChar(*m_highSurrogate), QChar(char16_t(code))};
        m_highSurrogate.reset();
        appendRaw(QString(pair, 2));
      } else {
        appendRaw(QString(QChar(0xFFFD)));
      }
      return;
    }
    appendText(QString::fromUcs4(&code, 1));
  }

  void resolveHighSurrogate() {
    if (!m_highSurrogate) return;
    m_highSurrogate.reset();
    appendRaw(QString(QChar(0xFFFD)));
  }

  void appendText(const QString& text) {
    if (m_current.skip) return;
    resolveHighSurrogate();
    appendRaw(text);
  }

  void appendRaw(const QString& text) {
    if (m_current.note) {
      m_noteText += text;
      return;
    }
    if (m_cellSeparators > 0) {
      // Cells of a table row are separated by a tab; empty cells at the row's end leave none.
      const int separators = std::exchange(m_cellSeparators, 0);
      flush();
      m_ops.push_back({QString(separators, u'\t')});
    }
    if (m_pending && !m_pending->sameInline(m_current)) flush();
    if (m_current.caps) {
      m_buffer += text.toUpper();
    } else {
      // Small capitals keep their letters as typed; the review names each passage whose small
      // letters would have shown as capitals, as the Word reader does.
      if (m_current.smallCaps && !m_inSmallCaps && text != text.toUpper()) {
        m_findings.add(ImportLoss::smallCaps);
        m_inSmallCaps = true;
      }
      m_buffer += text;
    }
    if (!m_current.smallCaps || m_current.caps) m_inSmallCaps = false;
    if (!m_pending) m_pending = m_current;
  }

  void flush() {
    if (m_buffer.isEmpty()) return;
    ImportOp op{m_buffer, m_pending->bold, m_pending->italic, m_pending->underline, m_pending->strike};
    op.script = m_pending->script;
    m_ops.push_back(std::move(op));
    m_buffer.clear();
    m_pending.reset();
  }

  void lineFeed() {
    resolveHighSurrogate();
    if (m_current.note) {
      m_noteText += u'\n';
      return;
    }
    flush();
    m_ops.push_back({QStringLiteral("\n")});
    m_inSmallCaps = false;  // a passage ends with its paragraph
  }

  // The code page the text of the current font is written in.
  int currentCodePage() const {
    const std::int64_t font = m_current.font >= 0 ? m_current.font : m_defaultFont;
    if (const auto page = m_fontPages.constFind(font); page != m_fontPages.cend()) return *page;
    if (const auto page = m_charsetPages.constFind(font); page != m_charsetPages.cend() && *page != 0) return *page;
    return m_documentPage;
  }

  // Bytes of text (raw or escaped) wait until the text ends, so a character written as two bytes of
  // a double-byte code page is decoded whole.
  void appendBytes(const char* data, qsizetype size) {
    if (m_current.instruction && !m_fields.empty() && size > 0) {
      m_fields.back().instruction.append(data, size);
      return;
    }
    if (m_current.skip || size <= 0) return;
    const int page = currentCodePage();
    if (!m_bytePending.isEmpty() && page != m_bytePage) flushBytes();
    m_bytePage = page;
    m_bytePending.append(data, size);
  }

  void flushBytes() {
    if (m_bytePending.isEmpty()) return;
    const QByteArray bytes = std::exchange(m_bytePending, {});
    auto decoder = m_decoders.find(m_bytePage);
    if (decoder == m_decoders.end()) decoder = m_decoders.emplace(m_bytePage, decoderFor(m_bytePage)).first;
    appendText(decoder->second.decode(bytes));
  }

  // Scrivener writes its style and layout marks into the text ("<$Scr_Ps::0>", "<!$Scr_Cs::1>",
  // "<$ScrKeepWithNext>"); they are no words of it.
  void removeScrivenerMarks() {
    static const QRegularExpression marks(QStringLiteral(R"(<!?\$Scr[A-Za-z_]*(::[^<>]*)?>)"));
    std::vector<ImportOp> kept;
    kept.reserve(m_ops.size());
    for (ImportOp& op : m_ops) {
      if (op.insert.contains(u'<')) op.insert.remove(marks);
      if (op.footnote.contains(u'<')) op.footnote = op.footnote.remove(marks).trimmed();
      if (op.insert.isEmpty()) continue;
      kept.push_back(std::move(op));
    }
    m_ops = std::move(kept);
  }

  // A footnote's text is gathered apart and marks the place of its reference in the body.
  void startNote() {
    flush();
    if (!m_current.note) m_noteText.clear();
    m_current.note = true;
  }

  void finishNote() {
    const QString text = QStringView(m_noteText).trimmed().toString();
    m_noteText.clear();
    if (text.isEmpty()) return;
    flush();
    ImportOp mark{QStringLiteral("*")};
    mark.footnote = text;
    m_ops.push_back(std::move(mark));
  }

  const QByteArray& m_bytes;
  const qsizetype m_size;
  qsizetype m_pos = 0;
  std::vector<_Fmt> m_stack;
  _Fmt m_current;
  std::vector<ImportOp> m_ops;
  QString m_buffer;
  std::optional<_Fmt> m_pending;
  std::optional<char16_t> m_highSurrogate;
  int m_documentPage = 1252;
  std::int64_t m_defaultFont = -1;
  std::int64_t m_definedFont = -1;
  QHash<std::int64_t, int> m_fontPages;     // "\cpgN" of a font
  QHash<std::int64_t, int> m_charsetPages;  // the code page its "\fcharsetN" implies
  std::map<int, QStringDecoder> m_decoders;
  QByteArray m_bytePending;
  int m_bytePage = 1252;
  int m_cellSeparators = 0;
  bool m_fallbackEnded = false;
  bool m_inSmallCaps = false;  // the last text was in small capitals: more of them go on the same passage
  QString m_noteText;
  const RtfLinkedNotes& m_linked;
  std::vector<_Field> m_fields;
  ImportFindings m_findings;
};

}  // namespace
}  // namespace rtf_to_quill_detail

QString RtfToQuill::convert(const QByteArray& bytes) { return read(bytes).content; }

RtfImport RtfToQuill::read(const QByteArray& bytes, const RtfLinkedNotes& linked) {
  rtf_to_quill_detail::_RtfParser parser(bytes, linked);
  RtfImport result;
  result.content = parser.parse();
  result.findings = parser.findings();
  return result;
}

}  // namespace qv
