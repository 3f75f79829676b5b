#include "export/import/markdown_parser.h"

#include "export/import/import_ops.h"
#include "platform/richtext/document_text.h"

#include <QRegularExpression>
#include <QSet>

#include <optional>

namespace qv {

namespace markdown_parser_detail {
namespace {

// Line terminators as regular expressions know them: a dot stops at them, a multi-line "^" starts
// after them.
bool isLineTerminator(QChar c) {
  const char16_t u = c.unicode();
  return u == u'\n' || u == u'\r' || u == 0x2028 || u == 0x2029;
}

bool isMarkupChar(QChar c) {
  switch (c.unicode()) {
    case u'*': case u'_': case u'~': case u'`': case u'>': case u'#': case u'[': case u']': case u'(': case u')':
      return true;
    default: return false;
  }
}

QString trimmed(QStringView text) { return trimForCounts(text).toString(); }

QStringView trimmedRight(QStringView text) {
  qsizetype end = text.size();
  while (end > 0 && isTrimmedSpace(text[end - 1].unicode())) --end;
  return text.left(end);
}

bool hasLineTerminator(QStringView text) {
  for (QChar c : text)
    if (isLineTerminator(c)) return true;
  return false;
}

// Level 1, 2 or 3 of a heading line ("# ", "## ", three or more "#" and a blank, then some text
// without line terminators), with its text; 0 when the line is no heading.
struct HeadingLine {
  int level = 0;
  QStringView text;
};

HeadingLine headingOf(QStringView line) {
  qsizetype hashes = 0;
  while (hashes < line.size() && line[hashes] == u'#') ++hashes;
  if (hashes == 0 || hashes >= line.size() || line[hashes] != u' ') return {};
  QStringView rest = line.mid(hashes + 1);
  if (rest.isEmpty() || hasLineTerminator(rest)) return {};
  // A closing run of number signs after a blank ("## Title ##") is markup, not part of the title.
  QStringView title = trimmedRight(rest);
  qsizetype closing = title.size();
  while (closing > 0 && title[closing - 1] == u'#') --closing;
  if (closing < title.size() && (closing == 0 || title[closing - 1] == u' ' || title[closing - 1] == u'\t'))
    rest = title.left(closing);
  return {hashes >= 3 ? 3 : int(hashes), rest};
}

// Columns of the blanks and tabs that start a line (a tab reaches the next multiple of four), and
// where the rest begins.
struct Indent {
  int columns = 0;
  qsizetype end = 0;
};

Indent indentOf(QStringView line) {
  Indent indent;
  while (indent.end < line.size()) {
    if (line[indent.end] == u' ') indent.columns += 1;
    else if (line[indent.end] == u'\t') indent.columns += 4 - indent.columns % 4;
    else break;
    ++indent.end;
  }
  return indent;
}

// Three or more of "-", "*" and "_" and nothing else, on a trimmed line indented by at most three
// blanks (four or more make it a line of code).
bool isRule(QStringView line) {
  if (indentOf(line).columns > 3) return false;
  const QStringView text = trimForCounts(line);
  if (text.size() < 3) return false;
  for (QChar c : text)
    if (c != u'-' && c != u'*' && c != u'_') return false;
  return true;
}

// The opening line of fenced code: at most three blanks, then three or more backticks or tildes (a
// backtick fence's info text holds no backtick).
struct Fence {
  QChar mark;
  qsizetype length = 0;
  int indent = 0;
};

std::optional<Fence> fenceOpening(QStringView line) {
  const Indent indent = indentOf(line);
  if (indent.columns > 3 || indent.end >= line.size()) return std::nullopt;
  const QChar mark = line[indent.end];
  if (mark != u'`' && mark != u'~') return std::nullopt;
  qsizetype end = indent.end;
  while (end < line.size() && line[end] == mark) ++end;
  if (end - indent.end < 3) return std::nullopt;
  if (mark == u'`' && line.mid(end).contains(u'`')) return std::nullopt;
  return Fence{mark, end - indent.end, indent.columns};
}

// At most three blanks, at least as many of the fence's marks as opened it, then only white space.
bool closesFence(QStringView line, const Fence& fence) {
  const Indent indent = indentOf(line);
  if (indent.columns > 3) return false;
  qsizetype end = indent.end;
  while (end < line.size() && line[end] == fence.mark) ++end;
  return end - indent.end >= fence.length && trimForCounts(line.mid(end)).isEmpty();
}

// A line of indented code: four columns of blanks, then some text.
bool isIndentedCode(QStringView line) {
  const Indent indent = indentOf(line);
  return indent.columns >= 4 && !trimForCounts(line.mid(indent.end)).isEmpty();
}

// A code line without up to `columns` columns of its leading blanks.
QString codeLine(QStringView line, int columns) {
  int taken = 0;
  qsizetype at = 0;
  while (at < line.size() && taken < columns) {
    if (line[at] == u' ') ++taken;
    else if (line[at] == u'\t') taken += 4 - taken % 4;
    else break;
    ++at;
  }
  return line.mid(at).toString();
}

// Lines of a text with what fenced code they stand in: `inCode` is true for a fence's own lines and
// for every line between them (an unclosed fence runs to the end).
class FenceTracker {
 public:
  bool inCode(QStringView line) {
    if (m_fence) {
      if (closesFence(line, *m_fence)) m_fence.reset();
      return true;
    }
    m_fence = fenceOpening(line);
    return m_fence.has_value();
  }

