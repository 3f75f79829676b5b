#include "export/import/markdown_parser.h"

#include "export/import/import_ops.h"
#include "platform/richtext/document_text.h"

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
  const QStringView rest = line.mid(hashes + 1);
  if (rest.isEmpty() || hasLineTerminator(rest)) return {};
  return {hashes >= 3 ? 3 : int(hashes), rest};
}

// Three or more of "-", "*" and "_" and nothing else, on a trimmed line.
bool isRule(QStringView line) {
  const QStringView text = trimForCounts(line);
  if (text.size() < 3) return false;
  for (QChar c : text)
    if (c != u'-' && c != u'*' && c != u'_') return false;
  return true;
}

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

// Removes one block marker and one blank after it at the start of every line: ">" or "#" always, and
// "+", "-" or "*" when a blank or the line's end follows (a list bullet). Without a blank those three
// start a word ("**Bold**", "-5"), which keeps them.
QString withoutBlockMarkers(QStringView block) {
  QString out;
  out.reserve(block.size());
  bool lineStart = true;
  for (qsizetype i = 0; i < block.size(); ++i) {
    const QChar c = block[i];
    if (lineStart) {
      lineStart = false;
      const bool bulletEnds = i + 1 >= block.size() || block[i + 1] == u' ' || isLineTerminator(block[i + 1]);
      if (c == u'>' || c == u'#' || ((c == u'+' || c == u'-' || c == u'*') && bulletEnds)) {
        if (i + 1 < block.size() && block[i + 1] == u' ') ++i;
        continue;
      }
    }
    out += c;
    if (isLineTerminator(c)) lineStart = true;
  }
  return out;
}

// Emphasis, scanned left to right like the alternation
//   \*\*\*(.+?)\*\*\*|___(.+?)___|\*\*(.+?)\*\*|__(.+?)__|~~(.+?)~~|\*([^*\n]+?)\*|_([^_\n]+?)_
// with the next occurrence of each closing mark and of each line terminator looked up in tables, so a
// long line of marks costs linear time.
class EmphasisScan {
 public:
  explicit EmphasisScan(QStringView text) : m_text(text), m_size(text.size()) {
    m_nextLineEnd = nextWhere([&](qsizetype i) { return isLineTerminator(m_text[i]); });
    m_nextStarOrFeed = nextWhere([&](qsizetype i) { return m_text[i] == u'*' || m_text[i] == u'\n'; });
    m_nextUnderOrFeed = nextWhere([&](qsizetype i) { return m_text[i] == u'_' || m_text[i] == u'\n'; });
    m_next3Star = nextRun(u'*', 3);
    m_next3Under = nextRun(u'_', 3);
    m_next2Star = nextRun(u'*', 2);
    m_next2Under = nextRun(u'_', 2);
    m_next2Tilde = nextRun(u'~', 2);
  }

  void appendOps(std::vector<ImportOp>& ops) const {
    qsizetype plainStart = 0;
    qsizetype p = 0;
    while (p < m_size) {
      const std::optional<Match> match = matchAt(p);
      if (!match) {
        ++p;
        continue;
      }
      if (p > plainStart) ops.push_back({m_text.mid(plainStart, p - plainStart).toString()});
      ImportOp op{m_text.mid(match->groupStart, match->groupEnd - match->groupStart).toString()};
      op.bold = match->bold;
      op.italic = match->italic;
      op.strike = match->strike;
      ops.push_back(std::move(op));
      p = match->end;
      plainStart = p;
    }
    if (plainStart < m_size) ops.push_back({m_text.mid(plainStart).toString()});
  }

 private:
  struct Match {
    qsizetype groupStart, groupEnd, end;
    bool bold = false, italic = false, strike = false;
  };

  template <typename Pred>
  std::vector<qsizetype> nextWhere(Pred pred) const {
    std::vector<qsizetype> next(size_t(m_size) + 1, m_size);
    for (qsizetype i = m_size - 1; i >= 0; --i) next[size_t(i)] = pred(i) ? i : next[size_t(i) + 1];
    return next;
  }