 private:
  std::optional<Fence> m_fence;
};

bool isAsciiDigitAt(QStringView text, qsizetype at) {
  return at < text.size() && text[at] >= u'0' && text[at] <= u'9';
}

qsizetype skipSeparators(QStringView text, qsizetype at) {
  while (at < text.size() && isWordSeparator(text[at].unicode())) ++at;
  return at;
}

// "chapter", or "ch" with an optional full stop, blanks and a digit, or "part", blanks and a digit,
// anywhere and in any letter case.
bool looksLikeChapter(QStringView title) {
  for (qsizetype i = 0; i < title.size(); ++i) {
    if (matchesAsciiNoCase(title, i, QLatin1StringView("chapter"))) return true;
    if (matchesAsciiNoCase(title, i, QLatin1StringView("ch"))) {
      qsizetype j = i + 2;
      if (j < title.size() && title[j] == u'.') ++j;
      if (isAsciiDigitAt(title, skipSeparators(title, j))) return true;
    }
    if (matchesAsciiNoCase(title, i, QLatin1StringView("part")) &&
        isAsciiDigitAt(title, skipSeparators(title, i + 4)))
      return true;
  }
  return false;
}

QString titleFromContent(const QString& body, const QString& fileName) {
  const QStringView text = trimForCounts(body);
  if (text.isEmpty()) return fileName;
  const qsizetype lineEnd = text.indexOf(u'\n');
  const QString title = trimmed(MarkdownParser::stripMarkup(lineEnd < 0 ? text : text.left(lineEnd)));
  return title.isEmpty() ? fileName : cutImportTitle(title);
}

class SectionCut {
 public:
  explicit SectionCut(QString fileName) : m_fileName(std::move(fileName)) {}

  void heading(int level, QStringView text) {
    emitPending();
    m_title = trimmed(text);
    m_level = level;
  }
  void rule() { emitPending(); }
  void line(QStringView text) { m_lines.append(text.toString()); }

  std::vector<ParsedSection> finish() {
    emitPending();
    return std::move(m_sections);
  }

 private:
  void emitPending() {
    const QString body = trimmedRight(m_lines.join(u'\n')).toString();
    m_lines.clear();
    const bool blank = trimForCounts(body).isEmpty();
    const std::optional<QString> pendingTitle = std::exchange(m_title, std::nullopt);
    const int level = std::exchange(m_level, 0);
    if (!pendingTitle && blank) return;
    const QString title = pendingTitle ? *pendingTitle : titleFromContent(body, m_fileName);
    if (title.isEmpty() && blank) return;
    m_sections.push_back({QString::number(m_sections.size()), title, trimmed(body),
                          level == 1 ? SectionKind::chapter : SectionKind::scene});
  }

  QString m_fileName;
  std::vector<ParsedSection> m_sections;
  std::optional<QString> m_title;
  int m_level = 0;
  QStringList m_lines;
};

// Removes one block marker and one blank after it at the start of every line: ">" always, a run of
// one to six "#" when a blank or the line's end follows (a heading's marks), and "+", "-" or "*" when
// a blank or the line's end follows (a list bullet). Without a blank those start a word ("#tag",
// "**Bold**", "-5"), which keeps them.
QString withoutBlockMarkers(QStringView block) {
  QString out;
  out.reserve(block.size());
  bool lineStart = true;
  const auto endsMarker = [&](qsizetype at) {
    return at >= block.size() || block[at] == u' ' || isLineTerminator(block[at]);
  };
  for (qsizetype i = 0; i < block.size(); ++i) {
    const QChar c = block[i];
    if (lineStart) {
      lineStart = false;
      qsizetype hashes = 0;
      while (i + hashes < block.size() && block[i + hashes] == u'#') ++hashes;
      qsizetype markerEnd = -1;
      if (hashes >= 1 && hashes <= 6 && endsMarker(i + hashes)) markerEnd = i + hashes;
      else if (c == u'>' || ((c == u'+' || c == u'-' || c == u'*') && endsMarker(i + 1))) markerEnd = i + 1;
      if (markerEnd >= 0) {
        i = markerEnd - 1;
        if (i + 1 < block.size() && block[i + 1] == u' ') ++i;
        continue;
      }
    }
    out += c;
    if (isLineTerminator(c)) lineStart = true;
  }
  return out;
}

// Emphasis of one line by the delimiter-run rules of CommonMark: a run of "*" or "_" opens when it
// is left-flanking and closes when it is right-flanking, an underscore run inside a word does neither,
// and runs pair up from the innermost closer outward (the "multiple of three" rule included). "~~"
// pairs the same way as strike through. Code spans are opaque, a backslash before ASCII punctuation
// makes that character literal and is itself dropped. Every other character stays in the text; marks
// that find no partner stay as written.
class EmphasisLine {
 public:
  explicit EmphasisLine(QStringView line)
      : m_text(line), m_size(line.size()), m_drop(size_t(m_size), 0), m_bold(size_t(m_size) + 1, 0),
        m_italic(size_t(m_size) + 1, 0), m_strike(size_t(m_size) + 1, 0) {
    collectRuns();
    pairRuns();
  }

  void appendOps(std::vector<ImportOp>& ops) const {
    int bold = 0, italic = 0, strike = 0;
    ImportOp current;
    bool open = false;
    for (qsizetype i = 0; i < m_size; ++i) {
      bold += m_bold[size_t(i)];
      italic += m_italic[size_t(i)];
      strike += m_strike[size_t(i)];
      if (m_drop[size_t(i)]) continue;
      const bool b = bold > 0, it = italic > 0, st = strike > 0;
      if (open && (current.bold != b || current.italic != it || current.strike != st)) {
        ops.push_back(std::move(current));
        current = {};
        open = false;
      }
      if (!open) {
        current.bold = b;
        current.italic = it;
        current.strike = st;
        open = true;
      }
      current.insert += m_text[i];
    }
    if (open) ops.push_back(std::move(current));
  }

 private:
  struct Run {
    qsizetype pos, len, original;
    char16_t mark;
    bool canOpen, canClose;
    int prev, next;
  };

  static bool isAsciiPunct(char16_t c) {
    return (c >= u'!' && c <= u'/') || (c >= u':' && c <= u'@') || (c >= u'[' && c <= u'`') ||
           (c >= u'{' && c <= u'~');
  }
  // Outside the line counts as white space.
  bool spaceAt(qsizetype i) const { return i < 0 || i >= m_size || m_text[i].isSpace(); }
  bool punctAt(qsizetype i) const {
    if (i < 0 || i >= m_size) return false;
    const QChar c = m_text[i];
    return isAsciiPunct(c.unicode()) || c.isPunct() || c.isSymbol();
  }

  qsizetype runLength(qsizetype i, QChar mark) const {
    qsizetype k = i;
    while (k < m_size && m_text[k] == mark) ++k;
    return k - i;
  }