  std::vector<qsizetype> nextRun(QChar mark, qsizetype length) const {
    return nextWhere([&](qsizetype i) {
      if (i + length > m_size) return false;
      for (qsizetype k = 0; k < length; ++k)
        if (m_text[i + k] != mark) return false;
      return true;
    });
  }

  bool runAt(qsizetype p, QChar mark, qsizetype length) const {
    if (p + length > m_size) return false;
    for (qsizetype k = 0; k < length; ++k)
      if (m_text[p + k] != mark) return false;
    return true;
  }

  // Marks of `length` around at least one character, all on one line.
  std::optional<Match> paired(qsizetype p, QChar mark, qsizetype length, const std::vector<qsizetype>& next) const {
    if (!runAt(p, mark, length) || p + length + 1 > m_size) return std::nullopt;
    const qsizetype close = next[size_t(p + length + 1)];
    if (close >= m_size || m_nextLineEnd[size_t(p + length)] < close) return std::nullopt;
    return Match{p + length, close, close + length};
  }

  // One mark around characters that are neither the mark nor a line feed.
  std::optional<Match> single(qsizetype p, QChar mark, const std::vector<qsizetype>& next) const {
    if (m_text[p] != mark || p + 1 >= m_size || m_text[p + 1] == mark || m_text[p + 1] == u'\n')
      return std::nullopt;
    const qsizetype close = next[size_t(p + 1)];
    if (close >= m_size || m_text[close] != mark) return std::nullopt;
    return Match{p + 1, close, close + 1};
  }

  std::optional<Match> matchAt(qsizetype p) const {
    const QChar c = m_text[p];
    if (c != u'*' && c != u'_' && c != u'~') return std::nullopt;
    std::optional<Match> m;
    const auto styled = [](std::optional<Match> found, bool bold, bool italic, bool strike) {
      if (found) {
        found->bold = bold;
        found->italic = italic;
        found->strike = strike;
      }
      return found;
    };
    if ((m = styled(paired(p, u'*', 3, m_next3Star), true, true, false))) return m;
    if ((m = styled(paired(p, u'_', 3, m_next3Under), true, true, false))) return m;
    if ((m = styled(paired(p, u'*', 2, m_next2Star), true, false, false))) return m;
    if ((m = styled(paired(p, u'_', 2, m_next2Under), true, false, false))) return m;
    if ((m = styled(paired(p, u'~', 2, m_next2Tilde), false, false, true))) return m;
    if ((m = styled(single(p, u'*', m_nextStarOrFeed), false, true, false))) return m;
    return styled(single(p, u'_', m_nextUnderOrFeed), false, true, false);
  }

  QStringView m_text;
  qsizetype m_size;
  std::vector<qsizetype> m_nextLineEnd, m_nextStarOrFeed, m_nextUnderOrFeed;
  std::vector<qsizetype> m_next3Star, m_next3Under, m_next2Star, m_next2Under, m_next2Tilde;
};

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
  for (QStringView line : QStringView(text).split(u'\n')) {
    const QStringView right = trimmedRight(line);
    if (const HeadingLine heading = headingOf(right); heading.level > 0) {
      cut.heading(heading.level, heading.text);
    } else if (isRule(line)) {
      cut.rule();
    } else {
      cut.line(right);
    }
  }
  return cut.finish();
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
  for (QStringView line : QStringView(text).split(u'\n')) {
    if (isRule(line)) {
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
  const QStringView text = markdown;
  qsizetype start = 0;
  const auto addBlock = [&](QStringView raw) {
    const QStringView block = trimForCounts(raw);
    if (block.isEmpty()) return;
    const QString cleaned = trimmed(withoutBlockMarkers(block));
    EmphasisScan(cleaned).appendOps(ops);
    ops.push_back({lineFeed});
  };
  // Blocks are separated by runs of two or more line feeds.
  qsizetype i = 0;
  while (i < text.size()) {
    if (text[i] == u'\n' && i + 1 < text.size() && text[i + 1] == u'\n') {
      addBlock(text.mid(start, i - start));
      while (i < text.size() && text[i] == u'\n') ++i;
      start = i;
    } else {
      ++i;
    }
  }
  addBlock(text.mid(start));
  if (!endsWithLineFeed(ops)) ops.push_back({lineFeed});
  return writeImportOps(ops);
}

}  // namespace qv