  void collectRuns() {
    qsizetype i = 0;
    while (i < m_size) {
      const char16_t c = m_text[i].unicode();
      if (c == u'\\' && i + 1 < m_size && isAsciiPunct(m_text[i + 1].unicode())) {
        m_drop[size_t(i)] = 1;
        i += 2;
        continue;
      }
      if (c == u'`') {
        const qsizetype k = runLength(i, m_text[i]);
        qsizetype close = -1;
        if (!m_noCloser.contains(k)) {
          qsizetype j = i + k;
          while (j < m_size && close < 0) {
            if (m_text[j] != u'`') {
              ++j;
              continue;
            }
            const qsizetype n = runLength(j, m_text[j]);
            if (n == k) close = j;
            j += n;
          }
          // Later runs of this length see a shorter rest of the line: none of them closes either.
          if (close < 0) m_noCloser.insert(k);
        }
        i = close < 0 ? i + k : close + k;
        continue;
      }
      if (c == u'*' || c == u'_' || c == u'~') {
        const qsizetype k = runLength(i, m_text[i]);
        if (c != u'~' || k == 2) {
          const bool prevSpace = spaceAt(i - 1), nextSpace = spaceAt(i + k);
          const bool prevPunct = punctAt(i - 1), nextPunct = punctAt(i + k);
          const bool left = !nextSpace && (!nextPunct || prevSpace || prevPunct);
          const bool right = !prevSpace && (!prevPunct || nextSpace || nextPunct);
          bool canOpen = left, canClose = right;
          if (c == u'_') {
            canOpen = left && (!right || prevPunct);
            canClose = right && (!left || nextPunct);
          }
          if (canOpen || canClose) {
            const int index = int(m_runs.size());
            m_runs.push_back({i, k, k, c, canOpen, canClose, index - 1, -1});
            if (index > 0) m_runs[size_t(index) - 1].next = index;
          }
        }
        i += k;
        continue;
      }
      ++i;
    }
  }

  void unlink(int r, int& first) {
    Run& run = m_runs[size_t(r)];
    if (run.prev >= 0) m_runs[size_t(run.prev)].next = run.next;
    else first = run.next;
    if (run.next >= 0) m_runs[size_t(run.next)].prev = run.prev;
  }

  static int markIndex(char16_t mark) { return mark == u'*' ? 0 : mark == u'_' ? 1 : 2; }

  void pairRuns() {
    if (m_runs.empty()) return;
    int first = 0;
    // The lowest run a closer of each kind may still pair with, so failed searches are not repeated.
    int bottom[3][2][3];
    for (auto& a : bottom)
      for (auto& b : a)
        for (int& c : b) c = -1;
    int cur = first;
    while (cur >= 0) {
      Run& closer = m_runs[size_t(cur)];
      if (!closer.canClose) {
        cur = closer.next;
        continue;
      }
      int& floor = bottom[markIndex(closer.mark)][closer.canOpen ? 1 : 0][closer.original % 3];
      int o = closer.prev;
      bool found = false;
      while (o >= 0 && o > floor) {
        const Run& opener = m_runs[size_t(o)];
        if (opener.mark == closer.mark && opener.canOpen) {
          const bool both = opener.canClose || closer.canOpen;
          const bool three = both && (opener.original + closer.original) % 3 == 0 &&
                             !(opener.original % 3 == 0 && closer.original % 3 == 0);
          if (!three || closer.mark == u'~') {
            found = true;
            break;
          }
        }
        o = opener.prev;
      }
      if (!found) {
        floor = closer.prev;
        const int next = closer.next;
        if (!closer.canOpen) unlink(cur, first);
        cur = next;
        continue;
      }
      Run& opener = m_runs[size_t(o)];
      const qsizetype use = closer.mark == u'~' ? 2 : (opener.len >= 2 && closer.len >= 2 ? 2 : 1);
      const qsizetype from = opener.pos + opener.len, to = closer.pos;
      for (qsizetype k = from - use; k < from; ++k) m_drop[size_t(k)] = 1;
      for (qsizetype k = to; k < to + use; ++k) m_drop[size_t(k)] = 1;
      std::vector<int>& style = closer.mark == u'~' ? m_strike : use == 2 ? m_bold : m_italic;
      ++style[size_t(from)];
      --style[size_t(to)];
      opener.len -= use;
      closer.pos += use;
      closer.len -= use;
      // Runs between the pair become literal text.
      opener.next = cur;
      closer.prev = o;
      if (opener.len == 0) unlink(o, first);
      if (closer.len == 0) {
        const int next = closer.next;
        unlink(cur, first);
        cur = next;
      }
    }
  }

  QStringView m_text;
  qsizetype m_size;
  std::vector<char> m_drop;
  std::vector<int> m_bold, m_italic, m_strike;
  std::vector<Run> m_runs;
  QSet<qsizetype> m_noCloser;
};

// Emphasis of a block, line by line: emphasis never spans a line break. Neighbouring pieces of one
// style become one operation.
void appendEmphasisOps(QStringView block, std::vector<ImportOp>& ops) {
  std::vector<ImportOp> pieces;
  qsizetype start = 0;
  for (qsizetype i = 0; i <= block.size(); ++i) {
    if (i < block.size() && !isLineTerminator(block[i])) continue;
    EmphasisLine(block.mid(start, i - start)).appendOps(pieces);
    if (i < block.size()) pieces.push_back({QString(block[i])});
    start = i + 1;
  }
  std::vector<ImportOp> merged;
  for (ImportOp& piece : pieces) {
    if (piece.insert.isEmpty()) continue;
    if (!merged.empty() && merged.back().bold == piece.bold && merged.back().italic == piece.italic &&
        merged.back().strike == piece.strike) {
      merged.back().insert += piece.insert;
      continue;
    }
    merged.push_back(std::move(piece));
  }
  for (ImportOp& op : merged) ops.push_back(std::move(op));
}

}  // namespace
}  // namespace markdown_parser_detail

int ParsedSection::wordCount() const { return countWords(MarkdownParser::stripMarkup(content)); }

QString MarkdownParser::stripMarkup(QStringView text) {
  QString out;
  out.reserve(text.size());
  for (QChar c : text)
    if (!markdown_parser_detail::isMarkupChar(c)) out += c;
  return out;
}

std::vector<ParsedSection> MarkdownParser::parseFile(const QString& input, const QString& fileName) {
  using namespace markdown_parser_detail;
  QString text = input;
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  if (text.startsWith(QStringLiteral("---\n"))) {
    const QStringView rest = QStringView(text).mid(4);
    const qsizetype dashes = rest.indexOf(u"\n---\n");
    const qsizetype dots = rest.indexOf(u"\n...\n");
    const qsizetype end = dashes < 0 ? dots : (dots < 0 ? dashes : std::min(dashes, dots));
    if (end >= 0) text = rest.mid(end + 5).toString();
  }
  SectionCut cut(fileName);
  FenceTracker fences;
  for (QStringView line : QStringView(text).split(u'\n')) {
    const QStringView right = trimmedRight(line);
    if (fences.inCode(line)) {
      cut.line(right);
    } else if (const HeadingLine heading = headingOf(right); heading.level > 0) {
      cut.heading(heading.level, heading.text);
    } else if (isRule(line)) {
      cut.rule();
    } else {
      cut.line(right);
    }
  }
  return cut.finish();
}

ImportFindings MarkdownParser::findingsOf(const QString& text) {
  using namespace markdown_parser_detail;
  static const QRegularExpression image(QStringLiteral(R"(!\[[^\]\n]*\](\([^)\n]*\)|\[[^\]\n]*\]))"));
  static const QRegularExpression htmlImage(QStringLiteral(R"(<img\b)"), QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression tableRule(QStringLiteral(R"(^ {0,3}\|?\s*:?-+:?\s*(\|\s*:?-+:?\s*)+\|?\s*$)"));
  ImportFindings findings;
  FenceTracker fences;
  for (QStringView line : QStringView(text).split(u'\n')) {
    if (fences.inCode(line) || isIndentedCode(line)) continue;
    const bool mayHold = line.contains(u'!') || line.contains(u'<') || line.contains(u'|');
    if (!mayHold) continue;
    const QString text = line.toString();
    int pictures = 0;
    for (auto match = image.globalMatch(text); match.hasNext(); match.next()) ++pictures;
    for (auto match = htmlImage.globalMatch(text); match.hasNext(); match.next()) ++pictures;
    findings.add(ImportLoss::image, pictures);
    if (text.contains(u'|') && tableRule.match(text).hasMatch()) findings.add(ImportLoss::tableAsText);
  }
  return findings;
}

MarkdownImport MarkdownParser::readFile(const QString& text, const QString& fileName) {
  MarkdownImport result{parseFile(text, fileName), {}};
  if (!result.sections.empty()) result.findings = findingsOf(text);
  return result;
}

MarkdownImport MarkdownParser::readFiles(const std::vector<MarkdownFile>& files) {
  MarkdownImport result{parseFiles(files), {}};
  for (const MarkdownFile& file : files) result.findings.merge(findingsOf(file.content));
  return result;
}

std::vector<ParsedSection> MarkdownParser::parseFiles(const std::vector<MarkdownFile>& files) {
  using namespace markdown_parser_detail;
  std::vector<ParsedSection> sections;
  for (const MarkdownFile& file : files) {
    QStringView name = file.name;
    if (name.size() >= 3 && name.right(3).compare(u".md", Qt::CaseInsensitive) == 0) name.chop(3);
    QString title = trimmed(name);
    if (title.isEmpty()) title = QStringLiteral("Untitled");
    const SectionKind kind = looksLikeChapter(title) ? SectionKind::chapter : SectionKind::scene;
    sections.push_back({QString::number(sections.size()), title, trimmed(file.content), kind});
  }
  return sections;
}

QStringList MarkdownParser::splitOnHr(const QString& text) {
  using namespace markdown_parser_detail;
  QStringList parts;
  QString buffer;
  FenceTracker fences;
  for (QStringView line : QStringView(text).split(u'\n')) {
    if (!fences.inCode(line) && isRule(line)) {
      const QString part = trimmed(buffer);
      if (!part.isEmpty()) parts.append(part);
      buffer.clear();
    } else {
      buffer += line;
      buffer += u'\n';
    }
  }
  const QString last = trimmed(buffer);
  if (!last.isEmpty()) parts.append(last);
  if (parts.isEmpty()) parts.append(text);
  return parts;
}

QString MarkdownParser::toQuillDelta(const QString& markdown) {
  using namespace markdown_parser_detail;
  std::vector<ImportOp> ops;
  const QString lineFeed = QStringLiteral("\n");
  if (trimForCounts(markdown).isEmpty()) return writeImportOps({{lineFeed}});
  const auto addBlock = [&](QStringView raw) {
    const QStringView block = trimForCounts(raw);
    if (block.isEmpty()) return;
    const QString cleaned = trimmed(withoutBlockMarkers(block));
    appendEmphasisOps(cleaned, ops);
    ops.push_back({lineFeed});
  };
  // Code is kept line for line as written, without its fences and indentation, and without markup.
  const auto addCode = [&](QStringList code) {
    while (!code.isEmpty() && trimForCounts(code.constLast()).isEmpty()) code.removeLast();
    while (!code.isEmpty() && trimForCounts(code.constFirst()).isEmpty()) code.removeFirst();
    if (code.isEmpty()) return;
    ops.push_back({code.join(u'\n')});
    ops.push_back({lineFeed});
  };
  // Blocks are separated by empty lines; fenced code runs to its closing fence (or the end) and may
  // hold empty lines, indented code starts a block.
  std::vector<QStringView> lines;
  std::vector<qsizetype> lineStarts;
  for (qsizetype at = 0;;) {
    const qsizetype feed = markdown.indexOf(u'\n', at);
    lineStarts.push_back(at);
    lines.push_back(QStringView(markdown).mid(at, (feed < 0 ? markdown.size() : feed) - at));
    if (feed < 0) break;
    at = feed + 1;
  }
  const qsizetype lineCount = qsizetype(lines.size());
  qsizetype paragraphStart = -1;
  const auto flushParagraph = [&](qsizetype end) {
    if (paragraphStart < 0) return;
    const qsizetype from = lineStarts[size_t(paragraphStart)];
    const qsizetype to = end < lineCount ? lineStarts[size_t(end)] : markdown.size();
    addBlock(QStringView(markdown).mid(from, to - from));
    paragraphStart = -1;
  };
  qsizetype i = 0;
  while (i < lineCount) {
    const QStringView line = lines[size_t(i)];
    if (const std::optional<Fence> fence = fenceOpening(line)) {
      flushParagraph(i);
      QStringList code;
      for (++i; i < lineCount && !closesFence(lines[size_t(i)], *fence); ++i) code << codeLine(lines[size_t(i)], fence->indent);
      if (i < lineCount) ++i;
      addCode(std::move(code));
    } else if (line.isEmpty()) {
      flushParagraph(i);
      ++i;
    } else if (paragraphStart < 0 && isIndentedCode(line)) {
      QStringList code;
      for (; i < lineCount && (isIndentedCode(lines[size_t(i)]) || trimForCounts(lines[size_t(i)]).isEmpty()); ++i)
        code << codeLine(lines[size_t(i)], 4);
      addCode(std::move(code));
    } else {
      if (paragraphStart < 0) paragraphStart = i;
      ++i;
    }
  }
  flushParagraph(lineCount);
  if (!endsWithLineFeed(ops)) ops.push_back({lineFeed});
  return writeImportOps(ops);
}

}  // namespace qv
